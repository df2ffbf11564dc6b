// Time-control and engine-setting commands. All times are hundredths of a second;
// numbers typed by the user are clamped so that no clock arithmetic can overflow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"
#include "shell/ponder.h"
#include "shell/search_display.h"

namespace tolvak {

namespace {

// About 69 days: any clock below this survives the search's multiplications.
constexpr int64_t kMaxTime = 600000000;
// Typed minutes share this cap: 100000 minutes x 6000 hundredths is 600000000, exactly kMaxTime,
// so a capped minute count still fits an int after scaling.
constexpr int64_t kMaxMoves = 100000;

// Takes 64 bits so that callers can scale a typed number first and narrow it afterwards. Negative
// times pass through, down to -kMaxTime; a caller that needs zero as its floor, such as
// CommandLevel, has to see to that itself.
int ClampTime(int64_t t) {
  if (t > kMaxTime) return static_cast<int>(kMaxTime);
  if (t < -kMaxTime) return static_cast<int>(-kMaxTime);
  return static_cast<int>(t);
}

// A negative count becomes 0, and 0 itself is kept, so code that divides by the result must guard
// against it, as CommandOperator does.
int ClampMoves(int64_t n) {
  if (n < 0) return 0;
  return n > kMaxMoves ? static_cast<int>(kMaxMoves) : static_cast<int>(n);
}

// Expects lo <= hi; both ends belong to the range.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A command's answer to missing or unreadable arguments: its usage line, no change.
int Usage(const char* text) {
  // The 1 is what a command returns after success too, so a caller can't tell a refused argument
  // from an accepted one by the result.
  ConsolePrint("%s", text);
  return 1;
}

// The format must hold exactly one %s. Without an open log the line is dropped silently. The flush
// comes before the check because a buffered write can fail as late as the flush, and because the
// termination handler leaves through _exit, which doesn't flush stdio buffers.
void LogLine(const char* format, const char* text) {
  if (!open_files.log_file) return;
  std::fprintf(open_files.log_file, format, text);
  std::fflush(open_files.log_file);
  CheckFileWrite(open_files.log_file);
}

// "%d minutes" for whole minutes, "%d:%02d minutes" when a base time has seconds
// (current interfaces send "level 40 0:30 0").
const char* MinutesText(int hundredths) {
  // One shared buffer: the text lasts until the next call, so a single print call can't take two
  // results. Each print below therefore uses it once.
  static char text[32];
  const int seconds = hundredths / 100;
  // Hundredths below a full second are dropped. 18000 is 180 seconds and gives "3"; 3000 is 30
  // seconds and gives "0:30".
  if (seconds % 60 == 0) {
    std::snprintf(text, sizeof text, "%d", seconds / 60);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  }
  return text;
}

// Silent for a zero increment. 200 prints as "2 seconds", while 50 isn't a whole second and prints
// as "0.50 seconds".
void PrintIncrement() {
  if (clock_settings.increment == 0) return;
  if (clock_settings.increment % 100 == 0) {
    PrintMessage(kMsgAlways, "increment %d seconds.\n", clock_settings.increment / 100);
  } else {
    PrintMessage(kMsgAlways, "increment %.2f seconds.\n", clock_settings.increment / 100.0);
  }
}

// Time-control summary in hundredths, as "level" and "time" report it.
void PrintTimeControl() {
  if (clock_settings.time_mode == 1) {
    PrintMessage(kMsgAlways, " game/%s minutes primary time control\n", MinutesText(clock_settings.tc_time));
  } else if (clock_settings.time_mode == 2) {
    PrintMessage(kMsgAlways, "%d moves/%s minutes primary time control\n", clock_settings.tc_moves,
                 MinutesText(clock_settings.tc_time));
    PrintMessage(kMsgAlways, "game/%s minutes secondary time control\n",
                 MinutesText(clock_settings.tc_secondary_time));
  } else {
    PrintMessage(kMsgAlways, "%d moves/%s minutes primary time control\n", clock_settings.tc_moves,
                 MinutesText(clock_settings.tc_time));
    PrintMessage(kMsgAlways, "%d moves/%s minutes secondary time control\n",
                 clock_settings.tc_secondary_moves, MinutesText(clock_settings.tc_secondary_time));
  }
  PrintIncrement();
}

void PrintMemory(const char* label, int64_t bytes, bool whole_megabytes) {
  // Below one megabyte the size is shown in whole K, rounded down. From there on the caller's flag
  // picks between whole megabytes and one decimal, so the flag should be true only for exact
  // multiples of 1048576.
  if (bytes < 1048576) {
    PrintMessage(kMsgAlways, "%s memory = %dK bytes.\n", label, static_cast<int>(bytes / 1024));
  } else if (whole_megabytes) {
    PrintMessage(kMsgAlways, "%s memory = %dM bytes.\n", label, static_cast<int>(bytes / 1048576));
  } else {
    PrintMessage(kMsgAlways, "%s memory = %.1fM bytes.\n", label, bytes / 1048576.0);
  }
}

// A size with an optional K/k (x1024) and M/m (x1048576) suffix; the word is checked
// with ParseTableSize first.
int64_t TableBytes(const char* text) {
  // The suffix is searched for anywhere in the word, which is why the word has to pass
  // ParseTableSize beforehand. The product is formed in 64 bits: "4096M" becomes 4294967296, too
  // large for an int.
  int64_t bytes = ParseInt(text);
  if (std::strpbrk(text, "Kk")) bytes *= 1024;
  if (std::strpbrk(text, "Mm")) bytes *= 1048576;
  return bytes;
}

// The length of word `index` of the line as typed: the argument table holds at most
// kArgSize - 1 characters of a word, so a longer one would pass as cut short.
size_t TypedWordLength(const char* line, int index, const char* delimiters) {
  // For "logpath=/tmp/x" with blank, tab and "=" as delimiters, index 1 skips the seven letters of
  // the first word and the "=", then returns 6 for "/tmp/x". The delimiters must be the ones the
  // line was split with, or the index points at another word.
  const char* p = line;
  for (int i = 0;; i++) {
    p += std::strspn(p, delimiters);
    const size_t length = std::strcspn(p, delimiters);
    // A length of 0 means the end of the line was reached before the word asked for. Without this
    // test the loop would go round forever on the terminator.
    if (i == index || length == 0) return length;
    p += length;
  }
}

// After "hash" or "hashp" with a size: when the table taken is not the size asked for,
// says what it holds and why. A table has a power of two of entries (the index is the
// hash key masked), so a size between two powers takes the lower one; a size below one
// entry still takes one.
void ExplainTableSize(const char* label, int64_t asked, uint32_t entries, int entry_bytes) {
  // Example: 10M asks for 10485760 bytes, room for 109226 entries of 96 bytes. The power of two
  // below that is 65536, so the table takes 6291456 bytes and the second message is printed.
  const int64_t taken = static_cast<int64_t>(entries) * entry_bytes;
  if (entries == 0 || taken == asked) return;
  // Copies in long long, since int64_t may be plain long on some platforms and wouldn't match %lld
  // in the variable arguments.
  const long long e = entries, b = entry_bytes, t = taken, a = asked;
  // More than was asked for can only be the one-entry minimum, hence the singular "entry" in the
  // text.
  if (taken > asked) {
    PrintMessage(kMsgAlways, "%s holds %lld entry of %lld bytes = %lld bytes: the smallest table.\n", label, e, b, t);
  } else {
    PrintMessage(kMsgAlways,
                 "%s holds %lld entries of %lld bytes = %lld bytes: the largest power of two of entries that "
                 "fits in %lld bytes.\n",
                 label, e, b, t, a);
  }
}

}  // namespace

// The 96 is the size of one entry in bytes and has to agree with the figure CommandHash passes to
// ExplainTableSize. Because 96 is 3 x 32, tables from 32768 entries up are whole megabytes: 32768
// x 96 is exactly 3M.
void PrintHashMemory() {
  const int64_t bytes = static_cast<int64_t>(main_trans_table.entries) * 96;
  PrintMemory("hash table", bytes, bytes % 1048576 == 0);
}

// As above with 20 bytes an entry, the figure CommandHashp also uses. 262144 entries make exactly
// 5M; smaller powers of two print in K or with a decimal.
void PrintPawnHashMemory() {
  const int64_t bytes = static_cast<int64_t>(main_pawn_table.entries) * 20;
  PrintMemory("pawn hash table", bytes, bytes % 1048576 == 0);
}

// Takes a "moves minutes" pair from the command line, such as "60 30" for 60 moves in 180000
// hundredths, and gives both periods the same values. Both words are read before a setting is
// touched, so false means nothing has changed. The opponent's clock and the moves left to the
// control aren't set here; BeginNewGame copies them from the control when it starts a new game.
bool SetCommandLineControl(const char* moves_word, const char* minutes_word) {
  int moves = 0, minutes = 0;
  if (!ReadIntArg(moves_word, &moves) || !ReadIntArg(minutes_word, &minutes)) {
    PrintMessage(kMsgAlways, "ERROR \"%s %s\" is no time control (<moves> <minutes>)\n", moves_word, minutes_word);
    return false;
  }
  // The clamped values are kept apart from the typed ones so that the comparison below can tell
  // the user about a limit that was applied.
  const int set_moves = ClampMoves(moves);
  const int set_minutes = ClampInt(minutes, 0, static_cast<int>(kMaxMoves));
  clock_settings.tc_moves = clock_settings.tc_secondary_moves = set_moves;
  clock_settings.tc_time = clock_settings.my_time_left = clock_settings.tc_secondary_time =
      set_minutes * 6000;
  clock_settings.increment = 0;
  if (set_moves != moves || set_minutes != minutes)
    PrintMessage(kMsgAlways, "time control limited to %d moves in %d minutes.\n", set_moves, set_minutes);
  return true;
}

// The word has two meanings. Under an interface it reports the program's remaining time in
// hundredths; at a plain console it picks the clock kind or sets a whole time control of up to
// five arguments: moves, minutes, moves, minutes, increment in seconds.
int CommandTime(Position&) {
  if (game_state.ics_mode || game_state.xboard_mode) {
    int t = 0;
    if (nargs >= 2 && !ReadIntArg(args[1], &t)) return Usage("usage:  time <hundredths>\n");
    if (nargs >= 2) clock_settings.my_time_left = ClampTime(t);
    // Logged only when the current search target is at least one second, which keeps these lines
    // out of the log in very fast play. CommandOtime applies the same test.
    if (search_state.target_time >= 100)
      LogLine("time remaining: %s (tolvak).\n", TimeText(clock_settings.my_time_left));
    return 1;
  }
  if (nargs == 2 && std::strcmp(args[1], "cpu") == 0) {
    clock_settings.clock_kind = 0;
    PrintMessage(kMsgAlways, "using cpu time\n");
    return 1;
  }
  if (nargs == 2 && std::strcmp(args[1], "elapsed") == 0) {
    clock_settings.clock_kind = 1;
    PrintMessage(kMsgAlways, "using elapsed time\n");
    return 1;
  }
  // A single argument other than "cpu", "elapsed" or "sd" is refused here, as a move count without
  // its minutes isn't a control. A bare "time" goes on and sets the defaults.
  if (nargs == 2 && std::strcmp(args[1], "sd") != 0) {
    ConsolePrint("usage:  time cpu|elapsed|<controls>\n");
    return 1;
  }
  // Minutes are kept as minutes x 100 until the last step, as the replies show them;
  // the default control is 60 moves in 30 minutes.
  int64_t primary_moves = 60, secondary_moves = 60;
  int64_t primary_time = 3000, secondary_time;
  int64_t inc = 0;
  int mode = 0;
  const int n = nargs - 1;  // arguments after the command word
  // Every count, time and increment given must be a number ("sd" stands for a count).
  for (int i = 1; i <= n && i <= 5; i++) {
    int unused;
    const bool sd = (i == 1 || i == 3) && std::strcmp(args[i], "sd") == 0;
    if (!sd && !ReadIntArg(args[i], &unused)) return Usage("usage:  time cpu|elapsed|<controls>\n");
  }
  if (n >= 1 && std::strcmp(args[1], "sd") == 0) {
    mode = 1;
    primary_moves = 1000;
  }
  if (n >= 2) {
    primary_moves = ParseInt(args[1]);
    primary_time = static_cast<int64_t>(ClampMoves(ParseInt(args[2]))) * 100;
  }
  // The second period starts as a copy of the first, and must be copied before the third and
  // fourth arguments are looked at. "time 40 5" thus gives 40 moves in 5 minutes for both periods.
  secondary_time = primary_time;
  secondary_moves = primary_moves;
  if (n >= 3 && std::strcmp(args[3], "sd") == 0) {
    mode = 2;
    secondary_moves = 1000;
  }
  if (n >= 4) {
    secondary_moves = ParseInt(args[3]);
    secondary_time = static_cast<int64_t>(ClampMoves(ParseInt(args[4]))) * 100;
  }
  // Typed in whole seconds and stored in hundredths: 2 becomes 200. A negative increment counts as
  // 0.
  if (n >= 5) inc = static_cast<int64_t>(ClampInt(ParseInt(args[5]), 0, 100000)) * 100;
  clock_settings.time_mode = mode;
  clock_settings.tc_moves = ClampMoves(primary_moves);
  clock_settings.tc_secondary_moves = ClampMoves(secondary_moves);
  clock_settings.moves_to_control = clock_settings.tc_moves;
  clock_settings.increment = ClampTime(inc);
  if (mode == 1) {
    PrintMessage(kMsgAlways, " game/%d minutes primary time control\n", static_cast<int>(primary_time / 100));
  } else if (mode == 2) {
    PrintMessage(kMsgAlways, "%d moves/%d minutes primary time control\n", clock_settings.tc_moves,
                 static_cast<int>(primary_time / 100));
    PrintMessage(kMsgAlways, "game/%d minutes secondary time control\n", static_cast<int>(secondary_time / 100));
  } else {
    PrintMessage(kMsgAlways, "%d moves/%d minutes primary time control\n", clock_settings.tc_moves,
                 static_cast<int>(primary_time / 100));
    PrintMessage(kMsgAlways, "%d moves/%d minutes secondary time control\n",
                 clock_settings.tc_secondary_moves, static_cast<int>(secondary_time / 100));
  }
  PrintIncrement();
  // Minutes x 100 times 60 gives hundredths of a second: the default 30 minutes is held as 3000
  // and becomes 180000. The replies above divide by 100 and so need the value before this step.
  clock_settings.tc_time = ClampTime(primary_time * 60);
  clock_settings.tc_secondary_time = ClampTime(secondary_time * 60);
  clock_settings.my_time_left = clock_settings.opponent_time_left = clock_settings.tc_time;
  // A sixth of the control, so 180000 gives a threshold of 30000, or five minutes. This replaces a
  // value set earlier with "surplus".
  clock_settings.surplus_threshold = clock_settings.tc_time / 6;
  return 1;
}

// Sets the control, both clocks and the increment from an interface's "level" line. Whispering may
// be switched off at the end as well; BeginNewGame brings back the saved level. "level 40 0:30 0"
// gives 40 moves, a base of 3000 hundredths and no increment.
int CommandLevel(Position&) {
  if (nargs < 4) {
    ConsolePrint("usage:  level <nmoves> <stime> <inc>\n");
    return 1;
  }
  // The base time is minutes, or minutes:seconds; the increment may have decimals.
  int typed_moves = 0, clock_seconds = 0;
  double minutes = 0, inc_seconds = 0;
  // The colon decides which reader is used and which of the two variables holds the base time; the
  // other one stays 0.
  const bool has_colon = std::strchr(args[2], ':') != nullptr;
  if (!ReadIntArg(args[1], &typed_moves) ||
      !(has_colon ? ReadClockArg(args[2], &clock_seconds) : ReadDecimalArg(args[2], &minutes)) ||
      !ReadDecimalArg(args[3], &inc_seconds))
    return Usage("usage:  level <nmoves> <stime> <inc>\n");
  const int moves = ClampMoves(typed_moves);
  const int64_t base_seconds = has_colon ? clock_seconds : std::llround(minutes * 60);
  // Rounded instead of truncated because decimals are inexact in binary: 0.29 x 100 comes out just
  // below 29 and would otherwise lose a hundredth.
  const int64_t inc = std::llround(inc_seconds * 100);
  // The floor at 0 is applied here because ClampTime lets negative values through.
  clock_settings.tc_time = ClampTime(base_seconds < 0 ? 0 : base_seconds * 100);
  clock_settings.increment = ClampTime(inc < 0 ? 0 : inc);
  clock_settings.my_time_left = clock_settings.opponent_time_left = clock_settings.tc_time;
  // Zero moves means the base time covers the whole game. 1000 is then stored as a count no
  // ordinary game reaches, so that code dividing time by moves still has a divisor.
  if (moves == 0) {
    clock_settings.time_mode = 1;
    clock_settings.tc_moves = 1000;
  } else {
    clock_settings.time_mode = 0;
    clock_settings.tc_moves = moves;
  }
  // The second period repeats the first, so "level 40 5 0" grants five more minutes after each of
  // the two 40-move periods is counted off. A period set earlier by "time" is replaced.
  clock_settings.tc_secondary_moves = clock_settings.tc_moves;
  clock_settings.tc_secondary_time = clock_settings.tc_time;
  clock_settings.moves_to_control = clock_settings.tc_moves;
  PrintTimeControl();
  // Whispering stays on only in games of more than one and at most five minutes
  // with small increments.
  if (clock_settings.tc_time > 30000 || clock_settings.increment > 300 ||
      (clock_settings.tc_time <= 6000 && clock_settings.increment <= 100))
    whisper_level = 0;
  return 1;
}

// Sets the state inside a running control, namely moves left and both clocks, and leaves the
// control itself alone. That makes it the command for resuming an interrupted game, as the
// tournament mode text advises.
int CommandSettc(Position&) {
  if (nargs < 4) {
    ConsolePrint("usage:  settc <moves> <ctime> <otime>\n");
    return 1;
  }
  int moves = 0, mine = 0, theirs = 0;
  if (!ReadIntArg(args[1], &moves) || !ReadClockArg(args[2], &mine) || !ReadClockArg(args[3], &theirs))
    return Usage("usage:  settc <moves> <ctime> <otime>\n");
  clock_settings.moves_to_control = ClampMoves(moves);
  // The number read counts as minutes, so 5 becomes 30000; CommandLevel uses the same reader but
  // takes its result as seconds. The cast must come before the multiplication, since an int
  // overflows above 357913 minutes.
  clock_settings.my_time_left = ClampTime(static_cast<int64_t>(mine) * 6000);
  clock_settings.opponent_time_left = ClampTime(static_cast<int64_t>(theirs) * 6000);
  PrintMessage(kMsgAlways, "time remaining: %s (tolvak).\n", TimeText(clock_settings.my_time_left));
  PrintMessage(kMsgAlways, "time remaining: %s (opponent).\n", TimeText(clock_settings.opponent_time_left));
  PrintMessage(kMsgAlways, "%d moves to next time control (Tolvak)\n", clock_settings.moves_to_control);
  return 1;
}

// With no arguments it just shows the clocks, which is how CommandTt uses it. Times are taken as
// minutes, as in CommandSettc, and both words are read before either clock changes.
int CommandClock(Position&) {
  int mine = 0, theirs = 0;
  if ((nargs >= 2 && !ReadClockArg(args[1], &mine)) || (nargs >= 3 && !ReadClockArg(args[2], &theirs)))
    return Usage("usage:  clock [<ctime> [<otime>]]\n");
  if (nargs >= 2) clock_settings.my_time_left = ClampTime(static_cast<int64_t>(mine) * 6000);
  // A per-move reserve as large as the clock would leave no time to think, so it is dropped. The
  // test also runs when no time was typed, so a plain display can clear the reserve.
  if (clock_settings.operator_time >= clock_settings.my_time_left) {
    PrintMessage(kMsgAlways, "ERROR:  remaining time less than operator time\n");
    PrintMessage(kMsgAlways, "ERROR:  resetting operator time to 0:00.\n");
    PrintMessage(kMsgAlways, "ERROR:  use \"operator n\" command to correct after time control\n");
    clock_settings.operator_time = 0;
  }
  if (nargs >= 3) clock_settings.opponent_time_left = ClampTime(static_cast<int64_t>(theirs) * 6000);
  PrintMessage(kMsgAlways, "time remaining %s (Tolvak)", ClockText(clock_settings.my_time_left));
  PrintMessage(kMsgAlways, "  %s (opponent).\n", ClockText(clock_settings.opponent_time_left));
  PrintMessage(kMsgAlways, "%d moves to next time control (Tolvak)\n", clock_settings.moves_to_control);
  return 1;
}

// Both times are already in hundredths and are given by colour, so they are assigned according to
// the side the program plays. The replies go to the log only.
int CommandTimeleft(Position&) {
  if (nargs < 3) {
    ConsolePrint("usage:  timeleft <wtime> <btime>\n");
    return 1;
  }
  int white = 0, black = 0;
  if (!ReadIntArg(args[1], &white) || !ReadIntArg(args[2], &black))
    return Usage("usage:  timeleft <wtime> <btime>\n");
  white = ClampTime(white);
  black = ClampTime(black);
  clock_settings.my_time_left = game_state.program_plays_white ? white : black;
  clock_settings.opponent_time_left = game_state.program_plays_white ? black : white;
  LogLine("time remaining: %s (tolvak).\n", TimeText(clock_settings.my_time_left));
  LogLine("time remaining: %s (opponent).\n", TimeText(clock_settings.opponent_time_left));
  return 1;
}

// Counterpart of "time" under an interface: the opponent's remaining time in hundredths.
int CommandOtime(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  otime <time(unit=.01 secs))>\n");
    return 1;
  }
  int t = 0;
  if (!ReadIntArg(args[1], &t)) return Usage("usage:  otime <time(unit=.01 secs))>\n");
  clock_settings.opponent_time_left = ClampTime(t);
  if (search_state.target_time >= 100)
    LogLine("time remaining: %s (opponent).\n", TimeText(clock_settings.opponent_time_left));
  // A claim needs the setting, an interface and at most one hundredth left. The loser is the side
  // the program does not play, so a program with White announces 1-0.
  if (play_settings.flag_claim && game_state.xboard_mode && clock_settings.opponent_time_left <= 1) {
    PrintMessage(kMsgAlways, game_state.program_plays_white ? "1-0 {Black ran out of time}\n"
                                                            : "0-1 {White ran out of time}\n");
  }
  return 1;
}

int CommandOperator(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  operator <seconds>\n");
    return 1;
  }
  int seconds = 0;
  if (!ReadClockArg(args[1], &seconds)) return Usage("usage:  operator <seconds>\n");
  // The reserve is taken for every move to the control: more than half the control's
  // average time per move would leave the search a negative budget.
  const int moves = clock_settings.tc_moves > 0 ? clock_settings.tc_moves : 1;
  // Rounded down to whole seconds. With 60 moves in 180000 hundredths, 180000 / 120 is 1500, so at
  // most 15 seconds may be reserved and a typed 20 becomes 15.
  const int most = clock_settings.tc_time / (2 * moves) / 100;
  if (seconds > most) {
    PrintMessage(kMsgAlways, "operator time limited to %d seconds (half the average time per move).\n", most);
    seconds = most;
  }
  clock_settings.operator_time = seconds * 100;
  PrintMessage(kMsgAlways, "reserving %d seconds per move for operator overhead.\n",
               clock_settings.operator_time / 100);
  return 1;
}

// Fixes the time spent on each move.
int CommandSt(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  st <time>\n");
    return 1;
  }
  // Whole seconds, then at most two digits of fraction: "1.5" is 150, "1.05" 105.
  const char* text = args[1];
  // The decimal reader checks the word and supplies its size for the tests below. The stored time
  // is built from the typed digits instead, which avoids binary rounding and cuts off after two
  // places: "1.999" gives 199.
  double seconds = 0;
  if (!ReadDecimalArg(text, &seconds) || seconds < 0) return Usage("usage:  st <time>\n");
  int64_t t = static_cast<int64_t>(ClampMoves(ParseInt(text))) * 100;
  if (const char* point = std::strchr(text, '.')) {
    int hundredths = 0;
    // Each digit is tested before it is used, so "2." ends at the terminator and gives 200. The
    // second digit is read only if the first is there.
    if (point[1] >= '0' && point[1] <= '9') {
      hundredths = (point[1] - '0') * 10;
      if (point[2] >= '0' && point[2] <= '9') hundredths += point[2] - '0';
    }
    t += hundredths;
  }
  // 0 means no fixed time, so a time too short for the clock takes its shortest step.
  if (t == 0 && seconds > 0) {
    PrintMessage(kMsgAlways, "%s seconds is below the clock's resolution: using 0.01.\n", text);
    t = 1;
  } else if (seconds > kMaxMoves) {
    PrintMessage(kMsgAlways, "search time limited to %d seconds.\n", static_cast<int>(kMaxMoves));
    t = kMaxMoves * 100;
  }
  clock_settings.fixed_move_time = ClampTime(t);
  PrintMessage(kMsgAlways, "search time set to %.2f.\n", clock_settings.fixed_move_time / 100.0);
  return 1;
}

// Serves both "sd" and "depth"; the word typed is looked up in args[0] so that the usage line
// names the right one.
int CommandSd(Position&) {
  if (nargs < 2) {
    ConsolePrint(std::strcmp(args[0], "depth") == 0 ? "usage:  depth <n>\n" : "usage:  sd <depth>\n");
    return 1;
  }
  int depth = 0;
  if (!ReadIntArg(args[1], &depth))
    return Usage(std::strcmp(args[0], "depth") == 0 ? "usage:  depth <n>\n" : "usage:  sd <depth>\n");
  search_settings.depth_limit = ClampInt(depth, 0, 1000);
  PrintMessage(kMsgAlways, "search depth set to %d.\n", search_settings.depth_limit);
  return 1;
}

// Typed in minutes and stored in hundredths, so 5 becomes 30000. Without an argument it shows the
// present value.
int CommandSurplus(Position&) {
  int minutes = 0;
  if (nargs == 2 && !ReadIntArg(args[1], &minutes)) return Usage("usage:  surplus [<minutes>]\n");
  if (nargs == 2) clock_settings.surplus_threshold = ClampTime(static_cast<int64_t>(minutes) * 6000);
  PrintMessage(kMsgAlways, "time surplus set to %s.\n", TimeText(clock_settings.surplus_threshold));
  return 1;
}

// Limited to 50 percent either way. BeginNewGame sets it back to 0, so the choice holds for one
// game.
int CommandUsage(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  usage <percentage>\n");
    return 1;
  }
  int percent = 0;
  if (!ReadIntArg(args[1], &percent)) return Usage("usage:  usage <percentage>\n");
  clock_settings.usage_percent = ClampInt(percent, -50, 50);
  PrintMessage(kMsgAlways, "time usage up front set to %d percent increase/(-)decrease.\n",
               clock_settings.usage_percent);
  return 1;
}

// Anything other than "on" or "off" is read as the move to ponder, and leaves the on/off switch as
// it was.
int CommandPonder(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  ponder off|on|<move>\n");
    return 1;
  }
  if (std::strcmp(args[1], "on") == 0) {
    ponder_enabled = 1;
    PrintMessage(kMsgAlways, "pondering enabled.\n");
  } else if (std::strcmp(args[1], "off") == 0) {
    ponder_enabled = 0;
    PrintMessage(kMsgAlways, "pondering disabled.\n");
  } else {
    game_state.ponder_move = ParseMove(search_state, args[1], 0, game_record.side_to_move, false);
    // The stored line is emptied together with the change of ponder move, as BeginNewGame does, so
    // that no line from an earlier search stays beside the new move.
    search_state.last_line.path_length = 0;
    search_state.last_line.path_depth = 0;
  }
  return 1;
}

// Same effect as "ponder off", under the word interfaces send; CommandHard is its opposite.
int CommandEasy(Position&) {
  ponder_enabled = 0;
  PrintMessage(kMsgAlways, "pondering disabled.\n");
  return 1;
}

int CommandHard(Position&) {
  ponder_enabled = 1;
  PrintMessage(kMsgAlways, "pondering enabled.\n");
  return 1;
}

// Restricts the root search to one move.
int CommandSearch(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  search <move>\n");
    return 1;
  }
  Move m = ParseMove(search_state, args[1], 0, game_record.side_to_move, true);
  // A word that is no move for the side to move is tried for the other side, so the filter can be
  // set before that side's turn has come.
  if (!m) m = ParseMove(search_state, args[1], 0, Flip(game_record.side_to_move), true);
  if (!m) ConsolePrint("illegal move.\n");
  // Stored even when both attempts failed. The empty move then replaces an earlier filter.
  search_settings.root_move_filter = m;
  return 1;
}

int CommandExt(Position&) {
  if (nargs < 3) {
    ConsolePrint("usage:  ext/name=n\n");
    return 1;
  }
  // Ties a typed name to the live setting it changes, so a new extension needs one row in the
  // table and a print line below.
  struct Extension {
    const char* name;
    int* amount;
  };
  const Extension extensions[] = {
      {"incheck", &search_settings.check_extension},     {"onerep", &search_settings.one_reply_extension},
      {"pushpp", &search_settings.pawn_push_extension},  {"recapture", &search_settings.recapture_extension},
      {"singular", &search_settings.singular_extension}, {"threat", &search_settings.threat_extension},
  };
  double plies = 0;
  if (!ReadDecimalArg(args[2], &plies)) return Usage("usage:  ext/name=n\n");
  // Extensions are held in sixtieths of a ply and limited to the range from none to one full ply:
  // 0.75 becomes 45, and 2 becomes 60. The prints divide by 60 to show plies again.
  const int amount = static_cast<int>(std::lround(plies < 0 ? 0 : (plies > 1 ? 60 : plies * 60)));
  // A name that matches no row changes nothing, but the table of present values is still printed.
  for (const Extension& e : extensions)
    if (WordMatches(args[1], e.name)) *e.amount = amount;
  PrintMessage(kMsgTime, "one-reply extension..................%4.2f\n",
               search_settings.one_reply_extension / 60.0);
  PrintMessage(kMsgTime, " in-check extension..................%4.2f\n",
               search_settings.check_extension / 60.0);
  PrintMessage(kMsgTime, "recapture extension..................%4.2f\n",
               search_settings.recapture_extension / 60.0);
  PrintMessage(kMsgTime, "   pushpp extension..................%4.2f\n",
               search_settings.pawn_push_extension / 60.0);
  PrintMessage(kMsgTime, "mate thrt extension..................%4.2f\n",
               search_settings.threat_extension / 60.0);
  PrintMessage(kMsgTime, " singular extension..................%4.2f\n",
               search_settings.singular_extension / 60.0);
  return 1;
}

int CommandEgtb(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  tb <n>\n");
    return 1;
  }
  int n = 0;
  if (!ReadIntArg(args[1], &n)) return Usage("usage:  tb <n>\n");
  // A readable number outside the three accepted values sets the limit to 0, whereas an unreadable
  // word leaves the old limit in place.
  if (n != 0 && n != 4 && n != 5) {
    PrintMessage(kMsgAlways, "egtb value must be 0, 4 or 5 *only*\n");
    search_settings.tb_limit_setting = 0;
  } else {
    search_settings.tb_limit_setting = n;
  }
  return 1;
}

int CommandDrawscore(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  drawscore <n>\n");
    return 1;
  }
  int score = 0;
  if (!ReadIntArg(args[1], &score)) return Usage("usage:  drawscore <n>\n");
  // Kept in hundredths of a pawn, so 25 is shown as 0.25. BeginNewGame returns it to 0.
  draw_score = ClampInt(score, -30000, 30000);
  ConsolePrint("draw score set to %7.2f pawns.\n", draw_score / 100.0);
  return 1;
}

int CommandNoise(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  noise <n>\n");
    return 1;
  }
  int nodes = 0;
  if (!ReadIntArg(args[1], &nodes)) return Usage("usage:  noise <n>\n");
  // Stored as typed, with no range applied; trace_depth below is treated the same way.
  search_settings.noise_level = nodes;
  PrintMessage(kMsgAlways, "noise level set to %d.\n", search_settings.noise_level);
  return 1;
}

int CommandTrace(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  trace <depth>\n");
    return 1;
  }
  int depth = 0;
  if (!ReadIntArg(args[1], &depth)) return Usage("usage:  trace <depth>\n");
  search_settings.trace_depth = depth;
  ConsolePrint("trace=%d\n", search_settings.trace_depth);
  return 1;
}

// A toggle, not a setting: a second "show book" undoes the first. Other words are ignored without
// a reply.
int CommandShow(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  show book\n");
    return 1;
  }
  if (std::strcmp(args[1], "book") == 0) {
    play_settings.show_book_statistics = !play_settings.show_book_statistics;
    PrintMessage(kMsgAlways, play_settings.show_book_statistics ? "show book statistics\n"
                                                                : "don't show book statistics\n");
  }
  return 1;
}

// With no argument it reports the mode.
int CommandMode(Position&) {
  if (nargs < 2) {
    PrintMessage(kMsgAlways, clock_settings.tournament_mode ? "tournament mode.\n" : "normal mode.\n");
    return 1;
  }
  if (std::strcmp(args[1], "tournament") == 0) {
    clock_settings.tournament_mode = 1;
    // Tournament mode also marks the opponent as a computer. BeginNewGame clears that mark but
    // leaves tournament_mode set.
    computer_opponent = 1;
    ConsolePrint("use 'settc' command if a game is restarted after tolvak\n");
    ConsolePrint("has been terminated for any reason.\n");
    PrintMessage(kMsgAlways, "tournament mode.\n");
    return 1;
  }
  if (std::strcmp(args[1], "normal") != 0) ConsolePrint("usage:  mode normal|tournament\n");
  clock_settings.tournament_mode = 0;
  ConsolePrint("normal mode.\n");
  return 1;
}

// Sets one of the three directories. They are used when StartUp opens the books, learning files
// and logs, so Main runs arguments containing "path" in a pass of their own before StartUp.
int CommandPath(Position&) {
  // Re-split so that "/" and ";" stay inside the directory name.
  SplitArguments(command_line_buffer, " \t=");
  // Stays null when the command word doesn't contain one of the full names, which is tested only
  // after the other replies have had their turn.
  char* target = nullptr;
  if (std::strstr(args[0], "bookpath")) {
    target = open_files.book_path;
  } else if (std::strstr(args[0], "logpath")) {
    target = open_files.log_path;
  } else if (std::strstr(args[0], "tbpath")) {
    target = open_files.tb_path;
  }
  if (open_files.startup_files_opened) {
    PrintMessage(kMsgAlways, "ERROR -- this must be used on command line only\n");
    return 1;
  }
  if (nargs < 2) {
    ConsolePrint("usage:  bookpath|logpath|tbpath <path>\n");
    return 1;
  }
  if (!target) return 1;  // an abbreviated word does nothing
  // Log and game file names are built in 64 bytes: "/log.NNN" needs 9 of them.
  const size_t limit = target == open_files.log_path ? 54 : 127;
  // Measured on the raw line because args[1] may already be cut short, and a cut path would name a
  // different directory. For the log path 54 + 9 characters + the terminator fill the 64 bytes
  // exactly.
  if (TypedWordLength(command_line_buffer, 1, " \t=") > limit) {
    PrintMessage(kMsgAlways, "ERROR:  path too long (at most %d characters) [%s]\n", static_cast<int>(limit), args[1]);
    return 1;
  }
  // 127 characters and the terminator fit the 128, so a path that passed the check is copied
  // whole. The size here and the limit above must change together.
  std::snprintf(target, 128, "%s", args[1]);
  return 1;
}

int CommandHash(Position&) {
  if (nargs < 2) {
    PrintHashMemory();
    return 1;
  }
  int64_t unused;
  // Only the verdict is wanted here; TableBytes computes the size once the word is known to be
  // well formed.
  if (!ParseTableSize(args[1], &unused)) return Usage("usage:  hash <n>[K|M]\n");
  const int64_t bytes = TableBytes(args[1]);
  ResizeTable(bytes);
  // The entry count is read after the resize, so the message describes the table in use. Requests
  // under 65536 bytes get no explanation.
  if (bytes >= 65536) ExplainTableSize("hash table", bytes, main_trans_table.entries, 96);
  return 1;
}

int CommandCores(Position&) {
  if (nargs >= 2) {
    int n = 0;
    if (!ReadIntArg(args[1], &n) || n < 1) return Usage("usage:  cores <n>  (n >= 1)\n");
    SetSearchThreads(n);
  }
  // Asks for the count in force instead of echoing the typed number, so the reply is right if the
  // setter settled on another one.
  PrintMessage(kMsgAlways, "search threads = %d.\n", SearchThreads());
  return 1;
}

// "style strong <n>" keeps only the techniques of the bit mask n, for measuring them.
int CommandStyle(Position&) {
  if (nargs >= 2) {
    // Starting from the full mask means "style strong" without a number, and "style classic" too,
    // brings back all techniques after a partial selection.
    int mask = kStrongAll;
    const bool strong = std::strcmp(args[1], "strong") == 0;
    // Accepted are "classic" alone and "strong" with an optional mask. The mask is compared only
    // after it has been read. The range in the usage text is written out by hand and has to follow
    // kStrongAll.
    if ((!strong && std::strcmp(args[1], "classic") != 0) || nargs > 3 ||
        (nargs == 3 && (!strong || !ReadIntArg(args[2], &mask) || mask < 0 || mask > kStrongAll)))
      return Usage("usage:  style classic|strong [<techniques 0..2047>]\n");
    search_settings.search_style = strong ? SearchStyle::kStrong : SearchStyle::kClassic;
    strong_features = mask;
  }
  if (search_settings.search_style == SearchStyle::kStrong && strong_features != kStrongAll)
    PrintMessage(kMsgAlways, "search style = strong (techniques %d).\n", strong_features);
  else
    PrintMessage(kMsgAlways, "search style = %s.\n",
                 search_settings.search_style == SearchStyle::kStrong ? "strong" : "classic");
  return 1;
}

// Follows the steps of CommandHash for the pawn table, but explains sizes from one byte up. "hashp
// 1M" has room for 52428 entries of 20 bytes, takes 32768 and reports 655360 bytes.
int CommandHashp(Position&) {
  if (nargs < 2) {
    PrintPawnHashMemory();
    return 1;
  }
  int64_t unused;
  if (!ParseTableSize(args[1], &unused)) return Usage("usage:  hashp <n>[K|M]\n");
  const int64_t bytes = TableBytes(args[1]);
  ResizePawnTable(bytes);
  if (bytes >= 1) ExplainTableSize("pawn hash table", bytes, main_pawn_table.entries, 20);
  return 1;
}

int CommandInfo(Position&) {
  PrintMessage(kMsgAlways, "Tolvak version %s\n", kVersion);
  PrintHashMemory();
  PrintPawnHashMemory();
  if (clock_settings.time_mode == 1) {
    PrintMessage(kMsgAlways, " game/%d minutes primary time control\n", clock_settings.tc_time / 6000);
  } else if (clock_settings.time_mode == 2) {
    PrintMessage(kMsgAlways, "%d moves/%d minutes primary time control\n", clock_settings.tc_moves,
                 clock_settings.tc_time / 6000);
    PrintMessage(kMsgAlways, "game/%d minutes secondary time control\n",
                 clock_settings.tc_secondary_time / 6000);
  } else {
    // Split into minutes and seconds: 9000 hundredths give 9000 / 6000 = 1 minute and 90 % 60 = 30
    // seconds. The "game/" forms above show whole minutes only.
    PrintMessage(kMsgAlways, "%d moves/%d minutes %d seconds primary time control\n", clock_settings.tc_moves,
                 clock_settings.tc_time / 6000, clock_settings.tc_time / 100 % 60);
    PrintMessage(kMsgAlways, "%d moves/%d minutes %d seconds secondary time control\n",
                 clock_settings.tc_secondary_moves, clock_settings.tc_secondary_time / 6000,
                 clock_settings.tc_secondary_time / 100 % 60);
  }
  PrintIncrement();
  return 1;
}

// A manual check of the clock bookkeeping: each round allocates time as for the
// program's move, books the time typed (or the target) for both sides and shows the
// clocks; a negative number or the end of input stops it.
int CommandTt(Position& pos) {
  char line[kLineSize];
  for (;;) {
    AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
    ConsolePrint("time used? ");
    if (ReadInputLine(true, line) < 0) break;
    const char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    // An empty line books the target, so pressing Enter plays a move that used exactly its
    // allotted time.
    const int used = *p ? ParseInt(p) : search_state.target_time;
    if (used < 0) break;
    ChargeClock(used, 0);
    ChargeClock(used, 1);
    // The display reuses the "clock" command through the shared line buffer, which also replaces
    // the current arguments. The typed text is kept in a local buffer for that reason.
    std::snprintf(command_line_buffer, kLineSize, "clock");
    ExecuteCommand(pos);
    // Lets the next allocation see a later move. The number isn't put back afterwards, and the
    // charged clocks keep their new values too.
    game_record.move_number++;
  }
  return 1;
}

}  // namespace tolvak
