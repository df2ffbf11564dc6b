// Tablebase generation by retrograde analysis, writing the files that the probe
// reads (same descriptors, same index). Used by tolvak-tbgen and the tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tolvak {

constexpr int kTbGenMaxMen = 5;
constexpr int kTbGenMaxThreads = 256;

struct TbGenStats {
  long positions;      // indices per side
  long wins[2];        // per side to move
  long losses[2];
  long draws[2];
  long unreachable[2];
  int longest_plies;   // longest distance to mate found
  double seconds;
};

// Generates the table `name` and every smaller table a capture or promotion leads
// into (reusing a correctly sized file already in `directory`), and writes
// name.tbw and name.tbb there. Progress lines go to log when it is not null.
// Returns false with a message in error (size bytes) on any failure.
bool GenerateTablebase(const char* name, const char* directory, FILE* log, TbGenStats* stats,
                       char* error, size_t error_size);

// Worker threads of the generation (1 by default; clamped to 1..kTbGenMaxThreads).
// Any number writes the same files byte for byte.
void SetTbGenThreads(int threads);
int TbGenThreads();

// Drops the tables kept in memory between calls.
void ReleaseGeneratedTables();

// The in-memory bytes of a generated or loaded table (nullptr when not held).
const std::vector<int8_t>* GeneratedTable(int id, int colour);

}  // namespace tolvak
