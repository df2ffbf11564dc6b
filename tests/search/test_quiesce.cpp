// The quiescence search: which captures it searches and in which order (read from the
// trace lines of its own ply), the king capture that refutes the previous move, the
// stand-pat cut-off and the futility filter against alpha.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

constexpr int kPly = 2;

struct QuiesceRun {
  int value;
  uint32_t nodes;
  std::vector<std::string> moves;  // the moves searched at kPly, in order
};

// Runs quiesce at kPly on the loaded position, tracing that ply only.
// With `after_move` the position at kPly is the one that move (made by the caller at the
// ply before) left, with the other side to move; otherwise the loaded game position.
QuiesceRun RunQuiesce(int alpha, int beta, bool after_move = false) {
  SearchWorker& st = search_state;
  st.list_end[kPly - 1] = st.move_list;
  if (!after_move) {
    st.ply_state[kPly] = st.ply_state[0];
    st.ply_move[kPly - 1] = 0;
  }
  st.node_count = 0;
  search_settings.trace_depth = kPly;
  ::testing::internal::CaptureStdout();
  const int value =
      quiesce(st, alpha, beta, after_move ? Flip(game_record.side_to_move) : game_record.side_to_move, kPly);
  const std::string out = ::testing::internal::GetCapturedStdout();
  search_settings.trace_depth = 0;
  QuiesceRun run{value, st.node_count, {}};
  std::istringstream lines(out);
  const std::string own = "  " + std::to_string(kPly) + "  ";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, own.size(), own) != 0) continue;  // deeper plies are indented more
    EXPECT_NE(line.find(" d: 0.00 ["), std::string::npos) << line;
    EXPECT_NE(line.find("quiesce(3)"), std::string::npos) << line;
    run.moves.push_back(line.substr(own.size(), line.find(' ', own.size()) - own.size()));
  }
  return run;
}

int MaterialOfSideToMove() {
  const int m = search_state.pos.material_evaluation;
  return game_record.side_to_move == kWhite ? m : -m;
}

class QuiesceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    ClearAllTables();
  }
};

TEST_F(QuiesceTest, LosingCapturesAreDroppedAndGainsComeFirst) {
  // exd4 wins the queen (keyed by its value, no exchange needed); Qxd5 takes a pawn that
  // e6 defends (negative exchange score): never searched.
  const struct {
    const char* fen;
    std::vector<std::string> moves;
  } cases[] = {
      {"4k3/8/4p3/3p4/3q4/1Q2P3/8/4K3 w - -", {"exd4"}},
      // Black to move, the mirror image: the same choice.
      {"4k3/8/1q2p3/3Q4/3P4/4P3/8/4K3 b - -", {"exd5"}},
      // Two gains: the queen (900) before the knight (300); cxd5 is a pawn trade (equal
      // values, delta not above 0) kept with its value 100 and searched after both.
      {"4k3/8/8/3p3q/2P1n1P1/5P2/8/4K3 w - -", {"gxh5", "fxe4", "cxd5"}},
      // A gain is keyed by the victim alone: the knight takes the rook (500) before the
      // bishop trade (300), although the knight wins only 200.
      {"4k3/8/8/1b6/8/2r5/8/1N2KB2 w - -", {"Nxc3", "Bxb5+"}},
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    const QuiesceRun run = RunQuiesce(-kInfinity, kInfinity);
    EXPECT_EQ(run.moves, c.moves) << c.fen;
  }
}

TEST_F(QuiesceTest, KingCaptureReturnsBetaAndStandPatCanCutAtOnce) {
  // Kd7 leaves the black king attacked by the rook: beta at once, nothing searched.
  LoadPosition("4k3/R7/8/8/8/8/8/4K3 b - -");
  const Move kd7 = MakeMove(E8, D7, KING);
  search_state.ply_move[kPly - 1] = kd7;
  DoMove(search_state, kPly - 1, kd7, kBlack);
  QuiesceRun run = RunQuiesce(-kInfinity, 30000, true);
  UndoMove(search_state, kPly - 1, kd7, kBlack);
  EXPECT_EQ(run.value, 30000);
  EXPECT_TRUE(run.moves.empty());
  EXPECT_EQ(run.nodes, 1u);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);

  // A stand-pat score at or above beta is returned as it is, before any capture.
  LoadPosition("4k3/8/4p3/3p4/3q4/1Q2P3/8/4K3 w - -");
  const int stand_pat = ScorePosition(search_state, kPly, game_record.side_to_move, -kInfinity, kInfinity);
  run = RunQuiesce(stand_pat - 500, stand_pat - 10);
  EXPECT_EQ(run.value, stand_pat);
  EXPECT_TRUE(run.moves.empty());
}

TEST_F(QuiesceTest, FutilityAndEqualTradesFollowTheMarginAboveMaterial) {
  // delta = alpha - material - 50 decides: a capture worth less than delta is dropped; a
  // trade of equal pieces is keyed by its value while delta <= 0 and by its exchange score
  // (0 here: e6 recaptures) once delta > 0. Bxa6 wins a pawn outright (exchange 100).
  const char* trades = "4k2q/8/p3p3/3n4/8/2N5/8/4KB2 w - -";
  const char* queen = "4k3/8/4p3/3p4/3q4/1Q2P3/8/4K3 w - -";
  const struct {
    const char* fen;
    int delta;
    std::vector<std::string> moves;
  } cases[] = {
      {trades, -10, {"Nxd5", "Bxa6"}},
      {trades, 50, {"Bxa6", "Nxd5"}},
      {trades, 150, {"Nxd5"}},  // the pawn (100) cannot reach the margin
      {trades, 301, {}},        // nor the knight (300)
      {queen, 850, {"exd4"}},   // the queen (900) still can
      {queen, 901, {}},
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    const int alpha = MaterialOfSideToMove() + 50 + c.delta;
    const int stand_pat = ScorePosition(search_state, kPly, game_record.side_to_move, -kInfinity, kInfinity);
    ASSERT_LT(stand_pat, alpha) << c.fen << ": the stand-pat score must not move alpha";
    const QuiesceRun run = RunQuiesce(alpha, kInfinity);
    EXPECT_EQ(run.moves, c.moves) << c.fen << " delta " << c.delta;
    if (c.moves.empty()) {
      EXPECT_EQ(run.value, alpha) << "nothing searched: alpha comes back";
    }
  }
}

}  // namespace
}  // namespace tolvak
