// Tablebase speed: probes through the file cache, generation of 3-man tables and of a
// 4-man table by several workers, and the kit's tree count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "egtb/tb_files.h"
#include "egtb/tb_generate.h"
#include "epd/epd_kit.h"

namespace tolvak {
namespace {

// mkdtemp overwrites the six X's in place, so the template must be a writable array; a failure
// gives an empty string.
std::string MakeScratch() {
  char tmpl[] = "/tmp/tolvak_tb_bench_XXXXXX";
  char* dir = mkdtemp(tmpl);
  return dir ? dir : "";
}

// Owns the directory for one benchmark run: the destructor removes it with its files however the
// function returns, and does nothing if none was made.
struct Scratch {
  std::string dir = MakeScratch();
  ~Scratch() {
    if (!dir.empty()) {
      std::string cmd = "rm -rf '" + dir + "'";
      if (std::system(cmd.c_str()) != 0) std::perror("rm");
    }
  }
};

// Random legal KQK, KRK and KPK positions, probed in turn: three files in the cache.
void BM_ProbeThroughCache(benchmark::State& state) {
  KitStartup();
  Scratch scratch;
  char error[256];
  for (const char* name : {"KQK", "KRK", "KPK"})
    if (!GenerateTablebase(name, scratch.dir.c_str(), nullptr, nullptr, error, sizeof error)) {
      state.SkipWithError(error);
      return;
    }
  ReleaseGeneratedTables();
  SetTablebasePath(scratch.dir.c_str());
  std::mt19937 rng(1);
  struct Setup {
    int16_t board[64];
    int active;
  };
  std::vector<Setup> positions;
  // Piece codes for Q, R and P, placed between the kings 5 and 11. Only a legal position advances
  // positions.size(), so a rejected draw is retried with the same material: the 4096 positions
  // split 1366, 1365 and 1365.
  const int extra[3] = {4, 3, 0};
  while (positions.size() < 4096) {
    Setup s;
    for (auto& b : s.board) b = kKitEmpty;
    int men[3] = {5, extra[positions.size() % 3], 11};
    for (int code : men) {
      int sq;
      // Draws again while the square is taken, or while a pawn (code 0) would stand on the first
      // or last eight squares.
      do sq = static_cast<int>(rng() % 64);
      while (s.board[sq] != kKitEmpty || (code == 0 && (sq < 8 || sq >= 56)));
      s.board[sq] = static_cast<int16_t>(code);
    }
    s.active = static_cast<int>(rng() % 2);
    KitSetPosition(s.board, s.active, 0, -1, 0, 1);
    if (KitPositionLegal()) positions.push_back(s);
  }
  size_t i = 0;
  long failed = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: 4096 & 4095 is 0. Setting up the
    // position is part of the measured time.
    const Setup& s = positions[i++ & 4095];
    KitSetPosition(s.board, s.active, 0, -1, 0, 1);
    int score = ProbeTablebase();
    failed += score == kTbNoScore;
    benchmark::DoNotOptimize(score);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["failed"] = static_cast<double>(failed);
  KitShutdown();
}
BENCHMARK(BM_ProbeThroughCache);

void BM_GenerateTable(benchmark::State& state, const char* name) {
  KitStartup();
  Scratch scratch;
  char error[256];
  for (auto _ : state) {
    state.PauseTiming();
    ReleaseGeneratedTables();
    // The smaller tables are made once and then reused from disk.
    state.ResumeTiming();
    if (!GenerateTablebase(name, scratch.dir.c_str(), nullptr, nullptr, error, sizeof error)) {
      state.SkipWithError(error);
      // Leaves by break, not return, so that the release and shutdown below still run.
      break;
    }
  }
  ReleaseGeneratedTables();
  KitShutdown();
}
BENCHMARK_CAPTURE(BM_GenerateTable, KQK, "KQK")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateTable, KRK, "KRK")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateTable, KPK, "KPK")->Unit(benchmark::kMillisecond);

// A four-man table with 1, 2, 4 and 8 workers (the same bytes each time).
void BM_GenerateThreads(benchmark::State& state) {
  // The setting outlives this call, so it goes back to 1 afterwards.
  SetTbGenThreads(static_cast<int>(state.range(0)));
  BM_GenerateTable(state, "KRKN");
  SetTbGenThreads(1);
}
// Wall-clock time, since the main thread's CPU time would miss the work done by other threads.
BENCHMARK(BM_GenerateThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KitTreeCount(benchmark::State& state) {
  KitStartup();
  uint64_t leaves = 0;
  for (auto _ : state) leaves += CountKitPositions(4);
  state.SetItemsProcessed(static_cast<int64_t>(leaves));
  KitShutdown();
}
BENCHMARK(BM_KitTreeCount)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvak

BENCHMARK_MAIN();
