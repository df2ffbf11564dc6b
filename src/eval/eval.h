// The evaluation: one entry, ScorePosition, and its once-per-search set-up.
#pragma once
#include <cstdint>

namespace tolvak {

struct SearchState;
struct Position;

// Score in centipawns for `side` to move; alpha/beta (side's view) only feed the lazy exit.
int ScorePosition(SearchState& st, int ply, int side, int alpha, int beta);
int MaterialDrawCheck(const Position& pos);  // 1 draw, -1 White cannot win, -2 Black cannot win
int EvaluateNoPawns(const Position& pos);

// --- once-per-search set-up (st.eval) ---
// Game phase codes (st.game_phase).
constexpr int kPhaseOpening = 1;
constexpr int kPhaseMiddle = 2;
constexpr int kPhaseEnding = 3;
// Returns true when the set-up differs from the one the record's previous
// PrepareEvaluation made (the root side passed in is part of it): the scores its
// transposition table holds were computed under another set-up. *entered_phase is
// what UpdateGamePhase returned.
bool PrepareEvaluation(SearchState& st, int side, int* entered_phase);
// Moves the phase flags on from the position and the move number; returns the phase
// entered (kPhaseMiddle, kPhaseEnding) or 0 when it stays.
int UpdateGamePhase(SearchState& st);
// Puts the phase flags (and game_phase) at code 1 opening, 2 middle game, 3 ending.
void SetGamePhase(SearchState& st, int code);
// A fresh record's evaluation set-up: the opening, the initial pawn table, nothing
// remembered (so that its first PrepareEvaluation counts as a change).
void ResetEvaluationSetUp(SearchState& st);
// Black's six piece-square tables from White's by a vertical mirror (start-up calls it).
void MirrorPieceTables();

// The phase flags, file weights, pawn tables and lazy margin live in the record's
// EvalScratch (board/eval_scratch.h). Set-up writes st.game_phase; UpdateGamePhase takes a
// changed game_phase as a set-up and always writes it back.

// Off only against the special player of the server lists: switches on the special
// opponent term of the king safety.
extern int king_safety_switch;
// On during bench, test and evtest: a change of set-up does not clear the table scores.
extern int test_run_flag;

// The piece-square tables of the other men (the pawn tables are per record); Black's are
// the vertical mirror. Filled at static initialisation, so an evaluation before start-up
// is already symmetric.
struct PieceTables {
  int32_t knight_table_white[64];
  int32_t knight_table_black[64];
  int32_t bishop_table_white[64];
  int32_t bishop_table_black[64];
  int32_t rook_table_white[64];
  int32_t rook_table_black[64];
  int32_t queen_table_white[64];
  int32_t queen_table_black[64];
  int32_t king_table_white[64];  // the ending table
  int32_t king_table_black[64];
};
extern PieceTables piece_tables;

// --- the terms, all from White's view (the "score" command shows them one by one) ---
int EvaluatePawns(SearchState& st);
int EvaluatePassedPawns(SearchState& st);
int OutsidePasserAdjustment(const SearchState& st);
int EvaluatePawnRaces(SearchState& st, int side);
// True when the attacking king has the opposition against the defending king;
// `attacker_to_move` says whose turn it is.
bool KingHasOpposition(bool attacker_to_move, int attacker_king, int defender_king);
int EvaluateKingSafety(SearchState& st, int ply);
int EvaluateDevelopment(SearchState& st, int ply);
int EvaluatePieces(SearchState& st);

// The key under which the current pawn record is valid: pawn_hash_key mixed with
// everything besides the pawns that the pawn score depends on (root side, phase tables,
// the piece weights that switch the mobile-pawn term).
uint32_t PawnRecordKey(const SearchState& st);

}  // namespace tolvak
