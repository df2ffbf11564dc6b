// Repetition and the draw value.
#pragma once
#include <cstdint>

#include "board/search_state.h"

namespace tolvak {

struct SearchState;

bool IsRepetitionInSearch(SearchState& st, int ply, int side);
int GameRepetitionState(const SearchState& st, int side);  // 2 fifty moves, 1 third occurrence
// The value of a draw by the game settings and the game clock; argument: the side to
// move is the program's side. A search takes its own (see DrawScore).
int DrawValue(const SearchState& st, int root_side_to_move);
// The value of a draw in the worker's search: from its clock, taken before the search
// and again after input (RefreshDrawValue).
inline int DrawScore(const SearchState& st, bool root_side_to_move) {
  return root_side_to_move ? st.eval.draw_value : -st.eval.draw_value;
}

// Settings of the draw value.
extern int draw_score;          // "drawscore": the base value of a draw, centipawns
extern bool computer_opponent;  // no contempt against a computer

}  // namespace tolvak
