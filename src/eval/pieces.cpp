// King safety, opening development and the piece terms. Every term is written once for
// a side C (1 White, 0 Black) from that side's view; the callers subtract Black's.
#include "board/search_state.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/eval_tables.h"

namespace tolvak {

using namespace evaltab;

namespace {

// Zero means the square is no outpost at all. Knights count the value twice, bishops once.
constexpr Table64 kOutpostListing = {{
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 3, 6, 6, 3, 0, 0,  //
    0, 0, 4, 5, 5, 4, 0, 0,  //
    0, 0, 0, 2, 2, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
}};
// Here a higher value is worse: it is the starting danger for a king on that square, lowest on g1
// with 1.
constexpr Table64 kKingSafetyListing = {{
    8, 5, 6, 8, 8, 6, 5, 8,  //
    8, 5, 6, 8, 8, 6, 5, 8,  //
    8, 5, 6, 8, 8, 6, 5, 8,  //
    8, 5, 6, 8, 8, 6, 5, 8,  //
    8, 5, 6, 8, 8, 6, 5, 8,  //
    6, 4, 6, 7, 7, 6, 4, 6,  //
    4, 3, 3, 7, 7, 3, 2, 2,  //
    4, 2, 3, 5, 5, 2, 1, 2,  //
}};
constexpr Table64 kOutpost = FromRank8First(kOutpostListing);            // White's squares
constexpr Table64 kKingSafetyBase = FromRank8First(kKingSafetyListing);  // White's squares

// One above kEndingWeight, so king danger and the ending terms of either side cannot apply in the
// same position.
constexpr int kMiddleGameWeight = 15;  // both sides at least this: king safety counts
constexpr int kDangerCap = 30;
constexpr int kSpecialOpponent = 600;
constexpr int kEndingWeight = 14;  // opponent at most this: ending terms
constexpr int kTrappedRook = 50;
constexpr int kNoEscape = 3;

// Square s as seen by side C: White's squares are named, Black's are their mirror.
template <int C>
constexpr int Rel(int s) {
  // The mirror is its own inverse, so the same call turns a White-named square into C's square and
  // C's square back into a table index.
  return C == kWhite ? s : s ^ 56;
}
template <int C>
constexpr int RelRank(int s) {
  return C == kWhite ? Rank(s) : 7 - Rank(s);
}

// Holds copies taken from the position, so a view has to be built again after a move. View fills
// the members by position; their order here and in both of its lists must stay the same.
struct SideView {
  Bitboard pawns, knights, bishops, rooks, queens, men;
  int king, pieces;
};

template <int C>
SideView View(const Position& pos) {
  if constexpr (C == kWhite) {
    return {pos.w_pawn,  pos.w_knight,     pos.w_bishop, pos.w_rook,
            pos.w_queen, pos.white_occupied, pos.white_king, pos.white_pieces};
  } else {
    return {pos.b_pawn,  pos.b_knight,     pos.b_bishop, pos.b_rook,
            pos.b_queen, pos.black_occupied, pos.black_king, pos.black_pieces};
  }
}

// In the middle game a king on the a- or h-file is treated as standing one file further in, h1 as
// g1, so closeness to it is measured from there. Danger still uses the real square.
int EffectiveKing(int king, bool middle_game) {
  if (!middle_game) return king;
  if (File(king) == 0) return king + 1;
  if (File(king) == 7) return king - 1;
  return king;
}

// One wing's fianchetto and intruder checks; `g2`, `g3`, the bishop squares and `f3` are
// White's names for the king side (b2, b3, a1/c1/b2 and c3 for the queen side).
template <int C>
int WingHoles(const SideView& own, const SideView& enemy, int king, int g2, int g3,
              const int (&bishop_squares)[3], int f3) {
  int r = 0;
  // With the pawn at home neither the fianchetto credit nor the intruder charge applies.
  if (own.pawns & Sq(Rel<C>(g2))) return 0;
  const int h = Distance(king, Rel<C>(g2));
  Bitboard fianchetto = 0;
  for (int s : bishop_squares) fianchetto |= Sq(Rel<C>(s));
  // The credit needs all three: the pawn on g3, the king exactly one step from g2, and a bishop on
  // one of the listed squares.
  if ((own.pawns & Sq(Rel<C>(g3))) && h == 1 && (own.bishops & fianchetto)) r -= 2;
  // Without an enemy queen an intruder on f3 costs nothing.
  if (((enemy.pawns | enemy.bishops) & Sq(Rel<C>(f3))) && enemy.queens) r += 10;
  return r;
}

template <int C>
int Danger(const SearchState& st, int ply, const SideView& own, const SideView& enemy,
           int kingside, int queenside) {
  const int king = own.king;
  const int castle = C == kWhite ? st.ply_state[ply].castle_white : st.ply_state[ply].castle_black;
  // Read from the scratch area, so all_pawns must already match the position when this runs.
  const Bitboard pawns = st.eval.all_pawns;
  int r = kKingSafetyBase.v[Rel<C>(king)];
  if (castle > 0) {
    // While castling rights remain, the shelter of the wing the king can still go to counts, not
    // the one it stands on. Bit 1 is the king side and is preferred: rights of 3 or 1 take the
    // king side, 2 the queen side.
    r += (castle & 1) ? kingside : queenside;
  } else {
    const bool king_side = File(king) >= 4;
    r += king_side ? kingside : queenside;
    if (king_side) {
      r += WingHoles<C>(own, enemy, king, G2, G3, {F1, H1, G2}, F3);
    } else {
      r += WingHoles<C>(own, enemy, king, B2, B3, {A1, C1, B2}, C3);
    }
    // A king still on the d- or e-file pays 3 for each of these two files that holds no pawn of
    // either colour, up to 6.
    if (File(king) == (king_side ? 4 : 3)) {
      if (!(pawns & kMasks.file[3])) r += 3;
      if (!(pawns & kMasks.file[4])) r += 3;
    }
  }
  return Min(r, kDangerCap);
}

// Castling and shelter in the opening, from C's view.
template <int C>
int CastlingTerm(const SearchState& st, int ply, const SideView& own, const SideView& enemy,
                 int kingside_defects, int queenside_defects) {
  // Positive values are remaining rights and zero means they are lost; a negative value takes the
  // wing from the king's file below. The callers only come here when the rights at the root are
  // positive, so zero or less means a change within the line searched.
  const int o = C == kWhite ? st.ply_state[ply].castle_white : st.ply_state[ply].castle_black;
  const int at_root = C == kWhite ? st.ply_state[1].castle_white : st.ply_state[1].castle_black;
  const bool program = st.root_side == C;
  int t = 0;
  if (o == 0) t -= program ? 40 : 20;
  // Defects weigh more against a strong opponent and more for the program's own king. With a queen
  // and 20 enemy pieces, w is 2 * 20 + 10 = 50, so 4 defects give -200 / 10 = -20 for the program
  // and -200 / 15 = -13 for the other side.
  const int w = (enemy.queens ? 2 : 1) * enemy.pieces + 10;
  const int k = program ? 10 : 15;
  const int kingside = -(w * kingside_defects) / k;
  const int queenside = -(w * queenside_defects) / k;
  int own_wing = 0, other_wing = 0;
  if (o < 0) {
    const int f = File(own.king);
    // White's king in the middle has no wing; Black's on the e-file counts as queen side.
    const bool on_kingside = f >= 5;
    const bool on_queenside = C == kWhite ? f <= 2 : f <= 4;
    if (on_kingside) {
      own_wing = kingside;
      other_wing = queenside;
    } else if (on_queenside) {
      own_wing = queenside;
      other_wing = kingside;
    }
  }
  // One of two rights was given up on the way: the wing that is left is compared with the one that
  // was lost.
  if (at_root == 3 && (o == 1 || o == 2)) {
    own_wing = o == 1 ? kingside : queenside;
    other_wing = o == 1 ? queenside : kingside;
  }
  // Both values are zero or negative, so this charges only for having the worse wing: -20 against
  // -8 costs 12. The better wing earns nothing, and with no wing chosen both are 0.
  if (own_wing < other_wing) t += own_wing - other_wing;
  // Rights kept but not used cost 20, so a line in which the king has castled comes out ahead of
  // one that waits.
  if (o > 0) t -= 20;
  return t;
}

// Squares along both diagonals up to and including the first man.
int DiagonalReach(int s, Bitboard occupied) {
  int n = 0;
  constexpr int kSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const auto& d : kSteps) {
    int r = Rank(s) + d[0], f = File(s) + d[1];
    while (r >= 0 && r < 8 && f >= 0 && f < 8) {
      // Counted before the test for a man, so the square of the first man of either colour is
      // included. A bishop on d4 of an empty board gets 13, one on c1 behind pawns on b2 and d2
      // gets 2.
      ++n;
      if (occupied & Sq(SquareOf(r, f))) break;
      r += d[0];
      f += d[1];
    }
  }
  return n;
}

// The first man left or right of s on its rank is one of `targets`.
bool SeesAlongRank(int s, Bitboard occupied, Bitboard targets) {
  for (int f = File(s) - 1; f >= 0; --f) {
    const Bitboard b = Sq(SquareOf(Rank(s), f));
    if (occupied & b) {
      if (targets & b) return true;
      // Only the left side is finished here; the right side may still show a target.
      break;
    }
  }
  for (int f = File(s) + 1; f < 8; ++f) {
    const Bitboard b = Sq(SquareOf(Rank(s), f));
    if (occupied & b) return (targets & b) != 0;
  }
  return false;
}

// Another rook of `rooks` on s's file with nothing between the two.
bool RookBehindOnFile(int s, Bitboard rooks, Bitboard occupied) {
  // The square s itself is taken out, or the rook would find itself. The other rook may stand on
  // either side of s, so both rooks of a pair get true.
  for (Bitboard b = rooks & kMasks.file[File(s)] & ~Sq(s); b; b &= b - 1) {
    const int o = HighestSquare(b);
    if (!(occupied & kMasks.file[File(s)] & kMasks.ranks_between[Rank(s)][Rank(o)])) return true;
  }
  return false;
}

template <int C>
int PieceTermsOfSide(const SearchState& st) {
  // Depends on earlier steps: the pawn record from EvaluatePawns, the effective kings from
  // EvaluateKingSafety, and all_pawns.
  const Position& pos = st.pos;
  const SideView own = View<C>(pos);
  const SideView enemy = View<C ^ 1>(pos);
  const PawnHashEntry& rec = st.eval.pawn_record;
  const Bitboard occupied = pos.white_occupied | pos.black_occupied;
  const Bitboard all_pawns = st.eval.all_pawns;
  const int enemy_king_eff = C == kWhite ? st.eval.black_king_eff : st.eval.white_king_eff;
  const uint8_t own_passed = C == kWhite ? rec.white_passed_files : rec.black_passed_files;
  const uint8_t enemy_passed = C == kWhite ? rec.black_passed_files : rec.white_passed_files;
  const uint8_t enemy_weak_files = C == kWhite ? rec.black_weak_files : rec.white_weak_files;
  const int enemy_weak_count = C == kWhite ? rec.black_weak_count : rec.white_weak_count;
  const int32_t* knight_table =
      C == kWhite ? piece_tables.knight_table_white : piece_tables.knight_table_black;
  const int32_t* bishop_table =
      C == kWhite ? piece_tables.bishop_table_white : piece_tables.bishop_table_black;
  const int32_t* rook_table = C == kWhite ? piece_tables.rook_table_white : piece_tables.rook_table_black;
  const int32_t* queen_table = C == kWhite ? piece_tables.queen_table_white : piece_tables.queen_table_black;
  const int32_t* king_table = C == kWhite ? piece_tables.king_table_white : piece_tables.king_table_black;
  // Looks at the opponent's weight alone, so one side can already be scored by ending terms while
  // the other is not.
  const bool enemy_ending = enemy.pieces <= kEndingWeight;
  const int up = C == kWhite ? 8 : -8;
  int s = 0;

  // King: centralise in the ending; a king boxed in by its pawns or its own rook.
  const int king = own.king;
  if (enemy_ending) s += king_table[king];
  if (RelRank<C>(king) == 0) {
    // Collects the two or three squares directly in front of the king. The charge applies only if
    // own pawns fill all of them; on h1 that means g2 and h2.
    Bitboard escape = 0;
    for (int f = File(king) - 1; f <= File(king) + 1; ++f) {
      if (f >= 0 && f < 8) escape |= Sq(Rel<C>(SquareOf(1, f)));
    }
    if ((own.pawns & escape) == escape) s -= kNoEscape;
    struct Trap {
      int king;
      int rooks[3];
    };
    // Named for White and mirrored by Rel. Shorter lists repeat a square to fill three places,
    // which does no harm because the squares are joined into one mask. That mask also means two
    // rooks in the corner are charged once.
    static constexpr Trap kTraps[6] = {
        {F1, {G1, H1, H2}}, {G1, {H1, H2, H2}}, {H1, {H2, H2, H2}},
        {C1, {B1, A1, A2}}, {B1, {A1, A2, A2}}, {A1, {A2, A2, A2}},
    };
    for (const Trap& t : kTraps) {
      if (Rel<C>(t.king) != king) continue;
      Bitboard corner = 0;
      for (int r : t.rooks) corner |= Sq(Rel<C>(r));
      if (own.rooks & corner) s -= kTrappedRook;
    }
  }

  // Knights: centre, outposts no enemy pawn can ever attack, closeness to the enemy king.
  for (Bitboard b = own.knights; b; b &= b - 1) {
    const int sq = HighestSquare(b);
    s += knight_table[sq];
    const int v = kOutpost.v[Rel<C>(sq)];
    if (v && !(enemy.pawns & kMasks.adjacent_ahead[C][sq])) {
      // On d6 this gives 12, and 14 with a pawn defending the knight.
      s += 2 * v;
      if (own.pawns & kMasks.pawn_attacks[C ^ 1][sq]) s += 2;
    }
    // Next to the king this is worth 6, at distance 4 nothing, and at distance 7 it costs 6.
    s += 8 - 2 * Distance(sq, enemy_king_eff);
  }

  // Bishops: mobility, outposts, tropism; the pair; a lone bishop in the ending.
  for (Bitboard b = own.bishops; b; b &= b - 1) {
    const int sq = HighestSquare(b);
    // Five reachable squares are the zero point: a bishop shut in with 2 gets -9, one with 13 gets
    // +24.
    s += (DiagonalReach(sq, occupied) - 5) * 3 + bishop_table[sq];
    const int v = kOutpost.v[Rel<C>(sq)];
    if (v && !(enemy.pawns & kMasks.adjacent_ahead[C][sq])) s += v;
    s += 8 - 2 * Distance(sq, enemy_king_eff);
  }
  const int bishops = Count(own.bishops);
  // Only the number counts, so two bishops on squares of the same colour also earn this.
  if (bishops >= 2) {
    s += enemy_ending ? 50 : 25;
  } else if (bishops == 1 && enemy_ending) {
    // Own pawns on the bishop's colour cost 5 each. Pawns of either side on both the a-c and f-h
    // files bring 30 back.
    const Bitboard colour = IsDark(HighestSquare(own.bishops)) ? kMasks.dark_squares
                                                               : ~kMasks.dark_squares;
    s -= 5 * Count(own.pawns & colour);
    const Bitboard queenside = kMasks.file[0] | kMasks.file[1] | kMasks.file[2];
    const Bitboard kingside = kMasks.file[5] | kMasks.file[6] | kMasks.file[7];
    if ((all_pawns & queenside) && (all_pawns & kingside)) s += 30;
  }

  // Rooks: open and half-open files, behind passers, the seventh rank.
  const int enemy_king_file = File(enemy_king_eff);
  const Bitboard seventh = kMasks.rank[C == kWhite ? 6 : 1];
  // The seventh rank is worth something only with enemy pawns on it or the enemy king behind it on
  // its back rank.
  const bool seventh_matters =
      (enemy.pawns & seventh) || RelRank<C>(enemy.king) == 7;
  for (Bitboard b = own.rooks; b; b &= b - 1) {
    const int sq = HighestSquare(b);
    const int f = File(sq);
    // Must use the same layout as the file sets in the pawn record, where the a-file is 0x80.
    const uint8_t bit = static_cast<uint8_t>(0x80 >> f);
    const Bitboard own_on_file = own.pawns & kMasks.file[f];
    const Bitboard enemy_on_file = enemy.pawns & kMasks.file[f];
    s += rook_table[sq];
    if (!own_on_file && !enemy_on_file) {
      // The higher value needs an enemy that is not in the ending and its king on this file or a
      // neighbouring one.
      s += !enemy_ending && Abs(f - enemy_king_file) <= 1 ? 40 : 20;
      if (RookBehindOnFile(sq, own.rooks, occupied)) s += 8;
    } else if (!own_on_file) {
      s += (enemy_weak_files & bit) ? 18 : 8;
    }
    s += 2 * (4 - Abs(f - enemy_king_file));
    if ((own_passed & bit) && own_on_file) {
      // The foremost own pawn on the file. The rook has to stand behind it, and an enemy man
      // directly in front of the pawn cancels the bonus.
      const int p = C == kWhite ? HighestSquare(own_on_file) : LowestSquare(own_on_file);
      if (RelRank<C>(sq) < RelRank<C>(p) && !(enemy.men & Sq(p + up))) {
        s += 16;
        // Two connected rooks behind the pawn get 8 each, together no more than a single rook's
        // 16.
        if (RookBehindOnFile(sq, own.rooks, occupied)) s -= 8;
      }
    }
    if ((enemy_passed & bit) && enemy_on_file) {
      // The enemy pawn furthest advanced from its own side; behind it means on a higher rank as C
      // counts, hence the opposite comparison.
      const int p = C == kWhite ? LowestSquare(enemy_on_file) : HighestSquare(enemy_on_file);
      if (RelRank<C>(sq) > RelRank<C>(p)) s += 16;
    }
    // Added for each rook and independent of its file, so two rooks against three weak pawns gain
    // 18.
    s += 3 * enemy_weak_count;
    if (RelRank<C>(sq) == 6 && seventh_matters) {
      if (!enemy_ending) {
        s += 24;
      } else if (own_passed && RelRank<C>(enemy.king) == 7 &&
                 !(enemy.men & seventh & ~kMasks.file[0] & ~kMasks.file[7])) {
        s += 56;
      } else {
        s += 36;
      }
      if (SeesAlongRank(sq, occupied, own.rooks | own.queens)) s += 12;
    }
  }

  // Queens: centre, the seventh next to a rook, closeness to the enemy king.
  for (Bitboard b = own.queens; b; b &= b - 1) {
    const int sq = HighestSquare(b);
    s += queen_table[sq];
    if (RelRank<C>(sq) == 6 && seventh_matters && SeesAlongRank(sq, occupied, own.rooks)) s += 20;
    const int r = Abs(Rank(sq) - Rank(enemy_king_eff));
    const int f = Abs(File(sq) - File(enemy_king_eff));
    // File distance counts twice, through Max and on its own, so being on the king's file matters
    // more than being on its rank: seven ranks away gives 7, seven files away -14. The shift
    // rounds negative values down, so -9 becomes -5.
    s += ((3 * (4 - Max(r, f))) >> 1) - 3 * f + 12;
  }
  return s;
}

}  // namespace

// Returns the score from White's view. It needs the pawn record of the same position for the
// shelter counts and must run before EvaluatePieces, which uses the effective kings set here.
int EvaluateKingSafety(SearchState& st, int ply) {
  const Position& pos = st.pos;
  EvalScratch& sc = st.eval;
  const SideView white = View<kWhite>(pos);
  const SideView black = View<kBlack>(pos);
  int special = 0;
  if (!king_safety_switch) {
    const bool no_h_pawn = !((pos.w_pawn | pos.b_pawn) & kMasks.file[7]);
    if (st.root_side == kWhite && File(pos.white_king) >= 4 && no_h_pawn && pos.b_rook && pos.b_queen) {
      special = -kSpecialOpponent;
    }
    if (st.root_side == kBlack && File(pos.black_king) >= 4 && no_h_pawn && pos.w_rook && pos.w_queen) {
      special = kSpecialOpponent;
    }
  }
  const bool middle_game =
      pos.white_pieces >= kMiddleGameWeight && pos.black_pieces >= kMiddleGameWeight;
  // Set before the early return, because the piece terms use them in every phase.
  sc.white_king_eff = EffectiveKing(pos.white_king, middle_game);
  sc.black_king_eff = EffectiveKing(pos.black_king, middle_game);
  if (!middle_game) {
    // Cleared so that no danger from an earlier position remains in the scratch area.
    sc.white_danger = 0;
    sc.black_danger = 0;
    return special;
  }
  const PawnHashEntry& rec = sc.pawn_record;
  sc.white_danger = Danger<kWhite>(st, ply, white, black, rec.white_kingside_shelter,
                                   rec.white_queenside_shelter);
  sc.black_danger = Danger<kBlack>(st, ply, black, white, rec.black_kingside_shelter,
                                   rec.black_queenside_shelter);
  // Each side's danger is scaled by the weight of the attacking side: 24 against a danger of 12
  // gives 72. Shifting each product separately keeps the score exactly opposite when the colours
  // are swapped; shifting the difference would round towards Black.
  return special + ((pos.white_pieces * sc.black_danger) >> 2) -
         ((pos.black_pieces * sc.white_danger) >> 2);
}

int EvaluateDevelopment(SearchState& st, int ply) {
  const Position& pos = st.pos;
  const SideView white = View<kWhite>(pos);
  const SideView black = View<kBlack>(pos);
  const PlyState& node = st.ply_state[ply];
  int s = 0;
  // A knight or bishop in front of the c-pawn in a d4 opening without e4.
  const bool d4_centre = !(pos.w_pawn & Sq(E4)) && (pos.w_pawn & Sq(D4));
  // These charges for blocked pawns apply only to the root side, so the sign is negative for White
  // and positive for Black.
  if (st.root_side == kWhite && d4_centre && (pos.w_pawn & Sq(C2)) &&
      ((pos.w_knight | pos.w_bishop) & Sq(C3))) {
    s -= 6;
  }
  if (st.root_side == kBlack && d4_centre && (pos.b_pawn & Sq(C7)) &&
      ((pos.b_knight | pos.b_bishop) & Sq(C6))) {
    s += 6;
  }
  // Centre pawns that cannot move.
  if (st.root_side == kWhite && (((pos.w_pawn & Sq(D2)) && pos.board[D3]) ||
                              ((pos.w_pawn & Sq(E2)) && pos.board[E3]))) {
    s -= 12;
  }
  if (st.root_side == kBlack && (((pos.b_pawn & Sq(D7)) && pos.board[D6]) ||
                              ((pos.b_pawn & Sq(E7)) && pos.board[E6]))) {
    s += 12;
  }
  // Minor pieces at home, worse with the queen already out.
  const Bitboard white_home = Sq(B1) | Sq(C1) | Sq(F1) | Sq(G1);
  const Bitboard black_home = Sq(B8) | Sq(C8) | Sq(F8) | Sq(G8);
  const int white_undeveloped = Count((pos.w_knight | pos.w_bishop) & white_home);
  const int black_undeveloped = Count((pos.b_knight | pos.b_bishop) & black_home);
  s -= 10 * white_undeveloped;
  s += 10 * black_undeveloped;
  // The test is for the queen's absence from d1, so a queen that has been exchanged counts as out
  // as well. Two minor pieces at home and no queen on d1 cost 20 + 12 = 32.
  if ((white_undeveloped > 1 || node.castle_white > 0) && pos.board[D1] != QUEEN) s -= 12;
  if ((black_undeveloped > 1 || node.castle_black > 0) && pos.board[D8] != -QUEEN) s += 12;
  // Castling: lost rights, and the shelter of the wing the king is on or keeps for.
  const PawnHashEntry& rec = st.eval.pawn_record;
  // Tests the rights at the root, not at this node, so that a line which gives them up is still
  // charged.
  if (st.ply_state[1].castle_white > 0) {
    s += CastlingTerm<kWhite>(st, ply, white, black, rec.white_kingside_shelter,
                              rec.white_queenside_shelter);
  }
  if (st.ply_state[1].castle_black > 0) {
    s -= CastlingTerm<kBlack>(st, ply, black, white, rec.black_kingside_shelter,
                              rec.black_queenside_shelter);
  }
  return s;
}

// Both sides run through the same template, so a new term written there enters with the right sign
// for each colour.
int EvaluatePieces(SearchState& st) {
  return PieceTermsOfSide<kWhite>(st) - PieceTermsOfSide<kBlack>(st);
}

}  // namespace tolvak
