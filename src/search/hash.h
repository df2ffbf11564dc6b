// The transposition table (two tables per side to move: depth-preferred and an
// always-store table twice as large) and the pawn-structure table.
#pragma once
#include <cstdint>

#include "board/pawn_entry.h"
#include "board/types.h"

namespace tolvak {

struct SearchWorker;

// One transposition entry. word1: move (bits 0-20), value + 65536 (21-39), threat (58),
// type (59-60), age (61-63). word2 holds, XORed with word1, hash_key >> 16 (bits 0-47)
// and the draft (48-63): searches on several threads write the shared table without
// locks, and an entry torn between two writers decodes to a signature no position has
// (up to the chance of a 48-bit collision), so it is never used.
struct TableEntry {
  uint64_t word1;
  uint64_t word2;
};

// The signature-and-draft word of an entry as it was packed.
inline uint64_t EntryKeyWord(const TableEntry& e) { return e.word2 ^ e.word1; }
// An entry written from its two packed words (outside a search: position learning).
inline void WriteTableEntry(TableEntry& e, uint64_t word1, uint64_t key_word) {
  e.word1 = word1;
  e.word2 = key_word ^ word1;
}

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

// A transposition table: per side to move ([0] Black, [1] White) a depth-preferred table
// of `entries` (N) entries and an always-store table of 2N. entries is 0 when the table
// could not be allocated: probes then find nothing and stores are dropped.
struct TransTable {
  TableEntry* depth[2] = {nullptr, nullptr};
  TableEntry* always[2] = {nullptr, nullptr};
  uint32_t entries = 0;
  uint32_t depth_mask = 0;
  uint32_t always_mask = 0;
  int age = 0;  // 1..7 during a search; 0 right after clearing
};

// The program's own tables, sized by the "hash" and "hashp" settings: the ones the
// program's worker (search_state) searches with.
extern TransTable main_trans_table;
extern PawnTable main_pawn_table;

// Tables of a caller's own, N (and P) a power of two; false when the memory cannot be had
// (the table then has no entries). Release frees them.
bool AllocateTransTable(TransTable& table, uint32_t entries);
bool AllocatePawnTable(PawnTable& table, uint32_t entries);
void ReleaseTransTable(TransTable& table);
void ReleasePawnTable(PawnTable& table);
// Every entry empty, the age back to 0.
void ClearTables(TransTable& table, PawnTable& pawns);

int TableProbe(SearchWorker& st, int ply, int depth, int side, int* alpha, int* beta, int* threat);
void TableStoreBest(SearchWorker& st, int ply, int depth, int side, int value, int entry_alpha,
                    int threat);
void TableStoreFailHigh(SearchWorker& st, int ply, int depth, int side, int value, int threat);
void TableStorePVMove(SearchWorker& st, int ply, int side);
// The program's own tables cleared.
void ClearAllTables();
// The scores of every entry set to 0 (the moves stay), after a change of the evaluation's set-up.
void ClearTableScores(TransTable& table);

// The "hash" and "hashp" settings; sizes in bytes. Absurd sizes are refused or end in
// "no table" with a message; the program always goes on.
void ResizeTable(int64_t bytes);
void ResizePawnTable(int64_t bytes);
// Frees both tables (sizes 0: probes find nothing, stores are dropped) for a host
// that unloads the engine.
void ReleaseTables();
// Reads "1234", "96k", "16M" into bytes; false for anything else (the size is unchanged).
bool ParseTableSize(const char* text, int64_t* bytes);

// Entries of one side's depth-preferred table of the program's own table, for tests.
const TableEntry* DepthTable(int side);
const TableEntry* AlwaysTable(int side);
// Share of a side's depth-preferred entries stored by the current search, in percent.
int TableUsedPercent(const TransTable& table, int side);

}  // namespace tolvak
