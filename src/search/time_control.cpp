#include "search/time_control.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "board/output.h"
#include "board/search_state.h"
#include "search/search.h"
#include "search/text_formats.h"

namespace tolvak {

int time_mode = 0;
int tc_moves = 60;
int tc_time = 180000;
int tc_secondary_moves = 30;
int tc_secondary_time = 90000;
int moves_to_control = 60;
int my_time_left = 180000;
int opponent_time_left = 180000;
int increment = 0;
int operator_time = 0;
int surplus_threshold = 0;
int usage_percent = 0;
int fixed_move_time = 0;
int tournament_mode = 0;
int clock_kind = 1;
int target_time = 100;
int absolute_limit = 100;
int next_display_time = 1500;

namespace {

constexpr int kDisplayInterval = 1500;  // a progress line every 15 s
constexpr int kLowClock = 3000;
constexpr int kVeryLowClock = 2000;
constexpr int kCriticalClock = 1000;
constexpr int kClockReserve = 500;
// Under a second on the clock the search takes at most a tenth of what is left: the
// pipe, the interface and the last time check need the rest.
constexpr int kLastSecond = 100;
constexpr int kLastSecondShare = 10;

struct BehindRatio {
  double factor;
  int divisor;
};
constexpr BehindRatio kBehindRatios[] = {{32, 96}, {16, 48}, {8, 24}, {4, 12}, {2, 6}, {1.5, 3}};

int MinInt(int a, int b) { return a < b ? a : b; }

// A front end that keeps the clock calls the flag the moment a fixed time per move has
// passed, and the pipe's latency and the gap between two time checks come out of the
// program's share: towards one, a tenth of the time (at least 0.05 s) stays in hand.
// At the console the setting is the time to use.
int FixedMoveBudget(int per_move) {
  if (!xboard_mode && !ics_mode) return per_move;
  const int margin = per_move / 10 > 5 ? per_move / 10 : 5;
  return per_move - margin > 1 ? per_move - margin : 1;
}

}  // namespace

int ReadClock(int kind) {
  if (kind == 0) {
    return static_cast<int>(static_cast<long long>(std::clock()) * 100 / CLOCKS_PER_SEC);
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  // Hundredths fit an int for 248 days of uptime; wrap-around is harmless for differences.
  return static_cast<int>(static_cast<unsigned int>(ms / 10));
}

void AllocateTime(int search_kind) {
  const int reserve = moves_to_control * operator_time;
  int target = 0;
  int surplus = 0;
  if (time_mode == 1) {
    if (increment) {
      target = increment + (my_time_left - reserve) / 30;
      if (my_time_left < kLowClock) target = increment;
      if (my_time_left < 1500) target = increment / 2;
      if (increment > 200 && moves_since_book < 2) target = target * 12 / 10;
    } else {
      target = my_time_left / 35;
    }
  } else {
    const int moves_left = moves_to_control > 0 ? moves_to_control : 1;
    int simple_average;
    if (move_number > tc_moves)
      simple_average = (tc_secondary_time - reserve) / (tc_secondary_moves > 0 ? tc_secondary_moves : 1);
    else
      simple_average = (tc_time - reserve) / (tc_moves > 0 ? tc_moves : 1);
    surplus = my_time_left - moves_left * (operator_time + simple_average);
    if (surplus < 0) surplus = 0;
    const int clock_average = (my_time_left + (increment - operator_time) * moves_left) / moves_left;
    if (surplus >= surplus_threshold) target = MinInt(clock_average, 2 * simple_average);
    else target = MinInt(clock_average, simple_average);
    if (increment > 200 && moves_since_book < 2) target = target * 12 / 10;
  }
  if (target <= 0) target = 5;
  int limit = target + (my_time_left - reserve) / 4 + surplus / 2;
  limit = MinInt(limit, 6 * target);
  limit = MinInt(limit, my_time_left / 2);
  if (usage_percent != 0) target = target * (100 + usage_percent) / 100;
  if (!tournament_mode && increment == 0) {
    for (const BehindRatio& r : kBehindRatios) {
      if (my_time_left * r.factor < opponent_time_left) {
        target /= r.divisor;
        PrintMessage(kMsgGeneral, "tolvak is behind %4.1f on time, reducing by 1/%d.\n", r.factor,
                     r.divisor);
        break;
      }
    }
    if (opponent_time_left > my_time_left) {
      if (my_time_left < kLowClock) target /= 2;
      if (my_time_left < kVeryLowClock) target /= 2;
      if (my_time_left < kCriticalClock) target = 1;
    }
  }
  if (fixed_move_time) target = limit = FixedMoveBudget(fixed_move_time);
  if (search_kind == 2 || book_search_active) {
    target /= 10;
    limit = 3 * target;
  }
  if (time_mode == 0 && !fixed_move_time && tc_moves > 0)
    target = MinInt(target, tc_time * 3 / tc_moves);
  if (!fixed_move_time && my_time_left < kLastSecond) {
    limit = MinInt(limit, my_time_left / kLastSecondShare);
    target = MinInt(target, limit);
  }
  if (search_kind != 2) {
    if (time_mode != 1) PrintMessage(kMsgGeneral, "              time surplus %s  ", TimeText(surplus));
    else PrintMessage(kMsgGeneral, "              ");
    PrintMessage(kMsgGeneral, "time limit %s", TimeTextShort(target));
    PrintMessage(kMsgGeneral, " (%s)", TimeTextShort(limit));
    if (usage_percent) {
      PrintMessage(kMsgGeneral, "/");
      PrintMessage(kMsgGeneral, "(%d)", usage_percent);
    }
    if (easy_move) PrintMessage(kMsgGeneral, " [easy move]");
    PrintMessage(kMsgGeneral, "\n");
  }
  if (target <= 1) {
    target = 1;
    usage_percent = 0;
  }
  target_time = target;
  absolute_limit = limit;
}

int TimeIsUp(int busy) {
  const int e = ReadClock(clock_kind) - search_start;
  const int root_moves = RootMoveCount(search_state);
  if (root_moves == 1 && current_iteration > 4 && !pondering && !book_search_active && !annotate_mode)
    return 1;
  int taken = 0;
  for (int i = 0; i < root_moves; ++i) taken += search_state.root_move_searched[i];
  if (taken == 1) busy = 1;
  if (current_iteration <= 2) return 0;
  if (search_state.node_count > static_cast<uint32_t>(noise_level) && (display_option_mask & kMsgMoves) &&
      e > next_display_time) {
    std::printf("               %2i   %s\r", current_iteration, TimeText(e));
    std::fflush(stdout);
    next_display_time = (e / kDisplayInterval + 1) * kDisplayInterval;
  }
  if (pondering || analyze_mode) return 0;
  // No whole hundredth to spend (the last tenth of a second): the first two iterations
  // are all there is time for.
  if (e > absolute_limit || absolute_limit == 0) return 1;
  if (easy_move && !fixed_move_time) {
    if (target_time > 100 && e < target_time / 3) return 0;
  } else {
    if (e < target_time) return 0;
    if (fixed_move_time) return 1;
  }
  if (root_best_score == root_low && !root_failed_low) {
    if (taken == 1) return 1;
  }
  const int s = root_best_score;
  const int l = last_iteration_score;
  if ((s >= l - 33 && !root_failed_low) || (s > 350 && s >= l - 67)) return e > 2 * target_time ? 1 : busy;
  // 2.5 x target exactly: with an odd target, the half hundredth counts.
  if (2 * e < 5 * target_time && e + kClockReserve < my_time_left) return 0;
  if ((s >= l - 67 && !root_failed_low) || s > 550) return busy;
  if (e < 6 * target_time && e + kClockReserve < my_time_left) return 0;
  return 1;
}

void ChargeClock(int used, int opponent_moved) {
  if (used < 0) used = 0;
  if (opponent_moved) {
    opponent_time_left -= MinInt(used, opponent_time_left);
    if (increment) opponent_time_left += increment;
    return;
  }
  const int was = moves_to_control;
  --moves_to_control;
  my_time_left -= MinInt(used, my_time_left);
  if (was == 1) {
    if (time_mode == 2) time_mode = 1;
    moves_to_control = tc_secondary_moves;
    my_time_left += tc_secondary_time;
    opponent_time_left += tc_secondary_time;
    PrintMessage(kMsgAlways, "time control reached\n");
  }
  if (increment) my_time_left += increment;
}

}  // namespace tolvak
