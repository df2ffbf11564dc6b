// The game record and the commands that move through the game or change whose turn it
// is. The game move file is the authority: any earlier position is rebuilt by replaying
// its records from the start position.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/draw_offers.h"
#include "board/board.h"
#include "board/output.h"
#include "egtb/tb_files.h"
#include "epd/epd_kit.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"
#include "shell/ponder.h"
#include "shell/startup.h"

namespace tolvak {
namespace {

constexpr int kMaxMoveNumber = 6000;

void ClearPredictions() {
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
}

// The board holds no en-passant square for the side that did not just move; after a
// turn is given away the square would allow a capture that no longer exists.
void DropEnPassantSquare(SearchState& st) {
  if (st.ply_state[0].ep_square == 0) return;
  st.ply_state[0].ep_square = 0;
  RebuildBitboards(st, st.ply_state[0]);
}

// The position, now with the other side to move, belongs to that side's repetition list.
void RecordPositionForSideToMove(SearchState& st) {
  const int s = game_record.side_to_move;
  int& count = st.rep_count[s];
  if (count > 0 && st.rep_list[s][count - 1] == st.pos.hash_key) return;
  if (count >= kRepetitionListSize) return;
  st.rep_list[s][count++] = st.pos.hash_key;
}

// "reset n": the game as it stood at move n with the current side to move. `report`
// prints the moves left to the time control, as the command does.
void ResetToMove(int n, bool report = true) {
  ClearPredictions();
  game_record.last_mate_score = 0;
  game_state.game_over = false;
  if (n <= 0) {
    game_record.move_number = 1;
    return;
  }
  game_record.move_number = n;
  const int s = game_record.side_to_move;
  search_state.root_side = Flip(s);
  // Never more records than the file holds: a move number far past the game would
  // otherwise ask for billions of them.
  const long long wanted = 2LL * n - s - 1;
  const int stored = StoredRecordCount();
  ReplayGame(search_state, wanted <= stored ? static_cast<int>(wanted) : stored + 1, true);
  game_record.moves_since_book = 0;
  clock_settings.moves_to_control = clock_settings.tc_moves - game_record.move_number + 1;
  if (game_record.move_number > clock_settings.tc_moves && clock_settings.tc_secondary_moves > 0) {
    while (clock_settings.moves_to_control < 1)
      clock_settings.moves_to_control += clock_settings.tc_secondary_moves;
  }
  if (report)
    PrintMessage(kMsgAlways, "NOTICE: %d moves to next time control\n", clock_settings.moves_to_control);
}

// Exchanges the contents of two squares, optionally turning both men to the other colour.
void SwapSquares(int8_t* board, int a, int b, bool change_colour) {
  int8_t x = board[a];
  int8_t y = board[b];
  board[a] = change_colour ? static_cast<int8_t>(-y) : y;
  board[b] = change_colour ? static_cast<int8_t>(-x) : x;
}

// After a mirror the rights whose king and rook are no longer at home would let the
// generator castle a king that is not there; keep only those that still fit.
void KeepPlausibleRights(SearchState& st) {
  PlyState& ps = st.ply_state[0];
  const int8_t* b = st.pos.board;
  int white = 0, black = 0;
  if (b[E1] == KING) {
    if ((ps.castle_white & 1) && b[H1] == ROOK) white |= 1;
    if ((ps.castle_white & 2) && b[A1] == ROOK) white |= 2;
  }
  if (b[E8] == -KING) {
    if ((ps.castle_black & 1) && b[H8] == -ROOK) black |= 1;
    if ((ps.castle_black & 2) && b[A8] == -ROOK) black |= 2;
  }
  if (ps.castle_white > 0) ps.castle_white = static_cast<int8_t>(white);
  if (ps.castle_black > 0) ps.castle_black = static_cast<int8_t>(black);
  ps.ep_square = 0;
}

}  // namespace

// ---- the game move file ----

int GameRecordCount() {
  // 64-bit: "mn" accepts any number, and twice a large one does not fit an int.
  const long long count = 2LL * game_record.move_number - (game_record.side_to_move == kWhite ? 1 : 0) - 1;
  return count > 0x3fffffff ? 0x3fffffff : static_cast<int>(count < -1 ? -1 : count);
}

int StoredRecordCount() {
  if (open_files.game_move_file == nullptr) return 0;
  std::fflush(open_files.game_move_file);
  if (std::fseek(open_files.game_move_file, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(open_files.game_move_file);
  return size > 0 ? static_cast<int>(size / kRecordSize) : 0;
}

int RecordsToShow() {
  const int count = GameRecordCount();
  const int stored = StoredRecordCount();
  return count < stored ? count : stored;
}

void WriteGameRecord(int index, const char* text) {
  if (open_files.game_move_file == nullptr || index < 0) return;
  if (std::fseek(open_files.game_move_file, static_cast<long>(index) * kRecordSize, SEEK_SET) != 0) return;
  std::fprintf(open_files.game_move_file, "%9.9s\n", text);
  std::fflush(open_files.game_move_file);
  CheckFileWrite(open_files.game_move_file);
}

bool ReadGameRecord(int index, char* text, size_t size) {
  if (size > 0) text[0] = '\0';
  if (open_files.game_move_file == nullptr || index < 0 || size == 0) return false;
  std::fflush(open_files.game_move_file);
  if (std::fseek(open_files.game_move_file, static_cast<long>(index) * kRecordSize, SEEK_SET) != 0)
    return false;
  char record[kRecordSize + 1];
  size_t got = std::fread(record, 1, kRecordSize, open_files.game_move_file);
  record[got] = '\0';
  char word[kRecordSize + 1];
  if (std::sscanf(record, "%10s", word) != 1) return false;
  std::snprintf(text, size, "%s", word);
  return true;
}

int ReplayGame(SearchState& st, int records, bool report_illegal) {
  ResetToStartPosition(st);
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;
  if (st.rep_count[game_record.side_to_move] == 0) {
    st.rep_list[game_record.side_to_move][0] = st.pos.hash_key;
    st.rep_count[game_record.side_to_move] = 1;
  }
  int k = 0;
  for (; k < records; ++k) {
    char text[32];
    ReadGameRecord(k, text, sizeof text);
    if (std::strcmp(text, "pass") == 0) {
      if (game_record.side_to_move == kBlack) ++game_record.move_number;
      game_record.side_to_move = Flip(game_record.side_to_move);
      continue;
    }
    Move m = text[0] != '\0' ? ParseMove(st, text, 0, game_record.side_to_move, true) : 0;
    if (m == 0) {
      if (report_illegal) ConsolePrint("ERROR!  move %s is illegal\n", text);
      break;
    }
    DoRootMove(st, m, game_record.side_to_move);
    if (game_record.side_to_move == kBlack) ++game_record.move_number;
    game_record.side_to_move = Flip(game_record.side_to_move);
  }
  return k;
}

void SwitchSides() {
  const int n = GameRecordCount();
  char text[32];
  if (n > 0 && ReadGameRecord(n - 1, text, sizeof text) && std::strcmp(text, "pass") == 0) {
    if (game_record.side_to_move == kWhite) --game_record.move_number;
  } else {
    WriteGameRecord(n, "pass");
    if (game_record.side_to_move == kBlack) ++game_record.move_number;
  }
  game_record.side_to_move = Flip(game_record.side_to_move);
  DropEnPassantSquare(search_state);
  RecordPositionForSideToMove(search_state);
}

// ---- commands ----

int CommandNew(Position&) {
  // The next game has no result yet; the old one would otherwise reach its PGN.
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "*");
  game_state.new_game_requested = true;
  if (!game_state.thinking && !game_state.pondering) BeginNewGame(false);
  return 3;
}

int CommandGo(Position&) {
  const char* name = game_record.side_to_move == kWhite ? pgn_tags.white : pgn_tags.black;
  if (std::strncmp(name, "Tolvak", 6) != 0) {
    char white[sizeof pgn_tags.white];
    std::snprintf(white, sizeof white, "%s", pgn_tags.white);
    std::snprintf(pgn_tags.white, sizeof pgn_tags.white, "%s", pgn_tags.black);
    std::snprintf(pgn_tags.black, sizeof pgn_tags.black, "%s", white);
  }
  return -1;
}

int CommandForce(Position&) {
  if (game_state.xboard_mode) {
    game_state.force_mode = true;
    return 3;
  }
  if (nargs < 2) {
    ConsolePrint("usage:  force <move>\n");
    return 1;
  }
  char text[kArgSize];
  std::snprintf(text, sizeof text, "%s", args[1]);
  // Without a half-move to replace there is nothing to force in its place.
  if (GameRecordCount() <= 0) {
    if (InputIsConsole()) ConsolePrint("illegal move.\n");
    return 1;
  }
  const int m = game_record.move_number;
  const int s = game_record.side_to_move;
  ClearPredictions();
  game_record.side_to_move = Flip(game_record.side_to_move);
  ResetToMove(s == kWhite ? m - 1 : m);
  SearchWorker& st = search_state;
  Move move = ParseMove(st, text, 0, game_record.side_to_move, true);
  if (move != 0) {
    char san[32];
    std::snprintf(san, sizeof san, "%s", MoveToSan(st, move, 0, game_record.side_to_move));
    if (!InputIsConsole()) ConsolePrint("%s\n", san);
    WriteGameRecord(2 * game_record.move_number - game_record.side_to_move - 1, san);
    DoRootMove(st, move, game_record.side_to_move);
    game_record.move_number = m;
    game_record.side_to_move = s;
    return 1;
  }
  if (InputIsConsole()) ConsolePrint("illegal move.\n");
  // Back to the game as it was, so that the position matches the record again (left
  // one half-move back, the side that made it would move twice). Silently: nothing
  // about the game has changed.
  game_record.side_to_move = s;
  ResetToMove(m, false);
  return 1;
}

// Handing the move to `side` is refused when the other king would then stand in check:
// the side to move could take it.
static bool MoveCanPassTo(int side) {
  const Position& p = search_state.pos;
  const int waiting_king = side == kWhite ? p.black_king : p.white_king;
  if (!SquareAttacked(search_state, waiting_king, side)) return true;
  PrintMessage(kMsgAlways, "ERROR side not on move is in check!\n");
  return false;
}

int CommandBlack(Position&) {
  ClearPredictions();
  if (game_record.side_to_move == kWhite && !MoveCanPassTo(kBlack)) return 1;
  if (game_record.side_to_move == kWhite) SwitchSides();
  game_state.force_mode = false;
  return 1;
}

int CommandWhite(Position&) {
  ClearPredictions();
  if (game_record.side_to_move == kBlack && !MoveCanPassTo(kWhite)) return 1;
  if (game_record.side_to_move == kBlack) SwitchSides();
  game_state.force_mode = false;
  return 1;
}

int CommandUndo(Position&) {
  if (GameRecordCount() <= 0) return 1;  // nothing to take back
  const bool white_was_to_move = game_record.side_to_move == kWhite;
  game_record.side_to_move = Flip(game_record.side_to_move);
  if (white_was_to_move) --game_record.move_number;
  ResetToMove(game_record.move_number);
  return 1;
}

int CommandRemove(Position&) {
  if (GameRecordCount() < 2) return 1;  // not a move of each side to take back
  --game_record.move_number;
  ResetToMove(game_record.move_number);
  return 1;
}

int CommandReset(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  reset <movenumber>\n");
    return 1;
  }
  int n = 0;
  if (!ReadIntArg(args[1], &n)) {
    ConsolePrint("usage:  reset <movenumber>\n");
    return 1;
  }
  ResetToMove(n > kMaxMoveNumber ? kMaxMoveNumber : n);
  return 1;
}

int CommandMn(Position&) {
  if (nargs < 2) {
    ConsolePrint("usage:  mn <move_number>\n");
    return 1;
  }
  // No game is longer than about 6000 moves; a larger number would only make the game
  // move file grow to gigabytes at the next recorded move.
  int n = 0;
  if (!ReadIntArg(args[1], &n)) {
    ConsolePrint("usage:  mn <move_number>\n");
    return 1;
  }
  game_record.move_number = n < 1 ? 1 : n > kMaxMoveNumber ? kMaxMoveNumber : n;
  PrintMessage(kMsgAlways, "move number set to %d\n", game_record.move_number);
  return 1;
}

int CommandHistory(Position&) {
  ConsolePrint("    white       black\n");
  const int count = RecordsToShow();
  for (int k = 0; k < count; ++k) {
    char text[32];
    ReadGameRecord(k, text, sizeof text);
    if (k % 2 == 0) ConsolePrint("%3d", k / 2 + 1);
    ConsolePrint("  %-10s", text);
    if (k % 2 == 1) ConsolePrint("\n");
  }
  if (count > 0 && count % 2 == 1) ConsolePrint("  ...\n");
  return 1;
}

int CommandHint(Position&) {
  // "none" is what pondering leaves when it predicts nothing. A front end would report
  // it as an illegal hint move, so towards one only a real prediction is shown.
  if (hint_text[0] == '\0' || (game_state.xboard_mode && std::strcmp(hint_text, "none") == 0)) return 1;
  ConsolePrint("Hint: %s\n", hint_text);
  return 1;
}

int CommandDraw(Position&) {
  if (nargs > 1) {
    if (std::strcmp(args[1], "accept") == 0) {
      play_settings.accept_draws = true;
      PrintMessage(kMsgGeneral, "accept draw offers\n");
    } else if (std::strcmp(args[1], "decline") == 0) {
      play_settings.accept_draws = false;
      PrintMessage(kMsgGeneral, "decline draw offers\n");
    } else {
      PrintMessage(kMsgGeneral, "usage: draw accept|decline\n");
    }
    return 1;
  }
  int value = DrawValue(search_state, 1);
  if (game_record.move_number < 40 || !play_settings.accept_draws) value = -300;
  if (value >= search_state.last_iteration_score &&
      (clock_settings.increment > 0 || clock_settings.opponent_time_left > 999)) {
    if (game_state.xboard_mode) {
      // A front end takes "offer draw" as the acceptance; a result line would be a
      // claim, forfeited if the offer has been withdrawn meanwhile.
      PrintMessage(kMsgAlways, "tellics draw\n");
      PrintMessage(kMsgAlways, "offer draw\n");
    } else {
      PrintMessage(kMsgAlways, "Draw accepted.\n");
      PrintMessage(kMsgAlways, "1/2-1/2 {Draw agreed}\n");
    }
    SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "1/2-1/2");
  } else if (game_state.xboard_mode) {
    PrintMessage(kMsgAlways, "tellics decline\n");
    PrintMessage(kMsgAlways, "Decline\n");
  } else {
    PrintMessage(kMsgAlways, "Draw declined.\n");
  }
  return 1;
}

int CommandResign(Position&) {
  if (nargs > 1) {
    int pawns = 0;
    if (!ReadIntArg(args[1], &pawns)) {
      ConsolePrint("usage:  resign [<pawns>]\n");
      return 1;
    }
    if (pawns < 0) pawns = 0;
    if (pawns > 255) pawns = 255;
    resign_threshold = static_cast<uint8_t>(pawns);
    if (pawns == 0) {
      PrintMessage(kMsgGeneral, "disabled resignations.\n");
    } else {
      PrintMessage(kMsgGeneral, "threshold set to %d pawns.\n", pawns);
    }
    return 1;
  }
  const char* result = game_state.program_plays_white ? "1-0" : "0-1";
  PrintMessage(kMsgAlways, "result %s\n", result);
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, result);
  return 1;
}

int CommandResult(Position&) {
  // Split again without "/" so that "1/2-1/2" stays one word.
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs < 2) return 1;
  const char* word = args[1];
  if (std::strcmp(word, "1-0") != 0 && std::strcmp(word, "0-1") != 0 && std::strcmp(word, "1/2-1/2") != 0) {
    return 1;
  }
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, word);
  // A lost game is remembered so that the line that led to it is avoided next time.
  const bool lost = std::strcmp(word, game_state.program_plays_white ? "0-1" : "1-0") == 0;
  if (lost && game_loop_state.learning.learn_result)
    game_loop_state.learning.learn_result(game_state.program_plays_white);
  return 1;
}

int CommandEnd(Position&) {
  if (game_record.moves_since_book > 0 && game_loop_state.learning.learn_book)
    game_loop_state.learning.learn_book(game_state.program_plays_white, search_state.last_iteration_score, 0);
  PrintMessage(kMsgAlways, "execution complete.\n");
  std::fflush(stdout);
  FILE** files[] = {&open_files.book_file,     &open_files.books_file,          &open_files.book_learn_file,
                    &open_files.position_file, &open_files.position_learn_file, &open_files.game_move_file,
                    &open_files.log_file};
  for (FILE** f : files) {
    if (*f != nullptr) std::fclose(*f);
    *f = nullptr;
  }
  KitShutdown();  // closes the tablebase files too
  std::exit(0);
}

int CommandFlip(Position&) {
  SearchWorker& st = search_state;
  for (int rank = 0; rank < 4; ++rank) {
    for (int file = 0; file < 8; ++file) {
      SwapSquares(st.pos.board, SquareOf(rank, file), SquareOf(7 - rank, file), true);
    }
  }
  KeepPlausibleRights(st);
  RebuildBitboards(st, st.ply_state[0]);
  return 1;
}

int CommandFlop(Position&) {
  SearchWorker& st = search_state;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 4; ++file) {
      SwapSquares(st.pos.board, SquareOf(rank, file), SquareOf(rank, 7 - file), false);
    }
  }
  KeepPlausibleRights(st);
  RebuildBitboards(st, st.ply_state[0]);
  return 1;
}

}  // namespace tolvak
