// "perft" (the move-tree counter, a check of generation and make/unmake) and "perf"
// (the speed of the generators alone and with make/unmake).
#include <cstdio>
#include <ctime>

#include "board/board.h"
#include "board/output.h"
#include "board/perft.h"
#include "search/search.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"

namespace tolvak {
namespace {

constexpr int kPerfRepeats = 100000;

long ProcessorMilliseconds() { return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC); }

// Starts timing on a fresh clock tick so that the partial first tick is not counted.
long WaitForClockTick() {
  long start = ProcessorMilliseconds();
  long now;
  while ((now = ProcessorMilliseconds()) == start) {
  }
  return now;
}

}  // namespace

int CommandPerft(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  perftest <depth>\n");
    return 1;
  }
  int depth = 0;
  if (!ReadIntArg(args[1], &depth)) {
    ConsolePrint("usage:  perftest <depth>\n");
    return 1;
  }
  // Deeper trees would not finish in any useful time and would run past the ply arrays.
  if (depth > MAX_PLIES - 2) depth = MAX_PLIES - 2;
  unsigned long long total = 0;
  perft_trace_depth = search_settings.trace_depth;  // "trace n" lists the moves of the first n plies
  if (depth > 0) total = PerftFromGamePosition(search_state, depth, game_record.side_to_move);
  PrintMessage(kMsgAlways, "total moves=%llu\n", total);
  return 1;
}

int CommandPerf(Position&) {
  SearchWorker& st = search_state;
  const int side = game_record.side_to_move;
  Move* const list = st.move_list;
  Move* end = list;

  long start = WaitForClockTick();
  for (int i = 0; i < kPerfRepeats; ++i) {
    end = GenCaptures(st, 0, side, list);
    end = GenNonCaptures(st, 0, side, end);
  }
  double seconds = (ProcessorMilliseconds() - start) * 0.001;
  const long long moves = static_cast<long long>(end - list) * kPerfRepeats;
  PrintMessage(kMsgAlways, "generated %lld moves, time=%.2f seconds\n", moves, seconds);
  PrintMessage(kMsgAlways, "generated %lld moves per second\n",
               seconds > 0 ? static_cast<long long>(moves / seconds) : 0LL);

  start = WaitForClockTick();
  for (int i = 0; i < kPerfRepeats; ++i) {
    end = GenCaptures(st, 0, side, list);
    end = GenNonCaptures(st, 0, side, end);
    for (Move* m = list; m < end; ++m) {
      DoMove(st, 0, *m, side);
      UndoMove(st, 0, *m, side);
    }
  }
  seconds = (ProcessorMilliseconds() - start) * 0.001;
  PrintMessage(kMsgAlways, "generated/made/unmade %lld moves, time=%.2f seconds\n", moves, seconds);
  PrintMessage(kMsgAlways, "generated/made/unmade %lld moves per second\n",
               seconds > 0 ? static_cast<long long>(moves / seconds) : 0LL);
  return 1;
}

}  // namespace tolvak
