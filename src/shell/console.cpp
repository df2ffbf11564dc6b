#include "shell/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace tolvak {

char args[kMaxArgs][kArgSize];
int nargs = 0;
char command_line_buffer[kLineSize];

bool ansi_highlighting = true;
int alarm_character = 7;
bool batch_mode = false;
char log_file_path[160] = "";

namespace {

// Raw input not yet taken as lines. A line never exceeds kPendingSize - 1 bytes:
// a longer one is cut there and the rest of it, up to its newline, is dropped.
// Reads never fill the buffer beyond that size; the room above it holds console
// input given back after an input file ends (see UseStandardInput).
constexpr int kPendingRoom = 2 * kPendingSize;
char pending[kPendingRoom];
int pending_length = 0;
bool discarding_long_line = false;
int input_fd = STDIN_FILENO;
// Input files opened one from another since the console last had the input: a file that
// names itself (or two that name each other) would otherwise never end.
constexpr int kMaxInputChain = 16;
int input_chain = 0;
// The console program polls its input during a search once it has installed the console
// (a test binary that never does keeps its standard input out of its searches).
bool console_installed = false;

// Console input that was already read when "input" switched to a file: it comes
// after the file, as it was typed after the command.
char console_saved[kPendingSize];
int console_saved_length = 0;

bool PendingHasNewline() { return std::memchr(pending, '\n', pending_length) != nullptr; }

const char* LineEnd() {
  const int span = pending_length < kPendingSize - 1 ? pending_length : kPendingSize - 1;
  return static_cast<const char*>(std::memchr(pending, '\n', span));
}

// A line can be taken: it is complete, or it already fills a whole line.
bool LineReady() { return LineEnd() != nullptr || pending_length >= kPendingSize - 1; }

void TakeLine(char* line) {
  const char* newline = LineEnd();
  int length;
  int consumed;
  if (newline) {
    length = static_cast<int>(newline - pending);
    consumed = length + 1;
  } else {
    length = kPendingSize - 1;
    consumed = length;
    // The rest of this line, up to its newline, is dropped as it arrives.
    discarding_long_line = true;
    for (int i = length; i < pending_length; i++) {
      if (pending[i] == '\n') {
        discarding_long_line = false;
        consumed = i + 1;
        break;
      }
      consumed = i + 1;
    }
    PrintMessage(kMsgAlways, "ERROR!  input line longer than %d characters, the rest is ignored.\n",
                 kPendingSize - 1);
  }
  std::memcpy(line, pending, length);
  line[length] = '\0';
  if (char* cr = std::strchr(line, '\r')) *cr = ' ';
  pending_length -= consumed;
  std::memmove(pending, pending + consumed, pending_length);
  pending[pending_length] = '\0';
}

bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c); }

int64_t Saturate(int64_t v, int64_t limit) { return v > limit ? limit : v; }

}  // namespace

void InstallConsole() {
  SetMessageSink(ShellMessageSink);
  console_installed = true;
}

bool ConsoleInputWaiting() { return console_installed && InputAvailable(); }

void ShellMessageSink(int message_class, const char* text) {
  if (message_class & display_option_mask) std::fputs(text, stdout);
  std::fflush(stdout);
  // In fast games (under a minute left, under a second per move) only class
  // always is logged, so that writing the log does not cost the game.
  if (open_files.log_file && (search_state.target_time >= 100 || clock_settings.my_time_left > 6000 ||
                              message_class == kMsgAlways)) {
    // The log is read as plain text: highlighting codes stay on the terminal.
    for (const char* p = text; *p; p++) {
      if (*p == '\033' && p[1] == '[') {
        const char* end = p + 2;
        while (*end && !((*end >= 'A' && *end <= 'Z') || (*end >= 'a' && *end <= 'z'))) end++;
        if (*end) {
          p = end;
          continue;
        }
      }
      std::fputc(*p, open_files.log_file);
    }
    std::fflush(open_files.log_file);
    CheckFileWrite(open_files.log_file);
  }
}

void CheckFileWrite(FILE* file) {
  const int error = errno;
  if (file == nullptr || !std::ferror(file)) return;
  // Remembered by stream, so that a log or game file opened later is watched anew.
  static FILE* reported_log = nullptr;
  static FILE* reported_game = nullptr;
  const bool is_log = file == open_files.log_file;
  FILE*& reported = is_log ? reported_log : reported_game;
  if (reported == file) return;
  reported = file;
  // Straight to the console: the message would only fail again in the log.
  ConsolePrint("ERROR:  writing the %s file failed (%s); play goes on without it.\n",
               is_log ? "log" : "game", std::strerror(error != 0 ? error : EIO));
}

void SetInputFile(int fd) {
  if (fd == STDIN_FILENO) {
    UseStandardInput();
    return;
  }
  if (input_fd == STDIN_FILENO) {
    std::memcpy(console_saved, pending, pending_length);
    console_saved_length = pending_length;
  } else if (input_fd != fd) {
    close(input_fd);  // the rest of the previous file is abandoned
  }
  ClearPendingInput();
  input_fd = fd;
  ++input_chain;
}

void UseStandardInput() {
  if (input_fd == STDIN_FILENO) return;
  close(input_fd);
  input_fd = STDIN_FILENO;
  input_chain = 0;
  // Whatever the file left (at most its last line) comes first, then the console's.
  std::memcpy(pending + pending_length, console_saved, console_saved_length);
  pending_length += console_saved_length;
  pending[pending_length] = '\0';
  console_saved_length = 0;
}

bool InputIsConsole() { return input_fd == STDIN_FILENO; }

bool FillPendingInput() {
  char raw[kPendingSize];
  // A full line is taken before anyone reads again, so there is room; if not, the
  // buffer already holds a line to take.
  const int room = kPendingSize - 1 - pending_length;
  if (room <= 0) return true;
  ssize_t n;
  do {
    n = read(input_fd, raw, room);
  } while (n < 0 && errno == EINTR);
  if (n == 0) {
    // A last line without its newline is still a line: end it here rather than
    // let it run into whatever the next stream sends.
    if (pending_length > 0 && !PendingHasNewline()) {
      pending[pending_length++] = '\n';
      pending[pending_length] = '\0';
    }
    discarding_long_line = false;
    UseStandardInput();
    return false;
  }
  if (n < 0) {
    PrintMessage(kMsgAlways, "ERROR!  input I/O stream is unreadable, exiting.\n");
    std::exit(1);
  }
  for (ssize_t i = 0; i < n; i++) {
    char c = raw[i];
    if (discarding_long_line) {
      if (c == '\n') discarding_long_line = false;
      continue;
    }
    if (pending_length >= kPendingSize - 1) break;  // cannot happen: n <= room
    pending[pending_length++] = c == '\0' ? ' ' : c;  // a NUL would end the line early
  }
  pending[pending_length] = '\0';
  return true;
}

void ClearPendingInput() {
  pending_length = 0;
  pending[0] = '\0';
  discarding_long_line = false;
}

int TakePendingInput(char* out, int size) {
  const int n = pending_length < size ? pending_length : size;
  std::memcpy(out, pending, n);
  ClearPendingInput();
  return n;
}

int ReadInputLine(bool wait, char* line) {
  line[0] = '\0';
  if (!LineReady()) {
    if (wait) {
      while (!LineReady()) {
        if (!FillPendingInput() && !LineReady()) return -1;
      }
    } else {
      if (!InputAvailable()) return 0;
      FillPendingInput();
      if (!LineReady()) return 0;
    }
  }
  TakeLine(line);
  return 1;
}

int InputAvailable() {
  // Console input redirected from a file is never polled during a search.
  if (!game_state.xboard_mode && !game_state.ics_mode && !isatty(STDIN_FILENO)) return 0;
  return PollInput();
}

int PollInput() {
  if (batch_mode) return 0;
  if (PendingHasNewline()) return 1;
  pollfd p{};
  p.fd = input_fd;
  p.events = POLLIN;
  const int r = poll(&p, 1, 0);
  // A descriptor that cannot be polled says "maybe": the read that follows sees
  // the end of input or the error.
  if (r < 0) return 1;
  return r > 0 ? 1 : 0;
}

void ResetInputForTest(int fd) {
  ClearPendingInput();
  console_saved_length = 0;
  input_fd = fd;
  input_chain = 0;
}

int SplitArguments(const char* line, const char* delimiters) {
  char work[kLineSize];
  std::strncpy(work, line, kLineSize - 1);
  work[kLineSize - 1] = '\0';
  for (auto& a : args) a[0] = '\0';
  int n = 0;
  const char* p = work;
  while (n < kMaxArgs) {
    while (IsDelimiter(*p, delimiters)) p++;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsDelimiter(*p, delimiters)) p++;
    size_t length = static_cast<size_t>(p - start);
    if (length > kArgSize - 1) length = kArgSize - 1;  // longer words are cut
    std::memcpy(args[n], start, length);
    args[n][length] = '\0';
    n++;
  }
  nargs = n;
  return n;
}

int ParseClockTime(const char* text) {
  constexpr int64_t kLimit = INT64_C(1) << 40;  // far above any clock, far below overflow
  int64_t current = 0;
  int64_t accumulated = 0;
  for (const char* p = text; *p; p++) {
    if (*p >= '0' && *p <= '9') {
      current = Saturate(current * 10 + (*p - '0'), kLimit);
    } else if (*p == ':') {
      accumulated = Saturate(accumulated * 60 + current, kLimit);
      current = 0;
    } else {
      PrintMessage(kMsgAlways, "illegal character in time, please re-enter\n");
    }
  }
  return static_cast<int>(Saturate(accumulated * 60 + current, INT_MAX));
}

int ParseInt(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') v = Saturate(v * 10 + (*p++ - '0'), INT64_C(1) << 40);
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double ParseDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  double v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (*p == '.') {
    double scale = 0.1;
    for (p++; *p >= '0' && *p <= '9'; p++, scale /= 10) v += (*p - '0') * scale;
  }
  if (v > 1e15) v = 1e15;
  return negative ? -v : v;
}

// The codes are returned, not printed: a caller puts both in one formatted line, and
// both calls run before that line is printed. Only a terminal gets them.
const char* HighlightOn() { return ansi_highlighting && isatty(STDOUT_FILENO) ? "\033[7m" : ""; }

const char* HighlightOff() { return ansi_highlighting && isatty(STDOUT_FILENO) ? "\033[0m" : ""; }

// --- the commands of the console ---

namespace {

struct DisplayOption {
  const char* word;
  int bit;
  bool set;
  const char* reply;
};

// Tested in this order: "movenum" before "moves", so "move" selects move numbers.
constexpr DisplayOption kDisplayOptions[] = {
    {"time", kMsgTime, true, "display time for moves played in game.\n"},
    {"notime", kMsgTime, false, "don't display time for moves played in game.\n"},
    {"changes", kMsgChanges, true, "display PV each time it changes.\n"},
    {"nochanges", kMsgChanges, false, "don't display PV each time it changes.\n"},
    {"variation", kMsgVariation, true, "display PV at end of each iteration.\n"},
    {"novariation", kMsgVariation, false, "don't display PV at end of each iteration.\n"},
    {"stats", kMsgStats, true, "display statistics at end of each search.\n"},
    {"nostats", kMsgStats, false, "don't display statistics at end of each search.\n"},
    {"extstats", kMsgExtStats, true, "display extended statistics at end of each search.\n"},
    {"noextstats", kMsgExtStats, false, "don't display extended statistics at end of each search.\n"},
    {"movenum", kMsgMoveNum, true, "display move numbers in variations.\n"},
    {"nomovenum", kMsgMoveNum, false, "don't display move numbers in variations.\n"},
    {"moves", kMsgMoves, true, "display ply-1 moves as they are searched.\n"},
    {"nomoves", kMsgMoves, false, "don't display ply-1 moves as they are searched.\n"},
    {"general", kMsgGeneral, true, "display informational messages.\n"},
    {"nogeneral", kMsgGeneral, false, "don't display informational messages.\n"},
};

struct OptionLine {
  int bit;
  const char* text;
};

constexpr OptionLine kOptionListing[] = {
    {kMsgTime, "display time for moves\n"},
    {kMsgChanges, "display variation when it changes.\n"},
    {kMsgVariation, "display variation at end of iteration.\n"},
    {kMsgStats, "display basic search stats.\n"},
    {kMsgExtStats, "display extended search stats.\n"},
    {kMsgMoves, "display ply-1 moves as they are searched.\n"},
    {kMsgMoveNum, "display move numbers in variations.\n"},
    {kMsgGeneral, "display general messages.\n"},
};

constexpr const char* kPieceWords[] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

}  // namespace

int CommandDisplay(Position& pos) {
  if (nargs < 2) {
    DisplayBoard(stdout, game_state.display_position);
    return 1;
  }
  const char* word = args[1];
  for (const DisplayOption& o : kDisplayOptions) {
    if (!WordMatches(word, o.word)) continue;
    if (o.set) {
      display_option_mask |= o.bit;
    } else {
      display_option_mask &= ~o.bit;
    }
    PrintMessage(kMsgGeneral, "%s", o.reply);
    return 1;
  }
  if (std::strcmp(word, "*") == 0) {
    for (const OptionLine& l : kOptionListing)
      if (display_option_mask & l.bit) ConsolePrint("%s", l.text);
    return 1;
  }
  for (const char* piece : kPieceWords) {
    if (!WordMatches(word, piece)) continue;
    if (game_state.thinking || game_state.pondering) return 2;
    return CommandDisplayPieces(pos);
  }
  return 1;
}

namespace {

bool OpenNewLogPair(int number) {
  char log_name[64];
  char game_name[64];
  if (!BuildNumberedName(log_name, sizeof log_name, open_files.log_path, "log", number) ||
      !BuildNumberedName(game_name, sizeof game_name, open_files.log_path, "game", number)) {
    PrintMessage(kMsgAlways, "ERROR:  log directory name too long [%s]\n", open_files.log_path);
    return false;
  }
  FILE* log = std::fopen(log_name, "wb");
  if (!log) {
    PrintMessage(kMsgAlways, "ERROR:  unable to open log file [%s]\n", log_name);
    return false;
  }
  FILE* game = std::fopen(game_name, "wb+");
  if (!game) {
    std::fclose(log);
    std::remove(log_name);
    PrintMessage(kMsgAlways, "ERROR:  unable to open game file [%s]\n", game_name);
    return false;
  }
  if (open_files.log_file) std::fclose(open_files.log_file);
  if (open_files.game_move_file) std::fclose(open_files.game_move_file);
  open_files.log_file = log;
  open_files.game_move_file = game;
  open_files.log_number = number;
  std::snprintf(log_file_path, sizeof log_file_path, "%s", log_name);
  return true;
}

// Prints the last `count` lines of the log, counting as the log reader always has:
// 128 characters at a time, so a longer line counts as several.
void ListLogTail(int count, const char* out_name) {
  FILE* in = log_file_path[0] ? std::fopen(log_file_path, "rb") : nullptr;
  if (!in) {
    PrintMessage(kMsgAlways, "ERROR:  no log file to list.\n");
    return;
  }
  FILE* out = stdout;
  if (out_name) {
    out = std::fopen(out_name, "wb");
    if (!out) {
      std::fclose(in);
      PrintMessage(kMsgAlways, "ERROR:  unable to open file [%s]\n", out_name);
      return;
    }
  }
  char chunk[128];
  long lines = 0;
  while (std::fgets(chunk, sizeof chunk, in)) lines++;
  std::rewind(in);
  long skip = lines - count;
  for (long i = 0; i < skip && std::fgets(chunk, sizeof chunk, in); i++) {
  }
  while (std::fgets(chunk, sizeof chunk, in)) {
    if (char* nl = std::strchr(chunk, '\n')) *nl = '\0';
    if (char* cr = std::strchr(chunk, '\r')) *cr = ' ';
    std::fprintf(out, "%s\n", chunk);
  }
  std::fclose(in);
  if (out != stdout) {
    std::fclose(out);
  } else {
    std::fflush(stdout);
  }
}

}  // namespace

int CommandLog(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  log on|off|n [filename]\n");
    return 1;
  }
  if (std::strcmp(args[1], "on") == 0) {
    const int number = FindFreeLogNumber(open_files.log_path);
    if (number >= 300) {
      // Reopening an existing log would truncate it.
      PrintMessage(kMsgAlways, "ERROR:  no free log number, log.001 to log.299 all exist.\n");
      return 1;
    }
    OpenNewLogPair(number);
    return 1;
  }
  if (std::strcmp(args[1], "off") == 0) {
    if (open_files.log_file) {
      std::fclose(open_files.log_file);
      open_files.log_file = nullptr;
      if (log_file_path[0]) std::remove(log_file_path);
      log_file_path[0] = '\0';
    }
    return 1;
  }
  const int count = ParseInt(args[1]);
  // The file name may hold "/", so it is taken from a second split.
  SplitArguments(command_line_buffer, " \t=");
  ListLogTail(count, nargs >= 3 ? args[2] : nullptr);
  return 1;
}

// Opens a file for reading as a command stream. Directories and unreadable files
// are refused with a message instead of ending the program at the first read.
int OpenCommandFile(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -2;
  }
  return fd;
}

int CommandInput(Position&) {
  SplitArguments(command_line_buffer, " \t=");
  if (nargs < 2) {
    ConsolePrint("usage:  input <filename>\n");
    return 1;
  }
  if (input_chain >= kMaxInputChain) {
    PrintMessage(kMsgAlways, "ERROR \"input %s\" ignored: input files call each other more than %d deep\n",
                 args[1], kMaxInputChain);
    return 1;
  }
  const int fd = OpenCommandFile(args[1]);
  if (fd == -1) {
    PrintMessage(kMsgAlways, "file does not exist.\n");
  } else if (fd == -2) {
    PrintMessage(kMsgAlways, "ERROR \"%s\" is a directory, not an input file\n", args[1]);
  } else {
    SetInputFile(fd);
  }
  return 1;
}

int CommandExit(Position&) {
  if (game_state.analyze_mode) return 0;
  // The rest of an input file is dropped; console lines typed after "input" stay.
  ClearPendingInput();
  UseStandardInput();
  PrintMessage(kMsgAlways, "\n");
  return 1;
}

namespace {

// "on" -> 1, "off" -> 0, anything else (or nothing) -> -1.
int OnOff() {
  if (nargs < 2) return -1;
  if (std::strcmp(args[1], "on") == 0) return 1;
  if (std::strcmp(args[1], "off") == 0) return 0;
  return -1;
}

}  // namespace

int CommandBatch(Position&) {
  const int v = OnOff();
  if (v < 0) {
    ConsolePrint("usage:  batch on|off\n");
  } else {
    batch_mode = v == 1;
  }
  return 1;
}

int CommandAnsi(Position&) {
  // Only a missing word asks for the usage; another word leaves the flag alone.
  if (nargs < 2) {
    ConsolePrint("usage:  ansi on|off\n");
    return 1;
  }
  const int v = OnOff();
  if (v >= 0) ansi_highlighting = v == 1;
  return 1;
}

int CommandAlarm(Position&) {
  const int v = OnOff();
  if (v < 0) {
    ConsolePrint("usage:  alarm on|off\n");
  } else {
    alarm_character = v == 1 ? 7 : 0;
  }
  return 1;
}

int CommandBeep(Position&) { return game_state.xboard_mode ? 1 : 0; }

int CommandEcho(Position&) { return 1; }

}  // namespace tolvak
