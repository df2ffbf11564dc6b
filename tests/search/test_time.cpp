// Time allocation, the stop rules of the time check, and charging the clocks.
#include <gtest/gtest.h>

#include <string>

#include "shell/game_state.h"
#include "shell/search_display.h"
#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    clock_settings.time_mode = 0;
    clock_settings.tc_moves = 60;
    clock_settings.tc_time = 180000;
    clock_settings.tc_secondary_moves = 30;
    clock_settings.tc_secondary_time = 90000;
    clock_settings.moves_to_control = 60;
    clock_settings.my_time_left = clock_settings.opponent_time_left = 180000;
    clock_settings.increment = clock_settings.operator_time = clock_settings.surplus_threshold =
        clock_settings.usage_percent = clock_settings.fixed_move_time = clock_settings.tournament_mode = 0;
    game_record.move_number = 1;
    game_record.moves_since_book = 10;
    search_state.easy_move = false;
  }
  void TearDown() override { SetUp(); }
  // The start position with its root list, none of the moves taken up yet.
  static SearchWorker& StartPositionRoot() {
    SearchWorker& st = search_state;
    LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    st.list_end[0] = st.move_list;
    st.list_end[1] = GenNonCaptures(st, 1, kWhite, GenCaptures(st, 1, kWhite, st.move_list));
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    return st;
  }
  // One allocation from the defaults with the given clocks.
  void AllocateFor(int mode, int mine, int theirs, int inc, int fixed, int kind) {
    SetUp();
    clock_settings.time_mode = mode;
    clock_settings.my_time_left = mine;
    clock_settings.opponent_time_left = theirs;
    clock_settings.increment = inc;
    clock_settings.fixed_move_time = fixed;
    if (inc) game_record.moves_since_book = 1;
    AllocateTime(search_state, SettingsLimits(kind == 2 ? SearchKind::kPonderPick : SearchKind::kMove), ConsoleListener());
  }
};

TEST_F(TimeTest, AllocationCases) {
  struct Case {
    const char* what;
    int mode, mine, theirs, inc, fixed, kind;
    int target, limit;
  } cases[] = {
      {"60 moves in 30 minutes, first move", 0, 180000, 180000, 0, 0, 0, 3000, 18000},
      {"sudden death 5 minutes", 1, 30000, 30000, 0, 0, 0, 857, 5142},
      {"20 s against 90 s: divided by 12, then halved", 1, 2000, 9000, 0, 0, 0, 2, 342},
      {"st 10", 0, 180000, 180000, 0, 1000, 0, 1000, 1000},
      {"st 10 in sudden death", 1, 500, 180000, 0, 1000, 0, 1000, 1000},
      {"short search for a ponder move", 0, 180000, 180000, 0, 0, 2, 300, 900},
      {"increment above 2 s right after the book", 1, 60000, 60000, 300, 0, 0, 2760, 16560},
  };
  for (const Case& c : cases) {
    AllocateFor(c.mode, c.mine, c.theirs, c.inc, c.fixed, c.kind);
    EXPECT_EQ(search_state.target_time, c.target) << c.what;
    EXPECT_EQ(search_state.absolute_limit, c.limit) << c.what;
  }
}

// Under a second on the clock the search may take a tenth of what is left at most,
// whatever the control: 10 ms left (a front end's "time 1") leaves no hundredth to use.
TEST_F(TimeTest, TheLastSecondTakesATenthAtMost) {
  struct Case {
    const char* what;
    int mode, mine, theirs, inc, kind;
    int target, limit;
  } cases[] = {
      {"10 ms left, sudden death", 1, 1, 3000, 0, 0, 1, 0},
      {"50 ms left, sudden death", 1, 5, 3000, 0, 0, 1, 0},
      {"200 ms left, sudden death, behind", 1, 20, 3000, 0, 0, 1, 2},
      {"200 ms left, sudden death, ahead", 1, 20, 10, 0, 0, 2, 2},
      {"200 ms left, one second increment", 1, 20, 20, 100, 0, 2, 2},
      {"500 ms left, one second increment", 1, 50, 50, 100, 0, 5, 5},
      {"200 ms left, 60 moves in 30 minutes", 0, 20, 20, 0, 0, 2, 2},
      {"200 ms left, the ponder-move search", 1, 20, 10, 0, 2, 1, 0},
      {"990 ms left, sudden death, ahead", 1, 99, 50, 0, 0, 2, 9},
  };
  for (const Case& c : cases) {
    AllocateFor(c.mode, c.mine, c.theirs, c.inc, 0, c.kind);
    EXPECT_EQ(search_state.target_time, c.target) << c.what;
    EXPECT_EQ(search_state.absolute_limit, c.limit) << c.what;
    EXPECT_LE(search_state.absolute_limit * 10, c.mine) << c.what;
  }
  // A fixed time per move stays as set: the front end's clock is not the one that counts.
  AllocateFor(1, 20, 3000, 0, 300, 0);
  EXPECT_EQ(search_state.absolute_limit, 300);
}

// A search with a budget of a few hundredths checks the clock about every millisecond
// from its first node, whatever interval the search before it used.
TEST_F(TimeTest, ASmallBudgetIsCheckedFromTheFirstNode) {
  LoadPosition("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - -");
  const int saved_rate = search_state.nodes_per_second;
  const bool saved_xboard = game_state.xboard_mode;
  game_state.xboard_mode = true;  // the console's "time" is not the front end's clock
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 5;
  clock_settings.opponent_time_left = 3000;
  search_settings.depth_limit = 1;
  search_state.nodes_per_second = 300000;
  search_state.check_interval = 300000;  // what a long search before leaves
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  Think(search_state, kWhite, SettingsLimits(SearchKind::kMove), ConsoleListener());
  EXPECT_LE(search_state.check_interval, 300) << "a thousandth of a second's nodes";
  search_state.nodes_per_second = saved_rate;
  game_state.xboard_mode = saved_xboard;
  search_settings.depth_limit = 0;
}

// Without a whole hundredth in the budget the search does not wait for the clock to tick
// over: it stops as soon as the first two iterations are done.
TEST_F(TimeTest, NoWholeHundredthStopsAfterTheSecondIteration) {
  StartPositionRoot();
  const bool saved_pondering = game_state.pondering;
  game_state.pondering = false;
  search_state.target_time = 1;
  search_state.search_start =
      ReadClock(clock_settings.clock_kind) + 1000;  // the clock cannot have ticked over
  const struct {
    int limit, iteration, expected;
  } cases[] = {{0, 2, 0}, {0, 3, 1}, {1, 3, 0}};
  for (const auto& c : cases) {
    search_state.absolute_limit = c.limit;
    search_state.current_iteration = c.iteration;
    EXPECT_EQ(TimeIsUp(search_state, 1), c.expected) << c.limit << " " << c.iteration;
  }
  game_state.pondering = saved_pondering;
}

TEST_F(TimeTest, AllocationMessages) {
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  EXPECT_EQ(CapturedMessages(), "              time surplus   0.00  time limit 30.00 (3:00)\n");

  CapturedMessages().clear();
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 2000;
  clock_settings.opponent_time_left = 9000;
  clock_settings.usage_percent = 50;
  search_state.easy_move = true;
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  EXPECT_EQ(CapturedMessages(),
            "tolvak is behind  4.0 on time, reducing by 1/12.\n"
            "              time limit 0.03 (3.42)/(50) [easy move]\n");

  CapturedMessages().clear();
  AllocateTime(search_state, SettingsLimits(SearchKind::kPonderPick), ConsoleListener());
  EXPECT_EQ(CapturedMessages().find("time limit"), std::string::npos) << "silent for a ponder-move search";
}

TEST_F(TimeTest, FirstTwoIterationsNeverStop) {
  SearchWorker& st = StartPositionRoot();
  const bool saved_pondering = game_state.pondering;
  game_state.pondering = false;
  search_state.target_time = 10;
  search_state.absolute_limit = 20;
  search_state.search_start = ReadClock(clock_settings.clock_kind) - 100000;  // far beyond every limit
  for (int it = 1; it <= 2; ++it) {
    search_state.current_iteration = it;
    EXPECT_EQ(TimeIsUp(search_state, 0), 0) << it;
  }
  search_state.current_iteration = 3;
  EXPECT_EQ(TimeIsUp(search_state, 0), 1);
  game_state.pondering = true;
  EXPECT_EQ(TimeIsUp(search_state, 0), 0) << "pondering runs until the opponent moves";
  game_state.pondering = saved_pondering;

  // Within the target the search goes on; a fixed move time stops exactly at it.
  search_state.search_start = ReadClock(clock_settings.clock_kind);
  search_state.target_time = 100000;
  search_state.absolute_limit = 600000;
  EXPECT_EQ(TimeIsUp(search_state, 0), 0);
  clock_settings.fixed_move_time = 1;
  search_state.target_time = search_state.absolute_limit = 1;
  search_state.search_start = ReadClock(clock_settings.clock_kind) - 50;
  EXPECT_EQ(TimeIsUp(search_state, 0), 1);

  // One root move: stop from the fifth iteration on.
  st.list_end[1] = st.list_end[0] + 1;
  clock_settings.fixed_move_time = 0;
  search_state.target_time = search_state.absolute_limit = 100000;
  search_state.search_start = ReadClock(clock_settings.clock_kind);
  search_state.current_iteration = 4;
  EXPECT_EQ(TimeIsUp(search_state, 0), 0);
  search_state.current_iteration = 5;
  EXPECT_EQ(TimeIsUp(search_state, 0), 1);
}

TEST_F(TimeTest, FailingLowIterationMayUseSixTimesTheTarget) {
  SearchWorker& st = StartPositionRoot();
  for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = i < 3;
  const bool saved_pondering = game_state.pondering;
  game_state.pondering = false;
  search_state.current_iteration = 6;
  search_state.target_time = 100;
  search_state.absolute_limit = 100000;
  clock_settings.my_time_left = 100000;
  search_state.last_iteration_score = 0;
  search_state.root_low = -kInfinity;
  const struct {
    bool failed_low;
    int best;
    int elapsed;
    int expected;
  } cases[] = {
      {true, -200, 400, 0},   // failing low: goes on past 2.5 x target
      {true, -200, 700, 1},   // but not past 6 x target
      {false, -10, 150, 0},   // holding the score: not busy between root moves' checks
      {false, -10, 250, 1},   // beyond twice the target
      {false, -120, 200, 0},  // dropping: up to 2.5 x target
  };
  for (const auto& c : cases) {
    search_state.root_failed_low = c.failed_low;
    search_state.root_best_score = c.best;
    search_state.search_start = ReadClock(clock_settings.clock_kind) - c.elapsed;
    EXPECT_EQ(TimeIsUp(search_state, 0), c.expected) << c.failed_low << " " << c.best << " " << c.elapsed;
  }
  // Five seconds must stay on the clock.
  search_state.root_failed_low = true;
  search_state.root_best_score = -200;
  clock_settings.my_time_left = 800;
  search_state.search_start = ReadClock(clock_settings.clock_kind) - 400;
  EXPECT_EQ(TimeIsUp(search_state, 0), 1);
  game_state.pondering = saved_pondering;
  search_state.root_failed_low = false;
}

TEST_F(TimeTest, ChargingTheClocksAndTheControl) {
  clock_settings.moves_to_control = 2;
  clock_settings.my_time_left = 5000;
  ChargeClock(3000, 0);
  EXPECT_EQ(clock_settings.my_time_left, 2000);
  EXPECT_EQ(clock_settings.moves_to_control, 1);
  CapturedMessages().clear();
  ChargeClock(9999, 0);  // more than is left: the clock stops at 0, then the control adds time
  EXPECT_EQ(clock_settings.my_time_left, 90000);
  EXPECT_EQ(clock_settings.opponent_time_left, 180000 + 90000);
  EXPECT_EQ(clock_settings.moves_to_control, 30);
  EXPECT_EQ(CapturedMessages(), "time control reached\n");

  clock_settings.increment = 200;
  clock_settings.time_mode = 2;
  clock_settings.moves_to_control = 1;
  ChargeClock(100, 0);
  EXPECT_EQ(clock_settings.time_mode, 1) << "sudden death after this control";
  EXPECT_EQ(clock_settings.my_time_left, 90000 - 100 + 90000 + 200);
  clock_settings.opponent_time_left = 50;
  ChargeClock(80, 1);
  EXPECT_EQ(clock_settings.opponent_time_left, 200);
}

// The strong profile's target after each iteration: below what the allocation gave while
// one move stands, above it once the best move changes (more after two changes in a row)
// or the score falls, and never beyond the absolute limit.
TEST_F(TimeTest, StrongTargetFollowsTheSearch) {
  SearchWorker& st = search_state;
  const Move a = 0x1234, b = 0x2345;
  // Each iteration's best move and value; the target after the last one.
  const auto target_after = [&](std::initializer_list<std::pair<Move, int>> iterations, int limit) {
    st.target_time = 1000;
    st.absolute_limit = limit;
    TimePlan plan;
    BeginTimePlan(st, 0, &plan);
    for (const auto& [move, value] : iterations) {
      st.pv[0].path[1] = move;
      st.pv[0].path_length = 1;
      UpdateTimePlan(st, value, &plan);
    }
    return st.target_time;
  };
  const int settled = target_after({{a, 0}, {a, 0}, {a, 0}, {a, 0}}, 6000);
  const int one_change = target_after({{a, 0}, {a, 0}, {a, 0}, {b, 0}}, 6000);
  const int two_changes = target_after({{a, 0}, {a, 0}, {b, 0}, {a, 0}}, 6000);
  const int falling = target_after({{a, 0}, {a, -40}, {a, -80}, {a, -120}}, 6000);
  const int capped = target_after({{a, 0}, {b, -200}, {a, -200}, {b, -200}}, 1200);
  EXPECT_LT(settled, 1000);
  EXPECT_GT(one_change, 1000);
  EXPECT_GT(two_changes, one_change);
  EXPECT_GT(falling, settled);
  EXPECT_EQ(capped, 1200);
  // A change long ago counts less than one just now.
  EXPECT_LT(target_after({{a, 0}, {b, 0}, {b, 0}, {b, 0}}, 6000), one_change);
}

// Only the strong profile's search moves its target; classic keeps what it was given.
TEST_F(TimeTest, OnlyTheStrongSearchMovesItsTarget) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  int allocated[2] = {}, after[2] = {};
  for (const SearchStyle style : kBothStyles) {
    const int k = style == SearchStyle::kStrong ? 1 : 0;
    search_settings.search_style = style;
    AllocateTime(search_state, FixedDepthLimits(8), ConsoleListener());
    allocated[k] = search_state.target_time;
    FixedDepthResult r{};
    ASSERT_TRUE(RunFixedDepthSearch(fen, 8, &r));
    after[k] = search_state.target_time;
  }
  search_settings.search_style = SearchStyle::kClassic;
  EXPECT_EQ(after[0], allocated[0]);
  EXPECT_EQ(allocated[1], allocated[0]);
  EXPECT_NE(after[1], allocated[1]);
  EXPECT_LE(after[1], search_state.absolute_limit);
}

}  // namespace
}  // namespace tolvak
