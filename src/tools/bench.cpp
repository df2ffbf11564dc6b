// "bench": six fixed positions searched for one minute each, reported as nodes per
// second against the reference machine. "bench <depth>" is the short development form:
// the same positions searched to a fixed depth with fresh tables; its total node count
// is the search's signature, which CI compares with the recorded number.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"
#include "shell/search_display.h"
#include "shell/startup.h"
#include "tools/tools.h"

namespace tolvak {

const BenchPosition bench_positions[kBenchPositions] = {
    {"3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5", "w", nullptr},
    {"rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R", "w", "KQkq"},
    {"4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8", "w", nullptr},
    {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1", "b", nullptr},
    {"2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1", "b", nullptr},
    {"r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1", "b", "kq"},
};

namespace {

constexpr int kMaxSignatureDepth = 30;

// The position as a FEN record (board, side, castling, en passant, clocks).
void BenchFen(const BenchPosition& p, char* fen, size_t size) {
  std::snprintf(fen, size, "%s %s %s - 0 1", p.board, p.side, p.castling ? p.castling : "-");
}

void CloseBookFiles() {
  if (open_files.book_file) std::fclose(open_files.book_file);
  if (open_files.books_file) std::fclose(open_files.books_file);
  open_files.book_file = nullptr;
  open_files.books_file = nullptr;
}

// The settings bench changes, saved before and put back after.
struct SavedSettings {
  int display_mask;
  int fixed_time;
};

SavedSettings BeginBench() {
  SavedSettings saved{display_option_mask, clock_settings.fixed_move_time};
  test_run_flag = true;
  CloseBookFiles();
  return saved;
}

void EndBench(const SavedSettings& saved) {
  UseStandardInput();
  search_settings.early_exit = 99;
  test_run_flag = false;
  display_option_mask = saved.display_mask;
  clock_settings.fixed_move_time = saved.fixed_time;
  BeginNewGame(false);
}

void RunTimedBench() {
  SavedSettings saved = BeginBench();
  display_option_mask = kMsgTime;
  clock_settings.fixed_move_time = kBenchSeconds * 100;
  PrintMessage(kMsgAlways, "Running benchmark -- this will take approximately six minutes.\n");
  uint64_t total = 0;
  uint64_t hundredths = 0;
  for (const BenchPosition& p : bench_positions) {
    ConsolePrint(".");
    std::fflush(stdout);
    const char* words[3] = {p.board, p.side, p.castling};
    LoadFen(search_state, p.castling ? 3 : 2, words, false);
    ClearAllTables();
    search_state.last_line.path_length = 0;
    search_state.last_line.path_depth = 0;
    search_state.eval.lazy_margin = 100;
    game_state.thinking = true;
    search_state.ply_state[1] = search_state.ply_state[0];
    Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener());
    game_state.thinking = false;
    total += search_state.node_count;
    if (search_state.search_end > search_state.search_start) hundredths += static_cast<uint64_t>(search_state.search_end - search_state.search_start);
  }
  ConsolePrint("\n");
  // The rate is taken over the time the searches really took: one that ends early (a
  // mate found, the last iteration reached) would otherwise lower it.
  if (hundredths == 0) hundredths = 1;
  uint64_t rate = total * 100 / hundredths;
  PrintMessage(kMsgAlways, "Total nodes: %" PRIu64 "\n", total);
  PrintMessage(kMsgAlways, "Nodes per second: %" PRIu64 "\n", rate);
  PrintMessage(kMsgAlways, "NPS relative to Pentium Pro/200: %.2f\n",
               static_cast<double>(rate) / kReferenceNodesPerSecond);
  EndBench(saved);
}

void RunSignatureBench(int depth) {
  SavedSettings saved = BeginBench();
  uint32_t nodes[kBenchPositions] = {};
  uint64_t total = BenchSignature(depth, nodes);
  if (total == 0) {
    PrintMessage(kMsgAlways, "ERROR.  a bench position could not be set up.\n");
  } else {
    for (int i = 0; i < kBenchPositions; ++i) {
      PrintMessage(kMsgAlways, "position %d: %u nodes\n", i + 1, nodes[i]);
    }
    PrintMessage(kMsgAlways, "Total nodes: %" PRIu64 "\n", total);
  }
  EndBench(saved);
}

}  // namespace

uint64_t BenchSignature(int depth, uint32_t* nodes) {
  uint64_t total = 0;
  for (int i = 0; i < kBenchPositions; ++i) {
    char fen[160];
    BenchFen(bench_positions[i], fen, sizeof fen);
    FixedDepthResult result{};
    if (!RunFixedDepthSearch(fen, depth, &result)) return 0;
    if (nodes) nodes[i] = result.nodes;
    total += result.nodes;
  }
  return total;
}

int CommandBench(Position&) {
  if (game_state.thinking || game_state.pondering) return 2;
  if (nargs < 2) {
    RunTimedBench();
    return 1;
  }
  int depth = 0;
  if (!ReadIntArg(args[1], &depth) || depth < 1 || depth > kMaxSignatureDepth) {
    ConsolePrint("usage:  bench [depth]   (depth 1 to %d)\n", kMaxSignatureDepth);
    return 1;
  }
  RunSignatureBench(depth);
  return 1;
}

}  // namespace tolvak
