// Repetition, draw value, resignation and draw offers.
#pragma once
#include <cstdint>

namespace tolvak {

struct SearchState;

bool IsRepetitionInSearch(SearchState& st, int ply, int side);
int GameRepetitionState(const SearchState& st, int side);  // 2 fifty moves, 1 third occurrence
int DrawValue(int root_side_to_move);  // argument: the side to move is the program's side
int DrawOfferCheck(int value);
void ConsiderResignOrDraw(int value);

// Settings and counters of the draw and resignation rules.
extern int draw_score;          // "drawscore": the base value of a draw, centipawns
extern bool computer_opponent;  // no contempt against a computer
extern uint8_t resign_threshold;    // pawns; 0 = never resign
extern uint8_t resign_count_limit;  // consecutive losing moves before resigning
extern uint8_t draw_count_limit;
extern uint8_t resign_count;
extern uint8_t draw_count;

}  // namespace tolvak
