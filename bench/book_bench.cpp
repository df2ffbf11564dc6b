// Polyglot book speed: opening Debian's gnuchess book (2.9 MB) whole, probing it for a
// position (key, binary search, moves turned into this program's records), and the
// built-in book's construction from its PGN text. Run from a Release build:
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel --target book_bench
//   build/rel/bench/book_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "board/board.h"
#include "book/polyglot.h"

namespace tolvak {
extern const char* const kRepertoirePgn;
}

namespace {

using namespace tolvak;

constexpr const char* kBook = "/usr/share/games/gnuchess/book.bin";

std::unique_ptr<SearchState> Start() {
  static bool ready = false;
  if (!ready) {
    InitializeTables();
    ready = true;
  }
  std::unique_ptr<SearchState> st(new SearchState());
  const char* fields[] = {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R", "b", "KQkq", "-"};
  LoadFen(*st, 4, fields, false);
  return st;
}

void BM_OpenPolyglotBook(benchmark::State& state) {
  PolyglotBook book;
  for (auto _ : state) {
    if (!LoadPolyglotFile(kBook, &book)) {
      state.SkipWithError("gnuchess-book is not installed");
      return;
    }
    benchmark::DoNotOptimize(book.entries.data());
  }
}
BENCHMARK(BM_OpenPolyglotBook)->Unit(benchmark::kMillisecond);

void BM_ProbePolyglotBook(benchmark::State& state) {
  PolyglotBook book;
  if (!LoadPolyglotFile(kBook, &book)) {
    state.SkipWithError("gnuchess-book is not installed");
    return;
  }
  auto st = Start();
  static BookCluster cluster;
  for (auto _ : state) benchmark::DoNotOptimize(PolyglotCluster(book, *st, 0, kBlack, &cluster));
}
BENCHMARK(BM_ProbePolyglotBook)->Unit(benchmark::kMicrosecond);

void BM_BuildBuiltInBook(benchmark::State& state) {
  PolyglotBook book;
  for (auto _ : state) benchmark::DoNotOptimize(BuildBookFromPgn(kRepertoirePgn, &book));
}
BENCHMARK(BM_BuildBuiltInBook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
