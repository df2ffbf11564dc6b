// The evaluation: one entry, ScorePosition, and its once-per-search set-up.
#pragma once
#include <cstdint>

namespace tolvak {

struct SearchState;
struct Position;

// Score in centipawns for `side` to move; alpha/beta (side's view) only feed the lazy exit.
int ScorePosition(SearchState& st, int ply, int side, int alpha, int beta);
void PrepareEvaluation(SearchState& st);
int MaterialDrawCheck(const Position& pos);  // 1 draw, -1 White cannot win, -2 Black cannot win
int EvaluateNoPawns(const Position& pos);

// --- once-per-search set-up ---
// The root side passed in is part of the remembered set-up; the one-argument form above
// uses side_to_move.
void PrepareEvaluation(SearchState& st, int side);
void UpdateGamePhase(SearchState& st);
void UpdateGamePhase();  // on the program's one SearchState
// Puts the phase flags (and game_phase) at code 1 opening, 2 middle game, 3 ending.
void SetGamePhase(int code);
// Black's six piece-square tables from White's by a vertical mirror (start-up calls it).
void MirrorPieceTables();

// The lazy-exit margin: the largest positional score the piece terms have added. Set-up
// (new game, FEN, editor, bench and test positions) puts it back to 100.
extern int largest_positional_score;
inline int& lazy_margin = largest_positional_score;

// Per-file pawn advance weights of the current phase, a-file first (PrepareEvaluation).
extern int32_t file_weight[8];

// Phase flags: exactly one is set. Set-up writes game_phase (board/search_state.h);
// UpdateGamePhase takes a changed game_phase as a set-up and always writes it back.
extern int32_t opening_phase;
extern int32_t middlegame_phase;
extern int32_t endgame_phase;
extern int phase_code;  // 1, 2, 3 after the first PrepareEvaluation, 0 before

// Off only against the special player of the server lists: switches on the special
// opponent term of the king safety.
extern int king_safety_switch;
// On during bench, test and evtest: a change of set-up does not clear the table scores.
extern int test_run_flag;

// Pawn piece-square tables, rebuilt by PrepareEvaluation; Black's is the vertical mirror.
extern int32_t pawn_table_white[64];
extern int32_t pawn_table_black[64];
extern int32_t knight_table_white[64];
extern int32_t knight_table_black[64];
extern int32_t bishop_table_white[64];
extern int32_t bishop_table_black[64];
extern int32_t rook_table_white[64];
extern int32_t rook_table_black[64];
extern int32_t queen_table_white[64];
extern int32_t queen_table_black[64];
extern int32_t king_table_white[64];  // the ending table
extern int32_t king_table_black[64];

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
