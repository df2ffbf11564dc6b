// Program start-up, new games and the numbered log and game move files.
#pragma once

namespace tolvak {

// The whole program: the two command-line passes, StartUp, the rc-file, the banner,
// then the main game loop given (main.cpp chooses it). Never returns.
[[noreturn]] void Main(int argc, char** argv, void (*game_loop)());

// Tables, start position, book and learning files, log and game files, hash tables.
void StartUp(bool continue_game);

// save_only: record the settings every new game restores. Otherwise start a new game:
// reset the game state and clocks, restore those settings, move on to the next files.
void BeginNewGame(bool save_only);

// The first N in 1..299 for which "<dir>/log.NNN" cannot be opened for reading;
// 300 when all exist.
int FindFreeLogNumber(const char* dir);

// Builds "<dir>/<stem>.NNN" into out (64 bytes); false when it does not fit.
bool BuildNumberedName(char* out, int out_size, const char* dir, const char* stem, int number);

// Writes the half-move record "%9s\n" of `side` at move `number` into the game move
// file (byte (2 * number - side - 1) * 10) and flushes it; no-op without a file.
void RecordGameMove(int side, int number, const char* text);

// Installs the termination-signal handler; in xboard mode the interrupt is ignored.
void InstallSignalHandlers();

}  // namespace tolvak
