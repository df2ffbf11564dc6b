// Repetition, draw value, resignation and draw offers.
#pragma once

namespace tolvak {

struct SearchState;

bool IsRepetitionInSearch(SearchState& st, int ply, int side);
int GameRepetitionState(const SearchState& st, int side);  // 2 fifty moves, 1 third occurrence
int DrawValue(int root_side_to_move);  // argument: the side to move is the program's side
int DrawOfferCheck(int value);
void ConsiderResignOrDraw(int value);

}  // namespace tolvak
