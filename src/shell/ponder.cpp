// Pondering: the predicted reply is made on the search's own board and the position
// after it is searched until the opponent's move arrives. Input during any search is
// polled by the search and handled here, one line at a time.
#include "shell/ponder.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/search_display.h"

namespace tolvak {

int ponder_enabled = 1;
bool ponder_hit = false;
bool input_pending_for_main_loop = false;
char hint_text[16] = "none";

namespace {

constexpr int kMaxMoveNumber = 6000;  // as the "mn" command allows

// Pings that arrived while the program searched for its own move.
constexpr int kMaxDeferredPongs = 8;
char deferred_pongs[kMaxDeferredPongs][24];
int deferred_pong_count = 0;

void ReportIllegalPonderMove(int code, bool with_words) {
  PrintMessage(kMsgAlways, "ERROR.  ponder_move is illegal (%d).\n", code);
  PrintMessage(kMsgAlways, "ERROR.  PV path_length=%d\n", search_state.last_line.path_length);
  if (with_words)
    PrintMessage(kMsgAlways, "ERROR.  move=%d  %x\n", static_cast<int>(search_state.last_line.path[0]),
                 static_cast<unsigned>(search_state.last_line.path[1]));
}

void ClearKillers(SearchState& st) {
  std::memset(st.first_killer, 0, sizeof st.first_killer);
  std::memset(st.second_killer, 0, sizeof st.second_killer);
}

// The legal moves of `side` at ply 0, for the input parser while the board is busy.
void KeepLegalReplies(SearchState& st, int side) {
  Move* end = GenCaptures(st, 0, side, st.move_list);
  end = GenNonCaptures(st, 0, side, end);
  game_record.kept_move_count = 0;
  for (Move* m = st.move_list; m < end && game_record.kept_move_count < ROOT_LIST_SIZE; ++m) {
    DoMove(st, 0, *m, side);
    const bool legal = !InCheck(st, side);
    UndoMove(st, 0, *m, side);
    if (legal) game_record.kept_moves[game_record.kept_move_count++] = *m;
  }
}

// Input from a redirected console file is never polled during a search, and batch mode
// turns polling off: a ponder search would then run to its full depth with nobody able
// to stop it, so the program waits for the line instead.
bool InputCanBePolled() {
  if (batch_mode) return false;
  if (!InputIsConsole()) return false;
  if (!game_state.xboard_mode && !game_state.ics_mode && !isatty(STDIN_FILENO)) return false;
  return true;
}

// A pipe whose writer has closed and that holds no more data polls as hung up only.
bool StandardInputHungUp() {
  pollfd p{};
  p.fd = STDIN_FILENO;
  p.events = POLLIN;
  return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
}

// Pondering on a Black move advances the move number for the search; "mn" sets the
// game's.
bool move_number_advanced = false;

// The echo of a line typed during a search: by the side to move in the game, and for
// Black one less than the move number the search runs with, which is the game's own
// while the program ponders on Black's move.
int EchoMoveNumber() {
  return game_record.side_to_move == kBlack ? game_record.move_number - 1 : game_record.move_number;
}

}  // namespace

// The "." report: a front end's stat01 line, or time, nodes and the search path.
void ShowSearchState(SearchState& st, int ply) {
  const int elapsed = ReadClock(clock_settings.clock_kind) - search_state.search_start;
  const uint32_t nodes = &st == &search_state ? SearchNodes(search_state) : st.node_count;
  if (game_state.xboard_mode) {
    const int total = RootMoveCount(st);
    int left = 0;
    for (int i = 0; i < total && i < ROOT_LIST_SIZE; ++i)
      if (!st.root_move_searched[i]) ++left;
    std::printf("stat01: %d %u %d %d %d\n", elapsed, nodes, search_state.current_iteration, left, total);
    std::fflush(stdout);
    return;
  }
  PrintMessage(kMsgAlways, "time:%s ", TimeText(elapsed));
  PrintMessage(kMsgAlways, "nodes:%u\n", nodes);
  ShowSearchProgress(st, ply);
}

void SendDeferredPongs() {
  for (int i = 0; i < deferred_pong_count; ++i) std::printf("pong %s\n", deferred_pongs[i]);
  if (deferred_pong_count) std::fflush(stdout);
  deferred_pong_count = 0;
}

int CommandPing(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  ping <n>\n");
    return 1;
  }
  if (game_state.thinking) {
    // The protocol wants the pong after the move that is being searched for.
    if (deferred_pong_count == kMaxDeferredPongs) {
      std::memmove(deferred_pongs[0], deferred_pongs[1], sizeof deferred_pongs[0] * (kMaxDeferredPongs - 1));
      --deferred_pong_count;
    }
    char* slot = deferred_pongs[deferred_pong_count++];
    const size_t n = strnlen(args[1], sizeof deferred_pongs[0] - 1);
    std::memcpy(slot, args[1], n);
    slot[n] = '\0';
    return 1;
  }
  SendDeferredPongs();
  std::printf("pong %s\n", args[1]);
  std::fflush(stdout);
  return 1;
}

int ThinkOnOpponentTime(int side) {
  SearchWorker& st = search_state;
  ponder_hit = false;
  if (!ponder_enabled || game_state.force_mode || game_state.game_over || !InputCanBePolled() ||
      InputAvailable())
    return 0;
  std::snprintf(hint_text, sizeof hint_text, "none");

  if (game_state.ponder_move && !IsLegalMove(st, 0, side, game_state.ponder_move)) {
    game_state.ponder_move = 0;
    ReportIllegalPonderMove(1, true);
  }
  if (!game_state.ponder_move) {
    int alpha = -kInfinity, beta = kInfinity, threat = 0;
    TableProbe(st, 0, 0, side, &alpha, &beta, &threat);
    game_state.ponder_move = st.table_move[0];
    if (game_state.ponder_move && !IsLegalMove(st, 0, side, game_state.ponder_move)) {
      game_state.ponder_move = 0;
      ReportIllegalPonderMove(2, true);
    }
  }
  if (!game_state.ponder_move) {
    const SearchLimits pick = SettingsLimits(SearchKind::kPonderPick);
    AllocateTime(st, pick, ConsoleListener());
    if (search_state.target_time < 10) return 0;
    search_settings.puzzling = true;
    st.ply_state[1] = st.ply_state[0];
    PrintMessage(kMsgGeneral, "              puzzling over a move to ponder.\n");
    search_state.last_line.path_length = 0;
    search_state.last_line.path_depth = 0;
    ClearKillers(st);
    Think(st, side, pick, ConsoleListener());
    ClearKillers(st);
    search_settings.puzzling = false;
    // A line that cut the short search short is read by the ponder search below, which
    // may then turn out to be the program's own search (the predicted move typed).
    const PV& line = st.pv[0];
    if (line.path_length < 1) return 0;
    game_state.ponder_move = line.path[1];
    search_state.last_line.path_length = 0;
    for (int i = 2; i <= line.path_length && i < MAX_PLIES; ++i) {
      search_state.last_line.path[i - 1] = line.path[i];
      search_state.last_line.path_length = static_cast<uint8_t>(i - 1);
    }
    search_state.last_line.path_depth = 0;
    if (!game_state.ponder_move || !IsLegalMove(st, 0, side, game_state.ponder_move)) {
      game_state.ponder_move = 0;
      ReportIllegalPonderMove(3, false);
      return 0;
    }
  }

  const char* san = MoveToSan(st, game_state.ponder_move, 0, side);
  PrintMessage(kMsgGeneral, "%s(%d): %s [pondering]\n", side == kWhite ? "White" : "Black",
               game_record.move_number, san);
  std::snprintf(hint_text, sizeof hint_text, "%s", san);
  if (post) {
    std::printf("Hint: %s\n", hint_text);
    std::fflush(stdout);
  }

  KeepLegalReplies(st, side);

  const Move predicted = game_state.ponder_move;
  const int other = Flip(side);
  DoMove(st, 0, predicted, side);
  const int reversible = st.ply_state[1].reversible_plies;
  if (reversible == 90 || reversible == 91) ClearTableScores(*st.table);
  game_state.last_opponent_move = predicted;
  const int saved_rep_count = st.rep_count[other];
  if (st.rep_count[other] < kRepetitionListSize)
    st.rep_list[other][st.rep_count[other]++] = st.pos.hash_key;
  // A front end reads a line starting "game is a draw" as a claim; the predicted move
  // has not been played, so the interface is not told.
  if (!game_state.xboard_mode && GameRepetitionState(st, other) == 1)
    PrintMessage(kMsgAlways, "game is a draw by repetition\n");

  game_state.thinking = false;
  game_state.pondering = true;
  move_number_advanced = side == kBlack;
  if (move_number_advanced) ++game_record.move_number;
  Think(st, other, SettingsLimits(SearchKind::kMove), ConsoleListener());
  if (move_number_advanced) --game_record.move_number;
  move_number_advanced = false;
  game_state.pondering = false;
  game_state.thinking = false;

  st.rep_count[other] = saved_rep_count;
  game_state.last_opponent_move = 0;
  UndoMove(st, 0, predicted, side);
  game_record.kept_move_count = 0;

  if (ponder_hit) return 1;
  if (search_state.search_aborted) return 3;
  return 2;
}

void HandleInputDuringSearch(SearchWorker& st, int ply) {
  if (search_state.search_aborted) return;
  if (search_settings.puzzling) {
    search_state.search_aborted = true;
    return;
  }
  // Lines are taken while any is waiting; only the cases below that say so stop.
  for (;;) {
    const int got = ReadInputLine(false, command_line_buffer);
    if (got != 1) {
      // The front end went away: end the search so that the main loop sees the end
      // of input and the program exits instead of thinking on for nobody.
      if (InputIsConsole() && StandardInputHungUp()) {
        search_state.search_aborted = true;
        input_pending_for_main_loop = true;
        command_line_buffer[0] = '\0';
      }
      break;
    }
    SplitArguments(command_line_buffer, " \t;");
    if (nargs == 0) {
      PrintMessage(kMsgGeneral, "ok.\n");
      break;
    }
    const bool dot = std::strcmp(args[0], ".") == 0;
    if (!dot)
      PrintMessage(kMsgGeneral, "%s(%d): %s\n", game_record.side_to_move == kWhite ? "White" : "Black",
                   EchoMoveNumber(), command_line_buffer);
    if (dot) {
      ShowSearchState(st, ply);
      if (game_state.xboard_mode) break;
      continue;
    }
    if (std::strcmp(args[0], "mn") == 0 && nargs == 2) {
      // Held to the range the "mn" command allows: a huge number would overflow once
      // pondering advances it, and make the game move file grow to gigabytes.
      int n = ParseInt(args[1]);
      n = n < 1 ? 1 : n > kMaxMoveNumber ? kMaxMoveNumber : n;
      game_record.move_number = move_number_advanced ? n + 1 : n;
      PrintMessage(kMsgAlways, "move number set to %d\n", n);
      continue;
    }
    if (std::strcmp(args[0], "?") == 0) {
      // Move now: only a search on the program's own time has a move to play; the
      // analysis search runs as a ponder search and ignores it.
      if (game_state.thinking && !game_state.pondering && !game_state.analyze_mode) {
        search_state.time_up = 1;
        search_state.search_aborted = true;
      }
      continue;
    }
    const int code = ExecuteCommand(st.pos);
    if (code == 1) continue;
    if (code == 0 && game_state.pondering) {
      SplitArguments(command_line_buffer, " \t;");
      // The opponent moves in the position before the predicted move: the kept list.
      const Move m = ParseMove(st, args[0], 0, game_record.side_to_move, true, true);
      if (m) {
        if (game_record.auto232_mode) Auto232Output(m, game_record.side_to_move);
        if ((m & kMoveMask) != (game_state.ponder_move & kMoveMask)) {
          search_state.search_aborted = true;
          break;
        }
        ponder_hit = true;
        ++game_state.predicted_count;
        game_state.pondering = false;
        game_state.thinking = true;
        search_state.search_start = ReadClock(clock_settings.clock_kind);
        search_state.wall_start = ReadClock(1);
        game_loop_state.ponder_hit_time = search_state.wall_start;
        PrintMessage(kMsgGeneral, "predicted move made.\n");
        continue;
      }
      if (std::strcmp(args[0], "go") == 0 || std::strcmp(args[0], "move") == 0 ||
          std::strcmp(args[0], "SP") == 0) {
        search_state.search_aborted = true;
        break;
      }
      PrintMessage(kMsgAlways, "Illegal move: %s\n", args[0]);
      if (open_files.log_file) DisplayBoard(open_files.log_file, game_state.display_position);
      continue;
    }
    if (code == 0 && !game_state.analyze_mode) {
      PrintMessage(kMsgAlways, "unrecognized/illegal command: %s\n", args[0]);
      continue;
    }
    if (code == 2 && game_state.thinking && !game_state.pondering && !game_state.analyze_mode) {
      PrintMessage(kMsgAlways, "command not legal now.\n");
      continue;
    }
    // Refused while pondering or analysing, a command that ends the search ("new",
    // "force" in xboard mode), a move-now request, or any line in analysis mode: the
    // main loop runs the line once the search has unwound.
    search_state.search_aborted = true;
    input_pending_for_main_loop = true;
    break;
  }
  if (open_files.log_file) std::fflush(open_files.log_file);
}

}  // namespace tolvak
