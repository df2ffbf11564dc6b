// The time a search may take against the clock a front end keeps: a fixed time per
// move must leave room for the latency of the pipe and of the time checks, or the
// interface calls the flag on the first move.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/search_state.h"
#include "search/search.h"
#include "search/time_control.h"
#include "search/worker.h"
#include "shell/game_state.h"
#include "shell/search_display.h"

namespace tolvak {
namespace {

int LimitFor(int per_move, bool front_end) {
  clock_settings.fixed_move_time = per_move;
  clock_settings.my_time_left = clock_settings.opponent_time_left = per_move;
  game_state.xboard_mode = front_end;
  testing::internal::CaptureStdout();
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  testing::internal::GetCapturedStdout();
  game_state.xboard_mode = false;
  EXPECT_EQ(search_state.target_time, search_state.absolute_limit) << per_move;
  return search_state.absolute_limit;
}

TEST(TimeBudget, FixedTimePerMoveStaysInsideTheFrontEndsMove) {
  const int saved_fixed = clock_settings.fixed_move_time, saved_mine = clock_settings.my_time_left,
            saved_other = clock_settings.opponent_time_left;
  for (const int per_move : {5, 20, 100, 250, 1000, 6000}) {
    const int limit = LimitFor(per_move, true);
    EXPECT_LT(limit, per_move) << per_move;
    EXPECT_GE(limit, 1) << per_move;
    EXPECT_GE(limit, per_move * 9 / 10 - 5) << "the margin stays small: " << per_move;
    EXPECT_EQ(LimitFor(per_move, false), per_move) << "at the console the setting is used as given";
  }
  clock_settings.fixed_move_time = saved_fixed;
  clock_settings.my_time_left = saved_mine;
  clock_settings.opponent_time_left = saved_other;
}

}  // namespace
}  // namespace tolvak
