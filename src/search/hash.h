// The transposition table (two tables per side to move: depth-preferred and an
// always-store table twice as large) and the pawn-structure table.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace tolvak {

struct SearchState;

// One transposition entry. word1: move (bits 0-20), value + 65536 (21-39), threat (58),
// type (59-60), age (61-63). word2: hash_key >> 16 (bits 0-47), draft (48-63).
struct TableEntry {
  uint64_t word1;
  uint64_t word2;
};

constexpr int kBoundNone = 0;
constexpr int kBoundLower = 1;  // failed high: true score >= value
constexpr int kBoundUpper = 2;  // failed low: true score <= value
constexpr int kBoundExact = 3;

// TableProbe results.
constexpr int kProbeNothing = 0;
constexpr int kProbeLower = 1;
constexpr int kProbeUpper = 2;
constexpr int kProbeExact = 3;
constexpr int kProbeAvoidNull = 4;

extern int table_age;  // 1..7 during a search; 0 right after ClearAllTables

// Entries per depth-preferred table (N; the always-store tables hold 2N), and the pawn
// table's entry count (P). Both 0 when the table could not be allocated.
extern uint32_t trans_entries;
extern uint32_t pawn_entries;

int TableProbe(SearchState& st, int ply, int depth, int side, int* alpha, int* beta, int* threat);
void TableStoreBest(SearchState& st, int ply, int depth, int side, int value, int entry_alpha,
                    int threat);
void TableStoreFailHigh(SearchState& st, int ply, int depth, int side, int value, int threat);
void TableStorePVMove(SearchState& st, int ply, int side);
void ClearAllTables();
void ClearTableScores();

// The "hash" and "hashp" settings; sizes in bytes. Absurd sizes are refused or end in
// "no table" with a message; the program always goes on.
void ResizeTable(int64_t bytes);
void ResizePawnTable(int64_t bytes);
// Frees both tables (sizes 0: probes find nothing, stores are dropped) for a host
// that unloads the engine.
void ReleaseTables();
// Reads "1234", "96k", "16M" into bytes; false for anything else (the size is unchanged).
bool ParseTableSize(const char* text, int64_t* bytes);

// Entries of one side's depth-preferred table, for tests and the statistics.
const TableEntry* DepthTable(int side);
const TableEntry* AlwaysTable(int side);
// Share of a side's depth-preferred entries stored by the current search, in percent.
int TableUsedPercent(int side);

}  // namespace tolvak
