// The program's decisions after its own search: offering a draw, claiming a dead draw,
// resigning. They are the game's, not the search's: the search only gives the score.
#pragma once
#include <cstdint>

namespace tolvak {

// 2 a dead draw (no pawns, at most a minor each), 1 a drawn score with equal material
// and no pawns, 0 otherwise; `value` is the program's search score.
int DrawOfferCheck(int value);
// Counts the losing and the drawn scores in a row and resigns or offers a draw when the
// clock leaves the opponent time enough.
void ConsiderResignOrDraw(int value);

// Settings and counters of the draw and resignation rules.
extern uint8_t resign_threshold;    // pawns; 0 = never resign
extern uint8_t resign_count_limit;  // consecutive losing moves before resigning
extern uint8_t draw_count_limit;
extern uint8_t resign_count;
extern uint8_t draw_count;

}  // namespace tolvak
