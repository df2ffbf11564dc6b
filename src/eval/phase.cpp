// Game phase, the phase-dependent pawn tables, the piece-square tables and their
// mirror for Black.
#include <cstring>

#include "board/search_state.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/eval_tables.h"

namespace tolvak {

using evaltab::FromRank8First;
using evaltab::Table64;

namespace {

// The listings are laid out like a printed board seen by White: the first row is rank 8 and each
// row starts at the a-file. Black's values come from mirroring, so the ranks need not be symmetric
// within a listing.
constexpr Table64 kKnightListing = {{
    0,  0,  18, 18, 18, 18, 0,  0,   //
    0,  0,  22, 22, 22, 22, 0,  0,   //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    18, 22, 25, 28, 28, 25, 22, 18,  //
    18, 22, 25, 28, 28, 25, 22, 18,  //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    10, 10, 22, 22, 22, 22, 10, 10,  //
    10, 10, 18, 18, 18, 18, 10, 10,  //
}};
constexpr Table64 kBishopListing = {{
    10, 18, 18, 18, 18, 18, 18, 10,  //
    18, 22, 22, 22, 22, 22, 22, 18,  //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    18, 22, 25, 25, 25, 25, 22, 18,  //
    18, 22, 22, 22, 22, 22, 22, 18,  //
    10, 18, 18, 18, 18, 18, 18, 10,  //
}};
// The a- and h-files cost 4 on ranks 2 to 4 only, so a rook still on a1 or h1 is not charged.
constexpr Table64 kRookListing = {{
    0,  2, 3, 4, 4, 3, 2, 0,   //
    0,  2, 3, 4, 4, 3, 2, 0,   //
    0,  2, 3, 4, 4, 3, 2, 0,   //
    0,  2, 3, 4, 4, 3, 2, 0,   //
    -4, 2, 3, 4, 4, 3, 2, -4,  //
    -4, 2, 3, 4, 4, 3, 2, -4,  //
    -4, 2, 3, 4, 4, 3, 2, -4,  //
    0,  2, 3, 4, 4, 3, 2, 0,   //
}};
constexpr Table64 kQueenListing = {{
    0,   0,   0, 0, 0, 0, 0,   0,    //
    0,   2,   4, 5, 5, 4, 2,   0,    //
    0,   2,   4, 6, 6, 4, 2,   0,    //
    0,   2,   4, 6, 6, 4, 2,   0,    //
    -10, 2,   4, 6, 6, 4, 2,   -10,  //
    -10, -10, 4, 5, 5, 4, -10, -10,  //
    -10, 2,   2, 2, 2, 2, 2,   -10,  //
    -10, -8,  0, 0, 0, 0, -8,  -10,  //
}};
// PieceTermsOfSide adds this only when the opponent's weight is at most 14, so it never acts
// together with the king danger terms, which need at least 15 on both sides.
constexpr Table64 kKingEndingListing = {{
    -50, -30, -30, -30, -30, -30, -30, -50,  //
    -30, -30, -10, -10, -10, -10, -30, -30,  //
    -30, -10, 20,  30,  30,  20,  -10, -30,  //
    -30, -10, 20,  30,  30,  20,  -10, -30,  //
    -30, -10, 10,  20,  20,  10,  -10, -30,  //
    -30, -10, 0,   10,  10,  0,   -10, -30,  //
    -30, -20, -10, 0,   0,   -10, -20, -30,  //
    -50, -40, -30, -20, -20, -30, -40, -50,  //
}};
// Before the first search: small centre bonuses only.
constexpr Table64 kPawnInitialListing = {{
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 3, 3, 3, 0, 0, 0,  //
    0, 0, 3, 6, 6, 0, 0, 0,  //
    0, 0, 0, 6, 6, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
}};

// Per-file pawn advance weights, a-file first, by phase code 1..3.
constexpr int kFileWeight[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-3, -3, 1, 1, 1, 1, -4, -4},
    {-3, -3, 1, 1, 1, 1, -3, -3},
    {3, 3, 3, 4, 4, 3, 3, 3},
};
constexpr int kAdvancedRankValue = 25;  // ranks 6 and 7 (White's)
constexpr int kCentreBonus = 5;         // d4-e6 outside the ending

constexpr Table64 kKnightWhite = FromRank8First(kKnightListing);
constexpr Table64 kBishopWhite = FromRank8First(kBishopListing);
constexpr Table64 kRookWhite = FromRank8First(kRookListing);
constexpr Table64 kQueenWhite = FromRank8First(kQueenListing);
constexpr Table64 kKingWhite = FromRank8First(kKingEndingListing);
constexpr Table64 kPawnWhite = FromRank8First(kPawnInitialListing);

// The opening flag wins over the middlegame flag, and with no flag set the answer is 3. The result
// is therefore 1, 2 or 3 and can index kFileWeight directly.
int CurrentPhaseCode(const EvalScratch& ev) {
  return ev.opening_phase ? 1 : ev.middlegame_phase ? 2 : 3;
}

// Codes 1 to 3 leave exactly one flag set. Any other code would clear all three, which
// CurrentPhaseCode reads as the ending, so callers check the range first.
void SetFlags(EvalScratch& ev, int code) {
  ev.opening_phase = code == 1;
  ev.middlegame_phase = code == 2;
  ev.endgame_phase = code == 3;
}

// A set-up writes game_phase; every phase change made here writes it back, so a value
// that disagrees with the flags was put there by a set-up.
void TakePhaseFromSetUp(SearchState& st) {
  // Zero or any other value outside 1 to 3 is ignored and the flags stand.
  const int g = st.game_phase;
  if (g >= 1 && g <= 3 && g != CurrentPhaseCode(st.eval)) SetFlags(st.eval, g);
}

bool MinorOnHomeSquare(const Position& pos, int side) {
  const int sign = side == kWhite ? 1 : -1;
  const int squares[4] = {side == kWhite ? B1 : B8, side == kWhite ? C1 : C8,
                          side == kWhite ? F1 : F8, side == kWhite ? G1 : G8};
  for (int s : squares) {
    // Black's men have negative codes, so the sign turns either side's own men positive, while
    // empty squares and enemy men match nothing. Both piece types count on all four squares: a
    // knight on c1 is still at home.
    const int code = pos.board[s] * sign;
    if (code == KNIGHT || code == BISHOP) return true;
  }
  return false;
}

}  // namespace

// At zero, EvaluateKingSafety may add its 600-point term against the root side; any other value
// leaves that term out.
int king_safety_switch = 1;
int test_run_flag = 0;

PieceTables piece_tables;

namespace {
// Static initialisation fills every table, Black's included, so that an evaluation
// before start-up (a test, a tool) is already symmetric.
struct TableInitialiser {
  TableInitialiser() {
    std::memcpy(piece_tables.knight_table_white, kKnightWhite.v, sizeof piece_tables.knight_table_white);
    std::memcpy(piece_tables.bishop_table_white, kBishopWhite.v, sizeof piece_tables.bishop_table_white);
    std::memcpy(piece_tables.rook_table_white, kRookWhite.v, sizeof piece_tables.rook_table_white);
    std::memcpy(piece_tables.queen_table_white, kQueenWhite.v, sizeof piece_tables.queen_table_white);
    std::memcpy(piece_tables.king_table_white, kKingWhite.v, sizeof piece_tables.king_table_white);
    // Must follow the copies, because it reads White's tables as they stand.
    MirrorPieceTables();
  }
};
// Defined after piece_tables in the same file, so the tables it writes are initialised before its
// constructor runs.
TableInitialiser table_initialiser;
}  // namespace

void MirrorPieceTables() {
  for (int s = 0; s < 64; ++s) {
    // s ^ 56 flips the rank and keeps the file: e2 is 12, and 12 ^ 56 = 52 is e7. After a change
    // to one of White's tables this has to run again, or the two sides are scored differently.
    piece_tables.knight_table_black[s] = piece_tables.knight_table_white[s ^ 56];
    piece_tables.bishop_table_black[s] = piece_tables.bishop_table_white[s ^ 56];
    piece_tables.rook_table_black[s] = piece_tables.rook_table_white[s ^ 56];
    piece_tables.queen_table_black[s] = piece_tables.queen_table_white[s ^ 56];
    piece_tables.king_table_black[s] = piece_tables.king_table_white[s ^ 56];
  }
}

// Leaves phase_code at 0, a value no phase uses, so the next PrepareEvaluation reports a change
// whatever side it gets. game_phase is not touched: a 2 or 3 still held there replaces the opening
// flag at the next UpdateGamePhase.
void ResetEvaluationSetUp(SearchState& st) {
  EvalScratch& ev = st.eval;
  std::memcpy(ev.pawn_table_white, kPawnWhite.v, sizeof ev.pawn_table_white);
  for (int s = 0; s < 64; ++s) ev.pawn_table_black[s] = ev.pawn_table_white[s ^ 56];
  for (int32_t& w : ev.file_weight) w = 0;
  SetFlags(ev, 1);
  ev.phase_code = 0;
  ev.remembered_root_side = ev.remembered_phase_code = 0;
  for (int32_t& p : ev.remembered_phases) p = 0;
}

// Writes the flags and game_phase together, so that TakePhaseFromSetUp finds them in agreement. A
// code out of range changes nothing.
void SetGamePhase(SearchState& st, int code) {
  if (code < 1 || code > 3) return;
  SetFlags(st.eval, code);
  st.game_phase = code;
}

// Returns the phase entered by this call, or 0 if none was. The opening can pass straight to the
// ending when both weights are already below 14, and then only the ending is reported.
int UpdateGamePhase(SearchState& st) {
  TakePhaseFromSetUp(st);
  EvalScratch& ev = st.eval;
  const Position& pos = st.pos;
  // Read after the set-up phase is taken over, so an ending that was set up is not reported as
  // newly entered.
  const int32_t was_ending = ev.endgame_phase;
  bool opening_ended = false;
  if (ev.opening_phase) {
    bool ends = game_record.move_number >= 26;
    if (!ends) {
      const PlyState& root = st.ply_state[1];
      const int rights = st.root_side == kWhite ? root.castle_white : root.castle_black;
      ends = rights <= 0 && !MinorOnHomeSquare(pos, st.root_side);
    }
    if (ends) {
      SetFlags(ev, kPhaseMiddle);
      opening_ended = true;
    }
  }
  int entered = 0;
  // Both sides must be below 14; 13 against 14 is not yet an ending. Nothing here leaves the
  // ending again if the weights rise; only a written game_phase does that.
  if (pos.white_pieces < 14 && pos.black_pieces < 14) {
    SetFlags(ev, kPhaseEnding);
    if (!was_ending) entered = kPhaseEnding;
  } else if (opening_ended) {
    entered = kPhaseMiddle;
  }
  st.game_phase = CurrentPhaseCode(ev);
  return entered;
}

bool PrepareEvaluation(SearchState& st, int side, int* entered_phase) {
  *entered_phase = UpdateGamePhase(st);
  EvalScratch& ev = st.eval;
  ev.phase_code = CurrentPhaseCode(ev);
  for (int f = 0; f < 8; ++f) ev.file_weight[f] = kFileWeight[ev.phase_code][f];
  // Rank index 3, the fourth rank, is the zero point. With weight 4 on the e-file in the ending,
  // e2 gets -8, e4 0 and e5 +4; a negative weight makes staying back the better choice.
  for (int r = 1; r <= 6; ++r) {
    for (int f = 0; f < 8; ++f) ev.pawn_table_white[SquareOf(r, f)] = (r - 3) * ev.file_weight[f];
  }
  // Replaces what the loop gave ranks 6 and 7 with a flat value. The centre bonus has to come
  // afterwards, or d6 and e6 would lose it; with it they reach 30. Black's mirror is taken last
  // for the same reason.
  for (int s = A6; s <= H7; ++s) ev.pawn_table_white[s] = kAdvancedRankValue;
  if (!ev.endgame_phase) {
    constexpr int kCentre[6] = {D4, E4, D5, E5, D6, E6};
    for (int s : kCentre) ev.pawn_table_white[s] += kCentreBonus;
  }
  for (int s = 0; s < 64; ++s) ev.pawn_table_black[s] = ev.pawn_table_white[s ^ 56];
  const int32_t phases[3] = {ev.opening_phase, ev.middlegame_phase, ev.endgame_phase};
  const bool changed = side != ev.remembered_root_side || ev.phase_code != ev.remembered_phase_code ||
                       phases[0] != ev.remembered_phases[0] || phases[1] != ev.remembered_phases[1] ||
                       phases[2] != ev.remembered_phases[2];
  ev.remembered_root_side = side;
  ev.remembered_phase_code = ev.phase_code;
  for (int i = 0; i < 3; ++i) ev.remembered_phases[i] = phases[i];
  return changed;
}

// The index runs from 0 to 31: White at the root in phase 2 with both weights above 14 gives 16 +
// 8 = 24, hence the multiplier 49. The limit of 14 must match kMobileWeightLimit in the pawn
// evaluation, and anything new that its score depends on has to enter this key. Phase code 0 gives
// the initial pawn table keys of its own.
uint32_t PawnRecordKey(const SearchState& st) {
  const Position& pos = st.pos;
  const unsigned index = static_cast<unsigned>(st.root_side & 1) * 16u +
                         static_cast<unsigned>(st.eval.phase_code & 3) * 4u +
                         (pos.white_pieces <= 14 ? 2u : 0u) + (pos.black_pieces <= 14 ? 1u : 0u);
  // Odd multiples of a large odd constant: 32 distinct non-zero salts.
  return pos.pawn_hash_key ^ (0x9E3779B1u * (2u * index + 1u));
}

}  // namespace tolvak
