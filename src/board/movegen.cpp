// The three generators. Every loop takes the highest square first for White and
// the lowest first for Black; the search and the notation code see this order.
#include <cstdlib>

#include "board/attack_inline.h"
#include "board/board.h"

namespace tolvak {
namespace {

// Square s is bit 63 - s: a1 is square 0 and bit 63, h8 is square 63 and bit 0, so rank 1 fills
// the top byte. A step up the board raises the square number but shifts the set right.
constexpr Bitboard kFileA = 0x8080808080808080ull;  // a-file: bit 7 of every byte
constexpr Bitboard kFileH = 0x0101010101010101ull;
constexpr Bitboard kRank1 = 0xFF00000000000000ull;
constexpr Bitboard kRank2 = 0x00FF000000000000ull;
constexpr Bitboard kRank7 = 0x000000000000FF00ull;
constexpr Bitboard kRank8 = 0x00000000000000FFull;

// Takes one square out of b and returns it. b must not be empty, since both bit-count builtins are
// undefined for zero; the loops here test the set before each call. With e4 and d5 in the set,
// squares 28 and 35, White gets 35 first and Black gets 28.
template <int side>
inline int PopSquare(Bitboard& b) {
  if (side == kWhite) {
    const int s = 63 - __builtin_ctzll(b);  // LastSquare of a non-empty set
    b &= b - 1;
    return s;
  }
  const int s = __builtin_clzll(b);  // FirstSquare of a non-empty set
  b ^= Bitboard{1} << (63 - s);
  return s;
}

// Moving a pawn's set one rank forward, and diagonally toward the a- or h-file.
template <int side>
inline Bitboard PushOne(Bitboard b) {
  return side == kWhite ? b >> 8 : b << 8;
}
// The a-file is masked out before the shift, because its pawns would wrap round to the h-file. A
// white pawn on e4 is square 28, bit 35; shifted right by 7 it becomes bit 28, which is square 35,
// d5.
template <int side>
inline Bitboard TowardA(Bitboard pawns) {
  return side == kWhite ? (pawns & ~kFileA) >> 7 : (pawns & ~kFileA) << 9;
}
template <int side>
inline Bitboard TowardH(Bitboard pawns) {
  return side == kWhite ? (pawns & ~kFileH) >> 9 : (pawns & ~kFileH) << 7;
}

// The steps must agree with the shifts above: the generators shift the whole pawn set, then
// recover each origin as the target minus the step. For White toward the a-file, target 35 gives
// 35 - 7 = 28.
template <int side>
struct Sides {
  static constexpr int kPush = side == kWhite ? 8 : -8;
  static constexpr int kStepA = side == kWhite ? 7 : -9;  // to - from toward the a-file
  static constexpr int kStepH = side == kWhite ? 9 : -7;
  static constexpr Bitboard kLastRank = side == kWhite ? kRank8 : kRank1;
  static constexpr Bitboard kDoubleRank = side == kWhite ? kRank2 : kRank7;  // pawns that may double-step
  static const Bitboard& Own(const Position& p) { return side == kWhite ? p.white_occupied : p.black_occupied; }
  static const Bitboard& Enemy(const Position& p) {
    return side == kWhite ? p.black_occupied : p.white_occupied;
  }
  static Bitboard Pawns(const Position& p) { return side == kWhite ? p.w_pawn : p.b_pawn; }
  static Bitboard Knights(const Position& p) { return side == kWhite ? p.w_knight : p.b_knight; }
  static Bitboard Bishops(const Position& p) { return side == kWhite ? p.w_bishop : p.b_bishop; }
  static Bitboard Rooks(const Position& p) { return side == kWhite ? p.w_rook : p.b_rook; }
  static Bitboard Queens(const Position& p) { return side == kWhite ? p.w_queen : p.b_queen; }
  static int King(const Position& p) { return side == kWhite ? p.white_king : p.black_king; }
};

inline int CapturedAt(const Position& p, int to) { return std::abs(p.board[to]); }

template <int side>
inline Move* EmitTargets(const Position& p, int from, int piece, Bitboard targets, Move* list) {
  while (targets) {
    const int to = PopSquare<side>(targets);
    *list++ = MakeMove(from, to, piece, CapturedAt(p, to));
  }
  return list;
}

// The targets must be empty squares, because the move is built without a captured man.
template <int side>
inline Move* EmitQuiet(int from, int piece, Bitboard targets, Move* list) {
  while (targets) {
    const int to = PopSquare<side>(targets);
    *list++ = MakeMove(from, to, piece);
  }
  return list;
}

// The piece moves of both generators; `mask` is the enemy (captures) or the
// empty squares (non-captures).
template <int side, bool captures>
inline Move* PieceMoves(const Position& p, Bitboard mask, Move* list) {
  using S = Sides<side>;
  // The lambda reads `list` by reference, so each loop has to store the returned end back into it;
  // otherwise the next man's moves would overwrite these.
  auto emit = [&](int from, int piece, Bitboard targets) {
    return captures ? EmitTargets<side>(p, from, piece, targets & mask, list)
                    : EmitQuiet<side>(from, piece, targets & mask, list);
  };
  for (Bitboard b = S::Knights(p); b;) {
    const int from = PopSquare<side>(b);
    list = emit(from, KNIGHT, tables.knight_targets[from]);
  }
  for (Bitboard b = S::Bishops(p); b;) {
    const int from = PopSquare<side>(b);
    list = emit(from, BISHOP, BishopAttacks(p, from));
  }
  for (Bitboard b = S::Rooks(p); b;) {
    const int from = PopSquare<side>(b);
    list = emit(from, ROOK, RookAttacks(p, from));
  }
  for (Bitboard b = S::Queens(p); b;) {
    const int from = PopSquare<side>(b);
    list = emit(from, QUEEN, QueenAttacks(p, from));
  }
  // King steps are not tested for attack here, so the list may hold a step into check.
  const int king = S::King(p);
  return emit(king, KING, tables.king_targets[king]);
}

// Besides captures this list holds the queen promotions by a plain push. The rook, bishop and
// knight promotions, capturing ones included, come from NonCaptures, so the two lists together
// give each promotion once. Moves that leave the own king attacked are not filtered out.
template <int side>
Move* Captures(const SearchState& st, int ply, Move* list) {
  using S = Sides<side>;
  const Position& p = st.pos;
  const Bitboard enemy = S::Enemy(p);
  list = PieceMoves<side, true>(p, enemy, list);

  const Bitboard pawns = S::Pawns(p);
  const Bitboard empty = ~(p.white_occupied | p.black_occupied);
  for (Bitboard t = PushOne<side>(pawns) & empty & S::kLastRank; t;) {
    const int to = PopSquare<side>(t);
    *list++ = MakeMove(to - S::kPush, to, PAWN, 0, QUEEN);
  }
  // Zero means no en passant square. That is unambiguous because square 0 is a1, which no double
  // step passes over.
  const int ep = st.ply_state[ply].ep_square;
  const Bitboard targets = enemy | (ep ? tables.square_bit[ep] : 0);
  for (int dir = 0; dir < 2; ++dir) {
    const int step = dir == 0 ? S::kStepA : S::kStepH;
    Bitboard t = (dir == 0 ? TowardA<side>(pawns) : TowardH<side>(pawns)) & targets;
    while (t) {
      const int to = PopSquare<side>(t);
      // An empty target square can only be the en passant square, so the captured man is a pawn
      // although the board shows none there.
      const int captured = p.board[to] ? CapturedAt(p, to) : PAWN;
      const int promote = (tables.square_bit[to] & S::kLastRank) ? QUEEN : 0;
      *list++ = MakeMove(to - step, to, PAWN, captured, promote);
    }
  }
  return list;
}

template <int side>
Move* NonCaptures(const SearchState& st, int ply, Move* list) {
  using S = Sides<side>;
  const Position& p = st.pos;
  const Bitboard empty = ~(p.white_occupied | p.black_occupied);

  // A right stands only while king and rook are home, so the board is not consulted
  // for them; only the squares between and the attacked squares are.
  const PlyState& ps = st.ply_state[ply];
  const int castle = side == kWhite ? ps.castle_white : ps.castle_black;
  // The test for a positive value matters: a negative one would also have low bits set and would
  // pass the bit tests below.
  if (castle > 0) {
    const int e = side == kWhite ? E1 : E8;
    // Bit 1 is the king's side. The king's own square, the one it crosses and the one it lands on
    // must all be free of attack; the cheap board lookups come first.
    if ((castle & 1) && !p.board[e + 1] && !p.board[e + 2] && !AttackedBy(p, e, side ^ 1) &&
        !AttackedBy(p, e + 1, side ^ 1) && !AttackedBy(p, e + 2, side ^ 1)) {
      *list++ = MakeMove(e, e + 2, KING);
    }
    // Bit 2 is the queen's side. The square at e - 3 must be empty for the rook to pass, but it
    // may be attacked, since the king does not cross it.
    if ((castle & 2) && !p.board[e - 1] && !p.board[e - 2] && !p.board[e - 3] && !AttackedBy(p, e - 2, side ^ 1) &&
        !AttackedBy(p, e - 1, side ^ 1) && !AttackedBy(p, e, side ^ 1)) {
      *list++ = MakeMove(e, e - 2, KING);
    }
  }

  list = PieceMoves<side, false>(p, empty, list);

  const Bitboard pawns = S::Pawns(p);
  const Bitboard one = PushOne<side>(pawns) & empty;
  // The set is cut down to empty squares after each step, so a man on either square stops the
  // double step. A white pawn from e2, square 12, arrives on 28, and 28 - 16 gives the origin
  // back.
  for (Bitboard t = PushOne<side>(PushOne<side>(pawns & S::kDoubleRank) & empty) & empty; t;) {
    const int to = PopSquare<side>(t);
    *list++ = MakeMove(to - 2 * S::kPush, to, PAWN);
  }
  for (Bitboard t = one; t;) {
    const int to = PopSquare<side>(t);
    const int from = to - S::kPush;
    // The queen promotion is left out because Captures has already listed it.
    if (tables.square_bit[to] & S::kLastRank) {
      *list++ = MakeMove(from, to, PAWN, 0, ROOK);
      *list++ = MakeMove(from, to, PAWN, 0, BISHOP);
      *list++ = MakeMove(from, to, PAWN, 0, KNIGHT);
    } else {
      *list++ = MakeMove(from, to, PAWN);
    }
  }
  // These are captures, yet they belong to this list: Captures gives only the queen for a pawn
  // that takes on the last rank.
  const Bitboard enemy_last = S::Enemy(p) & S::kLastRank;
  for (int dir = 0; dir < 2; ++dir) {
    const int step = dir == 0 ? S::kStepA : S::kStepH;
    Bitboard t = (dir == 0 ? TowardA<side>(pawns) : TowardH<side>(pawns)) & enemy_last;
    while (t) {
      const int to = PopSquare<side>(t);
      const int captured = CapturedAt(p, to);
      *list++ = MakeMove(to - step, to, PAWN, captured, ROOK);
      *list++ = MakeMove(to - step, to, PAWN, captured, BISHOP);
      *list++ = MakeMove(to - step, to, PAWN, captured, KNIGHT);
    }
  }
  return list;
}

// Evasions are one list, not split in two, so all four promotions are written together here.
template <int side>
inline Move* EmitPawnMove(int from, int to, int captured, Move* list) {
  if (tables.square_bit[to] & Sides<side>::kLastRank) {
    *list++ = MakeMove(from, to, PAWN, captured, QUEEN);
    *list++ = MakeMove(from, to, PAWN, captured, ROOK);
    *list++ = MakeMove(from, to, PAWN, captured, BISHOP);
    *list++ = MakeMove(from, to, PAWN, captured, KNIGHT);
  } else {
    *list++ = MakeMove(from, to, PAWN, captured);
  }
  return list;
}

// Answers to a check, tested for legality as they are generated. King moves come first; other men
// may move only against a single checker, by taking it or stepping in between. With no checker at
// all only king moves result.
template <int side>
Move* Evasions(const SearchState& st, int ply, Move* list) {
  using S = Sides<side>;
  const Position& p = st.pos;
  const int k = S::King(p);
  const Bitboard enemy = S::Enemy(p);
  const Bitboard checkers = AttackersOfSquare(p, k) & enemy;
  const int count = CountSquares(checkers);

  // A sliding checker still attacks the squares behind the king on its line. Play
  // gives at most two checkers; a set-up may give more, and each one's line counts.
  int steps[16];
  int nsteps = 0;
  Bitboard target = 0;
  for (Bitboard c = checkers; c && nsteps < 16;) {
    const int sq = FirstSquare(c);
    c &= tables.square_clear[sq];
    // A pawn is left out because its attack does not run on past the king.
    if (std::abs(p.board[sq]) != PAWN && tables.line_step[sq][k] != 0)
      steps[nsteps++] = tables.line_step[sq][k];
  }
  if (count == 1) {
    const int sq = FirstSquare(checkers);
    target = tables.square_bit[sq];
    // Bit 4 is set in the bishop, rook and queen codes and clear in the others, so only a check
    // from a distance can be blocked.
    if (std::abs(p.board[sq]) & 4) target |= tables.squares_between[sq][k];
  }

  for (Bitboard t = tables.king_targets[k] & ~S::Own(p); t;) {
    const int s = PopSquare<side>(t);
    if (AttackedBy(p, s, side ^ 1)) continue;
    // AttackedBy sees the king still on its old square, shielding the squares behind it. With a
    // rook on e8 and the king on e4 the checking step is -8; the king's move to e3 has step -8 too
    // and is dropped.
    const int step = tables.line_step[k][s];
    bool behind = false;
    for (int i = 0; i < nsteps; ++i) behind |= step == steps[i];
    if (behind) continue;
    *list++ = MakeMove(k, s, KING, CapturedAt(p, s));
  }
  // No single move of another man can answer two checks.
  if (count != 1) return list;

  // A pinned man can be skipped outright: no move along its pin line also takes or blocks a
  // different checker.
  auto free_man = [&](int sq) { return !IsPinnedOnKing(st, side, sq); };
  for (Bitboard b = S::Knights(p); b;) {
    const int from = PopSquare<side>(b);
    if (free_man(from)) list = EmitTargets<side>(p, from, KNIGHT, tables.knight_targets[from] & target, list);
  }
  for (Bitboard b = S::Bishops(p); b;) {
    const int from = PopSquare<side>(b);
    if (free_man(from)) list = EmitTargets<side>(p, from, BISHOP, BishopAttacks(p, from) & target, list);
  }
  for (Bitboard b = S::Rooks(p); b;) {
    const int from = PopSquare<side>(b);
    if (free_man(from)) list = EmitTargets<side>(p, from, ROOK, RookAttacks(p, from) & target, list);
  }
  for (Bitboard b = S::Queens(p); b;) {
    const int from = PopSquare<side>(b);
    if (free_man(from)) list = EmitTargets<side>(p, from, QUEEN, QueenAttacks(p, from) & target, list);
  }

  const Bitboard pawns = S::Pawns(p);
  const Bitboard empty = ~(p.white_occupied | p.black_occupied);
  for (Bitboard t = PushOne<side>(PushOne<side>(pawns & S::kDoubleRank) & empty) & empty & target; t;) {
    const int to = PopSquare<side>(t);
    const int from = to - 2 * S::kPush;
    if (free_man(from)) *list++ = MakeMove(from, to, PAWN);
  }
  for (Bitboard t = PushOne<side>(pawns) & empty & target; t;) {
    const int to = PopSquare<side>(t);
    const int from = to - S::kPush;
    if (free_man(from)) list = EmitPawnMove<side>(from, to, 0, list);
  }
  // En passant answers the check only when the pawn that just double-stepped gives it.
  const int ep = st.ply_state[ply].ep_square;
  Bitboard capture_targets = enemy & target;
  // The double-stepped pawn stands one push behind the en passant square: for White to move with
  // d6, square 43, it is on 35, d5.
  if (ep && (checkers & tables.square_bit[ep - S::kPush])) capture_targets |= tables.square_bit[ep];
  for (int dir = 0; dir < 2; ++dir) {
    const int step = dir == 0 ? S::kStepA : S::kStepH;
    Bitboard t = (dir == 0 ? TowardA<side>(pawns) : TowardH<side>(pawns)) & capture_targets;
    while (t) {
      const int to = PopSquare<side>(t);
      const int from = to - step;
      if (!free_man(from)) continue;
      list = EmitPawnMove<side>(from, to, p.board[to] ? CapturedAt(p, to) : PAWN, list);
    }
  }
  return list;
}

}  // namespace

// Appends at `list` and returns the new end, with no check for room, so the caller must provide
// enough. `ply` only selects the state that holds the en passant square.
Move* GenCaptures(const SearchState& st, int ply, int side, Move* list) {
  return side == kWhite ? Captures<kWhite>(st, ply, list) : Captures<kBlack>(st, ply, list);
}

Move* GenNonCaptures(const SearchState& st, int ply, int side, Move* list) {
  return side == kWhite ? NonCaptures<kWhite>(st, ply, list) : NonCaptures<kBlack>(st, ply, list);
}

// MoveToSan takes an empty result as mate, so a legal answer missing here would turn a check sign
// into a mate sign.
Move* GenEvasions(const SearchState& st, int ply, int side, Move* list) {
  return side == kWhite ? Evasions<kWhite>(st, ply, list) : Evasions<kBlack>(st, ply, list);
}

}  // namespace tolvak
