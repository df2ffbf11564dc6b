// Search speed on the middle-game positions of the "bench" table: nodes per second of a
// fixed-depth search with fresh tables, and a check that the search allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "counting_new.h"

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/search.h"

namespace {

using bench_support::allocations;

void QuietSink(int, const char*) {}

struct BenchPosition {
  const char* name;
  const char* fen;
};

// The middle-game positions of the benchmark command's table (2, 4, 5 and 6).
constexpr BenchPosition kMiddleGames[] = {
    {"bench2", "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -"},
    {"bench4", "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -"},
    {"bench5", "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -"},
    {"bench6", "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq -"},
};

void Prepare() {
  static bool ready = false;
  if (ready) return;
  tolvak::InitializeTables();
  tolvak::MirrorPieceTables();
  tolvak::SetMessageSink(QuietSink);
  tolvak::display_option_mask = 0;
  ready = true;
}

void SearchMiddleGame(benchmark::State& state, tolvak::SearchStyle style) {
  Prepare();
  const BenchPosition& p = kMiddleGames[state.range(0)];
  const int depth = static_cast<int>(state.range(1));
  tolvak::search_settings.search_style = style;
  uint64_t nodes = 0;
  long allocated = 0;
  for (auto _ : state) {
    tolvak::FixedDepthResult r{};
    const long before = allocations.load();
    tolvak::RunFixedDepthSearch(p.fen, depth, &r);
    allocated += allocations.load() - before;
    nodes += r.nodes;
    benchmark::DoNotOptimize(r);
  }
  tolvak::search_settings.search_style = tolvak::SearchStyle::kClassic;
  state.SetLabel(p.name);
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
void BM_SearchMiddleGame(benchmark::State& state) { SearchMiddleGame(state, tolvak::SearchStyle::kClassic); }
// The strong profile reaches deeper in the same time: its depth is chosen for a similar run time.
void BM_SearchMiddleGameStrong(benchmark::State& state) { SearchMiddleGame(state, tolvak::SearchStyle::kStrong); }
BENCHMARK(BM_SearchMiddleGame)
    ->ArgsProduct({{0, 1, 2, 3}, {9}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_SearchMiddleGameStrong)
    ->ArgsProduct({{0, 1, 2, 3}, {18}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
