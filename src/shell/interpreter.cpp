// The command interpreter: the first word of a line against the command table, in
// its fixed order; the first entry that matches runs.
#include <cstdio>
#include <cstring>

#include "board/output.h"
#include "board/search_state.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/game_state.h"
#include "shell/uci.h"

namespace tolvak {

namespace {

bool DeclineEpdLine(const char*) { return false; }
void IgnoreEpdLine(const char*) {}

}  // namespace

bool (*epd_command_recognizer)(const char* line) = DeclineEpdLine;
void (*epd_command_executor)(const char* line) = IgnoreEpdLine;

bool WordMatches(const char* typed, const char* command) {
  const size_t n = std::strlen(typed);
  return n > 0 && std::strncmp(typed, command, n) == 0;
}

namespace {

// When a command is refused (code 2) during a search.
enum class Refused : unsigned char {
  kNever,
  kSearching,         // thinking or pondering
  kThinking,          // only while thinking ("go", "move", "SP")
  kSearchingUnlessXboard,  // "force"
  kSearchingUnlessServer,  // "time" (ICS or xboard mode takes clock updates)
};

using Handler = int (*)(Position&);

struct CommandEntry {
  const char* words[3];
  unsigned char exact;  // bit i: words[i] must be typed in full
  Refused refused;
  Handler run;
};

// Protocol words and notes that need no work of their own.
int CommandDot(Position&) {
  if (!xboard_mode) return 0;
  ConsolePrint("stat01: 0 0 0 0 0\n");
  return 1;
}
int CommandBk(Position&) {
  ConsolePrint("\t%s\n\n", "");
  return xboard_mode ? 1 : 0;
}
int XboardOnlyNoEffect(Position&) { return xboard_mode ? 1 : 0; }
int NoEffect(Position&) { return 1; }

constexpr unsigned char kExact0 = 1;
constexpr unsigned char kExactAll = 7;
constexpr unsigned char kExact1 = 2;

const CommandEntry kCommands[] = {
    {{"."}, 0, Refused::kNever, CommandDot},
    {{"accepted"}, kExact0, Refused::kNever, CommandAccepted},
    {{"alarm"}, 0, Refused::kNever, CommandAlarm},
    {{"analyze"}, 0, Refused::kSearching, CommandAnalyze},
    {{"annotate"}, 0, Refused::kSearching, CommandAnnotate},
    {{"ansi"}, 0, Refused::kNever, CommandAnsi},
    {{"auto232", "DR"}, 0, Refused::kNever, CommandAuto232},
    {{"batch"}, 0, Refused::kNever, CommandBatch},
    {{"beep"}, 0, Refused::kNever, CommandBeep},
    {{"bench"}, 0, Refused::kNever, CommandBench},
    {{"bk"}, 0, Refused::kNever, CommandBk},
    {{"black"}, 0, Refused::kSearching, CommandBlack},
    {{"bogus"}, 0, Refused::kNever, XboardOnlyNoEffect},
    {{"bookw"}, kExact0, Refused::kNever, CommandBookw},
    {{"book"}, kExact0, Refused::kNever, CommandBook},
    {{"books"}, kExact0, Refused::kNever, CommandBook},
    {{"channel"}, 0, Refused::kNever, CommandChannel},
    {{"clock"}, 0, Refused::kNever, CommandClock},
    {{"computer"}, 0, Refused::kNever, CommandComputer},
    {{"display"}, 0, Refused::kNever, CommandDisplay},  // refuses its piece form itself
    {{"delay"}, kExact0, Refused::kNever, CommandDelay},
    {{"depth"}, kExact0, Refused::kNever, CommandSd},
    {{"draw"}, 0, Refused::kNever, CommandDraw},
    {{"drawscore"}, 0, Refused::kNever, CommandDrawscore},
    {{"easy"}, 0, Refused::kNever, CommandEasy},
    {{"echo"}, 0, Refused::kNever, CommandEcho},
    {{"title"}, 0, Refused::kNever, NoEffect},
    {{"edit"}, 0, Refused::kSearching, CommandEdit},  // "ed" excluded below
    {{"egtb"}, 0, Refused::kNever, CommandEgtb},
    {{"end", "quit"}, 0, Refused::kNever, CommandEnd},
    {{"eot"}, 0, Refused::kNever, NoEffect},
    {{"evtest"}, 0, Refused::kSearching, CommandEvtest},
    {{"exit"}, 0, Refused::kNever, CommandExit},
    {{"ext"}, 0, Refused::kNever, CommandExt},
    {{"flag"}, kExact0, Refused::kNever, CommandFlag},
    {{"flip"}, 0, Refused::kSearching, CommandFlip},
    {{"flop"}, 0, Refused::kSearching, CommandFlop},
    {{"force"}, 0, Refused::kSearchingUnlessXboard, CommandForce},
    {{"go", "move"}, 0, Refused::kThinking, CommandGo},
    {{"history"}, 0, Refused::kNever, CommandHistory},
    {{"hard"}, 0, Refused::kNever, CommandHard},
    {{"hash"}, 0, Refused::kSearching, CommandHash},
    {{"hashp"}, 0, Refused::kSearching, CommandHashp},
    {{"help"}, 0, Refused::kNever, CommandHelp},
    {{"hint"}, kExact0, Refused::kNever, CommandHint},
    {{"ics"}, 0, Refused::kNever, CommandIcs},
    {{"import"}, 0, Refused::kSearching, CommandImport},
    {{"input"}, 0, Refused::kSearching, CommandInput},
    {{"info"}, 0, Refused::kNever, CommandInfo},
    {{"kibitz"}, 0, Refused::kNever, CommandKibitz},
    {{"learn"}, 0, Refused::kNever, CommandLearn},
    {{"level"}, 0, Refused::kNever, CommandLevel},
    {{"list"}, 0, Refused::kNever, CommandList},
    {{"load"}, 0, Refused::kSearching, CommandLoad},
    {{"log"}, 0, Refused::kNever, CommandLog},
    {{"mn"}, 0, Refused::kNever, CommandMn},
    {{"mode"}, 0, Refused::kNever, CommandMode},
    {{"name"}, 0, Refused::kNever, CommandName},
    {{"new", "AN"}, 0, Refused::kNever, CommandNew},
    {{"noise"}, 0, Refused::kNever, CommandNoise},
    {{"operator"}, 0, Refused::kNever, CommandOperator},
    {{"otime"}, 0, Refused::kNever, CommandOtime},
    {{"output"}, 0, Refused::kNever, CommandOutput},
    {{"logpath", "bookpath", "tbpath"}, 0, Refused::kNever, CommandPath},
    {{"perf"}, 0, Refused::kSearching, CommandPerf},
    {{"perft"}, 0, Refused::kSearching, CommandPerft},
    {{"pgn"}, 0, Refused::kNever, CommandPgn},
    {{"ping"}, kExact0, Refused::kNever, CommandPing},
    {{"ponder"}, 0, Refused::kSearching, CommandPonder},
    {{"post", "nopost"}, kExactAll, Refused::kNever, CommandPost},
    {{"protover"}, kExact0, Refused::kNever, CommandProtover},
    {{"random"}, 0, Refused::kNever, XboardOnlyNoEffect},
    {{"rating"}, 0, Refused::kNever, CommandRating},
    {{"rejected"}, kExact0, Refused::kNever, CommandAccepted},
    {{"remove"}, kExact0, Refused::kSearching, CommandRemove},
    {{"reset"}, 0, Refused::kSearching, CommandReset},
    {{"read", "reada"}, kExact1, Refused::kSearching, CommandRead},
    {{"resign"}, 0, Refused::kNever, CommandResign},
    {{"result"}, 0, Refused::kNever, CommandResult},
    {{"savegame", "SR"}, 0, Refused::kNever, CommandSavegame},
    {{"savepos"}, 0, Refused::kNever, CommandSavepos},
    {{"search"}, 0, Refused::kSearching, CommandSearch},
    {{"settc"}, 0, Refused::kSearching, CommandSettc},
    {{"setboard"}, 0, Refused::kSearching, CommandSetboard},
    {{"score"}, 0, Refused::kSearching, CommandScore},
    {{"sd"}, 0, Refused::kNever, CommandSd},
    {{"show"}, 0, Refused::kNever, CommandShow},
    {{"SP"}, 0, Refused::kThinking, CommandSP},
    {{"st"}, 0, Refused::kNever, CommandSt},
    {{"surplus"}, 0, Refused::kNever, CommandSurplus},
    {{"test"}, 0, Refused::kSearching, CommandTest},
    {{"time"}, 0, Refused::kSearchingUnlessServer, CommandTime},
    {{"timeleft"}, 0, Refused::kNever, CommandTimeleft},
    {{"trace"}, 0, Refused::kNever, CommandTrace},
    {{"tt"}, 0, Refused::kNever, CommandTt},
    {{"uci"}, kExact0, Refused::kSearching, CommandUci},
    {{"undo"}, kExact0, Refused::kSearching, CommandUndo},
    {{"usage"}, 0, Refused::kNever, CommandUsage},
    {{"whisper"}, 0, Refused::kNever, CommandWhisper},
    {{"wild"}, 0, Refused::kNever, CommandWild},
    {{"white"}, 0, Refused::kSearching, CommandWhite},
    {{"xboard", "winboard"}, 0, Refused::kNever, CommandXboard},
    {{"?"}, 0, Refused::kNever, NoEffect},
};

// The word of the entry that the typed word selects, or nullptr.
const char* EntryMatch(const CommandEntry& e, const char* word) {
  for (int i = 0; i < 3 && e.words[i]; i++) {
    const bool exact = (e.exact >> i) & 1;
    if (exact ? std::strcmp(word, e.words[i]) == 0 : WordMatches(word, e.words[i])) return e.words[i];
  }
  return nullptr;
}

// The first entry of the table that the typed word selects, or nullptr.
const CommandEntry* FindCommand(const char* word) {
  // "ed" is a prefix of "edit" but is not taken for it.
  const bool is_ed = std::strcmp(word, "ed") == 0;
  for (const CommandEntry& e : kCommands) {
    if (!EntryMatch(e, word)) continue;
    if (is_ed && e.run == CommandEdit) continue;
    return &e;
  }
  return nullptr;
}

bool IsRefusedNow(Refused r) {
  const bool searching = thinking || pondering;
  switch (r) {
    case Refused::kNever: return false;
    case Refused::kSearching: return searching;
    case Refused::kThinking: return thinking;
    case Refused::kSearchingUnlessXboard: return searching && !xboard_mode;
    case Refused::kSearchingUnlessServer: return searching && !xboard_mode && !ics_mode;
  }
  return false;
}

}  // namespace

int ExecuteCommand(Position& pos) {
  if (SplitArguments(command_line_buffer, " \t;=/") == 0) return 1;
  if (epd_commands_enabled && epd_command_recognizer(command_line_buffer)) {
    if (thinking || pondering) return 2;
    epd_command_executor(command_line_buffer);
    return 1;
  }
  const CommandEntry* e = FindCommand(args[0]);
  if (!e) return 0;
  if (IsRefusedNow(e->refused)) return 2;
  return e->run(pos);
}

const char* MatchCommandWord(const char* typed) {
  const CommandEntry* e = FindCommand(typed);
  return e ? EntryMatch(*e, typed) : nullptr;
}

}  // namespace tolvak
