// The clock rules worked through by hand: the limits AllocateTime sets and the line it
// prints for each kind of control, and the exact boundaries of TimeIsUp's stop rules.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/output.h"
#include "board/search_state.h"
#include "search/search.h"
#include "search/time_control.h"
#include "search/worker.h"
#include "shell/game_state.h"
#include "shell/search_display.h"

namespace tolvak {
namespace {

// Checks how much thinking time a move is given and when a running search has to stop. The tests
// set the global clock_settings, game_record and search_state directly, call AllocateTime or
// TimeIsUp, and compare the times left in search_state or the answer returned. Text printed on the
// way goes through CaptureSink into one static string, which has to be cleared before a call whose
// output is compared. ClockRules puts the shared globals back to a baseline around each test, and
// StopRules adds a worker that looks as if it were in mid-search. Times are whole hundredths of a
// second.
std::string& Captured() {
  static std::string text;
  return text;
}
void CaptureSink(int, const char* text) { Captured() += text; }

// The settings are globals that outlive the fixture, so Defaults runs on both sides of a test:
// before it to give a known start, after it to leave nothing behind for other suites.
class ClockRules : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }
  void SetUp() override {
    Defaults();
    SetMessageSink(CaptureSink);
    Captured().clear();
  }
  void TearDown() override {
    Defaults();
    SetMessageSink(nullptr);
  }
  // Also called inside the tests, so that one case's fields cannot leak into the next. The
  // baseline gives 1800 s = 180000 hundredths over 60 moves, or 3000 a move, the figure several
  // expected values start from.
  static void Defaults() {
    // 60 moves in 30 minutes, then 30 in 15, both clocks full, no increment or adjustments.
    clock_settings = ClockSettings{};
    game_record.move_number = 1;
    // Ten moves out of the book is far enough to get no extra time: the two 40/5 rows differ only
    // here, and 10 gives 1050 where 1 gives 1260, a fifth more.
    game_record.moves_since_book = 10;
    search_state.easy_move = false;
    game_state.xboard_mode = game_state.ics_mode = false;
    game_state.pondering = game_state.analyze_mode = false;
    display_option_mask = 4095;
  }
};

TEST_F(ClockRules, AllocationByHand) {
  // The limit is six times the target as it stood before the late adjustments. Usage -50 halves
  // the target from 3000 to 1500 while the limit stays at 18000; with 9 s left, 900 / 35 = 25
  // gives a limit of 150 although the target ends at 1. A search among book moves differs: 180000
  // / 60 / 10 = 300, and its limit is three times that.
  struct Case {
    const char* what;
    int mode, moves_left, mine, theirs, inc, op, threshold, usage, number, since_book, tournament;
    bool book_search;
    int target, limit;
    // The complete output, so a row that reports being behind on time holds two lines. Times under
    // a minute print with hundredths (4000 as 40.00), longer ones as minutes and seconds with the
    // fraction dropped (7560 as 1:15).
    const char* line;
  };
  // Columns: mode, moves to control, my clock, opponent's clock, increment, operator
  // time, surplus threshold, usage, move number, moves since book, tournament.
  const Case cases[] = {
      {"60/30 with time in hand: twice the average", 0, 60, 240000, 240000, 0, 0, 0, 0, 1, 10, 0, false, 4000,
       24000, "              time surplus  10:00  time limit 40.00 (4:00)\n"},
      {"surplus below the threshold: the plain average", 0, 60, 240000, 240000, 0, 0, 90000, 0, 1, 10, 0, false,
       3000, 18000, "              time surplus  10:00  time limit 30.00 (3:00)\n"},
      {"a second per move for the operator", 0, 60, 180000, 180000, 0, 100, 0, 0, 1, 10, 0, false, 2900, 17400,
       "              time surplus   0.00  time limit 29.00 (2:54)\n"},
      {"40/5 + 3 s, out of the book", 0, 40, 30000, 30000, 300, 0, 0, 0, 1, 10, 0, false, 1050, 6300,
       "              time surplus   0.00  time limit 10.50 (1:03)\n"},
      {"40/5 + 3 s, just out of the book", 0, 40, 30000, 30000, 300, 0, 0, 0, 1, 1, 0, false, 1260, 7560,
       "              time surplus   0.00  time limit 12.60 (1:15)\n"},
      {"usage -50", 0, 60, 180000, 180000, 0, 0, 0, -50, 1, 10, 0, false, 1500, 18000,
       "              time surplus   0.00  time limit 15.00 (3:00)/(-50)\n"},
      {"a search among book moves takes a tenth", 0, 60, 180000, 180000, 0, 0, 0, 0, 1, 10, 0, true, 300, 900,
       "              time surplus   0.00  time limit 3.00 (9.00)\n"},
      {"mode 2 prints the surplus like a conventional control", 2, 60, 180000, 180000, 0, 0, 0, 0, 1, 10, 0,
       false, 3000, 18000, "              time surplus   0.00  time limit 30.00 (3:00)\n"},
      {"tournament mode: no reduction when behind", 1, 60, 2000, 9000, 0, 0, 0, 0, 1, 10, 1, false, 57, 342,
       "              time limit 0.57 (3.42)\n"},
      {"sudden death + 1 s, below 30 s: the increment", 1, 60, 2500, 2500, 100, 0, 0, 0, 1, 10, 0, false, 100,
       600, "              time limit 1.00 (6.00)\n"},
      {"sudden death + 1 s, below 15 s: half the increment", 1, 60, 1400, 1400, 100, 0, 0, 0, 1, 10, 0, false,
       50, 300, "              time limit 0.50 (3.00)\n"},
      {"9 s against 50 s: 1/12, then down to one hundredth", 1, 60, 900, 5000, 0, 0, 0, 20, 1, 10, 0, false, 1,
       150,
       "tolvak is behind  4.0 on time, reducing by 1/12.\n"
       "              time limit 0.01 (1.50)/(20)\n"},
      {"more than 32 times behind", 1, 60, 100, 5000, 0, 0, 0, 0, 1, 10, 0, false, 1, 12,
       "tolvak is behind 32.0 on time, reducing by 1/96.\n"
       "              time limit 0.01 (0.12)\n"},
  };
  for (const Case& c : cases) {
    Defaults();
    clock_settings.time_mode = c.mode;
    clock_settings.moves_to_control = c.moves_left;
    clock_settings.my_time_left = c.mine;
    clock_settings.opponent_time_left = c.theirs;
    clock_settings.increment = c.inc;
    // Charged for each move still to play: 180000 - 60 x 100 leaves 174000, and over 60 moves that
    // is 2900.
    clock_settings.operator_time = c.op;
    // The surplus is spent only when it reaches this size. Both 40-minute rows have 60000 in hand;
    // with a threshold of 90000 the target is 180000 / 60 = 3000, without one it is 240000 / 60 =
    // 4000.
    clock_settings.surplus_threshold = c.threshold;
    clock_settings.usage_percent = c.usage;
    game_record.move_number = c.number;
    game_record.moves_since_book = c.since_book;
    clock_settings.tournament_mode = c.tournament;
    // The 40-move cases play "level 40 5 3": 40 moves in 5 minutes, repeating.
    if (c.mode == 0 && c.moves_left == 40) {
      // The surplus is measured against the control's own time, so these must agree with the 30000
      // on the clock for the row to print a surplus of 0.00.
      clock_settings.tc_moves = clock_settings.tc_secondary_moves = 40;
      clock_settings.tc_time = clock_settings.tc_secondary_time = 30000;
    }
    Captured().clear();
    SearchLimits limits = SettingsLimits(SearchKind::kMove);
    limits.among_book_moves = c.book_search;
    AllocateTime(search_state, limits, ConsoleListener());
    EXPECT_EQ(search_state.target_time, c.target) << c.what;
    EXPECT_EQ(search_state.absolute_limit, c.limit) << c.what;
    EXPECT_EQ(Captured(), c.line) << c.what;
    // The row with usage 20 still prints "/(20)", so the line shows the percentage the move
    // started with while the setting itself is 0 afterwards.
    if (c.target == 1) {
      EXPECT_EQ(clock_settings.usage_percent, 0) << c.what << ": a target of 1 drops the usage setting";
    }
  }
}

// In the later controls the average may exceed what the first control allows per move:
// the cap of three times the first control's average applies after the limit is set.
TEST_F(ClockRules, ConventionalTargetIsCappedAfterTheLimit) {
  // Move 61 is the first one after the 60-move control, so the secondary control's 180000 for 30
  // moves applies, 6000 a move.
  game_record.move_number = 61;
  clock_settings.moves_to_control = 30;
  clock_settings.tc_secondary_time = 180000;
  clock_settings.my_time_left = 400000;
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  // The limit 72000 is six times 12000, twice the 6000 average; the target is then cut to 3 x 3000
  // = 9000, the first control's 180000 / 60 taken three times.
  EXPECT_EQ(search_state.target_time, 9000);
  EXPECT_EQ(search_state.absolute_limit, 72000);
  EXPECT_EQ(Captured(), "              time surplus  36:40  time limit 1:30 (12:00)\n");
  // Sudden death has no such cap.
  Defaults();
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 1800000;
  Captured().clear();
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  // Integer division gives 51428, far above the 9000 that the cap would allow.
  EXPECT_EQ(search_state.target_time, 1800000 / 35);
}

// Puts the worker in a state where none of the stop rules applies yet; each test then changes just
// the fields of the rule it examines.
class StopRules : public ClockRules {
 protected:
  void SetUp() override {
    ClockRules::SetUp();
    SearchWorker& st = search_state;
    // TimeIsUp reads the limits and asks the listener of the worker's search.
    limits_ = SettingsLimits(SearchKind::kMove);
    saved_limits_ = st.limits;
    saved_listener_ = st.listener;
    st.limits = &limits_;
    st.listener = &ConsoleListener();
    ResetToStartPosition(st);
    st.ply_state[1] = st.ply_state[0];
    st.list_end[0] = st.move_list;
    // Captures are written first and the other moves are appended at the end pointer they return,
    // so list_end[0] and list_end[1] enclose White's complete move list at ply 1.
    st.list_end[1] = GenNonCaptures(st, 1, kWhite, GenCaptures(st, 1, kWhite, st.move_list));
    // Three root moves count as taken up, which keeps the rule for a lone unfinished first move
    // out of the other tests.
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = i < 3;
    st.node_count = 0;  // no progress lines
    search_state.current_iteration = 6;
    // This limit and the clock below are set far beyond any elapsed time used in the table, so
    // that only the rule under test can end the search.
    search_state.absolute_limit = 1000000;
    clock_settings.my_time_left = 1000000;
    search_state.last_iteration_score = 0;
    search_state.root_low = -kInfinity;
    search_state.root_failed_low = false;
  }
  // limits_ belongs to the fixture and dies with it, so the global worker must get its old
  // pointers back or it would keep pointing at a destroyed object.
  void TearDown() override {
    search_state.root_failed_low = false;
    search_state.limits = saved_limits_;
    search_state.listener = saved_listener_;
    ClockRules::TearDown();
  }
  SearchLimits limits_;
  const SearchLimits* saved_limits_ = nullptr;
  SearchListener* saved_listener_ = nullptr;
  // TimeIsUp with exactly `elapsed` hundredths gone: a reading that straddles a tick
  // of the clock is repeated.
  static int AfterElapsed(int elapsed, int busy) {
    for (;;) {
      const int now = ReadClock(clock_settings.clock_kind);
      search_state.search_start = now - elapsed;
      const int answer = TimeIsUp(search_state, busy);
      if (ReadClock(clock_settings.clock_kind) == now) return answer;
    }
  }
};

TEST_F(StopRules, ExactBoundaries) {
  struct Case {
    const char* what;
    int target, best, last, elapsed, busy;
    bool failed_low, easy, fixed;
    int expected;
  };
  const Case cases[] = {
      {"fixed time: one short of it", 500, 0, 0, 499, 0, false, false, true, 0},
      {"fixed time: reached", 500, 0, 0, 500, 0, false, false, true, 1},
      {"within the target", 500, 0, 0, 499, 1, false, false, false, 0},
      {"easy move: before a third of the target", 600, 0, 0, 199, 1, false, true, false, 0},
      {"easy move: a third of the target reached", 600, 0, 0, 200, 1, false, true, false, 1},
      {"easy move with a target of 1 s: no early stop", 100, 0, 0, 20, 1, false, true, false, 1},
      {"holding the score: busy between root moves", 500, -10, 0, 600, 1, false, false, false, 1},
      {"holding the score: not busy inside the tree", 500, -10, 0, 1000, 0, false, false, false, 0},
      {"holding the score: beyond twice the target", 500, -10, 0, 1001, 0, false, false, false, 1},
      {"clearly winning, a little worse", 500, 400, 460, 700, 0, true, false, false, 0},
      {"clearly winning, a little worse, beyond twice", 500, 400, 460, 1001, 0, true, false, false, 1},
      // 2.5 x an odd target lies between two hundredths.
      {"dropping: just inside 2.5 x target", 101, 600, 700, 252, 1, true, false, false, 0},
      {"dropping: just past 2.5 x target", 101, 600, 700, 253, 1, true, false, false, 1},
      {"failing low: just inside 6 x target", 100, -300, 0, 599, 1, true, false, false, 0},
      {"failing low: 6 x target", 100, -300, 0, 600, 1, true, false, false, 1},
  };
  for (const Case& c : cases) {
    search_state.target_time = c.target;
    search_state.root_best_score = c.best;
    search_state.last_iteration_score = c.last;
    search_state.root_failed_low = c.failed_low;
    search_state.easy_move = c.easy;
    // Zero means no fixed time, so the target and the score rules decide.
    clock_settings.fixed_move_time = c.fixed ? c.target : 0;
    EXPECT_EQ(AfterElapsed(c.elapsed, c.busy), c.expected) << c.what;
  }
}

TEST_F(StopRules, AbsoluteLimitAndTheClockReserve) {
  // With a target of 100, a score of -300 and a failed-low root the search may run to 6 x 100 =
  // 600, so a stop at 401 can come only from the absolute limit.
  search_state.target_time = 100;
  search_state.root_best_score = -300;
  search_state.root_failed_low = true;
  search_state.absolute_limit = 400;
  EXPECT_EQ(AfterElapsed(400, 0), 0) << "at the limit the search may go on";
  EXPECT_EQ(AfterElapsed(401, 0), 1) << "beyond it, never";
  search_state.absolute_limit = 1000000;
  // 299 + 500 = 799 is below 800 and the search goes on; 300 + 500 = 800 reaches it and the search
  // stops.
  clock_settings.my_time_left = 800;
  EXPECT_EQ(AfterElapsed(299, 0), 0) << "e + 5 s still below the clock";
  EXPECT_EQ(AfterElapsed(300, 0), 1) << "five seconds must stay on the clock";
}

TEST_F(StopRules, NoScoreYetWithOneRootMoveTakenUp) {
  SearchWorker& st = search_state;
  for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = i < 1;
  search_state.target_time = 100;
  // A best score equal to the lower bound means that no root move has returned a score yet.
  search_state.root_best_score = search_state.root_low = -20;
  EXPECT_EQ(AfterElapsed(150, 0), 1) << "the first move has not come back: stop";
  // The same 150 hundredths are now allowed, because 2.5 x 100 = 250 has not been reached.
  search_state.root_failed_low = true;
  EXPECT_EQ(AfterElapsed(150, 0), 0) << "a failing-low iteration goes on up to 2.5 x target";
  // TearDown does not restore root_low, so the test does it here.
  search_state.root_low = -kInfinity;
}

}  // namespace
}  // namespace tolvak
