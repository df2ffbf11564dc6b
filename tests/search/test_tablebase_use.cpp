// How the search uses a tablebase probe, through the listener with a stand-in probe whose
// answers the test chooses: which nodes are probed, how the score is moved to the root's
// reference, the line marked as ending in a tablebase, the drawn root that looks for a
// swindle, and the driver's stop once the root itself is known; in either search profile.
#include <gtest/gtest.h>

#include <string>

#include "shell/game_state.h"
#include "shell/search_display.h"
#include "search_test_util.h"
#include "support/stand_in_tablebases.h"

namespace tolvak {
namespace {

using namespace testing_support;

// The stand-in probe: answers every position with `fake_value` except where `fake_rule`
// says otherwise; counts its calls.
int fake_value = 0;
int (*fake_rule)(const SearchState& st, int ply, int side, int* score) = nullptr;
int fake_calls = 0;
uint64_t fake_plies = 0;  // bit p set: a position at ply p was probed
int FakeProbe(SearchState& st, int ply, int side, int* score) {
  ++fake_calls;
  fake_plies |= uint64_t{1} << (ply & 63);
  if (fake_rule) return fake_rule(st, ply, side, score);
  *score = fake_value;
  return 1;
}

StandInTablebaseListener<FakeProbe> fake_listener;

class TablebaseUseTest : public ::testing::TestWithParam<SearchStyle> {
 protected:
  void SetUp() override {
    PrepareEngine();
    search_settings.search_style = GetParam();
    ClearAllTables();
    search_state.listener = &fake_listener;
    // The worker learns at the start of a search whether its listener has tablebases;
    // these tests search single nodes.
    st.tablebases = true;
    fake_rule = nullptr;
    fake_calls = 0;
    search_state.tb_limit = search_settings.tb_limit_setting = 5;
  }
  void TearDown() override {
    search_state.listener = &ConsoleListener();
    st.tablebases = false;
    search_state.tb_limit = search_settings.tb_limit_setting = 5;
    search_settings.depth_limit = 0;
    search_state.current_iteration = 0;
  }
  // Searches the loaded position as a node at `ply` with the full window.
  int SearchAt(int ply) {
    for (int k = 0; k < ply; ++k) st.list_end[k] = st.move_list;
    st.ply_state[ply] = st.ply_state[0];
    st.ply_move[ply - 1] = MakeMove(A2, A3, PAWN);  // stands for the move that led here
    st.ply_in_check[ply] = InCheck(st, game_record.side_to_move) ? 1 : 0;
    st.tb_probes = st.tb_hits = 0;
    fake_plies = 0;
    st.pv[ply - 1].path_source = 0;
    search_state.current_iteration = 3;
    // As a search does before its first node: the clock and the draw value of now.
    TakeClock(st);
    RefreshDrawValue(st);
    return search_settings.search_style == SearchStyle::kStrong
               ? StrongSearch(st, -kInfinity, kInfinity, game_record.side_to_move, 240, ply, 1)
               : Search(st, -kInfinity, kInfinity, game_record.side_to_move, 240, ply, 1);
  }
  SearchWorker& st = search_state;
};

TEST_P(TablebaseUseTest, ProbedScoresCountMatesFromTheRootAndEndTheLine) {
  const char* kqk = "8/8/8/4k3/8/8/8/KQ6 w - -";
  const struct {
    int probe;     // the table's score for the side to move
    int returned;  // at ply 5
  } cases[] = {
      {32762, 32758},    // mate in 3 from here: 32762 + 1 - 5
      {-32761, -32757},  // mated in 3: -32761 + 5 - 1
      {0, 0},            // a draw: the draw score against a computer, 0
      {150, 150},        // not a mate score: as it is
  };
  for (const auto& c : cases) {
    LoadPosition(kqk);
    fake_value = c.probe;
    EXPECT_EQ(SearchAt(5), c.returned) << c.probe;
    EXPECT_EQ(st.tb_probes, 1u);
    EXPECT_EQ(st.tb_hits, 1u);
    EXPECT_EQ(st.pv[4].path_source, 2) << "the line ends in a tablebase position";
    EXPECT_EQ(st.pv[4].path_length, 4);
  }
  // Against a human the draw carries the contempt of the root side's view.
  computer_opponent = false;
  const int saved_move_number = game_record.move_number;
  game_record.move_number = 20;
  clock_settings.opponent_time_left = 180000;
  LoadPosition(kqk);
  fake_value = 0;
  search_state.root_side = kWhite;
  EXPECT_EQ(SearchAt(5), -66);
  search_state.root_side = kBlack;
  EXPECT_EQ(SearchAt(5), 66);
  computer_opponent = true;
  game_record.move_number = saved_move_number;
}

TEST_P(TablebaseUseTest, OnlyFewMenWithoutEnPassantChancesAreProbed) {
  const struct {
    const char* fen;
    int limit;
    bool probed;
  } cases[] = {
      {"8/8/8/4k3/8/8/8/KQ6 w - -", 5, true},
      {"8/8/8/4k3/8/8/8/KQ6 w - -", 0, false},         // probing switched off
      {"8/8/8/4k3/8/8/8/KQ6 w - -", 2, false},         // three men above a limit of 2
      {"8/8/8/2r1k3/8/8/4P3/KR6 w - -", 5, true},      // five men, a rook each
      {"8/8/8/2n1k3/8/8/4P3/KQ6 w - -", 5, false},     // five men, Black has no rook
      {"8/8/8/4k3/3p4/8/4P3/K7 w - -", 5, false},      // e2-e4 could be taken en passant
      {"8/8/8/4k3/2p5/8/4P3/K7 w - -", 5, true},       // not on adjacent files
      {"8/8/8/4k3/4p3/8/4P3/K7 w - -", 5, true},       // the same file
      {"8/8/8/8/3pP3/8/8/K3k3 b - e3", 5, false},      // ...dxe3 en passant is on
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    search_state.tb_limit = c.limit;
    fake_value = 0;
    SearchAt(2);
    EXPECT_EQ((fake_plies & 4) != 0, c.probed) << c.fen << " limit " << c.limit;
    EXPECT_EQ(st.tb_probes, static_cast<uint32_t>(fake_calls)) << "every probe is counted";
    fake_calls = 0;
  }
}

// The root is a drawn table position that White, a rook up, tries to win: moves after
// which the table says anything but a draw leave the list, and the search runs without
// probes. Here every position is a draw unless the rook has left the first rank.
int DrawnWhileTheRookIsOnTheFirstRank(const SearchState& st, int ply, int side, int* score) {
  (void)ply;
  (void)side;
  *score = st.pos.w_rook && Rank(FirstSquare(st.pos.w_rook)) != 0 ? 5000 : 0;
  return 1;
}

TEST_P(TablebaseUseTest, DrawnRootAheadInMaterialPlaysForASwindle) {
  LoadPosition("8/8/4k3/8/8/8/8/R3K3 w - -");
  fake_rule = DrawnWhileTheRookIsOnTheFirstRank;
  search_settings.depth_limit = 3;
  const int saved[] = {clock_settings.time_mode, clock_settings.my_time_left};
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 1 << 30;
  CapturedMessages().clear();
  Think(search_state, kWhite, SettingsLimits(SearchKind::kMove), fake_listener).score;
  clock_settings.time_mode = saved[0];
  clock_settings.my_time_left = saved[1];
  EXPECT_NE(CapturedMessages().find("Drawn at root, trying for swindle.\n"), std::string::npos);
  EXPECT_TRUE(search_state.root_tb_draw);
  EXPECT_EQ(search_state.tb_limit, 0);
  EXPECT_EQ(st.tb_probes, 0u) << "no probes inside the search";
  for (Move* m = st.list_end[0]; m < st.list_end[1]; ++m) {
    EXPECT_TRUE(MovePiece(*m) != ROOK || Rank(MoveTo(*m)) == 0) << Coordinates(*m) << " leaves the draw";
  }
  EXPECT_EQ(RootMoveCount(st), 8) << "five king moves and three rook moves along the first rank";
  EXPECT_EQ(search_state.current_iteration, 3) << "no stop on the root's table value while it is a draw";
}

TEST_P(TablebaseUseTest, KnownRootStopsAfterTheSecondIteration) {
  LoadPosition("8/8/8/4k3/8/8/8/KQ6 w - -");
  fake_value = 32750;
  search_settings.depth_limit = 10;
  const int saved[] = {clock_settings.time_mode, clock_settings.my_time_left};
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 1 << 30;
  Think(search_state, kWhite, SettingsLimits(SearchKind::kMove), fake_listener).score;
  clock_settings.time_mode = saved[0];
  clock_settings.my_time_left = saved[1];
  EXPECT_EQ(search_state.current_iteration, 2);
  EXPECT_FALSE(search_state.root_tb_draw);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, TablebaseUseTest, ::testing::ValuesIn(kBothStyles),
                         [](const auto& named) { return StyleName(named.param); });

}  // namespace
}  // namespace tolvak
