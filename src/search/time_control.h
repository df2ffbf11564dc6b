// Clock settings and state, in hundredths of a second, and the time rules of the search.
// The shell's time-control commands ("level", "time", "otime", "st", "usage", ...) set
// the variables; AllocateTime turns them into the limits of one search.
#pragma once

namespace tolvak {

// What the time commands set; one record for the program.
struct ClockSettings {
  int time_mode = 0;  // 0 moves in time, 1 sudden death, 2 sudden death after this control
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
  int fixed_move_time = 0;  // "st"; 0 = none
  int tournament_mode = 0;
  int clock_kind = 1;  // 1 wall clock, 0 processor time
};
extern ClockSettings clock_settings;

struct SearchWorker;
struct SearchLimits;
class SearchListener;

// What of the clock and time settings one search goes by: the game clock as it stands
// (again after each input line during the search), or none for an untimed search.
struct SearchClock {
  int time_mode;
  int tc_moves;
  int tc_time;
  int tc_secondary_moves;
  int tc_secondary_time;
  int moves_to_control;
  int my_time_left;
  int opponent_time_left;
  int increment;
  int operator_time;
  int surplus_threshold;
  int fixed_move_time;
  int tournament_mode;
};
SearchClock GameClock();
// The game clock with both sides at 2^30 hundredths, sudden death, no increment, no fixed time.
SearchClock UntimedClock();
// The worker's clock taken again: the game clock, or none for an untimed search.
void TakeClock(SearchWorker& st);

// The target and the absolute limit of the worker's search (its clock and limits).
void AllocateTime(SearchWorker& st);
// The same outside a search: what a search with these limits would get on the game clock now,
// told to `listener`.
void AllocateTime(SearchWorker& st, const SearchLimits& limits, SearchListener& listener);
int TimeIsUp(SearchWorker& st, int busy);

// The strong profile spends its target by how settled the search is: less while one move
// has stood for several iterations, more just after the best move changed or while the
// score falls. Kept from one iteration to the next of a search.
struct TimePlan {
  int base_target = 0;    // what AllocateTime gave
  int reference = 0;      // the score the fall is measured from
  unsigned last_best = 0;  // best move of the last completed iteration
  int instability = 0;     // recent best-move changes, in sixteenths, halved each iteration
};
void BeginTimePlan(const SearchWorker& st, int reference, TimePlan* plan);
// After a completed iteration with this value: the worker's target set anew.
void UpdateTimePlan(SearchWorker& st, int value, TimePlan* plan);
void ChargeClock(int used, int opponent_moved);
int ReadClock(int kind);

}  // namespace tolvak
