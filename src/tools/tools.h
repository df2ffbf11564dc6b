// The analysis tools: analyze mode, the annotator, the problem-file runner ("test",
// "evtest") and the benchmark. Their command handlers are declared with the others in
// shell/commands.h; this header holds the pieces they share and that the tests reach.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "board/types.h"

namespace tolvak {

// --- analyze mode ---
// Steps back `count` half-moves from (*number, *side): every step flips the side and
// lowers the move number when Black comes to move; move 0 means White at move 1.
// A count below 1 changes nothing.
void StepBackHalfMoves(int count, int* number, int* side);

// --- problem files ("test", "evtest", "load") ---
constexpr int kTitleFill = 67;   // the title box is filled with blanks up to this length
constexpr int kTitleLimit = 65;  // title words are printed until the length passes this
// The title line of the box without its closing "!": "! " and the words, each followed
// by a blank, until the length passes 65. Returns the number of blanks that pad it to
// 67 (0 when it is already that long).
int FormatTitleLine(int count, const char* const* words, char* text, size_t size);
// Without the avoid mark the position is solved when `played` is one of the solutions;
// with it, when `played` is none of them.
bool SolutionIsCorrect(Move played, const Move* solutions, int count, bool avoid);
// Strips a final "?" (sets *avoid) or "!" (clears it) from a solution word in place.
void StripSolutionMark(char* word, bool* avoid);

// --- annotate ---
struct AnnotateRequest {
  char input[256];
  char output[264];  // input + ".can"
  char colors[128];  // the side letters: "w", "b", "bw", ... (any text)
  int first_move;
  int last_move;
  int margin;      // centipawns
  int time;        // hundredths of a second per search
  int line_count;  // |n| lines; negative: that many regardless of their value
};
// Reads "annotate" file colours moves margin time [n] from words[0..count-1] (words[0]
// is the command word). False with a message in `error` for a bad argument.
bool ParseAnnotateRequest(int count, const char* const* words, AnnotateRequest* request,
                          char* error, size_t error_size);
// Annotates every game of `in` into `out` (the "annotate" command's work without its
// files: the web page hands it streams in memory). Returns the number of games written.
int AnnotateGames(FILE* in, FILE* out, const AnnotateRequest& request);

// --- bench ---
struct BenchPosition {
  const char* board;
  const char* side;
  const char* castling;  // nullptr when the position has no castling field
};
constexpr int kBenchPositions = 6;
extern const BenchPosition bench_positions[kBenchPositions];
constexpr int kBenchSeconds = 60;
constexpr int kReferenceNodesPerSecond = 85000;

// The short form: every bench position searched to `depth` with fresh tables; the total
// node count is the search's signature. `nodes` (may be null) receives each position's
// count. Returns 0 when a position could not be set up.
uint64_t BenchSignature(int depth, uint32_t* nodes);

}  // namespace tolvak
