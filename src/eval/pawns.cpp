// Pawn structure: a score and a record that depend on the pawns alone (plus the
// root side, the phase tables and two weight thresholds, all folded into the record
// key), so both are cached in the pawn hash table.
#include <cstring>

#include "board/search_state.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/eval_tables.h"

namespace tolvak {

using namespace evaltab;

namespace {

constexpr int kDuo = 3;
constexpr int kWeak = 12;
constexpr int kWeakTwiceAttacked = 16;  // backward pawn whose stop square two enemy pawns hit
constexpr int kDoubled = 2;
constexpr int kRam = 10;
constexpr int kPassedBase[8] = {0, 8, 16, 24, 48, 64, 128, 0};  // by rank from the own side
constexpr int kIsolatedDifference[9] = {0, -12, -24, -48, -84, -120, -180, -240, -300};
constexpr int kMobileTable[5] = {-12, 0, 12, 18, 24};
constexpr int kMobileMinPawns = 5;  // both sides need more pawns than this
constexpr int kMobileWeightLimit = 14;

struct SideResult {
  int score = 0;  // from this side's view
  int isolated = 0;
  int mobile = 0;
  uint8_t weak_count = 0;
  uint8_t weak_files = 0;
  uint8_t passed_files = 0;
  uint8_t passer_supported = 0;
};

template <int C>
constexpr int Up() {
  return C == kWhite ? 8 : -8;
}
template <int C>
constexpr int RelRank(int s) {
  return C == kWhite ? Rank(s) : 7 - Rank(s);
}
constexpr uint8_t FileBit(int f) { return static_cast<uint8_t>(0x80 >> f); }

// The squares own pawns can reach by single steps without being stopped by a pawn or
// by two more enemy attackers of the next square than own pawns beside them.
template <int C>
Bitboard SafeAdvanceArea(Bitboard own, Bitboard enemy, Bitboard all) {
  Bitboard area = 0;
  for (Bitboard b = own; b; b &= b - 1) {
    int t = HighestSquare(b);
    while (RelRank<C>(t) < 6) {
      area |= Sq(t);
      const int ahead = t + Up<C>();
      if (all & Sq(ahead)) break;
      const int e = Count(enemy & kMasks.pawn_attacks[C][ahead]);
      const int d = Count(own & kMasks.beside[t]);
      if (e - d == 2) break;
      t = ahead;
    }
  }
  return area;
}

// A pawn on file `file` behind s walks up to s's rank over squares that hold no pawn and
// that no enemy pawn attacks.
template <int C>
bool SupporterComesUp(int s, int file, Bitboard own, Bitboard enemy, Bitboard all) {
  if (file < 0 || file > 7) return false;
  const Bitboard behind = own & kMasks.adjacent_behind[C][s] & kMasks.file[file];
  if (!behind) return false;
  int t = C == kWhite ? HighestSquare(behind) : LowestSquare(behind);
  const int target_rank = RelRank<C>(s);
  while (RelRank<C>(t) < target_rank) {
    t += Up<C>();
    if (all & Sq(t)) return false;
    if (enemy & kMasks.pawn_attacks[C][t]) return false;
  }
  return true;
}

// Files on the same side of the board beyond `file` in direction `dir` (one or two away).
constexpr Bitboard NearFiles(int file, int dir) {
  Bitboard m = 0;
  for (int k = 1; k <= 2; ++k) {
    const int f = file + dir * k;
    if (f >= 0 && f < 8) m |= kMasks.file[f];
  }
  return m;
}

template <int C>
SideResult EvaluateSide(const Position& pos, Bitboard area, const int32_t* table,
                        bool mobile_counts) {
  const Bitboard own = C == kWhite ? pos.w_pawn : pos.b_pawn;
  const Bitboard enemy = C == kWhite ? pos.b_pawn : pos.w_pawn;
  const Bitboard all = own | enemy;
  SideResult r;
  for (Bitboard b = own; b; b &= b - 1) {
    const int s = HighestSquare(b);
    const int f = File(s);
    const int ahead = s + Up<C>();
    r.score += table[s];
    bool weak = false;
    if (!(own & kMasks.adjacent_files[f])) {
      ++r.isolated;
      weak = true;
    } else {
      if (own & kMasks.beside[s]) r.score += kDuo;
      // Backward: it cannot advance safely and no neighbour can come up to protect it.
      bool test = true;
      int k = 0;
      if (enemy & kMasks.file_ahead[C][s]) {
        test = false;
      } else if (Count(own & kMasks.pawn_attacks[C ^ 1][s]) >
                 Count(enemy & kMasks.pawn_attacks[C][s])) {
        test = false;
      } else {
        const int e = Count(enemy & kMasks.pawn_attacks[C][ahead]);
        const int d = Count(own & kMasks.beside[s]);
        if (e == 0) {
          // Black's pawn blocked by a pawn with nothing beside it is tested as well.
          test = C == kBlack && d == 0 && (all & Sq(ahead));
        } else if (e < d) {
          test = false;
        }
        k = e - d + 1;
      }
      if (test && !SupporterComesUp<C>(s, f - 1, own, enemy, all) &&
          !SupporterComesUp<C>(s, f + 1, own, enemy, all)) {
        weak = true;
        r.score -= k == 3 ? kWeakTwiceAttacked : kWeak;
      }
    }
    if (weak) {
      ++r.weak_count;
      r.weak_files |= FileBit(f);
    }
    if (Count(own & kMasks.file[f]) >= 2) r.score -= kDoubled;
    if (!(enemy & kMasks.passed_area[C][s]) && (!(all & kMasks.file_behind[C][s]) || !weak)) {
      r.score += kPassedBase[RelRank<C>(s)];
      r.passed_files |= FileBit(f);
      if (own & kMasks.supporters[C][s]) r.passer_supported = 1;
    }
    // Hidden passer: blocked on the sixth or seventh, but a neighbour breaks through.
    if (RelRank<C>(s) >= 5 && (enemy & Sq(ahead)) && !(enemy & kMasks.passed_area[C][ahead])) {
      const Bitboard upwards = kMasks.ranks_from[C][Rank(s)];
      const bool right = f < 7 && (own & Sq(s - Up<C>() + 1)) &&
                         !(enemy & NearFiles(f, 1) & upwards);
      const bool left = f > 0 && (own & Sq(s - Up<C>() - 1)) &&
                        !(enemy & NearFiles(f, -1) & upwards);
      if (right || left) r.score += kPassedBase[RelRank<C>(s)];
    }
    if (mobile_counts) {
      bool mobile = true;
      int t = s;
      for (int i = 0; i < 3 && RelRank<C>(t) <= 6; ++i, t += Up<C>()) {
        const int w = Count(area & kMasks.pawn_attacks[C ^ 1][t]);
        const int bl = Count(enemy & kMasks.pawn_attacks[C][t]);
        if (bl > 0) {
          mobile = w >= bl;
          break;
        }
        if (all & Sq(t + Up<C>())) {
          mobile = false;
          break;
        }
      }
      if (mobile) ++r.mobile;
    }
  }
  return r;
}

// Shelter defects of one wing for the side whose pawns are `own`; `home`, `third` are
// the shelter ranks (7 and 6 for Black), files listed from the edge inwards.
struct WingFiles {
  int edge, next, inner;
};

int WingDefects(Bitboard own, Bitboard enemy, int home, int third, int enemy_rank, WingFiles w) {
  int d = 0;
  auto file_defect = [&](int file, int missing, int open_enemy) {
    if (!(own & Sq(SquareOf(home, file)))) {
      if (own & Sq(SquareOf(third, file))) {
        d += 1;
      } else if (own & kMasks.file[file]) {
        d += 2;
      } else {
        d += missing;
      }
    }
    if (!(enemy & kMasks.file[file])) d += open_enemy;
  };
  file_defect(w.edge, 5, 5);
  file_defect(w.next, 5, 4);
  file_defect(w.inner, 4, 3);
  if (!(own & Sq(SquareOf(home, w.edge))) && !(own & Sq(SquareOf(home, w.inner)))) d += 2;
  const int lo = Min(w.edge, w.inner);
  for (int f = lo; f < lo + 3; ++f) {
    if (enemy & Sq(SquareOf(enemy_rank, f))) ++d;
  }
  return d;
}

uint8_t Byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void FileSpan(uint8_t bits, int& left, int& right) {
  left = 8;  // none: off the board on both sides
  right = -1;
  for (int f = 0; f < 8; ++f) {
    if (bits & FileBit(f)) {
      left = Min(left, f);
      right = Max(right, f);
    }
  }
}

Bitboard FilesFrom(int lo, int hi) {
  Bitboard m = 0;
  for (int f = Max(lo, 0); f <= Min(hi, 7); ++f) m |= kMasks.file[f];
  return m;
}

// Outside passer of `own` (files left..right) against the enemy's passers and pawns.
bool IsOutside(int left, int right, int enemy_left, int enemy_right, Bitboard all,
               Bitboard enemy_pawns) {
  if (right < 0) return false;
  if (!(left < enemy_left - 1 || right > enemy_right + 1)) return false;
  const bool on_left = left <= 3 && (all & FilesFrom(left + 2, 7)) &&
                       !(enemy_pawns & FilesFrom(0, left - 1));
  const bool on_right = right >= 4 && (all & FilesFrom(0, right - 2)) &&
                        !(enemy_pawns & FilesFrom(right + 1, 7));
  return on_left || on_right;
}

}  // namespace

int EvaluatePawns(SearchState& st) {
  const Position& pos = st.pos;
  PawnHashEntry& rec = st.eval.pawn_record;
  const uint32_t key = PawnRecordKey(st);
  PawnHashEntry* slot = st.eval.pawn_table ? st.eval.pawn_table->Slot(pos.pawn_hash_key) : nullptr;
  if (slot && slot->key == key) {
    ++st.pawn_hits;
    rec = *slot;
    return rec.score;
  }
  std::memset(&rec, 0, sizeof rec);
  rec.key = key;

  const Bitboard wp = pos.w_pawn;
  const Bitboard bp = pos.b_pawn;
  const Bitboard all = wp | bp;
  const Bitboard white_area = SafeAdvanceArea<kWhite>(wp, bp, all);
  const Bitboard black_area = SafeAdvanceArea<kBlack>(bp, wp, all);
  const SideResult w = EvaluateSide<kWhite>(pos, white_area, st.eval.pawn_table_white,
                                             pos.black_pieces <= kMobileWeightLimit);
  const SideResult b = EvaluateSide<kBlack>(pos, black_area, st.eval.pawn_table_black,
                                             pos.white_pieces <= kMobileWeightLimit);
  int score = w.score - b.score;

  if (w.isolated > b.isolated) score += kIsolatedDifference[w.isolated - b.isolated];
  if (b.isolated > w.isolated) score -= kIsolatedDifference[b.isolated - w.isolated];
  if (pos.white_pawns > kMobileMinPawns && pos.black_pawns > kMobileMinPawns) {
    score += kMobileTable[Min(w.mobile, 4)] - kMobileTable[Min(b.mobile, 4)];
  }
  // Rams: the program's own side avoids blocked positions.
  const int rams = Count(wp & (bp << 8));  // bit 63 - s: the square above s is s + 8
  score += st.root_side == kWhite ? -kRam * rams : kRam * rams;

  rec.white_weak_count = w.weak_count;
  rec.white_weak_files = w.weak_files;
  rec.white_passed_files = w.passed_files;
  rec.white_passer_supported = w.passer_supported;
  rec.black_weak_count = b.weak_count;
  rec.black_weak_files = b.weak_files;
  rec.black_passed_files = b.passed_files;
  rec.black_passer_supported = b.passer_supported;

  // Shelter defects: Black's on ranks 7/6 with White's advanced pawns on rank 5.
  int bq = WingDefects(bp, wp, 6, 5, 4, {0, 1, 2});
  int bk = WingDefects(bp, wp, 6, 5, 4, {7, 6, 5});
  if (st.root_side == kBlack && (wp & Sq(E3)) && (wp & Sq(D4)) && (wp & Sq(F4))) bk += 4;
  int wq = WingDefects(wp, bp, 1, 2, 3, {0, 1, 2});
  int wk = WingDefects(wp, bp, 1, 2, 3, {7, 6, 5});
  if (st.root_side == kWhite && (bp & Sq(D5)) && (bp & Sq(F5)) && (bp & Sq(E6))) wk += 4;
  rec.black_queenside_shelter = Byte(bq);
  rec.black_kingside_shelter = Byte(bk);
  rec.white_queenside_shelter = Byte(wq);
  rec.white_kingside_shelter = Byte(wk);

  int lw, rw, lb, rb;
  FileSpan(w.passed_files, lw, rw);
  FileSpan(b.passed_files, lb, rb);
  uint8_t flags = 0;
  if (IsOutside(lw, rw, lb, rb, all, bp) && (!b.passer_supported || w.passer_supported)) flags |= 1;
  if (IsOutside(lb, rb, lw, rw, all, wp) && (!w.passer_supported || b.passer_supported)) flags |= 2;
  if (!flags) {
    if (w.passer_supported && !b.passer_supported) flags = 1;
    if (b.passer_supported && !w.passer_supported) flags = 2;
  }
  rec.outside_passer_flags = flags;

  rec.score = static_cast<int16_t>(score);
  if (slot) *slot = rec;
  return score;
}

}  // namespace tolvak
