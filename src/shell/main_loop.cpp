// A first main loop: read a line, run it as a command, or else make it as a move for
// the side to move. It neither thinks nor ponders; the full loop (PlayGameLoop in
// game_loop.h) replaces it when main.cpp passes that one to Main.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace tolvak {

[[noreturn]] void MainGameLoop() {
  for (;;) {
    if (new_game_requested) BeginNewGame(false);
    display_position = search_state.pos;
    const char* side_name = side_to_move == kWhite ? "White" : "Black";
    if (!xboard_mode && !ics_mode) {
      std::printf("%s(%d): ", side_name, move_number);
      std::fflush(stdout);
    }
    const bool from_console = InputIsConsole();
    if (ReadInputLine(true, command_line_buffer) < 0) {
      // End of a redirected file: go on with the console. End of the console: "end".
      if (!from_console) continue;
      std::snprintf(command_line_buffer, kLineSize, "end");
      ExecuteCommand(search_state.pos);
      std::exit(0);
    }
    if (log_file) {
      std::fprintf(log_file, "%s(%d): %s\n", side_name, move_number, command_line_buffer);
      std::fflush(log_file);
    }
    if (ExecuteCommand(search_state.pos) != 0) continue;
    SplitArguments(command_line_buffer, " \t;");
    const Move move = ParseMove(search_state, args[0], 0, side_to_move, false);
    if (!move) continue;
    RecordGameMove(side_to_move, move_number, MoveToSan(search_state, move, 0, side_to_move));
    DoRootMove(search_state, move, side_to_move);
    last_opponent_move = move;
    side_to_move = Flip(side_to_move);
    if (side_to_move == kWhite) move_number++;
  }
}

}  // namespace tolvak
