// Shared by the glue's source files: the installed host, the current game, the output
// routines, line reading, PGN text and kit/engine move matching.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "epd/epd_glue.h"
#include "epd/epd_kit.h"

namespace tolvak {

extern EpdGlueHost glue_host;
// The game whose tags epdstpv sets and the PGN commands write (null during a link run).
extern KitGame* glue_current_game;

// All glue output goes straight to standard output, never to the log.
void GluePrint(const char* text);
void GluePrintLine(const char* text);  // the text and "\n"
void GluePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An EPD line buffer holds up to 4095 characters of a line.
constexpr int kEpdLineSize = 4096;
enum class LineRead { kLine, kEnd, kTooLong };
// One line without its line end; a line too long for the buffer is skipped whole.
LineRead ReadEpdLine(FILE* file, char* line, int size);

// The PGN text of a game: the seven tag lines, an empty line, the move text (lines of
// at most 78 characters) with the termination marker, and an empty line. `sans` are
// the moves in order; the first is played at `first_number` by `first_colour`.
std::string PgnText(const KitGame& tags, const std::vector<std::string>& sans, int first_number,
                    int first_colour);

// The move of the kit's current legal list that the engine move names (same origin,
// destination and promotion), or nullptr.
KitMove* KitMoveForEngineMove(Move m);

// Canonical SAN of a move of the current list.
std::string KitSan(const KitMove& m);

// Forgets the kit's executed-move history but keeps its position, so that games of any
// length fit in the history stacks.
void KitKeepPositionOnly();

// A search score as "ce" writes it: a mate score becomes the even number of its mate
// distance in moves (32765 is written 32766, -32766 as -32765); 16-bit.
int EpdCentipawns(int score);

// The file commands of epd_files.cpp and the referee link of epd_referee.cpp; words[0]
// is the command name. False reports a failure.
bool GluePfdn(int count, const char* const* words);
bool GluePfdr(int count, const char* const* words);
bool GluePfop(int count, const char* const* words);
bool GlueBfix(int count, const char* const* words);
bool GlueEnum(int count, const char* const* words);
bool GluePfga(int count, const char* const* words);
bool GluePflc(int count, const char* const* words);
bool GlueScor(int count, const char* const* words);
bool GlueComm(int count, const char* const* words);

}  // namespace tolvak
