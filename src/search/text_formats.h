// Shared text formats: each returns a static buffer that its next call overwrites.
// They live in the core because the search output uses them as much as the shell does.
#pragma once
#include <cstdio>

#include "board/position.h"
#include "board/search_state.h"

namespace tolvak {

const char* ScoreText(int score);        // fixed width: "   1.50", "  Mat04", " +infnty"
const char* ScoreTextSigned(int score);  // compact: "+1.50", "Mat04"
const char* ClockText(int hundredths);
const char* TimeText(int hundredths);
const char* TimeTextShort(int hundredths);
void DisplayBoard(FILE* out, Position pos);
// The line's moves as SAN from the current position (side to move `side`), with move
// numbers when the movenum display option is on.
const char* FormatPV(SearchState& st, int side, const PV& line);
const char* MoveToCoordinates(Move m);  // e2e4, e7e8q
void ShowSearchProgress(const SearchState& st, int ply);

}  // namespace tolvak
