// Position set-up (start position, FEN-style descriptions), the rebuild of every
// redundant field from the board array, and the full consistency check.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/output.h"

namespace tolvak {
namespace {

constexpr int kPieceWeight[8] = {0, 0, 2, 0, 0, 3, 5, 9};


// A file letter and a rank digit: the square, else -1.
int SquareFromText(const char* t) {
  if (!t || t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8') return -1;
  return (t[0] - 'a') + 8 * (t[1] - '1');
}

void StandardStart(SearchState& st) {
  static const int kBackRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  Position& p = st.pos;
  std::memset(p.board, 0, sizeof p.board);
  for (int f = 0; f < 8; ++f) {
    p.board[SquareOf(0, f)] = static_cast<int8_t>(kBackRank[f]);
    p.board[SquareOf(1, f)] = PAWN;
    p.board[SquareOf(6, f)] = -PAWN;
    p.board[SquareOf(7, f)] = static_cast<int8_t>(-kBackRank[f]);
  }
  PlyState& ps = st.ply_state[0];
  ps.ep_square = 0;
  ps.castle_white = 3;
  ps.castle_black = 3;
  ps.reversible_plies = 0;
  st.game_phase = 1;  // opening
  st.eval.lazy_margin = 100;
  RebuildBitboards(st, ps);
  // The start position is the game's first occurrence of itself (White to move).
  AppendRepetition(st, kWhite, p.hash_key);
}

// Whether a pawn of the side to move can capture on the en-passant square, with
// the pawn that double-stepped in place and the squares it crossed empty.
bool EnPassantPlausible(const int8_t* board, int ep, int side) {
  if (ep <= 0 || ep >= 64) return false;
  if (side == kWhite) {
    if (Rank(ep) != 5 || board[ep] || board[ep + 8] || board[ep - 8] != -PAWN) return false;
    return (File(ep) < 7 && board[ep - 7] == PAWN) || (File(ep) > 0 && board[ep - 9] == PAWN);
  }
  if (Rank(ep) != 2 || board[ep] || board[ep - 8] || board[ep + 8] != PAWN) return false;
  return (File(ep) > 0 && board[ep + 7] == -PAWN) || (File(ep) < 7 && board[ep + 9] == -PAWN);
}

// Castling rights stand only while king and rook are home.
bool CastlingMatches(const int8_t* board, int white, int black) {
  if ((white & 3) && board[E1] != KING) return false;
  if ((white & 2) && board[A1] != ROOK) return false;
  if ((white & 1) && board[H1] != ROOK) return false;
  if ((black & 3) && board[E8] != -KING) return false;
  if ((black & 2) && board[A8] != -ROOK) return false;
  if ((black & 1) && board[H8] != -ROOK) return false;
  return true;
}

const char* Arg(int nargs, const char* const* args, int i) {
  if (i >= nargs || !args || !args[i]) return "";
  return args[i];
}

}  // namespace

int PieceFromLetter(char c) {
  switch (c) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'p': return -PAWN;
    case 'n': return -KNIGHT;
    case 'b': return -BISHOP;
    case 'r': return -ROOK;
    case 'q': return -QUEEN;
    case 'k': return -KING;
    default: return 0;
  }
}

// Exactly one king per colour, no pawn on the first or last rank, and no more men
// than a game can produce: anything else would make the generators step off the
// board or overflow the 8-bit counters.
const char* PlacementFault(const int8_t* board) {
  int kings[2] = {0, 0}, pawns[2] = {0, 0}, count[2][8] = {};
  for (int s = 0; s < 64; ++s) {
    const int code = board[s];
    if (!code) continue;
    const int side = code > 0 ? kWhite : kBlack;
    const int piece = std::abs(code);
    if (piece == KING) ++kings[side];
    if (piece == PAWN) {
      ++pawns[side];
      if (Rank(s) == 0 || Rank(s) == 7) return "ERROR-- pawn on the first or last rank\n";
    }
    ++count[side][piece];
  }
  if (kings[kWhite] != 1 || kings[kBlack] != 1) return "ERROR-- each side needs exactly one king\n";
  for (int side = 0; side < 2; ++side) {
    const int promoted = std::max(0, count[side][QUEEN] - 1) + std::max(0, count[side][ROOK] - 2) +
                         std::max(0, count[side][BISHOP] - 2) + std::max(0, count[side][KNIGHT] - 2);
    if (pawns[side] > 8 || promoted > 8 - pawns[side]) return "ERROR-- too many men for one side\n";
  }
  return nullptr;
}

void ResetToStartPosition(SearchState& st) {
  if (game_record.start_position_text[0]) {
    char buffer[sizeof game_record.start_position_text];
    std::memcpy(buffer, game_record.start_position_text, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    const char* fields[8];
    int n = 0;
    for (char* t = std::strtok(buffer, " ;"); t && n < 8; t = std::strtok(nullptr, " ;")) fields[n++] = t;
    LoadFen(st, n, fields, true);
    return;
  }
  StandardStart(st);
}

bool LoadFen(SearchState& st, int nargs, const char* const* args, bool start_position_mode) {
  // 1. Placement, from a8 toward h8 rank by rank.
  int8_t board[64] = {};
  {
    const char* t = Arg(nargs, args, 0);
    int rank = 7, count = 0, slashes = 0;
    for (; *t; ++t) {
      const char c = *t;
      if (c == '/') {
        if (++slashes == 8) break;
        --rank;
        count = 0;
        continue;
      }
      if (c >= '1' && c <= '8') {
        count += c - '0';
        if (count > 8) {
          ConsolePrint("more than 8 squares on one rank\n");
          return false;
        }
        continue;
      }
      const int code = PieceFromLetter(c);
      if (!code) break;
      if (++count > 8) {
        ConsolePrint("more than 8 squares on one rank\n");
        return false;
      }
      board[SquareOf(rank, count - 1)] = static_cast<int8_t>(code);
    }
  }

  // 2. Side to move.
  const char* side_text = Arg(nargs, args, 1);
  int side = kBlack;
  if (side_text[0] == 'w') {
    side = kWhite;
  } else if (side_text[0] != 'b') {
    ConsolePrint("side to move is bad\n");
  }

  // 3.-5. Castling rights and en-passant square.
  int castle_white = 0, castle_black = 0, ep = 0;
  const char* castling = Arg(nargs, args, 2);
  if (castling[0]) {
    const int sq = SquareFromText(castling);
    if (sq >= 0) {
      ep = sq;
    } else {
      // Repeated letters do not add up: "KK" still means the king side only. Each
      // stray character is reported, unless the field starts with "-".
      for (const char* c = castling; *c; ++c) {
        switch (*c) {
          case 'K': castle_white |= 1; break;
          case 'Q': castle_white |= 2; break;
          case 'k': castle_black |= 1; break;
          case 'q': castle_black |= 2; break;
          default:
            if (castling[0] != '-') ConsolePrint("castling status is bad.\n");
            break;
        }
      }
    }
  }
  const char* ep_text = Arg(nargs, args, 3);
  if (ep_text[0]) {
    const int sq = SquareFromText(ep_text);
    if (sq >= 0) {
      ep = sq;
    } else if (ep_text[0] != '-') {
      ConsolePrint("enpassant status is bad.\n");
    }
  }

  // 6. Install.
  Position& p = st.pos;
  std::memcpy(p.board, board, sizeof board);
  PlyState& ps = st.ply_state[0];
  ps.ep_square = static_cast<uint8_t>(ep);
  ps.castle_white = static_cast<int8_t>(castle_white);
  ps.castle_black = static_cast<int8_t>(castle_black);
  ps.reversible_plies = 0;

  // 7. Refusals: the start position instead. In start-position mode the built-in
  // start position is used, so a bad stored text cannot recurse.
  const char* fault = PlacementFault(board);
  if (!fault && !CastlingMatches(board, castle_white, castle_black)) {
    fault = "ERROR-- castling status does not match board position\n";
  }
  const bool refused = fault != nullptr;
  if (fault) {
    ConsolePrint("%s", fault);
    if (start_position_mode) {
      StandardStart(st);
    } else {
      ResetToStartPosition(st);
    }
  }

  // 8. En passant only where a pawn of the side to move can take.
  if (!EnPassantPlausible(p.board, ps.ep_square, side)) ps.ep_square = 0;

  // 9.-10. Rebuild and restart the repetition history.
  RebuildBitboards(st, ps);
  ShowBoardForDiagnostics(true);
  AppendRepetition(st, side, p.hash_key);
  ps.reversible_plies = 0;

  // 11. Game-wide state of a new set-up.
  if (!start_position_mode) {
    game_record.last_mate_score = 0;
    std::memset(st.history, 0, sizeof st.history);
    std::memset(st.first_killer, 0, sizeof st.first_killer);
    std::memset(st.second_killer, 0, sizeof st.second_killer);
    st.last_line.path_length = 0;
    st.last_line.path_depth = 0;
    st.pv[0].path_length = 0;
    st.pv[0].path_depth = 0;
    game_record.moves_since_book = 0;
    st.eval.lazy_margin = 100;
    st.game_phase = 2;  // middle game
    game_record.side_to_move = side;
  }

  // 12. The side not to move may not be in check.
  if (AttackedBy(p, KingSquare(p, game_record.side_to_move ^ 1), game_record.side_to_move)) {
    PrintMessage(kMsgAlways, "ERROR side not on move is in check!\n");
    if (start_position_mode) {
      StandardStart(st);
    } else {
      ResetToStartPosition(st);
    }
    return false;
  }
  return !refused;
}

void RebuildBitboards(SearchState& st, PlyState& entry) {
  Position& p = st.pos;
  p.white_occupied = p.black_occupied = 0;
  p.occupied_left90 = p.occupied_left45 = p.occupied_right45 = 0;
  p.rooks_queens = p.bishops_queens = 0;
  p.w_pawn = p.w_knight = p.w_bishop = p.w_rook = p.w_queen = 0;
  p.b_pawn = p.b_knight = p.b_bishop = p.b_rook = p.b_queen = 0;
  p.hash_key = 0;
  p.pawn_hash_key = 0;
  p.material_evaluation = 0;
  p.white_pieces = p.white_minors = p.white_majors = p.white_pawns = 0;
  p.black_pieces = p.black_minors = p.black_majors = p.black_pawns = 0;
  int total = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = p.board[s];
    if (!code) continue;
    const int side = code > 0 ? kWhite : kBlack;
    const int piece = std::abs(code);
    if (piece == 4 || piece > QUEEN) {
      p.board[s] = 0;  // no such man; an editor slip must not corrupt the tables
      continue;
    }
    ++total;
    const Bitboard bit = tables.square_bit[s];
    (side == kWhite ? p.white_occupied : p.black_occupied) |= bit;
    p.occupied_left90 |= tables.square_bit_left90[s];
    p.occupied_left45 |= tables.square_bit_left45[s];
    p.occupied_right45 |= tables.square_bit_right45[s];
    p.hash_key ^= tables.hash_piece_keys[side][piece][s];
    if ((piece & 5) == 5) p.bishops_queens |= bit;
    if ((piece & 6) == 6) p.rooks_queens |= bit;
    const int sign = side == kWhite ? 1 : -1;
    if (piece != KING) p.material_evaluation += sign * piece_values[piece];
    int8_t& pieces = side == kWhite ? p.white_pieces : p.black_pieces;
    int8_t& minors = side == kWhite ? p.white_minors : p.black_minors;
    int8_t& majors = side == kWhite ? p.white_majors : p.black_majors;
    switch (piece) {
      case PAWN:
        (side == kWhite ? p.w_pawn : p.b_pawn) |= bit;
        p.pawn_hash_key ^= tables.pawn_square_keys[side][s];
        ++(side == kWhite ? p.white_pawns : p.black_pawns);
        break;
      case KNIGHT:
        (side == kWhite ? p.w_knight : p.b_knight) |= bit;
        pieces = static_cast<int8_t>(pieces + kPieceWeight[KNIGHT]);
        ++minors;
        break;
      case BISHOP:
        (side == kWhite ? p.w_bishop : p.b_bishop) |= bit;
        pieces = static_cast<int8_t>(pieces + kPieceWeight[BISHOP]);
        ++minors;
        break;
      case ROOK:
        (side == kWhite ? p.w_rook : p.b_rook) |= bit;
        pieces = static_cast<int8_t>(pieces + kPieceWeight[ROOK]);
        ++majors;
        break;
      case QUEEN:
        (side == kWhite ? p.w_queen : p.b_queen) |= bit;
        pieces = static_cast<int8_t>(pieces + kPieceWeight[QUEEN]);
        majors = static_cast<int8_t>(majors + 2);
        break;
      default:
        (side == kWhite ? p.white_king : p.black_king) = static_cast<int8_t>(s);
        break;
    }
  }
  if (entry.ep_square) p.hash_key ^= tables.hash_ep_keys[entry.ep_square];
  if (!(entry.castle_white > 0 && (entry.castle_white & 1))) p.hash_key ^= tables.hash_castle_keys[kWhite][0];
  if (!(entry.castle_white > 0 && (entry.castle_white & 2))) p.hash_key ^= tables.hash_castle_keys[kWhite][1];
  if (!(entry.castle_black > 0 && (entry.castle_black & 1))) p.hash_key ^= tables.hash_castle_keys[kBlack][0];
  if (!(entry.castle_black > 0 && (entry.castle_black & 2))) p.hash_key ^= tables.hash_castle_keys[kBlack][1];
  p.TotalPieces = static_cast<int8_t>(total);
  if (&entry == &st.ply_state[0]) st.rep_count[0] = st.rep_count[1] = 0;
}

}  // namespace tolvak
