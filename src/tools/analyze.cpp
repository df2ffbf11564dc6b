// "analyze": endless analysis of the current position. The search runs as a pondering
// search so that any input line ends it at once; a move typed is made and the analysis
// goes on for the other side, "back" takes moves back, other lines run as commands and
// "exit" (or the end of input) leaves the mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hooks.h"
#include "search/search.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "tools/tools.h"

namespace tolvak {

namespace {

const char* SideName(int side) { return side == kWhite ? "White" : "Black"; }

void Prompt() {
  if (xboard_mode) return;
  ConsolePrint("analyze.%s(%d): ", SideName(side_to_move), move_number);
  std::fflush(stdout);
}

// Runs a line the loop composed ("reset n") or was given, as the interpreter would.
int RunCommandLine(Position& pos, const char* line) {
  std::snprintf(command_line_buffer, sizeof command_line_buffer, "%s", line);
  return ExecuteCommand(pos);
}

// The input handler installed by the game loop, called through AnalysisInput.
void (*game_input_handler)(SearchState& st, int ply) = nullptr;

// The analysis search is a pondering search for the clock (it never stops on time), but
// to the input handler it must look like a search the interpreter protects (commands
// that change the position are refused and so end it) and not like a ponder search
// waiting for a predicted move: there is none, and every line that is no command has
// to come back to this loop as the pending line.
void AnalysisInput(SearchState& st, int ply) {
  pondering = false;
  thinking = true;
  game_input_handler(st, ply);
  // The handler notices a front end that hung up, but not the end of a file given as
  // standard input; without this the analysis of such a run would never end.
  if (!search_aborted && InputAvailable()) {
    const bool from_console = InputIsConsole();
    if (!FillPendingInput()) {
      if (from_console) {
        command_line_buffer[0] = '\0';
        search_aborted = true;
        input_pending_for_main_loop = true;
      }
    } else {
      char line[kLineSize];
      if (ReadInputLine(false, line) > 0) {
        std::snprintf(command_line_buffer, sizeof command_line_buffer, "%s", line);
        search_aborted = true;
        input_pending_for_main_loop = true;
      }
    }
  }
  thinking = false;
  pondering = true;
}

// The analysis search of the current position; it ends when a line arrives.
void AnalyseCurrentPosition() {
  last_line.path_length = 0;
  last_line.path_depth = 0;
  input_pending_for_main_loop = false;
  pondering = true;
  search_state.ply_state[1] = search_state.ply_state[0];
  ThinkIteratively(side_to_move, 1, 0);
  pondering = false;
  if (book_move_played) moves_since_book = 0;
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
  const int side = side_to_move;
  char san[16];
  std::snprintf(san, sizeof san, "%s", MoveToSan(search_state, m, 0, side));
  WriteGameRecord(2 * (move_number - 1) + (side == kBlack ? 1 : 0), san);
  PrintMessage(kMsgGeneral, "%s(%d): ", SideName(side), move_number);
  PrintMessage(kMsgGeneral, "%s\n", san);
  DoRootMove(search_state, m, side);
  display_position = search_state.pos;
  last_mate_score = 0;
  side_to_move = side ^ 1;
  if (side == kBlack) ++move_number;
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
  if (analyze_mode) return 1;
  analyze_mode = true;
  computer_opponent = true;
  ponder_move = 0;
  if (!xboard_mode) display_option_mask |= kMsgTime | kMsgChanges | kMsgVariation;
  ConsolePrint("Analyze Mode: type \"exit\" to terminate.\n");
  // The mode lives on its input handler, whichever loop called it.
  InstallPonderHooks();
  game_input_handler = search_hooks.handle_input;
  if (game_input_handler) search_hooks.handle_input = AnalysisInput;
  for (;;) {
    AnalyseCurrentPosition();
    Prompt();
    if (!NextLine()) break;
    if (nargs == 0) continue;
    if (!std::strcmp(args[0], "exit")) break;
    Move m = ParseMove(search_state, args[0], 0, side_to_move, true);
    if (m) {
      MakeAnalysedMove(m);
    } else if (WordMatches(args[0], "back")) {
      int count = nargs > 1 ? std::atoi(args[1]) : 1;
      if (count >= 1) {
        int number = move_number;
        int side = side_to_move;
        StepBackHalfMoves(count, &number, &side);
        side_to_move = side;
        char line[32];
        std::snprintf(line, sizeof line, "reset %d", number);
        RunCommandLine(pos, line);
      }
      display_position = search_state.pos;
    } else {
      pondering = false;
      char line[kLineSize];
      std::snprintf(line, sizeof line, "%s", command_line_buffer);
      if (RunCommandLine(pos, line) == 0) ConsolePrint("illegal move.\n");
      display_position = search_state.pos;
    }
  }
  if (game_input_handler) search_hooks.handle_input = game_input_handler;
  analyze_mode = false;
  ConsolePrint("analyze complete.\n");
  pondering = false;
  return 1;
}

}  // namespace tolvak
