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
// The command word that a typed first word selects (the one ExecuteCommand would run,
// "quit" for "q"), or nullptr when the word is no command.
const char* MatchCommandWord(const char* typed);

// The short help of a command: its usage line and a sentence.
struct CommandHelpText {
  const char* usage;
  const char* text;
};
// The help of the command that a typed word selects; both nullptr when it is none.
CommandHelpText HelpForCommand(const char* typed);
// The command table, entry by entry: word k (0..2) of entry i, nullptr past the last.
int CommandTableSize();
const char* CommandTableWord(int i, int k);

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

// Console input and output commands (console.cpp).
int CommandDisplay(Position& pos);
int CommandLog(Position& pos);
int CommandInput(Position& pos);
int CommandExit(Position& pos);
int CommandBatch(Position& pos);
int CommandAnsi(Position& pos);
int CommandAlarm(Position& pos);
int CommandBeep(Position& pos);
int CommandEcho(Position& pos);
// Time-control and engine settings (settings_commands.cpp).
int CommandLevel(Position& pos);
int CommandTime(Position& pos);
int CommandOtime(Position& pos);
int CommandSt(Position& pos);
int CommandSd(Position& pos);  // "sd" and "depth"
int CommandSettc(Position& pos);
int CommandTimeleft(Position& pos);
int CommandClock(Position& pos);
int CommandOperator(Position& pos);
int CommandUsage(Position& pos);
int CommandSurplus(Position& pos);
int CommandHash(Position& pos);
int CommandHashp(Position& pos);
int CommandCores(Position& pos);
int CommandStyle(Position& pos);
int CommandExt(Position& pos);
int CommandDrawscore(Position& pos);
int CommandEasy(Position& pos);
int CommandHard(Position& pos);
int CommandPonder(Position& pos);
int CommandLearn(Position& pos);
int CommandMode(Position& pos);
int CommandNoise(Position& pos);
int CommandTrace(Position& pos);
int CommandInfo(Position& pos);
int CommandSearch(Position& pos);
int CommandShow(Position& pos);
int CommandBookw(Position& pos);
int CommandEgtb(Position& pos);
int CommandTt(Position& pos);
int CommandPath(Position& pos);  // "logpath", "bookpath", "tbpath"
// The "<moves> <minutes>" pair of the command line: sets the control (counts and times
// held to what the clock arithmetic takes, and said so when held), or reports a word
// that is no number and changes nothing.
bool SetCommandLineControl(const char* moves, const char* minutes);
// The memory reports of "hash", "hashp" and "info" for the current table sizes.
void PrintHashMemory();
void PrintPawnHashMemory();
// Commands whose owners have not delivered them yet (pending_commands.cpp): each says
// "command not available yet" and returns 1.
int CommandAnalyze(Position& pos);
int CommandAnnotate(Position& pos);
int CommandAuto232(Position& pos);
int CommandBench(Position& pos);
int CommandBook(Position& pos);   // "book" and "books" (args[0] tells which)
int CommandChannel(Position& pos);
int CommandComputer(Position& pos);
int CommandDelay(Position& pos);
int CommandEvtest(Position& pos);
int CommandFlag(Position& pos);
int CommandIcs(Position& pos);
int CommandImport(Position& pos);
int CommandKibitz(Position& pos);
int CommandList(Position& pos);
int CommandName(Position& pos);
int CommandOutput(Position& pos);
int CommandPost(Position& pos);   // "post" and "nopost"
int CommandRating(Position& pos);
int CommandSP(Position& pos);
int CommandTest(Position& pos);
int CommandWhisper(Position& pos);
int CommandWild(Position& pos);
int CommandXboard(Position& pos);  // "xboard" and "winboard"

// Front-end protocol words (xboard_commands.cpp, ponder.cpp).
int CommandProtover(Position& pos);
int CommandPing(Position& pos);
int CommandAccepted(Position& pos);  // "accepted" and "rejected": nothing to do

// The EPD kit's command recognizer and executor, offered every line once
// epd_commands_enabled is on. The defaults decline everything.
extern bool (*epd_command_recognizer)(const char* line);
extern void (*epd_command_executor)(const char* line);

}  // namespace tolvak
