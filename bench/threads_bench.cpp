// The search on several threads over the six "bench" positions, each searched to a fixed
// depth with fresh tables: nodes per second (every thread's nodes over the wall-clock
// time), the wall-clock time to reach the depth on all six, and the allocations made
// meanwhile (none: helpers and their threads exist before the search).
//   threads_bench --benchmark_filter='Nps'        nps at 1, 2, 4, 8 threads, depth 10
//   threads_bench --benchmark_filter='ToDepth'    time to depth 12 at 1 and 4 threads
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "counting_new.h"

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/threads.h"
#include "tools/tools.h"

namespace {

using bench_support::allocations;

void QuietSink(int, const char*) {}

void Prepare() {
  static bool ready = false;
  if (ready) return;
  tolvak::InitializeTables();
  tolvak::MirrorPieceTables();
  tolvak::SetMessageSink(QuietSink);
  tolvak::display_option_mask = 0;
  // TOLVAK_HASH=64M: the transposition table's size (the program's default otherwise).
  int64_t bytes = 0;
  if (const char* size = std::getenv("TOLVAK_HASH"); size && tolvak::ParseTableSize(size, &bytes))
    tolvak::ResizeTable(bytes);
  ready = true;
}

void SearchOne(const tolvak::BenchPosition& p, int depth, tolvak::FixedDepthResult* r) {
  char fen[160];
  std::snprintf(fen, sizeof fen, "%s %s %s -", p.board, p.side, p.castling ? p.castling : "-");
  tolvak::RunFixedDepthSearch(fen, depth, r);
}

void SearchAll(benchmark::State& state) {
  Prepare();
  const int threads = static_cast<int>(state.range(0));
  const int depth = static_cast<int>(state.range(1));
  if (tolvak::SetSearchThreads(threads) != threads) {
    state.SkipWithError("fewer hardware threads than asked for");
    return;
  }
  // A warm-up first, not counted: the first searches of a process run slower (the
  // tables' pages are touched for the first time, the cores' clocks rise).
  if (state.range(2)) {
    tolvak::FixedDepthResult r{};
    for (const tolvak::BenchPosition& p : tolvak::bench_positions) SearchOne(p, depth - 1, &r);
  }
  uint64_t nodes = 0;
  long allocated = 0;
  for (auto _ : state) {
    for (const tolvak::BenchPosition& p : tolvak::bench_positions) {
      tolvak::FixedDepthResult r{};
      const long before = allocations.load();
      SearchOne(p, depth, &r);
      allocated += allocations.load() - before;
      nodes += r.nodes;
      benchmark::DoNotOptimize(r);
    }
  }
  tolvak::SetSearchThreads(1);
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}

void BM_Nps(benchmark::State& state) { SearchAll(state); }
// The third argument: a warm-up search of every position first.
BENCHMARK(BM_Nps)
    ->ArgsProduct({{1, 2, 4, 8}, {10}, {1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ToDepth(benchmark::State& state) { SearchAll(state); }
BENCHMARK(BM_ToDepth)->ArgsProduct({{1, 4}, {12}, {0}})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
