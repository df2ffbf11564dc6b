// Null move and fractional extensions of the interior search, read from the trace lines
// of a node and its children: when a null move is tried, the mate-threat extension it
// finds, and the recapture extension, given once per capture chain; both halved beyond
// twice the iteration number.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

struct TraceLine {
  int ply;
  std::string san;
  std::string depth;  // as printed, plies with two decimals
  std::string tag;    // "Search(10)", "quiesce(3)", ...
  std::vector<std::string> parents;  // the moves of plies below it on the path
};

std::vector<TraceLine> ParseTrace(const std::string& out) {
  std::vector<TraceLine> lines;
  std::vector<std::string> path(MAX_PLIES + 2);
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    int ply = 0;
    char san[32] = {0}, depth[16] = {0};
    if (std::sscanf(text.c_str(), " %d %31s d:%15s", &ply, san, depth) != 3 || ply < 1 || ply > MAX_PLIES) continue;
    TraceLine line{ply, san, depth, text.substr(text.rfind(' ') + 1), {}};
    line.parents.assign(path.begin() + 1, path.begin() + ply);
    path[ply] = san;
    lines.push_back(line);
  }
  return lines;
}

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    ClearAllTables();
  }
  void TearDown() override {
    search_settings.trace_depth = 0;
    search_state.current_iteration = 0;
  }
};

TEST_F(ExtensionTest, RecaptureOncePerChainAndHalvedDeepInTheTree) {
  // 1. Nc3xd5 (made by hand at the ply before), then either black knight takes back on d5
  // (equal victims: a recapture), Nb4xd5 again (the previous move carried the extension:
  // none now), and the last black knight takes back in the quiescence search. Rxh7, a
  // losing capture, keeps Nb4xd5 from being the only capture generated (which would earn
  // it the one-reply extension instead).
  const char* fen = "4k3/r6p/1n3n2/3n4/1N6/2N5/7R/4K3 w - -";
  const Move first_capture = MakeMove(C3, D5, KNIGHT, KNIGHT);
  const struct {
    int ply;           // the node searched, Black to move after the capture
    const char* child;  // depth of the node after a recapture: 120 - 60 + 45, or + 22
  } cases[] = {
      {2, "1.75"},  // ply 2 is not beyond 2 x iteration 1
      {3, "1.37"},  // ply 3 is: half the extension
  };
  SearchWorker& st = search_state;
  for (const auto& c : cases) {
    LoadPosition(fen);
    ClearAllTables();
    const int p = c.ply;
    for (int k = 0; k < p; ++k) st.list_end[k] = st.move_list;  // no root list, no parents' moves
    st.ply_state[p - 1] = st.ply_state[0];
    st.ply_move[p - 1] = first_capture;
    st.extension_flags[p - 1] = 0;
    st.ply_in_check[p] = st.extension_flags[p] = 0;
    DoMove(st, p - 1, first_capture, kWhite);
    search_state.current_iteration = 1;
    search_state.root_low = -kInfinity;
    search_state.root_high = kInfinity;
    search_settings.trace_depth = p + 2;
    ::testing::internal::CaptureStdout();
    Search(st, -kInfinity, kInfinity, kBlack, 120, p, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    UndoMove(st, p - 1, first_capture, kWhite);
    ASSERT_EQ(CountPositionErrors(st, 0), 0);

    int after_recapture = 0, after_third = 0;
    for (const TraceLine& line : ParseTrace(out)) {
      if (line.ply == p + 1 && line.parents.back().find("xd5") != std::string::npos &&
          line.parents.back()[0] == 'N' && line.tag != "Search(0)") {
        ++after_recapture;
        EXPECT_EQ(line.depth, c.child) << "ply " << p << ": " << line.san << " after " << line.parents.back();
        EXPECT_EQ(line.tag.rfind("Search(", 0), 0u) << line.tag;
      }
      if (line.ply == p + 2 && line.parents.back() == "Nxd5" &&
          line.parents[line.parents.size() - 2].find("xd5") != std::string::npos) {
        ++after_third;
        EXPECT_EQ(line.tag, "quiesce(3)") << "the third capture is not extended: " << line.san;
      }
    }
    EXPECT_GT(after_recapture, 0) << out.substr(0, 2000);
    EXPECT_GT(after_third, 0) << out.substr(0, 2000);
  }
}

// Searches the loaded game position as the node at `ply` (nothing made before it, not on
// the principal variation) with the full window, tracing two plies, and parses the trace.
std::vector<TraceLine> TraceNodeAt(int ply, int depth, int do_null, int iteration, bool on_pv = false) {
  SearchWorker& st = search_state;
  ClearAllTables();
  for (int k = 0; k < ply; ++k) st.list_end[k] = st.move_list;  // no root list, no parents' moves
  st.ply_state[ply] = st.ply_state[0];
  st.ply_move[ply - 1] = 0;
  st.extension_flags[ply] = 0;
  st.ply_in_check[ply] = InCheck(st, game_record.side_to_move) ? 1 : 0;
  search_state.current_iteration = iteration;
  // The window of a principal-variation node is the root window, negated at even plies.
  search_state.root_low = on_pv ? -kInfinity : -1000;
  search_state.root_high = on_pv ? kInfinity : 1000;
  search_settings.trace_depth = ply + 1;
  ::testing::internal::CaptureStdout();
  Search(st, -kInfinity, kInfinity, game_record.side_to_move, depth, ply, do_null);
  const std::string out = ::testing::internal::GetCapturedStdout();
  search_settings.trace_depth = 0;
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
  return ParseTrace(out);
}

TEST_F(ExtensionTest, NullMoveNeedsAPieceNoCheckAndAtMostARookBelowDepth421) {
  const char* rook = "4k3/8/8/8/8/8/8/R3K3 w - -";
  const struct {
    const char* fen;
    int depth;
    int do_null;
    bool tried;
  } cases[] = {
      {rook, 420, 1, true},
      {rook, 421, 1, false},  // a bare rook (weight 5): only below 421
      {"4k3/8/8/8/8/8/8/RN2K3 w - -", 421, 1, true},  // weight 7
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 120, 1, false},  // pawns only: no piece
      {"4k3/8/8/8/8/8/4r3/R3K3 w - -", 120, 1, false},  // in check
      {rook, 120, 0, false},                           // not allowed here
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    int null_lines = 0;
    for (const TraceLine& line : TraceNodeAt(2, c.depth, c.do_null, 1))
      if (line.ply == 2 && line.tag == "Search(0)") ++null_lines;
    EXPECT_EQ(null_lines, c.tried ? 1 : 0) << c.fen << " depth " << c.depth;
  }
}

TEST_F(ExtensionTest, MateThreatFoundByTheNullMoveExtendsEveryMove) {
  // Passing allows ...Ra1 mate: every white move is searched 45 units deeper than one ply
  // less (240 - 60 + 45), or 22 beyond twice the iteration; with luft on h3, one ply less.
  const char* threat = "r5k1/5ppp/8/8/7N/8/5PPP/6K1 w - -";
  const struct {
    const char* fen;
    int ply;
    const char* child;
  } cases[] = {
      {threat, 2, "3.75"},
      {threat, 3, "3.37"},
      {"r5k1/5ppp/8/8/7N/7P/5PP1/6K1 w - -", 2, "3.00"},
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    int children = 0;
    for (const TraceLine& line : TraceNodeAt(c.ply, 240, 1, 1)) {
      if (line.ply != c.ply + 1 || line.parents.back() == "null") continue;
      ++children;
      EXPECT_EQ(line.depth, c.child) << c.fen << " ply " << c.ply << ": " << line.parents.back() << " " << line.san;
    }
    EXPECT_GT(children, 0) << c.fen;
  }
}

TEST_F(ExtensionTest, InternalDeepeningOnlyOnThePrincipalVariationAboveTwoPlies) {
  // The nested search runs two plies shallower at the same ply: its moves show there at
  // depth 2.00 before the node's own moves at 4.00.
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  const struct {
    int depth;
    bool on_pv;
    int nested;  // ply-2 lines at depth - 120
  } cases[] = {
      {240, true, 1},
      {240, false, 0},
      {120, true, 0},  // not above two plies
  };
  for (const auto& c : cases) {
    LoadPosition(fen);
    char own[16], shallow[16];
    std::snprintf(own, sizeof own, "%.2f", c.depth / 60.0);
    std::snprintf(shallow, sizeof shallow, "%.2f", (c.depth - 120) / 60.0);
    int nested = 0, main = 0;
    bool nested_after_main = false;
    for (const TraceLine& line : TraceNodeAt(2, c.depth, 0, 1, c.on_pv)) {
      if (line.ply != 2) continue;
      if (line.depth == own) ++main;
      if (line.depth == shallow) {
        ++nested;
        if (main) nested_after_main = true;
      }
    }
    EXPECT_GT(main, 0) << c.depth;
    EXPECT_EQ(nested > 0, c.nested > 0) << "depth " << c.depth << " on pv " << c.on_pv;
    EXPECT_FALSE(nested_after_main);
  }
}

}  // namespace
}  // namespace tolvak
