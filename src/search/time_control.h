// Clock settings and state, in hundredths of a second, and the time rules of the search.
// The shell's time-control commands ("level", "time", "otime", "st", "usage", ...) set
// the variables; AllocateTime turns them into the limits of one search.
#pragma once

namespace tolvak {

extern int time_mode;  // 0 moves in time, 1 sudden death, 2 sudden death after this control
extern int tc_moves;
extern int tc_time;
extern int tc_secondary_moves;
extern int tc_secondary_time;
extern int moves_to_control;
extern int my_time_left;
extern int opponent_time_left;
extern int increment;
extern int operator_time;
extern int surplus_threshold;
extern int usage_percent;
extern int fixed_move_time;  // "st"; 0 = none
extern int tournament_mode;
extern int clock_kind;  // 1 wall clock, 0 processor time
extern int target_time;
extern int absolute_limit;
extern int next_display_time;  // next 15-second progress line

void AllocateTime(int search_kind);
int TimeIsUp(int busy);
void ChargeClock(int used, int opponent_moved);
int ReadClock(int kind);

}  // namespace tolvak
