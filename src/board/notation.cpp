// Move text in and out. The parser never builds a move from the text: it narrows
// the side's legal moves by what the text says and accepts exactly one survivor.
#include <cstdio>
#include <cstring>

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/output.h"

namespace tolvak {
namespace {

constexpr int kFree = -1;

struct Constraints {
  int piece = kFree;
  int from_file = kFree, from_rank = kFree;
  int to_file = kFree, to_rank = kFree;
  int promote = kFree;
  bool must_capture = false;
  bool must_check = false;
  bool queen_if_promotion = false;  // auto232: any promotion is taken as a queen
};

// P/p, N/n, K/k, B/b, R/r, Q/q; 0 for anything else.
int PieceLetter(char c) {
  switch (c) {
    case 'P': case 'p': return PAWN;
    case 'N': case 'n': return KNIGHT;
    case 'K': case 'k': return KING;
    case 'B': case 'b': return BISHOP;
    case 'R': case 'r': return ROOK;
    case 'Q': case 'q': return QUEEN;
    default: return 0;
  }
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

enum class Reading { kOk, kUnrecognizable };

Reading ReadSan(char* t, Constraints& c) {
  if (t[0] == 'b' && t[1] == 'b') t[0] = 'B';
  if (char* plus = std::strchr(t, '+')) {
    *plus = 0;
    c.must_check = true;
  }
  if (char* eq = std::strchr(t, '=')) {
    // A character that names no piece means no promotion.
    c.promote = PieceLetter(eq[1]);
    *eq = 0;
  }
  size_t n = std::strlen(t);
  if (n && IsRank(t[n - 1])) {
    c.to_rank = t[n - 1] - '1';
    t[--n] = 0;
  }
  if (n && IsFile(t[n - 1])) {
    c.to_file = t[n - 1] - 'a';
    t[--n] = 0;
  }
  if (n) {
    switch (t[0]) {
      case 'P': case 'p': case 'N': case 'n': case 'B': case 'R': case 'r': case 'Q': case 'q': case 'K': case 'k':
        c.piece = PieceLetter(t[0]);
        ++t;
        --n;
        break;
      default:
        break;
    }
    if (n && t[n - 1] == 'x') {
      c.must_capture = true;
      t[--n] = 0;
    }
    if (n) {
      if (IsFile(t[0])) {
        c.from_file = t[0] - 'a';
        if (n == 2) {
          if (!IsRank(t[1])) return Reading::kUnrecognizable;
          c.from_rank = t[1] - '1';
        }
      } else if (IsRank(t[0])) {
        c.from_rank = t[0] - '1';
      } else {
        return Reading::kUnrecognizable;
      }
    }
  }
  if (c.piece == kFree) c.piece = PAWN;
  return Reading::kOk;
}

bool Fits(Move m, const Constraints& c) {
  if (c.piece != kFree && MovePiece(m) != c.piece) return false;
  if (c.from_file != kFree && File(MoveFrom(m)) != c.from_file) return false;
  if (c.from_rank != kFree && Rank(MoveFrom(m)) != c.from_rank) return false;
  if (c.to_file != kFree && File(MoveTo(m)) != c.to_file) return false;
  if (c.to_rank != kFree && Rank(MoveTo(m)) != c.to_rank) return false;
  if (c.promote != kFree && MovePromote(m) != c.promote) return false;
  if (c.queen_if_promotion && MovePromote(m) != 0 && MovePromote(m) != QUEEN) return false;
  if (c.must_capture && !MoveCaptured(m)) return false;
  return true;
}

Move Select(SearchState& st, const char* text, int ply, int side, bool quiet, bool use_kept_list,
            const Constraints& c) {
  Move found = 0;
  int count = 0;
  if (use_kept_list) {
    for (int i = 0; i < game_record.kept_move_count && i < ROOT_LIST_SIZE; ++i) {
      if (!Fits(game_record.kept_moves[i], c)) continue;
      found = game_record.kept_moves[i];
      ++count;
    }
  } else {
    st.ply_state[kScratchPly] = st.ply_state[ply];
    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(st, kScratchPly, side, list);
    end = GenNonCaptures(st, kScratchPly, side, end);
    for (Move* it = list; it < end; ++it) {
      if (!Fits(*it, c)) continue;
      DoMove(st, kScratchPly, *it, side);
      const bool ok = !KingAttacked(st.pos, side) && (!c.must_check || KingAttacked(st.pos, side ^ 1));
      UndoMove(st, kScratchPly, *it, side);
      if (!ok) continue;
      found = *it;
      ++count;
    }
  }
  if (count == 1) return found;
  if (!quiet) PrintMessage(kMsgAlways, count == 0 ? "Illegal move: %s\n" : "Illegal move (ambiguous): %s\n", text);
  return 0;
}

Move Unrecognizable(const char* text, bool quiet) {
  if (!quiet) PrintMessage(kMsgAlways, "Illegal move (unrecognizable): %s\n", text);
  return 0;
}

Move ParseCoordinateMove(SearchState& st, const char* text, int ply, int side, bool quiet, bool use_kept_list) {
  Constraints c;
  c.from_file = text[0] - 'a';
  c.from_rank = text[1] - '1';
  c.to_file = text[2] - 'a';
  c.to_rank = text[3] - '1';
  if (game_record.auto232_mode) {
    // The letter is ignored: a7a8, a7a8n and a7a8q all promote to a queen.
    c.queen_if_promotion = true;
    return Select(st, text, ply, side, quiet, use_kept_list, c);
  }
  c.promote = 0;
  char letter = text[4];
  if (letter == '=') letter = text[5];
  // Blank, end of text or a line end: no promotion letter.
  if (letter != 0 && letter != ' ' && letter != '\t' && letter != '\r' && letter != '\n') {
    // A character that names no piece means no promotion, so the long form's
    // check sign reads back: e2e4+ is e2-e4.
    c.promote = PieceLetter(letter);
  }
  return Select(st, text, ply, side, quiet, use_kept_list, c);
}

}  // namespace

Move ParseMove(SearchState& st, const char* text, int ply, int side, bool quiet, bool use_kept_list) {
  if (!text) return 0;
  if (IsFile(text[0]) && IsRank(text[1]) && IsFile(text[2]) && IsRank(text[3])) {
    return ParseCoordinateMove(st, text, ply, side, quiet, use_kept_list);
  }
  // No move text comes near this length; longer text is not a move.
  char copy[64];
  const size_t length = std::strlen(text);
  if (length >= sizeof copy) return Unrecognizable(text, quiet);
  std::memcpy(copy, text, length + 1);
  if (char* mate = std::strchr(copy, '#')) *mate = 0;

  Constraints c;
  static const char* const kShort[] = {"o-o", "o-o+", "O-O", "O-O+", "0-0", "0-0+"};
  static const char* const kLong[] = {"o-o-o", "o-o-o+", "O-O-O", "O-O-O+", "0-0-0", "0-0-0+"};
  bool castle = false;
  for (int i = 0; i < 6 && !castle; ++i) {
    if (!std::strcmp(copy, kShort[i])) {
      castle = true;
      c.to_file = 6;
    } else if (!std::strcmp(copy, kLong[i])) {
      castle = true;
      c.to_file = 2;
    }
  }
  if (castle) {
    c.piece = KING;
    c.from_file = 4;
    c.from_rank = c.to_rank = side == kWhite ? 0 : 7;
  } else if (ReadSan(copy, c) != Reading::kOk) {
    return Unrecognizable(text, quiet);
  }
  return Select(st, text, ply, side, quiet, use_kept_list, c);
}

const char* MoveToSan(SearchState& st, Move m, int ply, int side) {
  static char text[32];
  if (m == 0) return "null";
  const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
  if (piece == KING && (to - from == 2 || from - to == 2)) {
    std::snprintf(text, sizeof text, "%s", File(to) == 2 ? "O-O-O" : "O-O");
    return text;
  }
  static const char kLetters[8] = {0, 0, 'N', 'K', 0, 'B', 'R', 'Q'};
  static const char kPromote[8] = {0, 'P', 'N', 'K', 0, 'B', 'R', 'Q'};
  // The destination part: capture sign, square, promotion and check sign.
  char dest[12];
  int n = 0;
  if (MoveCaptured(m)) dest[n++] = 'x';
  dest[n++] = static_cast<char>('a' + File(to));
  dest[n++] = static_cast<char>('1' + Rank(to));
  if (MovePromote(m)) {
    dest[n++] = '=';
    dest[n++] = kPromote[MovePromote(m)];
  }
  st.ply_state[kScratchPly] = st.ply_state[ply];
  if (MoveIsPseudoLegal(st, kScratchPly, side, m)) {
    DoMove(st, kScratchPly, m, side);
    if (KingAttacked(st.pos, side ^ 1)) {
      // Mate when the reply has no legal evasion.
      Move replies[kMaxGeneratedMoves];
      Move* end = GenEvasions(st, kScratchPly + 1, side ^ 1, replies);
      dest[n++] = end == replies ? '#' : '+';
    }
    UndoMove(st, kScratchPly, m, side);
  }
  dest[n] = 0;

  const char letter = kLetters[piece];
  char origin[3] = {static_cast<char>('a' + File(from)), static_cast<char>('1' + Rank(from)), 0};
  if (letter) {
    std::snprintf(text, sizeof text, "%c%s%s", letter, origin, dest);
  } else {
    std::snprintf(text, sizeof text, "%s%s", origin, dest);
  }
  if (game_record.output_long) return text;

  // Candidates are tried without the check sign: read with it, the check
  // requirement would tell apart two men that reach the same square when only one
  // of them checks, and other programs, which do not disambiguate by check, would
  // find such a text ambiguous.
  char sign = 0;
  if (n > 0 && (dest[n - 1] == '+' || dest[n - 1] == '#')) {
    sign = dest[n - 1];
    dest[n - 1] = 0;
  }
  char candidate[32];
  auto resolves = [&]() {
    if (ParseMove(st, candidate, ply, side, true) != m) return false;
    const size_t length = std::strlen(candidate);
    if (sign) candidate[length] = sign, candidate[length + 1] = 0;
    std::strcpy(text, candidate);
    return true;
  };
  if (letter) {
    std::snprintf(candidate, sizeof candidate, "%c%s", letter, dest);
    if (resolves()) return text;
    std::snprintf(candidate, sizeof candidate, "%c%c%s", letter, origin[0], dest);
    if (resolves()) return text;
    std::snprintf(candidate, sizeof candidate, "%c%c%s", letter, origin[1], dest);
    if (resolves()) return text;
  } else if (!MoveCaptured(m)) {
    std::snprintf(candidate, sizeof candidate, "%s", dest);
    if (resolves()) return text;
  } else {
    std::snprintf(candidate, sizeof candidate, "%c%s", origin[0], dest);
    if (resolves()) return text;
  }
  return text;
}

}  // namespace tolvak
