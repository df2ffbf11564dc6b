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
#include "shell/search_display.h"
#include "shell/uci.h"
#include "web/web.h"

namespace tolvak {

namespace {

// Defaults of the two EPD hooks. They give the pointers a valid target from the start, so
// ExecuteCommand can call them without a null test, and with them each line goes on to the command
// table.
bool DeclineEpdLine(const char*) { return false; }
void IgnoreEpdLine(const char*) {}

}  // namespace

// Asks whether a line is an EPD command. ExecuteCommand consults it only while
// epd_commands_enabled is set, and before the command table, so a line it claims does not reach a
// command of the same name. Replace both hooks together: a new recognizer with the default
// executor would report lines as done without doing anything. Neither may be set to null.
bool (*epd_command_recognizer)(const char* line) = DeclineEpdLine;
// Gets the line as text, not the split words in args. It has no result, so ExecuteCommand reports
// 1 whatever happens inside.
void (*epd_command_executor)(const char* line) = IgnoreEpdLine;

// True when the typed word is a leading part of the command, case included: "an" fits analyze and
// annotate alike, and the table order decides between them. A longer word fails: "analyzer" is
// compared over 8 characters and meets the end of "analyze" at the last one.
bool WordMatches(const char* typed, const char* command) {
  const size_t n = std::strlen(typed);
  // Comparing zero characters succeeds, so without the length test an empty word would match the
  // first command it is held against.
  return n > 0 && std::strncmp(typed, command, n) == 0;
}

namespace {

// When a command is refused (code 2) during a search.
enum class Refused : unsigned char {
  // The interpreter lets the command through at any time; a handler may still refuse some of its
  // forms, as the display entry notes.
  kNever,
  kSearching,         // thinking or pondering
  kThinking,          // only while thinking ("go", "move", "SP")
  kSearchingUnlessXboard,  // "force"
  kSearchingUnlessServer,  // "time" (ICS or xboard mode takes clock updates)
};

using Handler = int (*)(Position&);

// The help of an entry lives with it, so that no command can lack one.
struct CommandEntry {
  // Up to three spellings for one handler. Unfilled places are null and must come last, because
  // EntryMatch stops at the first null. The handler is given only the position, so one that treats
  // its spellings differently has to look at args.
  const char* words[3];
  unsigned char exact;  // bit i: words[i] must be typed in full
  Refused refused;
  Handler run;
  // Its usage must not be null: CommandHelp reads a null usage as "no such command".
  CommandHelpText help;
};

// Protocol words and notes that need no work of their own.
int CommandDot(Position&) {
  // 0 is also what ExecuteCommand returns when nothing matches, so outside xboard mode the dot
  // passes for an unknown word.
  if (!game_state.xboard_mode) return 0;
  // The five numbers are constants, not figures taken from the running search.
  ConsolePrint("stat01: 0 0 0 0 0\n");
  return 1;
}
int CommandBk(Position&) {
  // The xboard protocol wants book text on lines that begin with a blank or a tab, and an empty
  // line at the end, which the tab and the two newlines provide. The reply goes out in either
  // mode; only the returned code depends on it.
  ConsolePrint("\t%s\n\n", "");
  return game_state.xboard_mode ? 1 : 0;
}
// Returning 0 does not send the lookup on to later entries: "ra" selects random, not rating, and
// outside xboard mode it counts as unknown.
int XboardOnlyNoEffect(Position&) { return game_state.xboard_mode ? 1 : 0; }
// 1 marks the line as handled, so title lines and the like are accepted and skipped.
int NoEffect(Position&) { return 1; }

// Masks for the exact field: 1, 2 and 4 stand for words[0], words[1] and words[2], and 7 covers
// all three. A bit for a place without a word has no effect, as in post|nopost.
constexpr unsigned char kExact0 = 1;
constexpr unsigned char kExactAll = 7;
// For read|reada: "rea" still selects read, but reada is selected only by the whole word.
constexpr unsigned char kExact1 = 2;

// The order is part of the behaviour, because the first match wins. "mo" starts a search, since
// go|move stands above mode, while "mod" selects mode. "re" selects reset, since rejected and
// remove above it must be typed in full; "boo" gets past bookw, book and books for the same reason
// and selects bookpath. Before adding or moving an entry, check which abbreviations of later
// entries it would take; marking its word as exact leaves them alone.
const CommandEntry kCommands[] = {
    {{"."}, 0, Refused::kNever, CommandDot,
     {".", "in xboard mode, reports the search state on request (stat01 line)."}},
    {{"accepted"}, kExact0, Refused::kNever, CommandAccepted,
     {"accepted <feature>", "xboard's answer to a feature offer; nothing to do."}},
    {{"alarm"}, 0, Refused::kNever, CommandAlarm, {"alarm on|off", "turns the audible alarm on or off."}},
    {{"analyze"}, 0, Refused::kSearching, CommandAnalyze,
     {"analyze", "searches the current position until told to stop; moves entered are made [help]."}},
    {{"annotate"}, 0, Refused::kSearching, CommandAnnotate,
     {"annotate <file> b|w|bw <moves> <margin> <time> [n]", "annotates the games of a PGN file [help]."}},
    {{"ansi"}, 0, Refused::kNever, CommandAnsi, {"ansi on|off", "turns reverse video highlighting on or off."}},
    {{"auto232", "DR"}, 0, Refused::kNever, CommandAuto232,
     {"auto232|DR", "toggles the auto232 output for automatic matches."}},
    {{"batch"}, 0, Refused::kNever, CommandBatch,
     {"batch on|off", "batch mode: input is not polled during a search, so there is no pondering."}},
    {{"beep"}, 0, Refused::kNever, CommandBeep, {"beep", "no effect; a command only in xboard mode."}},
    {{"bench"}, 0, Refused::kNever, CommandBench, {"bench [depth]", "runs the performance benchmark."}},
    {{"bk"}, 0, Refused::kNever, CommandBk, {"bk", "xboard's book request; answered with an empty line."}},
    {{"black"}, 0, Refused::kSearching, CommandBlack,
     {"black", "sets black to move."}},
    {{"bogus"}, 0, Refused::kNever, XboardOnlyNoEffect, {"bogus", "no effect; a command only in xboard mode."}},
    {{"bookw"}, kExact0, Refused::kNever, CommandBookw,
     {"bookw [freq|eval|learn <value>]", "shows or sets the weights that order book moves."}},
    {{"book"}, kExact0, Refused::kNever, CommandBook,
     {"book <subcommand>", "controls the opening book book.bin [help]."}},
    {{"books"}, kExact0, Refused::kNever, CommandBook,
     {"books <subcommand>", "controls the short customised book books.bin [help book]."}},
    {{"channel"}, 0, Refused::kNever, CommandChannel, {"channel <n> [title]", "sets the ICS channel for messages."}},
    {{"clock"}, 0, Refused::kNever, CommandClock,
     {"clock [<ctime> [<otime>]]", "shows the chess clocks, or sets them (minutes or hours:minutes)."}},
    {{"computer"}, 0, Refused::kNever, CommandComputer,
     {"computer", "tells the program that its opponent is a computer."}},
    {{"cores"}, kExact0, Refused::kSearching, CommandCores,
     {"cores [<n>]", "sets the number of threads the search uses (1 up to the machine's), or shows it."}},
    {{"display"}, 0, Refused::kNever, CommandDisplay,  // refuses its piece form itself
     {"display [<option>]", "displays the board, or sets a display option [help]."}},
    {{"delay"}, kExact0, Refused::kNever, CommandDelay, {"delay <n>", "sets the auto232 delay in milliseconds."}},
    {{"depth"}, kExact0, Refused::kNever, CommandSd,
     {"depth <n>", "sets the absolute search depth (0: none), as sd."}},
    {{"draw"}, 0, Refused::kNever, CommandDraw,
     {"draw [accept|decline]", "offers a draw, or sets whether the opponent's offers are accepted."}},
    {{"drawscore"}, 0, Refused::kNever, CommandDrawscore,
     {"drawscore <n>", "sets the default draw score in centipawns."}},
    {{"easy"}, 0, Refused::kNever, CommandEasy, {"easy", "turns pondering off."}},
    {{"echo"}, 0, Refused::kNever, CommandEcho, {"echo <text>", "no effect: lines of text in command files."}},
    {{"title"}, 0, Refused::kNever, NoEffect, {"title <text>", "no effect: the title lines of problem files."}},
    {{"edit"}, 0, Refused::kSearching, CommandEdit,  // "ed" excluded below
     {"edit", "edits the board position [help]."}},
    {{"egtb"}, 0, Refused::kNever, CommandEgtb,
     {"egtb <n>", "sets the number of pieces for tablebase probes (0, 4 or 5)."}},
    {{"end", "quit"}, 0, Refused::kNever, CommandEnd, {"end|quit", "ends the program."}},
    {{"eot"}, 0, Refused::kNever, NoEffect, {"eot", "no effect."}},
    {{"evtest"}, 0, Refused::kSearching, CommandEvtest,
     {"evtest <filename> [exitcnt]", "evaluates each position of a problem file."}},
    {{"exit"}, 0, Refused::kNever, CommandExit, {"exit", "returns input from a command file to the keyboard."}},
    {{"ext"}, 0, Refused::kNever, CommandExt,
     {"ext <name>=<plies>", "sets a search extension: incheck, onerep, pushpp, recapture, singular, threat."}},
    {{"flag"}, kExact0, Refused::kNever, CommandFlag,
     {"flag on|off", "claims wins when the opponent's clock runs out (xboard)."}},
    {{"flip"}, 0, Refused::kSearching, CommandFlip,
     {"flip", "mirrors the board top to bottom with the colours swapped."}},
    {{"flop"}, 0, Refused::kSearching, CommandFlop, {"flop", "mirrors the board left to right."}},
    {{"force"}, 0, Refused::kSearchingUnlessXboard, CommandForce,
     {"force <move>", "replaces the program's last move by <move>; in xboard mode, force mode."}},
    {{"go", "move"}, 0, Refused::kThinking, CommandGo,
     {"go|move", "starts the search: the program plays the side to move."}},
    {{"history"}, 0, Refused::kNever, CommandHistory, {"history", "displays the moves of the game."}},
    {{"hard"}, 0, Refused::kNever, CommandHard, {"hard", "turns pondering on."}},
    {{"hash"}, 0, Refused::kSearching, CommandHash,
     {"hash [<n>[K|M]]", "sets the transposition table size in bytes, or shows it."}},
    {{"hashp"}, 0, Refused::kSearching, CommandHashp,
     {"hashp [<n>[K|M]]", "sets the pawn hash table size in bytes, or shows it."}},
    {{"help"}, 0, Refused::kNever, CommandHelp,
     {"help [<command>|<topic>]", "displays the command summary, a topic, or the help of one command."}},
    {{"hint"}, kExact0, Refused::kNever, CommandHint,
     {"hint", "shows the move the program expects from its opponent."}},
    {{"ics"}, 0, Refused::kNever, CommandIcs, {"ics", "sets ICS (chess server) mode."}},
    {{"import"}, 0, Refused::kSearching, CommandImport,
     {"import <filename> [clear]", "imports learning data (.lrn files)."}},
    {{"input"}, 0, Refused::kSearching, CommandInput,
     {"input <filename> [title]", "reads commands from <filename> (from the [title] record on)."}},
    {{"info"}, 0, Refused::kNever, CommandInfo, {"info", "displays the program settings."}},
    {{"kibitz"}, 0, Refused::kNever, CommandKibitz, {"kibitz <n>", "sets the kibitz mode on ICS."}},
    {{"learn"}, 0, Refused::kNever, CommandLearn,
     {"learn [<n>]", "shows or sets the learning switches (1 book, 2 position, 4 result)."}},
    {{"level"}, 0, Refused::kNever, CommandLevel,
     {"level <moves> <minutes> <increment>", "sets ICS/xboard time controls (0 moves: sudden death)."}},
    {{"list"}, 0, Refused::kNever, CommandList,
     {"list GM|IM|C [+|-name] ...", "updates or displays the GM/IM/computer lists [help]."}},
    {{"load"}, 0, Refused::kSearching, CommandLoad, {"load <file> <title>", "loads a position from a problem file."}},
    {{"log"}, 0, Refused::kNever, CommandLog,
     {"log on|off|<n> [<file>]", "turns logging on or off, or shows the last <n> lines of a log."}},
    {{"mn"}, 0, Refused::kNever, CommandMn, {"mn <n>", "sets the move number."}},
    {{"mode"}, 0, Refused::kNever, CommandMode, {"mode [normal|tournament]", "shows or sets tournament mode."}},
    {{"name"}, 0, Refused::kNever, CommandName, {"name <name>", "sets the opponent's name."}},
    {{"new", "AN"}, 0, Refused::kNever, CommandNew, {"new|AN", "initializes and starts a new game."}},
    {{"noise"}, 0, Refused::kNever, CommandNoise,
     {"noise <n>", "shows no search status until <n> nodes have been searched."}},
    {{"operator"}, 0, Refused::kNever, CommandOperator, {"operator <seconds>", "reserves operator time per move."}},
    {{"otime"}, 0, Refused::kNever, CommandOtime, {"otime <hundredths>", "sets the opponent's clock."}},
    {{"output"}, 0, Refused::kNever, CommandOutput,
     {"output long|short", "writes moves in long or short algebraic notation."}},
    {{"logpath", "bookpath", "tbpath"}, 0, Refused::kNever, CommandPath,
     {"logpath|bookpath|tbpath <path>",
      "sets the directory of the logs, books or tablebases (command line or rc-file only)."}},
    {{"perf"}, 0, Refused::kSearching, CommandPerf, {"perf", "times the move generator and make_move."}},
    {{"perft"}, 0, Refused::kSearching, CommandPerft,
     {"perft <depth>", "counts the positions of the move tree to <depth> (tests the move generator)."}},
    {{"pgn"}, 0, Refused::kNever, CommandPgn, {"pgn <tag> <value>", "sets PGN header information [help]."}},
    {{"ping"}, kExact0, Refused::kNever, CommandPing,
     {"ping <n>", "xboard's synchronisation: answered with pong <n>."}},
    {{"ponder"}, 0, Refused::kSearching, CommandPonder,
     {"ponder on|off|<move>", "turns pondering on or off, or sets the predicted move."}},
    {{"post", "nopost"}, kExactAll, Refused::kNever, CommandPost,
     {"post|nopost", "shows or hides the thinking output in xboard mode."}},
    {{"protover"}, kExact0, Refused::kNever, CommandProtover,
     {"protover <n>", "xboard's protocol version: answered with the features."}},
    {{"random"}, 0, Refused::kNever, XboardOnlyNoEffect, {"random", "no effect; a command only in xboard mode."}},
    {{"rating"}, 0, Refused::kNever, CommandRating, {"rating <tolvak> <opponent>", "sets both ratings."}},
    {{"rejected"}, kExact0, Refused::kNever, CommandAccepted,
     {"rejected <feature>", "xboard's refusal of a feature; nothing to do."}},
    {{"remove"}, kExact0, Refused::kSearching, CommandRemove, {"remove", "takes back one move of each side."}},
    {{"reset"}, 0, Refused::kSearching, CommandReset, {"reset <n>", "resets the game to move <n>."}},
    {{"read", "reada"}, kExact1, Refused::kSearching, CommandRead,
     {"read|reada [<filename>]", "reads moves in (reada appends to the current game)."}},
    {{"resign"}, 0, Refused::kNever, CommandResign,
     {"resign [<pawns>]", "sets the resign threshold (0: never); without a number, the opponent resigns."}},
    {{"result"}, 0, Refused::kNever, CommandResult, {"result 1-0|0-1|1/2-1/2", "sets the result of the game."}},
    {{"savegame", "SR"}, 0, Refused::kNever, CommandSavegame,
     {"savegame|SR <filename>", "saves the game in PGN format."}},
    {{"savepos"}, 0, Refused::kNever, CommandSavepos,
     {"savepos <filename>|*", "saves the position as a FEN string."}},
    {{"search"}, 0, Refused::kSearching, CommandSearch, {"search <move>", "searches only the given move."}},
    {{"settc"}, 0, Refused::kSearching, CommandSettc,
     {"settc <moves> <ctime> <otime>", "sets the moves to the next control and both clocks."}},
    {{"setboard"}, 0, Refused::kSearching, CommandSetboard,
     {"setboard <FEN>", "sets the board position to a FEN position [help]."}},
    {{"score"}, 0, Refused::kSearching, CommandScore,
     {"score", "prints the evaluation of the position, term by term."}},
    {{"sd"}, 0, Refused::kNever, CommandSd, {"sd <n>", "sets the absolute search depth (0: none)."}},
    {{"show"}, 0, Refused::kNever, CommandShow, {"show book", "toggles the book statistics display."}},
    {{"SP"}, 0, Refused::kThinking, CommandSP, {"SP", "starts a search, as go (a server word)."}},
    {{"st"}, 0, Refused::kNever, CommandSt,
     {"st <seconds>", "sets the absolute search time per move (fractions to 0.01; 0: none)."}},
    {{"style"}, kExact0, Refused::kSearching, CommandStyle,
     {"style [classic|strong [<techniques>]]",
      "sets the search profile (classic, or strong: deeper by pruning and reductions), or shows it."}},
    {{"surplus"}, 0, Refused::kNever, CommandSurplus,
     {"surplus [<minutes>]", "shows or sets the time surplus threshold."}},
    {{"test"}, 0, Refused::kSearching, CommandTest, {"test <file> [N]", "tests a suite of problems [help]."}},
    {{"time"}, 0, Refused::kSearchingUnlessServer, CommandTime,
     {"time cpu|elapsed|<controls>",
      "time controls, or the clock kind; in xboard mode sets the program's clock [help]."}},
    {{"timeleft"}, 0, Refused::kNever, CommandTimeleft,
     {"timeleft <wtime> <btime>", "sets both clocks in hundredths of a second."}},
    {{"trace"}, 0, Refused::kNever, CommandTrace, {"trace <n>", "displays the search tree below depth <n>."}},
    {{"tt"}, 0, Refused::kNever, CommandTt,
     {"tt", "tests the clock bookkeeping move by move (a negative time ends it)."}},
    {{"uci"}, kExact0, Refused::kSearching, CommandUci,
     {"uci", "switches to the Universal Chess Interface for the rest of the run (see the README)."}},
    {{"undo"}, kExact0, Refused::kSearching, CommandUndo, {"undo", "takes back one half-move."}},
    {{"usage"}, 0, Refused::kNever, CommandUsage,
     {"usage <percentage>", "adjusts the program's time usage up or down (-50 to 50)."}},
    {{"web"}, kExact0, Refused::kSearching, CommandWeb,
     {"web [--port N]", "serves a page to play and analyse on at http://127.0.0.1:N/ (see the README)."}},
    {{"whisper"}, 0, Refused::kNever, CommandWhisper, {"whisper <n>", "sets the ICS whisper mode."}},
    {{"wild"}, 0, Refused::kNever, CommandWild, {"wild <n>", "sets the ICS wild position (only 7)."}},
    {{"white"}, 0, Refused::kSearching, CommandWhite,
     {"white", "sets white to move."}},
    {{"xboard", "winboard"}, 0, Refused::kNever, CommandXboard,
     {"xboard|winboard", "sets xboard compatibility mode."}},
    {{"?"}, 0, Refused::kNever, NoEffect, {"?", "while the program thinks: move now."}},
};

// The word of the entry that the typed word selects, or nullptr.
const char* EntryMatch(const CommandEntry& e, const char* word) {
  for (int i = 0; i < 3 && e.words[i]; i++) {
    const bool exact = (e.exact >> i) & 1;
    // Gives back the spelling that matched, not the first of the entry: "q" yields "quit", though
    // the entry begins with "end".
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
    // The edit entry is recognised by its handler. Going on instead of giving up would let a later
    // command that begins with "ed" be found; the table has none, so "ed" ends as unknown, while
    // "edi" still selects edit.
    if (is_ed && e.run == CommandEdit) continue;
    return &e;
  }
  return nullptr;
}

// Judges by the entry's class and the run flags alone, not by the arguments. While pondering with
// xboard and ICS mode both off, "go" passes but "force" and "time" are refused; with ICS mode on,
// "time" passes too and "force" is still refused.
bool IsRefusedNow(Refused r) {
  const bool searching = game_state.thinking || game_state.pondering;
  switch (r) {
    case Refused::kNever: return false;
    case Refused::kSearching: return searching;
    case Refused::kThinking: return game_state.thinking;
    case Refused::kSearchingUnlessXboard: return searching && !game_state.xboard_mode;
    case Refused::kSearchingUnlessServer: return searching && !game_state.xboard_mode && !game_state.ics_mode;
  }
  // Reached only with a value outside the enumeration. The switch has no default, so a compiler
  // that checks enumerations can warn when a new value is left out.
  return false;
}

}  // namespace

// Runs the line in command_line_buffer and tells what became of it: 0 for an unknown word, 1 for a
// line dealt with, 2 for one refused because of a search, otherwise whatever the handler returns.
// The order of steps matters: split the line, offer it to the EPD hooks, find the table entry,
// check the refusal, run. Handlers find their arguments in the shared args and nargs, which
// therefore have to be filled first.
int ExecuteCommand(Position& pos) {
  // The = and / signs separate words too, so "ext threat=1" gives ext, threat and 1. A line
  // without any word counts as handled.
  if (SplitArguments(command_line_buffer, " \t;=/") == 0) return 1;
  if (game_state.epd_commands_enabled && epd_command_recognizer(command_line_buffer)) {
    // The line has been claimed as EPD by now, so it is refused here and not looked up as a
    // command.
    if (game_state.thinking || game_state.pondering) return 2;
    epd_command_executor(command_line_buffer);
    return 1;
  }
  const CommandEntry* e = FindCommand(args[0]);
  if (!e) return 0;
  // Checked before the handler starts, so a refused command has changed nothing: "reset 10" during
  // pondering returns 2 and the game stays as it is.
  if (IsRefusedNow(e->refused)) return 2;
  return e->run(pos);
}

// Turns an abbreviation into the full word under the same rules as running it, "ana" into
// "analyze" for example, or gives nullptr. It ignores run modes and refusals, so a match does not
// mean that the command would run now. The pointer is to the table's own text; the caller must not
// free it.
const char* MatchCommandWord(const char* typed) {
  const CommandEntry* e = FindCommand(typed);
  return e ? EntryMatch(*e, typed) : nullptr;
}

// The spellings of an entry share one help, so "nopost" shows post|nopost. A miss gives two nulls;
// test usage before printing.
CommandHelpText HelpForCommand(const char* typed) {
  const CommandEntry* e = FindCommand(typed);
  return e ? e->help : CommandHelpText{nullptr, nullptr};
}

// Counts entries, not words: post|nopost is one.
int CommandTableSize() { return static_cast<int>(sizeof kCommands / sizeof kCommands[0]); }

// The entry number i must lie between 0 and CommandTableSize() - 1; it is not checked. Any k is
// allowed: one outside 0 to 2, or past the entry's last word, gives nullptr, so a caller can count
// k up from 0 until a null comes back.
const char* CommandTableWord(int i, int k) { return k >= 0 && k < 3 ? kCommands[i].words[k] : nullptr; }

}  // namespace tolvak
