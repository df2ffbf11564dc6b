// The main game loop: one cycle per pair of half-moves (the opponent's, then the
// program's). Everything it does to the position goes through the board routines,
// everything a line asks for through ExecuteCommand, and the thinking through
// Think and ThinkOnOpponentTime.
#include "shell/draw_offers.h"
#include "shell/game_loop.h"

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
#include "shell/startup.h"

namespace tolvak {

GameLoopState game_loop_state;

namespace {

const char* SideName(int side) { return side == kWhite ? "White" : "Black"; }

void SetResult(const char* result) { SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, result); }

// Announces a draw by rule after a move; `side` is the side now to move. The console
// texts come with the given class, the interface claims always. Returns true for a
// repetition or fifty-move draw.
bool AnnounceDraws(SearchState& st, int side, int message_class) {
  const int state = GameRepetitionState(st, side);
  bool drawn = false;
  if (state == 1) {
    PrintMessage(message_class, "%sgame is a draw by repetition.%s\n", HighlightOn(), HighlightOff());
    if (game_state.xboard_mode) PrintMessage(kMsgAlways, "1/2-1/2 {Drawn by 3-fold repetition}\n");
    drawn = true;
  } else if (state == 2) {
    PrintMessage(message_class, "%sgame is a draw by the 50 move rule.%s\n", HighlightOn(), HighlightOff());
    if (game_state.xboard_mode) PrintMessage(kMsgAlways, "1/2-1/2 {Drawn by 50-move rule}\n");
    drawn = true;
  }
  if (DrawOfferCheck(DrawValue(search_state, game_state.program_plays_white)) == 2) {
    // A front end reads a line starting "game is a draw" as a draw claim, and takes a
    // claim it cannot verify (two knights, bishop against knight) as a false claim that
    // loses the game: towards an interface, claim only what can never be mated.
    const bool claim = DeadDrawMaterial(st.pos);
    if (!game_state.xboard_mode || claim)
      PrintMessage(kMsgAlways, "%sgame is a draw due to insufficient material.%s\n", HighlightOn(),
                   HighlightOff());
    if (game_state.xboard_mode && claim) PrintMessage(kMsgAlways, "1/2-1/2 {Insufficient material}\n");
  }
  return drawn;
}

void AgeHistory() {
  for (auto& table : search_state.history)
    for (int32_t& h : table) h >>= 8;
}

// The program's move in the announced form of the current mode.
void AnnounceMove(SearchState& st, Move m, const char* san) {
  const char* coordinates = MoveToCoordinates(m);
  const bool white = game_record.side_to_move == kWhite;
  if (game_state.xboard_mode || (!white && game_state.ics_mode)) {
    if (open_files.log_file) {
      std::fprintf(open_files.log_file, "%s(%d): %s\n", SideName(game_record.side_to_move),
                   game_record.move_number, san);
      std::fflush(open_files.log_file);
    }
    std::printf("move %s\n", coordinates);
    std::fflush(stdout);
    return;
  }
  if (game_state.ics_mode) {
    PrintMessage(kMsgAlways, "*%s\n", san);
    return;
  }
  PrintMessage(kMsgAlways, "\n");
  PrintMessage(kMsgAlways, "%s", HighlightOn());
  if (alarm_character) {
    std::printf("%c", alarm_character);
    std::fflush(stdout);
  }
  PrintMessage(kMsgAlways, "%s(%d): %s ", SideName(game_record.side_to_move), game_record.move_number, san);
  PrintMessage(kMsgAlways, "%s", HighlightOff());
  PrintMessage(kMsgAlways, "\n");
  (void)st;
  Auto232Output(m, game_record.side_to_move);
}

// Shifts the remembered line past the move played and the predicted reply, which
// becomes the move to ponder when it is legal for the opponent.
void TakePonderMoveFromLine(SearchState& st) {
  if (search_state.last_line.path_length >= 2 &&
      IsLegalMove(st, 0, Flip(game_record.side_to_move), search_state.last_line.path[2])) {
    game_state.ponder_move = search_state.last_line.path[2];
    const int length = search_state.last_line.path_length;
    for (int i = 1; i + 2 <= length; ++i) search_state.last_line.path[i] = search_state.last_line.path[i + 2];
    search_state.last_line.path_length = static_cast<uint8_t>(length > 2 ? length - 2 : 0);
    search_state.last_line.path_depth = static_cast<uint8_t>(search_state.last_line.path_depth - 2);
    if (search_state.last_line.path_depth > search_state.last_line.path_length) search_state.last_line.path_depth = search_state.last_line.path_length;
    if (search_state.last_line.path_length == 0) search_state.last_line.path_depth = 0;
  } else {
    game_state.ponder_move = 0;
    search_state.last_line.path_length = 0;
    search_state.last_line.path_depth = 0;
  }
}

void FlipSideToMove() {
  game_record.side_to_move = Flip(game_record.side_to_move);
  if (game_record.side_to_move == kWhite) ++game_record.move_number;
}

}  // namespace

[[noreturn]] void PlayGameLoop() {
  SearchWorker& st = search_state;
  for (;;) {
    // 1-2. A new game, the opponent's clock starts, the display copy.
    if (game_state.new_game_requested) BeginNewGame(false);
    const int opponent_start = ReadClock(1);
    int opponent_end = opponent_start;
    ponder_hit = false;
    game_state.display_position = st.pos;

    // 3. Wait for the opponent: ponder, or read lines and run them.
    int r = 0;
    Move move = 0;
    bool move_now = false;
    for (;;) {
      SendDeferredPongs();
      if (r != 2) r = 0;
      game_state.display_position = st.pos;
      if (r != 2 && !(game_record.move_number == 1 && game_record.side_to_move == kWhite))
        r = ThinkOnOpponentTime(game_record.side_to_move);
      // A line that ended a ponder search is run below. After a ponder hit the search
      // was the program's own, and a line that ended it ("new", "force") has run: the
      // opponent's move stands, the program's reply is dropped (step 7).
      if (r != 1) input_pending_for_main_loop = false;
      if (r == 0 || r == 2) {
        if (!game_state.ics_mode && !game_state.xboard_mode) {
          std::printf("%s(%d): ", SideName(game_record.side_to_move), game_record.move_number);
          std::fflush(stdout);
        }
        const bool from_console = InputIsConsole();
        const int got = ReadInputLine(true, command_line_buffer);
        if (got < 0) {
          // The console ended: the program ends too. A redirected file that ended
          // has handed input back to the console.
          if (from_console) {
            std::snprintf(command_line_buffer, kLineSize, "end");
            ExecuteCommand(st.pos);
            std::exit(0);
          }
          continue;
        }
        if (open_files.log_file) {
          std::fprintf(open_files.log_file, "%s(%d): %s\n", SideName(game_record.side_to_move),
                       game_record.move_number, command_line_buffer);
          std::fflush(open_files.log_file);
        }
      }
      if (r == 1) {
        move = game_state.ponder_move;
        opponent_end = game_loop_state.ponder_hit_time;
        break;
      }
      opponent_end = ReadClock(1);
      const int code = ExecuteCommand(st.pos);
      if (code == 3) {
        r = 0;
        continue;
      }
      if (code == 1 || code == 2) continue;
      if (code < 0) {
        // "go" hands the side to move to the program, out of force mode.
        game_state.force_mode = false;
        move_now = true;
        break;
      }
      SplitArguments(command_line_buffer, " \t;");
      move = ParseMove(st, args[0], 0, game_record.side_to_move, false);
      if (move && game_record.auto232_mode && r != 3) Auto232Output(move, game_record.side_to_move);
      if (move) break;
    }

    // 4. Make the opponent's move (a move-now request makes none).
    if (move_now) {
      st.ply_state[1] = st.ply_state[0];
      r = 0;
    } else {
      char san[32];
      std::snprintf(san, sizeof san, "%s", MoveToSan(st, move, 0, game_record.side_to_move));
      RecordGameMove(game_record.side_to_move, game_record.move_number, san);
      DoRootMove(st, move, game_record.side_to_move);
      game_state.last_opponent_move = move;
      AnnounceDraws(st, Flip(game_record.side_to_move), kMsgAlways);
      FlipSideToMove();
      const int used = opponent_end - opponent_start;
      if (!game_state.force_mode) PrintMessage(kMsgTime, "              time used: %s\n", TimeText(used));
      ChargeClock(used, 1);
    }

    // 5-6.
    CheckPosition(st, 0, move, "Main(1)");
    if (game_state.force_mode) continue;

    // 7. The program's turn.
    game_state.program_plays_white = game_record.side_to_move;
    if (r == 2 && move && (move & kMoveMask) == (game_state.ponder_move & kMoveMask)) {
      r = 1;
      if (!search_state.book_move_played) ++game_state.predicted_count;
    } else if (r != 1) {
      r = 0;
    }
    game_state.ponder_move = 0;
    game_state.thinking = true;
    int value;
    if (r == 1) {
      value = search_state.last_iteration_score;
    } else {
      // What the end-of-search report says unless this search shows a line.
      std::snprintf(search_state.last_line_text, sizeof search_state.last_line_text, "n/a");
      search_state.last_line.path_length = 0;
      search_state.last_line.path_depth = 0;
      game_state.display_position = st.pos;
      value =
          Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener())
              .score;
    }
    game_state.thinking = false;
    if (input_pending_for_main_loop) {
      // "new", or "force" from the interface, ended the search: it has run, and the
      // program makes no move of its own.
      input_pending_for_main_loop = false;
      SendDeferredPongs();
      continue;
    }
    // An interrupt before the first root move completed leaves no line: the first root
    // move (the best by the ordering) stands in rather than a claim that no move exists.
    // A root list emptied by tablebase values that the board belies gives way to the
    // board's first legal move: "no move" is only ever claimed from the board.
    if (st.pv[0].path_length < 1) {
      const Move stand_in =
          st.list_end[1] > st.list_end[0] ? *st.list_end[0] : FirstLegalMove(game_record.side_to_move);
      if (stand_in) {
        st.pv[0].path[1] = stand_in;
        st.pv[0].path_length = 1;
        st.pv[0].path_depth = 0;
      }
    }
    search_state.last_line = st.pv[0];
    game_state.last_search_score = value;
    if (std::abs(value) > kMateThreshold) game_record.last_mate_score = value;

    Move m = 0;
    if (search_state.last_line.path_length < 1) {
      // 8. No move: mated or stalemated.
      game_state.game_over = true;
      if (InCheck(st, game_record.side_to_move)) {
        if (game_record.side_to_move == kWhite) {
          PrintMessage(kMsgAlways, "0-1 {Black mates}\n");
          SetResult("0-1");
        } else {
          PrintMessage(kMsgAlways, "1-0 {White mates}\n");
          SetResult("1-0");
        }
      } else if (game_state.xboard_mode) {
        PrintMessage(kMsgAlways, "1/2-1/2 {stalemate}\n");
        SetResult("1/2-1/2");
      } else {
        PrintMessage(kMsgAlways, "%s", HighlightOn());
        PrintMessage(kMsgAlways, "stalemate\n");
        PrintMessage(kMsgAlways, "%s", HighlightOff());
        SetResult("1/2-1/2");
      }
    } else {
      // 9. Announce and make the move.
      m = search_state.last_line.path[1];
      if (value > kMateThreshold && value < MATE_SCORE - 2) {
        const int n = (MATE_SCORE - value) / 2;
        PrintMessage(kMsgGeneral, "\nmate in %d moves.\n\n", n);
        ReportToServer(1, 0, 0, n, 0, 0, "");
      }
      if (-value > kMateThreshold && -value < MATE_SCORE - 1) {
        const int n = (value + MATE_SCORE) / 2;
        PrintMessage(kMsgGeneral, "\nmated in %d moves.\n\n", n);
        ReportToServer(1, 0, 0, -n, 0, 0, "");
      }
      char san[32];
      std::snprintf(san, sizeof san, "%s", MoveToSan(st, m, 0, game_record.side_to_move));
      AnnounceMove(st, m, san);
      // The claim comes from the board (the mate sign of the move's text), never from a
      // score: a damaged tablebase can report a mate that is not there.
      if (std::strchr(san, '#') != nullptr) {
        if (game_record.side_to_move == kWhite) {
          PrintMessage(kMsgAlways, "1-0 {White mates}\n");
          SetResult("1-0");
        } else {
          PrintMessage(kMsgAlways, "0-1 {Black mates}\n");
          SetResult("0-1");
        }
      }
      SendDeferredPongs();
      const int used = search_state.search_end - search_state.search_start;
      PrintMessage(kMsgTime, "              time used: %s\n", TimeText(used));
      ChargeClock(used, 0);
      RecordGameMove(game_record.side_to_move, game_record.move_number, san);
      if (game_loop_state.learning.learn_position)
        game_loop_state.learning.learn_position(game_record.side_to_move, game_state.previous_iteration_score,
                                           search_state.last_iteration_score);
      game_state.previous_iteration_score = search_state.last_iteration_score;
      DoRootMove(st, m, game_record.side_to_move);
      if (AnnounceDraws(st, Flip(game_record.side_to_move), kMsgGeneral))
        value = DrawValue(search_state, game_state.program_plays_white);
      if (open_files.log_file && search_state.target_time > 500) DisplayBoard(open_files.log_file, st.pos);
      TakePonderMoveFromLine(st);
    }

    // 10-12. Book bookkeeping, the turn passes, the position check.
    if (search_state.book_move_played) {
      game_record.moves_since_book = 0;
      ++game_state.predicted_count;
    } else {
      ++game_record.moves_since_book;
    }
    // Without a move the turn stays where it is: the mated or stalemated side is still
    // to move, and a saved position or game must say so.
    if (m) FlipSideToMove();
    CheckPosition(st, 0, m, "Main(2)");

    // 13-17. Server reports, resignation and draw offers, history ageing.
    if (kibitz_level || whisper_level) {
      if (st.node_count > 0)
        ReportToServer(2, search_state.current_iteration, search_state.search_end - search_state.search_start, value, st.node_count, search_state.cpu_percent,
                       search_state.last_line_text);
      else
        ReportToServer(4, 0, 0, 0, 0, 0, search_state.last_line_text);
    }
    ConsiderResignOrDraw(value);
    if (game_record.moves_since_book > 0 && game_loop_state.learning.learn_book)
      game_loop_state.learning.learn_book(game_state.program_plays_white, game_state.last_search_score,
                                     search_state.last_line.path_depth + 2);
    if (value == kRootMatedScore && game_loop_state.learning.learn_result)
      game_loop_state.learning.learn_result(game_state.program_plays_white);
    AgeHistory();

    // 18.
    if (clock_settings.tournament_mode) {
      std::snprintf(command_line_buffer, kLineSize, "clock");
      ExecuteCommand(st.pos);
      PrintMessage(kMsgGeneral, "if clocks are wrong, use 'clock' command to adjust them\n");
    }
  }
}

}  // namespace tolvak
