#include "board/legal_moves.h"

#include <cstdlib>
#include <initializer_list>

#include "board/attack_inline.h"
#include "board/board.h"

namespace tolvak {
namespace {

constexpr Bitboard kNotFileA = ~0x8080808080808080ull;  // the a-file is bit 7 of every byte
constexpr Bitboard kNotFileH = ~0x0101010101010101ull;

template <int side>
struct PawnRules {
  static constexpr int kPush = side == kWhite ? 8 : -8;
  static constexpr int kStepA = side == kWhite ? 7 : -9;  // to - from of a capture toward the a-file
  static constexpr int kStepH = side == kWhite ? 9 : -7;
  static constexpr Bitboard kLastRank = side == kWhite ? 0xFFull : 0xFFull << 56;
  static constexpr Bitboard kThirdRank = side == kWhite ? 0xFFull << 40 : 0xFFull << 16;  // after one push
  static Bitboard Forward(Bitboard b) { return side == kWhite ? b >> 8 : b << 8; }
  static Bitboard TowardA(Bitboard b) { return side == kWhite ? (b & kNotFileA) >> 7 : (b & kNotFileA) << 9; }
  static Bitboard TowardH(Bitboard b) { return side == kWhite ? (b & kNotFileH) >> 9 : (b & kNotFileH) << 7; }
  // The enemy pawns that attack square s.
  static Bitboard EnemyPawnsOn(const Position& p, int s) {
    return side == kWhite ? tables.white_pawn_attacks[s] & p.b_pawn : tables.black_pawn_attacks[s] & p.w_pawn;
  }
  // Own pawns that could capture onto s.
  static Bitboard PawnsAttacking(const Position& p, int s) {
    return side == kWhite ? tables.black_pawn_attacks[s] & p.w_pawn : tables.white_pawn_attacks[s] & p.b_pawn;
  }
};

// The squares beyond `from` in the direction `step` (0: none).
inline Bitboard RayOf(int from, int step) {
  switch (step) {
    case 1: return tables.ray_plus1[from];
    case -1: return tables.ray_minus1[from];
    case 7: return tables.ray_plus7[from];
    case -7: return tables.ray_minus7[from];
    case 8: return tables.ray_plus8[from];
    case -8: return tables.ray_minus8[from];
    case 9: return tables.ray_plus9[from];
    case -9: return tables.ray_minus9[from];
    default: return 0;
  }
}

// Sliding attacks on an occupancy other than the position's (the rotated sets hold
// only the real one). Toward higher squares the nearest blocker is the first square.
inline Bitboard RayUp(const Bitboard* ray, int s, Bitboard occupied) {
  const Bitboard blockers = ray[s] & occupied;
  return blockers ? ray[s] ^ ray[FirstSquare(blockers)] : ray[s];
}
inline Bitboard RayDown(const Bitboard* ray, int s, Bitboard occupied) {
  const Bitboard blockers = ray[s] & occupied;
  return blockers ? ray[s] ^ ray[LastSquare(blockers)] : ray[s];
}
inline Bitboard RookAttacksOn(int s, Bitboard occupied) {
  return RayUp(tables.ray_plus1, s, occupied) | RayDown(tables.ray_minus1, s, occupied) |
         RayUp(tables.ray_plus8, s, occupied) | RayDown(tables.ray_minus8, s, occupied);
}
inline Bitboard BishopAttacksOn(int s, Bitboard occupied) {
  return RayUp(tables.ray_plus7, s, occupied) | RayDown(tables.ray_minus7, s, occupied) |
         RayUp(tables.ray_plus9, s, occupied) | RayDown(tables.ray_minus9, s, occupied);
}

// Receives the legal moves: writes them (list form) or only adds them up.
template <int side, bool write>
struct Sink {
  const Position& p;
  Move* list;
  int count = 0;

  void Add(Move m) {
    if constexpr (write) {
      *list++ = m;
    } else {
      ++count;
    }
  }
  void Targets(int from, int piece, Bitboard targets) {
    if constexpr (write) {
      for (; targets; targets &= targets - 1) {
        const int to = 63 - __builtin_ctzll(targets);
        *list++ = MakeMove(from, to, piece, std::abs(p.board[to]));
      }
    } else {
      count += CountSquares(targets);
    }
  }
  // Pawn moves onto each square of `targets` from to - step; a promotion gives four moves.
  void PawnTargets(Bitboard targets, int step) {
    if constexpr (write) {
      for (; targets; targets &= targets - 1) {
        const int to = 63 - __builtin_ctzll(targets);
        const int captured = std::abs(p.board[to]);
        if (tables.square_bit[to] & PawnRules<side>::kLastRank) {
          for (int promote : {QUEEN, ROOK, BISHOP, KNIGHT}) *list++ = MakeMove(to - step, to, PAWN, captured, promote);
        } else {
          *list++ = MakeMove(to - step, to, PAWN, captured);
        }
      }
    } else {
      count += CountSquares(targets) + 3 * CountSquares(targets & PawnRules<side>::kLastRank);
    }
  }
};

template <int side, bool write>
void Legal(const SearchState& st, int ply, Sink<side, write>& out) {
  using S = PawnRules<side>;
  constexpr int kEnemy = side ^ 1;
  const Position& p = st.pos;
  constexpr bool kW = side == kWhite;
  const Bitboard own = kW ? p.white_occupied : p.black_occupied;
  const Bitboard enemy = kW ? p.black_occupied : p.white_occupied;
  const Bitboard occupied = own | enemy;
  const Bitboard empty = ~occupied;
  const int k = kW ? p.white_king : p.black_king;
  const Bitboard checkers = AttackersOfSquare(p, k) & enemy;

  // 1. King moves. Removing the king from the board lengthens only the lines of the
  // sliders that check it, so a square is safe when nothing attacks it as the board
  // stands and it is not behind the king on a checking slider's line.
  Bitboard king_to = tables.king_targets[k] & ~own;
  for (Bitboard c = checkers & (p.rooks_queens | p.bishops_queens); c; c &= c - 1) {
    const int checker = 63 - __builtin_ctzll(c);
    king_to &= ~RayOf(k, tables.line_step[checker][k]);
  }
  for (Bitboard t = king_to; t; t &= t - 1) {
    const int to = 63 - __builtin_ctzll(t);
    if (AttackedBy(p, to, kEnemy)) king_to ^= tables.square_bit[to];
  }
  out.Targets(k, KING, king_to);

  // 2. En passant empties two squares of one line at once, so it is tested on the
  // occupancy after the capture, whatever the checks (rare enough to do in full).
  const int ep = st.ply_state[ply].ep_square;
  if (ep) {
    const int taken = ep - S::kPush;
    for (Bitboard b = S::PawnsAttacking(p, ep); b; b &= b - 1) {
      const int from = 63 - __builtin_ctzll(b);
      const Bitboard after =
          (occupied ^ tables.square_bit[from] ^ tables.square_bit[taken]) | tables.square_bit[ep];
      const Bitboard attackers = (RookAttacksOn(k, after) & p.rooks_queens & enemy) |
                                 (BishopAttacksOn(k, after) & p.bishops_queens & enemy) |
                                 (tables.knight_targets[k] & (kW ? p.b_knight : p.w_knight)) |
                                 (S::EnemyPawnsOn(p, k) & ~tables.square_bit[taken]);
      if (!attackers) out.Add(MakeMove(from, ep, PAWN, PAWN));
    }
  }

  // 3. Against a double check only the king moves; against one check the other men
  // capture the checker or block its line.
  const int check_count = CountSquares(checkers);
  if (check_count > 1) return;
  Bitboard to_mask = ~own;
  if (check_count == 1) {
    const int checker = FirstSquare(checkers);
    to_mask = checkers | ((std::abs(p.board[checker]) & 4) ? tables.squares_between[checker][k] : 0);
  } else {
    // Castling: rights stand only while king and rook are home, and the king is not in check.
    const PlyState& ps = st.ply_state[ply];
    const int castle = side == kWhite ? ps.castle_white : ps.castle_black;
    if (castle > 0) {
      const int e = side == kWhite ? E1 : E8;
      if ((castle & 1) && !p.board[e + 1] && !p.board[e + 2] && !AttackedBy(p, e + 1, kEnemy) &&
          !AttackedBy(p, e + 2, kEnemy)) {
        out.Add(MakeMove(e, e + 2, KING));
      }
      if ((castle & 2) && !p.board[e - 1] && !p.board[e - 2] && !p.board[e - 3] && !AttackedBy(p, e - 2, kEnemy) &&
          !AttackedBy(p, e - 1, kEnemy)) {
        out.Add(MakeMove(e, e - 2, KING));
      }
    }
  }

  // 4. A man is pinned when it alone stands between its king and an enemy slider of
  // that line's kind; it may move only along the ray from the king through it.
  Bitboard pinned = 0;
  Bitboard snipers =
      ((tables.rook_lines[k] & p.rooks_queens) | (tables.bishop_lines[k] & p.bishops_queens)) & enemy;
  for (; snipers; snipers &= snipers - 1) {
    const int sniper = 63 - __builtin_ctzll(snipers);
    const Bitboard between = tables.squares_between[sniper][k] & occupied;
    if ((between & (between - 1)) == 0 && (between & own)) pinned |= between;
  }
  auto pin_ray = [&](int from) {
    return (pinned & tables.square_bit[from]) ? RayOf(k, tables.line_step[k][from]) : ~Bitboard{0};
  };

  // 5. Pieces. A pinned knight never stays on its line.
  for (Bitboard b = (kW ? p.w_knight : p.b_knight) & ~pinned; b; b &= b - 1) {
    const int from = 63 - __builtin_ctzll(b);
    out.Targets(from, KNIGHT, tables.knight_targets[from] & to_mask);
  }
  for (Bitboard b = (kW ? p.w_bishop : p.b_bishop); b; b &= b - 1) {
    const int from = 63 - __builtin_ctzll(b);
    out.Targets(from, BISHOP, BishopAttacks(p, from) & to_mask & pin_ray(from));
  }
  for (Bitboard b = (kW ? p.w_rook : p.b_rook); b; b &= b - 1) {
    const int from = 63 - __builtin_ctzll(b);
    out.Targets(from, ROOK, RookAttacks(p, from) & to_mask & pin_ray(from));
  }
  for (Bitboard b = (kW ? p.w_queen : p.b_queen); b; b &= b - 1) {
    const int from = 63 - __builtin_ctzll(b);
    out.Targets(from, QUEEN, QueenAttacks(p, from) & to_mask & pin_ray(from));
  }

  // 6. Pawns: the free ones together, each pinned one with its ray as the mask.
  auto pawn_moves = [&](Bitboard pawns, Bitboard mask) {
    const Bitboard one = S::Forward(pawns) & empty;
    out.PawnTargets(one & mask, S::kPush);
    out.PawnTargets(S::Forward(one & S::kThirdRank) & empty & mask, 2 * S::kPush);
    out.PawnTargets(S::TowardA(pawns) & enemy & mask, S::kStepA);
    out.PawnTargets(S::TowardH(pawns) & enemy & mask, S::kStepH);
  };
  const Bitboard pawns = kW ? p.w_pawn : p.b_pawn;
  pawn_moves(pawns & ~pinned, to_mask);
  for (Bitboard b = pawns & pinned; b; b &= b - 1) {
    const int from = 63 - __builtin_ctzll(b);
    pawn_moves(tables.square_bit[from], to_mask & pin_ray(from));
  }
}

template <int side>
int CountT(const SearchState& st, int ply) {
  Sink<side, false> out{st.pos, nullptr};
  Legal<side, false>(st, ply, out);
  return out.count;
}

template <int side>
Move* ListT(const SearchState& st, int ply, Move* list) {
  Sink<side, true> out{st.pos, list};
  Legal<side, true>(st, ply, out);
  return out.list;
}

}  // namespace

int CountLegalMoves(const SearchState& st, int ply, int side) {
  return side == kWhite ? CountT<kWhite>(st, ply) : CountT<kBlack>(st, ply);
}

Move* GenLegalMoves(const SearchState& st, int ply, int side, Move* list) {
  return side == kWhite ? ListT<kWhite>(st, ply, list) : ListT<kBlack>(st, ply, list);
}

}  // namespace tolvak
