// The command interpreter and the handlers it dispatches to. A handler reads the
// argument table of the current line (args/nargs, already split with " \t;=/"; it may
// re-split command_line_buffer with its own delimiters) and returns an ExecuteCommand code:
// 1 done, 0 not a command, 2 refused during a search, 3 stop the search, -1 start thinking.
#pragma once
#include "board/position.h"

namespace tolvak {

constexpr int kMaxArgs = 32;
constexpr int kArgSize = 128;
constexpr int kLineSize = 512;

extern char args[kMaxArgs][kArgSize];
extern int nargs;
extern char command_line_buffer[kLineSize];

int SplitArguments(const char* line, const char* delimiters);
bool WordMatches(const char* typed, const char* command);
int ExecuteCommand(Position& pos);

// Game control (game_commands.cpp).
int CommandNew(Position& pos);
int CommandGo(Position& pos);
int CommandForce(Position& pos);
int CommandBlack(Position& pos);
int CommandWhite(Position& pos);
int CommandUndo(Position& pos);
int CommandRemove(Position& pos);
int CommandReset(Position& pos);
int CommandMn(Position& pos);
int CommandHistory(Position& pos);
int CommandHint(Position& pos);
int CommandDraw(Position& pos);
int CommandResign(Position& pos);
int CommandResult(Position& pos);
int CommandEnd(Position& pos);
int CommandFlip(Position& pos);
int CommandFlop(Position& pos);
// Display and files (display.cpp, game_files.cpp, editor.cpp, help.cpp, perft_command.cpp).
int CommandDisplayPieces(Position& pos);  // "display pawn" ... "display king"
int CommandScore(Position& pos);
int CommandPgn(Position& pos);
int CommandRead(Position& pos);  // "read" and "reada" (args[0] tells which)
int CommandSavegame(Position& pos);
int CommandSavepos(Position& pos);
int CommandSetboard(Position& pos);
int CommandLoad(Position& pos);
int CommandEdit(Position& pos);
int CommandHelp(Position& pos);
int CommandPerft(Position& pos);
int CommandPerf(Position& pos);

}  // namespace tolvak
