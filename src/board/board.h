// Board routines used everywhere: bit operations, tables, attacks, generation,
// make/unmake, exchange evaluation, set-up and notation.
#pragma once
#include "board/position.h"
#include "board/search_state.h"
#include "board/tables.h"
#include "board/types.h"

namespace tolvak {

// --- bit operations ---
// Processor bit scans give the same results as the 16-bit group lookups (a1 is
// the most significant bit), including 64 for the empty set.
inline int FirstSquare(Bitboard b) {  // lowest-numbered square, 64 when empty
  return b ? __builtin_clzll(b) : 64;
}
inline int LastSquare(Bitboard b) {  // highest-numbered square, 64 when empty
  return b ? 63 - __builtin_ctzll(b) : 64;
}
inline int CountSquares(Bitboard b) { return __builtin_popcountll(b); }
// The table-driven forms, kept as the reference the processor forms are tested against.
int FirstSquareByTable(Bitboard b);
int LastSquareByTable(Bitboard b);
int CountSquaresByLoop(Bitboard b);
Bitboard SquareRangeMask(int n);

// --- tables (built once by InitializeTables; read-only afterwards) ---
void InitializeTables();
uint32_t NextRandom32();
uint64_t NextRandom64();

// --- attack queries and move checks ---
Bitboard PieceAttacks(const SearchState& st, int square, int side);
Bitboard AttackersOf(const SearchState& st, int square);
int SquareAttacked(const SearchState& st, int square, int side);
int InCheck(const SearchState& st, int side);  // side's king attacked by the other side
int MoveIsPseudoLegal(const SearchState& st, int ply, int side, Move m);
int IsLegalMove(SearchState& st, int ply, int side, Move m);
int IsPinnedOnKing(const SearchState& st, int side, int square);

// --- generation: write at `list`, return one past the last move written ---
// Room a caller's private list needs for one position's captures plus non-captures.
constexpr int kMaxGeneratedMoves = 320;
Move* GenCaptures(const SearchState& st, int ply, int side, Move* list);
Move* GenNonCaptures(const SearchState& st, int ply, int side, Move* list);
Move* GenEvasions(const SearchState& st, int ply, int side, Move* list);

// --- make and unmake ---
void DoMove(SearchState& st, int ply, Move m, int side);
void UndoMove(SearchState& st, int ply, Move m, int side);
void DoRootMove(SearchState& st, Move m, int side);
// Appends a game signature to the repetition list of `side` (the side to move in
// that position); a full list drops its oldest entry.
void AppendRepetition(SearchState& st, int side, uint64_t key);

// --- static exchange evaluation ---
int ExchangeScore(const SearchState& st, int from, int to, int side);

// --- set-up and validation ---
void ResetToStartPosition(SearchState& st);
// False when the set-up was refused: the start position (or, for a placement that does
// not fit the board, the old one) is then on the board.
bool LoadFen(SearchState& st, int nargs, const char* const* args, bool start_position_mode);
// Signed piece code of a FEN letter (PNBRQK White, pnbrqk Black), 0 for any other.
int PieceFromLetter(char c);
// What makes a placement unplayable (message text), or nullptr when it is sound.
const char* PlacementFault(const int8_t* board);
void RebuildBitboards(SearchState& st, PlyState& entry);
void CheckPosition(SearchState& st, int ply, Move m, const char* caller);
// Compares without reporting or exiting: the number of disagreements found.
int CountPositionErrors(const SearchState& st, int ply);

// --- notation ---
Move ParseMove(SearchState& st, const char* text, int ply, int side, bool quiet,
               bool use_kept_list = false);
const char* MoveToSan(SearchState& st, Move m, int ply, int side);

}  // namespace tolvak
