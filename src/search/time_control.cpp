#include "search/time_control.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "board/output.h"
#include "search/listener.h"
#include "search/search.h"
#include "search/worker.h"
#include "search/text_formats.h"

namespace tolvak {

ClockSettings clock_settings;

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
int FixedMoveBudget(int per_move, bool interface_clock) {
  if (!interface_clock) return per_move;
  const int margin = per_move / 10 > 5 ? per_move / 10 : 5;
  return per_move - margin > 1 ? per_move - margin : 1;
}

}  // namespace

SearchClock GameClock() {
  return {
      clock_settings.time_mode,          clock_settings.tc_moves,           clock_settings.tc_time,
      clock_settings.tc_secondary_moves, clock_settings.tc_secondary_time,  clock_settings.moves_to_control,
      clock_settings.my_time_left,       clock_settings.opponent_time_left, clock_settings.increment,
      clock_settings.operator_time,      clock_settings.surplus_threshold,  clock_settings.fixed_move_time,
      clock_settings.tournament_mode};
}

SearchClock UntimedClock() {
  SearchClock c = GameClock();
  c.time_mode = 1;
  c.my_time_left = c.opponent_time_left = 1 << 30;
  c.increment = 0;
  c.fixed_move_time = 0;
  return c;
}

void TakeClock(SearchWorker& st) {
  st.clock = st.limits->untimed ? UntimedClock() : GameClock();
  if (st.limits->move_time >= 0) st.clock.fixed_move_time = st.limits->move_time;
}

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

void AllocateTime(SearchWorker& st) {
  const SearchClock& c = st.clock;
  const SearchLimits& limits = *st.limits;
  const bool short_search = limits.kind == SearchKind::kPonderPick || limits.among_book_moves;
  const int reserve = c.moves_to_control * c.operator_time;
  int target = 0;
  int surplus = 0;
  if (c.time_mode == 1) {
    if (c.increment) {
      target = c.increment + (c.my_time_left - reserve) / 30;
      if (c.my_time_left < kLowClock) target = c.increment;
      if (c.my_time_left < 1500) target = c.increment / 2;
      if (c.increment > 200 && game_record.moves_since_book < 2) target = target * 12 / 10;
    } else {
      target = c.my_time_left / 35;
    }
  } else {
    const int moves_left = c.moves_to_control > 0 ? c.moves_to_control : 1;
    int simple_average;
    if (game_record.move_number > c.tc_moves)
      simple_average = (c.tc_secondary_time - reserve) / (c.tc_secondary_moves > 0 ? c.tc_secondary_moves : 1);
    else
      simple_average = (c.tc_time - reserve) / (c.tc_moves > 0 ? c.tc_moves : 1);
    surplus = c.my_time_left - moves_left * (c.operator_time + simple_average);
    if (surplus < 0) surplus = 0;
    const int clock_average = (c.my_time_left + (c.increment - c.operator_time) * moves_left) / moves_left;
    if (surplus >= c.surplus_threshold) target = MinInt(clock_average, 2 * simple_average);
    else target = MinInt(clock_average, simple_average);
    if (c.increment > 200 && game_record.moves_since_book < 2) target = target * 12 / 10;
  }
  if (target <= 0) target = 5;
  int limit = target + (c.my_time_left - reserve) / 4 + surplus / 2;
  limit = MinInt(limit, 6 * target);
  limit = MinInt(limit, c.my_time_left / 2);
  if (clock_settings.usage_percent != 0) target = target * (100 + clock_settings.usage_percent) / 100;
  if (!c.tournament_mode && c.increment == 0) {
    for (const BehindRatio& r : kBehindRatios) {
      if (c.my_time_left * r.factor < c.opponent_time_left) {
        target /= r.divisor;
        st.listener->BehindOnTime(st, r.factor, r.divisor);
        break;
      }
    }
    if (c.opponent_time_left > c.my_time_left) {
      if (c.my_time_left < kLowClock) target /= 2;
      if (c.my_time_left < kVeryLowClock) target /= 2;
      if (c.my_time_left < kCriticalClock) target = 1;
    }
  }
  if (c.fixed_move_time) target = limit = FixedMoveBudget(c.fixed_move_time, limits.interface_clock);
  if (short_search) {
    target /= 10;
    limit = 3 * target;
  }
  if (c.time_mode == 0 && !c.fixed_move_time && c.tc_moves > 0)
    target = MinInt(target, c.tc_time * 3 / c.tc_moves);
  if (!c.fixed_move_time && c.my_time_left < kLastSecond) {
    limit = MinInt(limit, c.my_time_left / kLastSecondShare);
    target = MinInt(target, limit);
  }
  if (limits.kind != SearchKind::kPonderPick) st.listener->TimeAllocated(st, c.time_mode == 1, surplus, target, limit);
  if (target <= 1) {
    target = 1;
    clock_settings.usage_percent = 0;
  }
  st.target_time = target;
  st.absolute_limit = limit;
}

void AllocateTime(SearchWorker& st, const SearchLimits& limits, SearchListener& listener) {
  const SearchLimits* was = st.limits;
  SearchListener* was_told = st.listener;
  st.limits = &limits;
  st.listener = &listener;
  TakeClock(st);
  AllocateTime(st);
  st.limits = was;
  st.listener = was_told;
}

int TimeIsUp(SearchWorker& st, int busy) {
  // A helper reads no clock: the main search stops it.
  if (st.limits->kind == SearchKind::kHelper) return 0;
  // The clock as it stands now: a line typed during the search may have changed it.
  TakeClock(st);
  const SearchClock& c = st.clock;
  const SearchLimits& limits = *st.limits;
  const int e = ReadClock(clock_settings.clock_kind) - st.search_start;
  const int root_moves = RootMoveCount(st);
  if (root_moves == 1 && st.current_iteration > 4 && !st.listener->Pondering() && !limits.among_book_moves &&
      limits.kind != SearchKind::kAnnotate && limits.stop_on_single_move)
    return 1;
  int taken = 0;
  for (int i = 0; i < root_moves; ++i) taken += st.root_move_searched[i];
  if (taken == 1) busy = 1;
  if (st.current_iteration <= 2) return 0;
  if (st.node_count > static_cast<uint32_t>(search_settings.noise_level) &&
      (display_option_mask & kMsgMoves) && e > st.next_display_time) {
    st.listener->Progress(st, e);
    st.next_display_time = (e / kDisplayInterval + 1) * kDisplayInterval;
  }
  if (st.listener->Pondering() || limits.analyze) return 0;
  // No whole hundredth to spend (the last tenth of a second): the first two iterations
  // are all there is time for.
  if (e > st.absolute_limit || st.absolute_limit == 0) return 1;
  if (st.easy_move && !c.fixed_move_time) {
    if (st.target_time > 100 && e < st.target_time / 3) return 0;
  } else {
    if (e < st.target_time) return 0;
    if (c.fixed_move_time) return 1;
  }
  if (st.root_best_score == st.root_low && !st.root_failed_low) {
    if (taken == 1) return 1;
  }
  const int s = st.root_best_score;
  const int l = st.last_iteration_score;
  if ((s >= l - 33 && !st.root_failed_low) || (s > 350 && s >= l - 67)) return e > 2 * st.target_time ? 1 : busy;
  // 2.5 x target exactly: with an odd target, the half hundredth counts.
  if (2 * e < 5 * st.target_time && e + kClockReserve < c.my_time_left) return 0;
  if ((s >= l - 67 && !st.root_failed_low) || s > 550) return busy;
  if (e < 6 * st.target_time && e + kClockReserve < c.my_time_left) return 0;
  return 1;
}

void BeginTimePlan(const SearchWorker& st, int reference, TimePlan* plan) {
  *plan = TimePlan{};
  plan->base_target = st.target_time;
  plan->reference = reference;
}

void UpdateTimePlan(SearchWorker& st, int value, TimePlan* plan) {
  const unsigned best = st.pv[0].path_length >= 1 ? st.pv[0].path[1] : 0;
  plan->instability /= 2;
  if (plan->last_best && best != plan->last_best) plan->instability += 16;
  plan->last_best = best;
  // Settled: 0.65 of the target; a change in the last iteration: 1.15; two in a row: 1.4.
  int percent = 65 + plan->instability * 50 / 16;
  const int fall = plan->reference - value;
  if (fall > 20) percent = percent * (200 + MinInt(fall, 100)) / 200;
  if (percent > 200) percent = 200;
  int target = static_cast<int>(static_cast<long long>(plan->base_target) * percent / 100);
  if (target > st.absolute_limit) target = st.absolute_limit;
  st.target_time = target > 1 ? target : 1;
}

void ChargeClock(int used, int opponent_moved) {
  if (used < 0) used = 0;
  if (opponent_moved) {
    clock_settings.opponent_time_left -= MinInt(used, clock_settings.opponent_time_left);
    if (clock_settings.increment) clock_settings.opponent_time_left += clock_settings.increment;
    return;
  }
  const int was = clock_settings.moves_to_control;
  --clock_settings.moves_to_control;
  clock_settings.my_time_left -= MinInt(used, clock_settings.my_time_left);
  if (was == 1) {
    if (clock_settings.time_mode == 2) clock_settings.time_mode = 1;
    clock_settings.moves_to_control = clock_settings.tc_secondary_moves;
    clock_settings.my_time_left += clock_settings.tc_secondary_time;
    clock_settings.opponent_time_left += clock_settings.tc_secondary_time;
    PrintMessage(kMsgAlways, "time control reached\n");
  }
  if (clock_settings.increment) clock_settings.my_time_left += clock_settings.increment;
}

}  // namespace tolvak
