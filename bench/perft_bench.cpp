// Perft speed: start position depth 6 (124,132,536 legal moves counted) and
// Kiwipete depth 5. Run from a Release build:
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel --target perft_bench
//   build/rel/bench/perft_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/output.h"
#include "board/perft.h"
#include "search/worker.h"

namespace {

using namespace tolvak;

// Splits the FEN at its spaces into at most four fields and loads them into the shared
// search_state; a field the text lacks stays an empty string.
void Load(const char* fen) {
  static bool ready = false;
  if (!ready) {
    InitializeTables();
    ready = true;
  }
  // strtok writes NULs into the text it splits, so the literal is copied first; strncpy adds no
  // terminator when it fills its range, hence the explicit zero.
  char buffer[128];
  std::strncpy(buffer, fen, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  const char* fields[4] = {"", "", "", ""};
  int n = 0;
  for (char* t = std::strtok(buffer, " "); t && n < 4; t = std::strtok(nullptr, " ")) fields[n++] = t;
  LoadFen(search_state, n, fields, false);
}

void RunPerft(benchmark::State& state, const char* fen, int depth, uint64_t expected) {
  Load(fen);
  uint64_t moves = 0;
  for (auto _ : state) {
    moves = PerftFromGamePosition(search_state, depth, game_record.side_to_move);
    benchmark::DoNotOptimize(moves);
  }
  // Checked after the loop so that it costs no measured time; it sees the last iteration's count.
  if (moves != expected) state.SkipWithError(("wrong count " + std::to_string(moves)).c_str());
  state.counters["moves"] = static_cast<double>(moves);
  // moves holds one iteration's count, so the flag multiplies it by the iterations before dividing
  // by time: three runs at depth 6 give 3 x 124132536 moves.
  state.counters["moves_per_second"] =
      benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftStartDepth6(benchmark::State& state) {
  RunPerft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6, 124132536);
}
void BM_PerftKiwipeteDepth5(benchmark::State& state) {
  RunPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 197876242);
}

BENCHMARK(BM_PerftStartDepth6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
