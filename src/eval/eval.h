// The evaluation: one entry, ScorePosition, and its once-per-search set-up.
#pragma once

namespace tolvak {

struct SearchState;
struct Position;

// Score in centipawns for `side` to move; alpha/beta (side's view) only feed the lazy exit.
int ScorePosition(SearchState& st, int ply, int side, int alpha, int beta);
void PrepareEvaluation(SearchState& st);
int MaterialDrawCheck(const Position& pos);  // 1 draw, -1 White cannot win, -2 Black cannot win
int EvaluateNoPawns(const Position& pos);

}  // namespace tolvak
