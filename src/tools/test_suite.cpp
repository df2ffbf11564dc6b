// "test" and "evtest": problem files of title / setboard / solution lines. "test"
// searches every position under the current time and depth settings and judges the move
// chosen against the solution; "evtest" prints the static evaluation of each position.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"
#include "shell/search_display.h"
#include "tools/tools.h"

namespace tolvak {

namespace {

constexpr int kTitleRule = 70;  // width of the "=" lines around a title
constexpr int kDefaultEarlyExit = 99;

void PrintRule() {
  char rule[kTitleRule + 1];
  std::memset(rule, '=', kTitleRule);
  rule[kTitleRule] = '\0';
  PrintMessage(kMsgAlways, "%s\n", rule);
}

// The words after the first one, as the pointer table that LoadFen and the title take.
int WordsAfterCommand(const char** words) {
  int count = 0;
  for (int i = 1; i < nargs; ++i) words[count++] = args[i];
  return count;
}

void PrintTitleBox() {
  const char* words[kMaxArgs];
  int count = WordsAfterCommand(words);
  char text[kMaxArgs * kArgSize + 8];
  int pad = FormatTitleLine(count, words, text, sizeof text);
  PrintRule();
  PrintMessage(kMsgAlways, "%s", text);
  // The filling blanks are for the console's box only; the log gets the bare title.
  if (pad > 0) ConsolePrint("%*s", pad, "");
  PrintMessage(kMsgAlways, "!\n");
  PrintRule();
}

// One line of a problem file, at most kLineSize - 1 characters: the rest of a longer line
// is dropped, the newline removed and the first carriage return made a blank. False at
// the end of the file.
bool ReadProblemLine(FILE* file, char* line, int size) {
  if (!std::fgets(line, size, file)) return false;
  char* newline = std::strchr(line, '\n');
  if (newline) {
    *newline = '\0';
  } else {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
  }
  char* cr = std::strchr(line, '\r');
  if (cr) *cr = ' ';
  return true;
}

// The board a placement text describes, read as the set-up reads it (ranks from 8 down,
// "/" ends a rank, an unknown character ends the text). False when a rank overflows.
bool PlacementOf(const char* text, int8_t* board) {
  std::memset(board, 0, 64);
  int rank = 7;
  int count = 0;
  int slashes = 0;
  for (; *text; ++text) {
    char c = *text;
    if (c == '/') {
      if (++slashes == 8) break;
      --rank;
      count = 0;
      continue;
    }
    if (c >= '1' && c <= '8') {
      count += c - '0';
      if (count > 8) return false;
      continue;
    }
    int code = PieceFromLetter(c);
    if (!code) break;
    if (++count > 8 || rank < 0) return false;
    board[SquareOf(rank, count - 1)] = static_cast<int8_t>(code);
  }
  return true;
}

// Sets up the position of a "setboard" line; false (with a message) when the set-up
// refused the text. The set-up falls back to another position then, and searching
// that one against this problem's solution would judge nonsense.
bool SetUpProblemPosition() {
  const char* words[kMaxArgs];
  int count = WordsAfterCommand(words);
  int8_t expected[64];
  // The set-up reads the side from its first letter ("w", "white", "b", "black").
  bool readable = count >= 2 && PlacementOf(words[0], expected) &&
                  (words[1][0] == 'w' || words[1][0] == 'b');
  if (count > 0) LoadFen(search_state, count, words, false);
  game_state.display_position = search_state.pos;
  int side = readable && words[1][0] == 'w' ? kWhite : kBlack;
  if (!readable || std::memcmp(expected, search_state.pos.board, 64) != 0 ||
      game_record.side_to_move != side) {
    PrintMessage(kMsgAlways, "ERROR.  setboard %s is not a usable position, skipped.\n",
                 count > 0 ? words[0] : "");
    return false;
  }
  return true;
}

struct TestTotals {
  int right = 0;
  int wrong = 0;
  uint64_t depth_sum = 0;
  uint64_t time_sum = 0;
  uint64_t node_sum = 0;
};

// A "solution" line: reads the moves, searches the position and judges the result.
void SolveProblem(TestTotals* totals) {
  PrintMessage(kMsgAlways, "solution ");
  search_settings.solution_count = 0;
  search_settings.avoid_moves = false;
  bool avoid = false;
  for (int i = 1; i < nargs; ++i) {
    char word[kArgSize];
    std::snprintf(word, sizeof word, "%s", args[i]);
    StripSolutionMark(word, &avoid);
    if (word[0] == '\0') continue;
    Move m = ParseMove(search_state, word, 0, game_record.side_to_move, false);
    if (!m) {
      DisplayBoard(stdout, search_state.pos);
      continue;
    }
    if (search_settings.solution_count == kMaxSolutionMoves) {
      PrintMessage(kMsgAlways, "(more than %d solution moves, %s ignored) ", kMaxSolutionMoves,
                   word);
      continue;
    }
    search_settings.solution_moves[search_settings.solution_count++] = m;
    PrintMessage(kMsgAlways, "%d. %s", search_settings.solution_count,
                 MoveToSan(search_state, m, 0, game_record.side_to_move));
    PrintMessage(kMsgAlways, "%s", avoid ? "? " : "  ");
  }
  search_settings.avoid_moves = avoid;
  PrintMessage(kMsgAlways, "\n");
  ClearAllTables();
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  search_state.eval.lazy_margin = 100;
  game_state.thinking = true;
  search_state.ply_state[1] = search_state.ply_state[0];
  Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener());
  game_state.thinking = false;

  const PV& line = search_state.pv[0];
  Move played = line.path_length >= 1 ? line.path[1] : 0;
  bool correct = SolutionIsCorrect(played, search_settings.solution_moves, search_settings.solution_count,
                                   search_settings.avoid_moves);
  if (correct) {
    totals->right++;
  } else {
    totals->wrong++;
  }
  PrintMessage(kMsgAlways, "----------------------> solution %s (%d/%d).\n",
               correct ? "correct" : "incorrect", totals->right, totals->right + totals->wrong);
  totals->depth_sum += static_cast<uint64_t>(search_state.current_iteration);
  if (search_state.search_end > search_state.search_start) totals->time_sum += static_cast<uint64_t>(search_state.search_end - search_state.search_start);
  totals->node_sum += search_state.node_count;
}

void PrintTestSummary(const TestTotals& t) {
  int total = t.right + t.wrong;
  if (total == 0) return;
  // A run faster than one clock tick would divide by zero: count it as one hundredth.
  uint64_t hundredths = t.time_sum > 0 ? t.time_sum : 1;
  PrintMessage(kMsgAlways, "\n\n\n");
  PrintMessage(kMsgAlways, "test results summary:\n\n");
  PrintMessage(kMsgAlways, "total positions searched..........%10d\n", total);
  PrintMessage(kMsgAlways, "number right......................%10d\n", t.right);
  PrintMessage(kMsgAlways, "number wrong......................%10d\n", t.wrong);
  PrintMessage(kMsgAlways, "percentage right..................%10d\n", t.right * 100 / total);
  PrintMessage(kMsgAlways, "percentage wrong..................%10d\n", t.wrong * 100 / total);
  PrintMessage(kMsgAlways, "total nodes searched..............%10.1f\n",
               static_cast<double>(t.node_sum));
  PrintMessage(kMsgAlways, "average search depth..............%10.1f\n",
               static_cast<double>(t.depth_sum) / total);
  PrintMessage(kMsgAlways, "nodes per second..................%10" PRIu64 "\n",
               t.node_sum * 100 / hundredths);
}

// The book is not consulted by the runners; once closed it stays closed for the run.
void CloseBookFiles() {
  if (open_files.book_file) std::fclose(open_files.book_file);
  if (open_files.books_file) std::fclose(open_files.books_file);
  open_files.book_file = nullptr;
  open_files.books_file = nullptr;
}

void FinishRun() {
  UseStandardInput();
  test_run_flag = false;
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
}

}  // namespace

int FormatTitleLine(int count, const char* const* words, char* text, size_t size) {
  if (size == 0) return 0;
  int length = std::snprintf(text, size, "! ");
  for (int i = 0; i < count && length <= kTitleLimit; ++i) {
    int room = static_cast<int>(size) - length;
    if (room <= 1) break;
    int n = std::snprintf(text + length, static_cast<size_t>(room), "%s ", words[i]);
    length += n < room ? n : room - 1;
  }
  return length < kTitleFill ? kTitleFill - length : 0;
}

bool SolutionIsCorrect(Move played, const Move* solutions, int count, bool avoid) {
  bool correct = avoid;
  for (int i = 0; i < count; ++i) {
    if (solutions[i] == played) correct = !avoid;
  }
  return correct;
}

void StripSolutionMark(char* word, bool* avoid) {
  size_t n = std::strlen(word);
  if (n == 0) return;
  if (word[n - 1] == '?') {
    word[n - 1] = '\0';
    *avoid = true;
  } else if (word[n - 1] == '!') {
    word[n - 1] = '\0';
    *avoid = false;
  }
}

int CommandTest(Position&) {
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs < 2) {
    ConsolePrint("usage:  test <filename> [exitcnt]\n");
    return 1;
  }
  char name[kArgSize];
  std::snprintf(name, sizeof name, "%s", args[1]);
  if (nargs > 2) {
    int count = 0;
    if (!ReadIntArg(args[2], &count) || count < 1) {
      ConsolePrint("usage:  test <filename> [exitcnt]\n");
      return 1;
    }
    search_settings.early_exit = count;
  }
  FILE* file = std::fopen(name, "rb");
  if (!file) {
    ConsolePrint("file %s does not exist.\n", name);
    search_settings.early_exit = kDefaultEarlyExit;
    return 1;
  }
  test_run_flag = true;
  CloseBookFiles();
  TestTotals totals;
  // A solution line searches the position in place, unless the last "setboard" could
  // not set its position up: that problem is skipped rather than judged on another.
  bool position_usable = true;
  char line[kLineSize];
  while (ReadProblemLine(file, line, sizeof line)) {
    SplitArguments(line, " ;");
    if (nargs == 0) continue;
    if (!std::strcmp(args[0], "end")) break;
    if (!std::strcmp(args[0], "title")) {
      PrintTitleBox();
    } else if (!std::strcmp(args[0], "setboard")) {
      position_usable = SetUpProblemPosition();
    } else if (!std::strcmp(args[0], "solution")) {
      if (!position_usable) {
        PrintMessage(kMsgAlways, "ERROR.  solution line without a position, skipped.\n");
        continue;
      }
      SolveProblem(&totals);
    }
  }
  std::fclose(file);
  PrintTestSummary(totals);
  search_settings.solution_count = 0;
  search_settings.avoid_moves = false;
  search_settings.early_exit = kDefaultEarlyExit;
  FinishRun();
  return 1;
}

int CommandEvtest(Position&) {
  // Split again as "test" does: the interpreter's "/" would cut a path in two.
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs < 2) {
    ConsolePrint("usage:  evtest <filename> [exitcnt]\n");
    return 1;
  }
  char name[kArgSize];
  std::snprintf(name, sizeof name, "%s", args[1]);
  FILE* file = std::fopen(name, "rb");
  if (!file) {
    ConsolePrint("file %s does not exist.\n", name);
    return 1;
  }
  test_run_flag = true;
  char line[kLineSize];
  while (ReadProblemLine(file, line, sizeof line)) {
    SplitArguments(line, " ;");
    if (nargs == 0) continue;
    if (!std::strcmp(args[0], "end")) break;
    if (!std::strcmp(args[0], "title")) {
      PrintTitleBox();
    } else if (!std::strcmp(args[0], "setboard")) {
      if (!SetUpProblemPosition()) continue;
      DisplayBoard(stdout, search_state.pos);
      // The phase tables must be those of this position, not of whatever was searched
      // last, or the same file would print different values from run to run.
      search_state.ply_state[1] = search_state.ply_state[0];
      search_state.root_side = game_record.side_to_move;
      PrepareSearchEvaluation(search_state, game_record.side_to_move, ConsoleListener());
      PrintMessage(kMsgAlways, "Evaluation=%d\n",
                   ScorePosition(search_state, 0, game_record.side_to_move, -999999, 999999));
    }
  }
  std::fclose(file);
  FinishRun();
  return 1;
}

}  // namespace tolvak
