// The board editor: square-by-square set-up from the keyboard or from a graphical
// front end, whose edit mode sends exactly these words.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/text_formats.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "search/worker.h"

namespace tolvak {
namespace {

constexpr int kMiddleGamePhase = 2;

// Piece code of an editor letter (case-insensitive), -1 for a letter that is none;
// "X" empties the square.
int EditorPiece(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'X': return EMPTY;
    default: return -1;
  }
}

// Square of "e4"-style text, -1 when outside a1..h8.
int EditorSquare(const char* text) {
  // Short text is handled: a terminating NUL fails the range test, so text[1] is not read when
  // text is empty.
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
  // Files count 0 to 7 and each rank adds 8: "e4" gives 4 + 8 * 3 = 28.
  return (text[0] - 'a') + 8 * (text[1] - '1');
}

// White's pieces are positive and Black's negative, so squares 56 to 63 are compared with the
// negated pattern. Pawns are not looked at.
bool HomeRanksAsInitial(const int8_t* board) {
  static constexpr int kBackRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  for (int file = 0; file < 8; ++file) {
    if (board[file] != kBackRank[file] || board[56 + file] != -kBackRank[file]) return false;
  }
  return true;
}

bool HomeRanksFull(const int8_t* board) {
  for (int file = 0; file < 8; ++file) {
    if (board[file] == 0 || board[8 + file] == 0 || board[48 + file] == 0 || board[56 + file] == 0) return false;
  }
  return true;
}

// A placement the game cannot continue from (not one king a side, a pawn on a back
// rank, the side not to move in check) is refused and the position before editing kept.
bool EditedPositionRefused(SearchState& st, const int8_t* saved_board, const PlyState& saved_state) {
  const char* fault = PlacementFault(st.pos.board);
  if (fault == nullptr) {
    // Editing writes only the board array, so the derived data is rebuilt before king squares and
    // attacks are read. This waits until PlacementFault has passed, so that the waiting side has
    // one king to test.
    RebuildBitboards(st, st.ply_state[0]);
    const int waiting = Flip(game_record.side_to_move);
    const int king = waiting == kWhite ? st.pos.white_king : st.pos.black_king;
    if (SquareAttacked(st, king, game_record.side_to_move)) fault = "ERROR side not on move is in check!\n";
  }
  if (fault == nullptr) return false;
  PrintMessage(kMsgAlways, "%s", fault);
  PrintMessage(kMsgAlways, "the position before editing is kept.\n");
  // The ply state goes back with the board, then the derived data is rebuilt from both. The side
  // to move needs no restoring, as the editor does not change it.
  std::memcpy(st.pos.board, saved_board, sizeof st.pos.board);
  st.ply_state[0] = saved_state;
  RebuildBitboards(st, st.ply_state[0]);
  return true;
}

// Castling rights are inferred from the placement, since the editor has no word for them, and any
// en passant square is dropped. Call it only after the placement has been accepted.
void FinishEditing(SearchState& st) {
  PlyState& ps = st.ply_state[0];
  ps.castle_white = 0;
  ps.castle_black = 0;
  ps.ep_square = 0;
  const int8_t* b = st.pos.board;
  // Four full home ranks in another arrangement are a shuffled set-up, where the
  // standard castling moves would not fit.
  if (!(HomeRanksFull(b) && !HomeRanksAsInitial(b))) {
    // 2 stands for the a-file rook and 1 for the h-file rook: a king on e1 with rooks on a1 and h1
    // gives 3.
    if (b[E1] == KING) {
      if (b[A1] == ROOK) ps.castle_white |= 2;
      if (b[H1] == ROOK) ps.castle_white |= 1;
    }
    if (b[E8] == -KING) {
      if (b[A8] == -ROOK) ps.castle_black |= 2;
      if (b[H8] == -ROOK) ps.castle_black |= 1;
    }
  }
  RebuildBitboards(st, ps);
  if (open_files.log_file != nullptr) DisplayBoard(open_files.log_file, st.pos);
  game_record.move_number = 1;
  st.rep_count[kWhite] = 0;
  st.rep_count[kBlack] = 0;
  // The repetition history restarts with the edited position as its sole entry, so the rebuild
  // above must come before hash_key is read.
  st.rep_list[game_record.side_to_move][0] = st.pos.hash_key;
  st.rep_count[game_record.side_to_move] = 1;
  ps.reversible_plies = 0;
  game_record.moves_since_book = 0;
  search_state.eval.lazy_margin = 100;
  search_state.game_phase = kMiddleGamePhase;
}

}  // namespace

// Edits the live position in place, keeping copies of the board and the root ply state for a
// refusal. Returns false when the old position was put back, true when the new one is finished.
bool EditBoard() {
  SearchWorker& st = search_state;
  int8_t saved_board[64];
  std::memcpy(saved_board, st.pos.board, sizeof saved_board);
  const PlyState saved_state = st.ply_state[0];
  int colour = kWhite;
  char line[kLineSize];
  for (;;) {
    if (InputIsConsole() && !game_state.xboard_mode) {
      ConsolePrint("edit(%s): ", colour == kWhite ? "white" : "black");
    }
    if (ReadInputLine(true, line) < 0) {  // end of input: finish as if "." was typed
      if (EditedPositionRefused(st, saved_board, saved_state)) return false;
      FinishEditing(st);
      return true;
    }
    char word[kLineSize];
    {
      // Only the first word of a line counts; blanks and semicolons before it are skipped and the
      // rest is ignored.
      size_t start = std::strspn(line, " \t;");
      size_t length = std::strcspn(line + start, " \t;");
      std::snprintf(word, sizeof word, "%.*s", static_cast<int>(length), line + start);
    }
    if (game_state.xboard_mode) PrintMessage(kMsgGeneral, "edit.command:%s\n", word);
    if (std::strcmp(word, "white") == 0) {
      colour = kWhite;
    } else if (std::strcmp(word, "black") == 0) {
      colour = kBlack;
    } else if (std::strcmp(word, "#") == 0) {
      std::memset(st.pos.board, 0, sizeof st.pos.board);
    } else if (std::strcmp(word, "c") == 0) {
      colour = Flip(colour);
    } else if (std::strcmp(word, "end") == 0 || std::strcmp(word, ".") == 0) {
      // "end" is matched ahead of the length tests below: as a three-character word it would be
      // dropped for its unknown letter e.
      if (EditedPositionRefused(st, saved_board, saved_state)) return false;
      FinishEditing(st);
      return true;
    } else if (std::strcmp(word, "d") == 0) {
      DisplayBoard(stdout, st.pos);
      std::fflush(stdout);
    } else if (std::strlen(word) == 3) {
      int piece = EditorPiece(word[0]);
      if (piece < 0) continue;
      int square = EditorSquare(word + 1);
      if (square < 0) {
        ConsolePrint("unrecognized square %s\n", word);
        continue;
      }
      // With black selected, "Ke1" puts -KING on square 4.
      st.pos.board[square] = static_cast<int8_t>(colour == kWhite ? piece : -piece);
    } else if (std::strlen(word) == 2) {
      int square = EditorSquare(word);
      if (square < 0) {
        ConsolePrint("unrecognized square %s\n", word);
        continue;
      }
      st.pos.board[square] = static_cast<int8_t>(colour == kWhite ? PAWN : -PAWN);
    } else {
      ConsolePrint("unrecognized piece %s\n", word);
    }
  }
}

int CommandEdit(Position&) {
  // After a refusal the game goes on as before, so the move number, ponder move and stored start
  // position are left alone.
  if (!EditBoard()) return 1;
  game_record.move_number = 1;
  if (game_record.side_to_move == kBlack) {
    game_record.side_to_move = kWhite;
    SwitchSides();
  }
  // The ponder move and the last line belong to the position before editing.
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  // Comes last, once board, side to move and move number are settled.
  StoreStartPosition();
  return 1;
}

}  // namespace tolvak
