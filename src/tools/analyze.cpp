// "analyze": endless analysis of the current position. The search runs as a pondering
// search so that any input line ends it at once; a move typed is made and the analysis
// goes on for the other side, "back" takes moves back, other lines run as commands and
// "exit" (or the end of input) leaves the mode.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "shell/search_display.h"
#include "tools/tools.h"

namespace tolvak {

namespace {

const char* SideName(int side) { return side == kWhite ? "White" : "Black"; }

void Prompt() {
  if (game_state.xboard_mode) return;
  ConsolePrint("analyze.%s(%d): ", SideName(game_record.side_to_move), game_record.move_number);
  std::fflush(stdout);
}

// Runs a line the loop composed ("reset n") or was given, as the interpreter would.
int RunCommandLine(Position& pos, const char* line) {
  std::snprintf(command_line_buffer, sizeof command_line_buffer, "%s", line);
  return ExecuteCommand(pos);
}

// Console input from a file or a pipe waits for the end of other searches; the analysis
// has no end of its own, so it reads such input too, once the first two iterations are
// done: a script sees some analysis of every position, and its "exit", its moves and its
// end still reach the mode. A terminal is polled from the start, as always.
int AnalysisInputAvailable() {
  if (InputAvailable()) return 1;
  if (game_state.xboard_mode || game_state.ics_mode || isatty(STDIN_FILENO) ||
      search_state.current_iteration <= 2)
    return 0;
  return PollInput();
}

// Input during the analysis search. Any line ends the search and is left in the
// command line buffer for the analyze loop, which runs it (so a command is run once,
// by the loop, and the analysis restarts after it); only an empty line, ".", "mn" and
// "?" are answered on the spot, as during any other search.
void AnalysisInput(SearchWorker& st, int ply) {
  if (search_state.search_aborted) return;
  for (;;) {
    const bool from_console = InputIsConsole();
    if (ReadInputLine(false, command_line_buffer) != 1) {
      // Input that polls as ready yet yields no line has ended (a closed pipe, the end
      // of a file given as standard input): that ends the mode, after a last line
      // without its newline, if there was one.
      if (from_console && AnalysisInputAvailable() && !FillPendingInput()) {
        if (ReadInputLine(false, command_line_buffer) != 1) command_line_buffer[0] = '\0';
        search_state.search_aborted = true;
        input_pending_for_main_loop = true;
      }
      break;
    }
    SplitArguments(command_line_buffer, " \t;");
    if (nargs == 0) {
      PrintMessage(kMsgGeneral, "ok.\n");
      break;
    }
    if (!std::strcmp(args[0], ".")) {
      ShowSearchState(st, ply);
      if (game_state.xboard_mode) break;
      continue;
    }
    // Echoed as during pondering: for Black one less than the move number.
    PrintMessage(kMsgGeneral, "%s(%d): %s\n", SideName(game_record.side_to_move),
                 game_record.side_to_move == kBlack ? game_record.move_number - 1 : game_record.move_number,
                 command_line_buffer);
    if (!std::strcmp(args[0], "mn") && nargs == 2) {
      ExecuteCommand(st.pos);  // the "mn" command, with its limits and reply
      continue;
    }
    // "Move now" has no move to play here.
    if (!std::strcmp(args[0], "?")) continue;
    search_state.search_aborted = true;
    input_pending_for_main_loop = true;
    break;
  }
  if (open_files.log_file) std::fflush(open_files.log_file);
}

// The console's listener with the analysis's own input: any line ends the search.
class AnalysisListener final : public ConsoleSearchListener {
 public:
  bool InputWaiting() override { return AnalysisInputAvailable() != 0; }
  void HandleInput(SearchWorker& st, int ply) override { AnalysisInput(st, ply); }
};

// The analysis search of the current position; it ends when a line arrives.
void AnalyseCurrentPosition() {
  static AnalysisListener listener;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  input_pending_for_main_loop = false;
  game_state.pondering = true;
  search_state.ply_state[1] = search_state.ply_state[0];
  Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), listener);
  game_state.pondering = false;
  if (search_state.book_move_played) game_record.moves_since_book = 0;
}

// Takes the next line into command_line_buffer and splits it; false at the end of input.
bool NextLine() {
  if (input_pending_for_main_loop) {
    // The search stopped because of this line; it is still in the buffer.
    input_pending_for_main_loop = false;
    SplitArguments(command_line_buffer, " \t;");
    // An empty pending line is how the input handler reports that the input has gone.
    return nargs > 0;
  }
  for (;;) {
    char line[kLineSize];
    if (ReadInputLine(true, line) < 0) return false;
    std::snprintf(command_line_buffer, sizeof command_line_buffer, "%s", line);
    SplitArguments(line, " \t;");
    PrintMessage(kMsgAlways, "%s\n", line);
    if (nargs > 0 && std::strstr(args[0], "timeleft")) {
      Prompt();
      continue;
    }
    return true;
  }
}

void MakeAnalysedMove(Move m) {
  const int side = game_record.side_to_move;
  char san[16];
  std::snprintf(san, sizeof san, "%s", MoveToSan(search_state, m, 0, side));
  WriteGameRecord(2 * (game_record.move_number - 1) + (side == kBlack ? 1 : 0), san);
  PrintMessage(kMsgGeneral, "%s(%d): ", SideName(side), game_record.move_number);
  PrintMessage(kMsgGeneral, "%s\n", san);
  DoRootMove(search_state, m, side);
  game_state.display_position = search_state.pos;
  game_record.last_mate_score = 0;
  game_record.side_to_move = side ^ 1;
  if (side == kBlack) ++game_record.move_number;
}

}  // namespace

void StepBackHalfMoves(int count, int* number, int* side) {
  for (int i = 0; i < count; ++i) {
    *side ^= 1;
    if (*side == kBlack) --*number;
    if (*number <= 0) {
      // Nothing before the first move: the start of the game.
      *number = 1;
      *side = kWhite;
      break;
    }
  }
}

int CommandAnalyze(Position& pos) {
  // Typed again inside the mode it would nest a second analysis loop.
  if (game_state.analyze_mode) return 1;
  game_state.analyze_mode = true;
  computer_opponent = true;
  game_state.ponder_move = 0;
  if (!game_state.xboard_mode) display_option_mask |= kMsgTime | kMsgChanges | kMsgVariation;
  ConsolePrint("Analyze Mode: type \"exit\" to terminate.\n");
  for (;;) {
    AnalyseCurrentPosition();
    Prompt();
    if (!NextLine()) break;
    if (nargs == 0) continue;
    if (!std::strcmp(args[0], "exit")) break;
    Move m = ParseMove(search_state, args[0], 0, game_record.side_to_move, true);
    if (m) {
      MakeAnalysedMove(m);
    } else if (WordMatches(args[0], "back")) {
      int count = nargs > 1 ? std::atoi(args[1]) : 1;
      if (count >= 1) {
        int number = game_record.move_number;
        int side = game_record.side_to_move;
        StepBackHalfMoves(count, &number, &side);
        game_record.side_to_move = side;
        char line[32];
        std::snprintf(line, sizeof line, "reset %d", number);
        RunCommandLine(pos, line);
      }
      game_state.display_position = search_state.pos;
    } else {
      game_state.pondering = false;
      char line[kLineSize];
      std::snprintf(line, sizeof line, "%s", command_line_buffer);
      if (RunCommandLine(pos, line) == 0) ConsolePrint("illegal move.\n");
      game_state.display_position = search_state.pos;
    }
  }
  game_state.analyze_mode = false;
  ConsolePrint("analyze complete.\n");
  game_state.pondering = false;
  return 1;
}

}  // namespace tolvak
