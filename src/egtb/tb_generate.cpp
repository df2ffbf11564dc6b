// Retrograde generation of distance-to-mate tables in the probe's own file layout.
//
// Distances are counted in plies: a win in d plies has d odd, a loss d even (0 =
// mated). Pass d takes the positions settled at distance d and walks their
// predecessors (moves taken back): a predecessor of a loss is a win in d + 1; a
// predecessor of a win becomes a candidate loss in d + 1 and is confirmed by
// generating all its moves. Captures and promotions leave the table; their values
// come from the smaller tables, which are generated (or loaded) first.
//
// Every lookup goes through EPDTBGenIndex and TablebaseLocate, exactly as the probe
// does, so a value can only be stored where the probe will look for it. Indices that
// the probe can never produce (for example a second copy of a position that the
// symmetry step would have folded) and impossible positions are written as 127.
#include "egtb/tb_generate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "egtb/tb_files.h"
#include "epd/epd_kit.h"

namespace tolvak {

namespace {

struct HeldTable {
  std::vector<int8_t> bytes[2];
};
std::map<int, HeldTable> held_tables;

// ---- Geometry ------------------------------------------------------------------

struct Geometry {
  uint64_t knight[64];
  uint64_t king[64];
  uint64_t between[64][64];  // squares strictly between two aligned squares
  uint8_t line[64][64];      // 1 orthogonal, 2 diagonal, 0 not aligned
};

const Geometry& Geo() {
  static const std::unique_ptr<Geometry> g = [] {
    auto geo = std::make_unique<Geometry>();
    std::memset(geo.get(), 0, sizeof(Geometry));
    for (int s = 0; s < 64; ++s) {
      int f = s & 7, r = s >> 3;
      for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
          int nf = f + df, nr = r + dr;
          if (nf < 0 || nf > 7 || nr < 0 || nr > 7) continue;
          int ad = std::abs(df), ar = std::abs(dr);
          if ((ad == 1 && ar == 2) || (ad == 2 && ar == 1)) geo->knight[s] |= 1ULL << (8 * nr + nf);
          if (ad <= 1 && ar <= 1 && (ad || ar)) geo->king[s] |= 1ULL << (8 * nr + nf);
        }
      for (int t = 0; t < 64; ++t) {
        if (t == s) continue;
        int tf = t & 7, tr = t >> 3;
        int df = tf - f, dr = tr - r;
        int kind = 0;
        if (df == 0 || dr == 0) kind = 1;
        else if (std::abs(df) == std::abs(dr)) kind = 2;
        if (!kind) continue;
        geo->line[s][t] = static_cast<uint8_t>(kind);
        int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int x = f + sf, y = r + sr; x != tf || y != tr; x += sf, y += sr)
          geo->between[s][t] |= 1ULL << (8 * y + x);
      }
    }
    return geo;
  }();
  return *g;
}

// ---- The generator's board: at most five men --------------------------------

struct GenBoard {
  int n;
  int white_count;
  int sq[kTbGenMaxMen];    // -1 when captured
  int code[kTbGenMaxMen];  // kit colour-piece codes
  int8_t at[64];
  uint64_t occ;

  void Clear() {
    std::memset(at, -1, sizeof at);
    occ = 0;
  }
  void Place(int i, int s) {
    sq[i] = s;
    at[s] = static_cast<int8_t>(i);
    occ |= 1ULL << s;
  }
  void Lift(int i) {
    at[sq[i]] = -1;
    occ &= ~(1ULL << sq[i]);
    sq[i] = -1;
  }
  int King(int side) const { return side == kKitWhite ? 0 : white_count; }
  int First(int side) const { return side == kKitWhite ? 0 : white_count; }
  int End(int side) const { return side == kKitWhite ? white_count : n; }
};

bool AttackedBy(const GenBoard& b, int target, int by_side) {
  const Geometry& g = Geo();
  for (int i = b.First(by_side); i < b.End(by_side); ++i) {
    int s = b.sq[i];
    if (s < 0) continue;
    switch (KitCodeType(b.code[i])) {
      case kKitPawn: {
        int f = s & 7, r = s >> 3, tr = by_side == kKitWhite ? r + 1 : r - 1;
        if ((target >> 3) == tr && std::abs((target & 7) - f) == 1) return true;
        break;
      }
      case kKitKnight:
        if (g.knight[s] >> target & 1) return true;
        break;
      case kKitKing:
        if (g.king[s] >> target & 1) return true;
        break;
      default: {
        int type = KitCodeType(b.code[i]);
        int l = g.line[s][target];
        if (!l) break;
        if (type == kKitRook && l != 1) break;
        if (type == kKitBishop && l != 2) break;
        if ((g.between[s][target] & b.occ) == 0) return true;
        break;
      }
    }
  }
  return false;
}

bool InCheck(const GenBoard& b, int side) { return AttackedBy(b, b.sq[b.King(side)], side ^ 1); }

constexpr int kRays[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Calls f(man, to) for each target square of a man's non-pawn moves (empty squares
// and, when captures is true, enemy-occupied squares).
template <typename F>
void PieceTargets(const GenBoard& b, int i, bool captures, F&& f) {
  const Geometry& g = Geo();
  int s = b.sq[i], type = KitCodeType(b.code[i]), side = KitCodeColour(b.code[i]);
  auto ok = [&](int t) {
    int j = b.at[t];
    return j < 0 || (captures && KitCodeColour(b.code[j]) != side);
  };
  if (type == kKitKnight || type == kKitKing) {
    uint64_t m = type == kKitKnight ? g.knight[s] : g.king[s];
    while (m) {
      int t = __builtin_ctzll(m);
      m &= m - 1;
      if (ok(t)) f(t);
    }
    return;
  }
  int d0 = type == kKitBishop ? 4 : 0, d1 = type == kKitRook ? 4 : 8;
  for (int d = d0; d < d1; ++d) {
    int x = (s & 7) + kRays[d][0], y = (s >> 3) + kRays[d][1];
    while (x >= 0 && x < 8 && y >= 0 && y < 8) {
      int t = 8 * y + x;
      if (b.at[t] >= 0) {
        if (ok(t)) f(t);
        break;
      }
      f(t);
      x += kRays[d][0];
      y += kRays[d][1];
    }
  }
}

// A legal move: f(man, from, to, captured man or -1, promotion type or -1), called
// with the move made on b; b is restored after f returns.
template <typename F>
void ForEachLegalMove(GenBoard& b, int side, F&& fn) {
  for (int i = b.First(side); i < b.End(side); ++i) {
    int from = b.sq[i];
    if (from < 0) continue;
    auto play = [&](int to, int promo) {
      int j = b.at[to];
      int old_code = b.code[i];
      if (j >= 0) b.Lift(j);
      b.Lift(i);
      b.Place(i, to);
      if (promo >= 0) b.code[i] = KitCode(side, promo);
      if (!InCheck(b, side)) fn(i, from, to, j, promo);
      b.code[i] = old_code;
      b.Lift(i);
      b.Place(i, from);
      if (j >= 0) b.Place(j, to);
    };
    if (KitCodeType(b.code[i]) == kKitPawn) {
      int dir = side == kKitWhite ? 8 : -8;
      int r = from >> 3, f = from & 7;
      int last = side == kKitWhite ? 7 : 0, start = side == kKitWhite ? 1 : 6;
      int ahead = from + dir;
      auto targets = [&](int to) {
        if ((to >> 3) == last) {
          for (int p = kKitKnight; p <= kKitQueen; ++p) play(to, p);
        } else {
          play(to, -1);
        }
      };
      if (b.at[ahead] < 0) {
        targets(ahead);
        if (r == start && b.at[ahead + dir] < 0) play(ahead + dir, -1);
      }
      for (int df : {-1, 1}) {
        int nf = f + df;
        if (nf < 0 || nf > 7) continue;
        int to = ahead + df;
        int j = b.at[to];
        if (j >= 0 && KitCodeColour(b.code[j]) != side) targets(to);
      }
    } else {
      PieceTargets(b, i, true, [&](int to) { play(to, -1); });
    }
  }
}

// ---- Indices ----------------------------------------------------------------------

struct Table {
  const TablebaseDescriptor* d;
  int id;
};

// The probe's assignment: men of one kind take their squares in increasing order.
// sq holds the men's squares in the descriptor's order (White's men, then Black's).
long CanonicalSquares(const Table& t, const int* sq) {
  int squares[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  const int white = t.d->side_count[0];
  for (int i = 0; i < t.d->men; ++i) {
    if (i < white) squares[0][i] = sq[i]; else squares[1][i - white] = sq[i];
  }
  for (int side = 0; side < 2; ++side) {
    int c = t.d->side_count[side];
    for (int k = 1; k < c; ++k)
      for (int m = k; m > 0 && t.d->man_code[side][m] == t.d->man_code[side][m - 1] &&
                      squares[side][m] < squares[side][m - 1];
           --m)
        std::swap(squares[side][m], squares[side][m - 1]);
  }
  return EPDTBGenIndex(*t.d, squares);
}

long Canonical(const Table& t, const GenBoard& b) { return CanonicalSquares(t, b.sq); }

bool Decode(const Table& t, long index, GenBoard& b) {
  int squares[2][4];
  TablebaseDecodeIndex(*t.d, index, squares);
  b.Clear();
  b.white_count = t.d->side_count[0];
  b.n = t.d->men;
  for (int i = 0; i < b.n; ++i) {
    int side = i < b.white_count ? 0 : 1, k = i < b.white_count ? i : i - b.white_count;
    int s = squares[side][k];
    b.code[i] = t.d->man_code[side][k];
    if (b.at[s] >= 0) return false;
    if (KitCodeType(b.code[i]) == kKitPawn && ((s >> 3) == 0 || (s >> 3) == 7)) return false;
    b.Place(i, s);
  }
  return true;
}

inline int Transform(int s, int g) {
  int f = s & 7, r = s >> 3;
  if (g & 4) std::swap(f, r);
  if (g & 1) f = 7 - f;
  if (g & 2) r = 7 - r;
  return 8 * r + f;
}

// The board images under the table's symmetries (8 pawnless, 2 with pawns).
int SymmetryCount(const Table& t) { return t.d->pawnless ? 8 : 2; }


// ---- Child values from smaller tables ---------------------------------------

struct Value {
  int kind;  // 0 draw, 1 win, 2 loss, 3 unknown
  int plies;
};

Value FromByte(int b) {
  if (b == 0) return {0, 0};
  if (b >= 1 && b <= 126) return {1, 2 * (127 - b) - 1};
  if (b >= -126 && b <= -1) return {2, 2 * (126 + b)};
  return {3, 0};
}

Value ProbeHeld(const GenBoard& b, int active) {
  int16_t board[64];
  for (int s = 0; s < 64; ++s) board[s] = kKitEmpty;
  for (int i = 0; i < b.n; ++i)
    if (b.sq[i] >= 0) board[b.sq[i]] = static_cast<int16_t>(b.code[i]);
  int id, colour;
  long index;
  if (!TablebaseLocate(board, active, &id, &colour, &index)) return {3, 0};
  auto it = held_tables.find(id);
  if (it == held_tables.end()) return {3, 0};
  return FromByte(it->second.bytes[colour][static_cast<size_t>(index)]);
}

// ---- Worker threads -------------------------------------------------------------

int gen_threads = 1;

// Runs f(worker, begin, end) over [0, total) in chunks handed out in turn to at most
// `threads` workers (worker 0 is the calling thread).
template <typename F>
void ParallelFor(int threads, long total, long chunk, F&& f) {
  if (total <= 0) return;
  std::atomic<long> next{0};
  auto work = [&](int w) {
    for (;;) {
      long b = next.fetch_add(chunk, std::memory_order_relaxed);
      if (b >= total) return;
      f(w, b, std::min(total, b + chunk));
    }
  };
  const int n = static_cast<int>(std::min<long>(threads, (total + chunk - 1) / chunk));
  std::vector<std::thread> pool;
  for (int w = 1; w < n; ++w) pool.emplace_back(work, w);
  work(0);
  for (std::thread& t : pool) t.join();
}

// The workers of one pass share the state bytes: every access that can meet another
// worker's write is atomic (relaxed; the passes are ordered by joining the workers).
inline uint8_t Ld(uint8_t& x) { return std::atomic_ref<uint8_t>(x).load(std::memory_order_relaxed); }
inline void St(uint8_t& x, int v) {
  std::atomic_ref<uint8_t>(x).store(static_cast<uint8_t>(v), std::memory_order_relaxed);
}
inline bool Cas(uint8_t& x, uint8_t expected, int v) {
  return std::atomic_ref<uint8_t>(x).compare_exchange_strong(expected, static_cast<uint8_t>(v),
                                                             std::memory_order_relaxed);
}
inline uint8_t Xchg(uint8_t& x, int v) {
  return std::atomic_ref<uint8_t>(x).exchange(static_cast<uint8_t>(v), std::memory_order_relaxed);
}

// ---- The solver -----------------------------------------------------------------

enum : uint8_t { kOpen = 0, kWin = 1, kLoss = 2, kBroken = 3, kFixedDraw = 4, kDone = 0x80 };
constexpr uint8_t kEscape = 255;  // a conversion move that does not lose
constexpr int kMaxPlies = 252;
constexpr uint32_t kSettled = 0xFFFFFFFF;  // a list entry with nothing to walk

// Each distance d is handled in two passes over the positions waiting at d: the first
// settles them (a loss only when every move is confirmed to lose), the second walks
// back from the settled ones. Neither pass depends on the order of the list, so any
// number of workers writes the same table.
struct Solver {
  Table t;
  long n;
  int threads = 1;
  std::vector<uint8_t> state[2], dist[2], conv_win[2], conv_floor[2], stamp[2];

  // Entries (index, side in the top bit) waiting at each distance, per worker.
  std::vector<std::vector<std::vector<uint32_t>>> bucket;
  std::vector<int> longest_of;
  int longest = 0;
  std::atomic<bool> unknown_child{false};
  bool duplicates = false;  // two men of the same kind

  void Push(int w, int d, int side, long idx) {
    if (d > kMaxPlies) return;
    bucket[static_cast<size_t>(w)][static_cast<size_t>(d)].push_back(static_cast<uint32_t>(idx) |
                                                                      (static_cast<uint32_t>(side) << 31));
  }

  // Index of the board's image under symmetry g (see Transform).
  long ImageIndex(const GenBoard& b, int g) const {
    int sq[kTbGenMaxMen];
    for (int i = 0; i < b.n; ++i) sq[i] = Transform(b.sq[i], g);
    return CanonicalSquares(t, sq);
  }

  int Symmetry(int k) const { return k == 0 ? 0 : (t.d->pawnless ? k : 1); }

  bool Reachable(const GenBoard& b, long idx) const {
    for (int k = 0; k < SymmetryCount(t); ++k)
      if (ImageIndex(b, Symmetry(k)) == idx) return true;
    return false;
  }

  void InitPosition(int w, long idx) {
    GenBoard b;
    bool ok = Decode(t, idx, b);
    bool reachable = ok && Reachable(b, idx);
    for (int side = 0; side < 2; ++side) {
      size_t u = static_cast<size_t>(idx);
      if (!reachable || InCheck(b, side ^ 1)) {
        state[side][u] = kBroken;
        continue;
      }
      int moves = 0, in_table = 0, best_win = 0, floor = 0;
      bool escape = false;
      ForEachLegalMove(b, side, [&](int, int, int, int captured, int promo) {
        ++moves;
        if (captured < 0 && promo < 0) {
          ++in_table;
          return;
        }
        Value v = ProbeHeld(b, side ^ 1);
        if (v.kind == 2) {
          if (!best_win || v.plies + 1 < best_win) best_win = v.plies + 1;
        } else if (v.kind == 1) {
          floor = std::max(floor, v.plies + 1);
        } else {
          if (v.kind == 3) unknown_child.store(true, std::memory_order_relaxed);
          escape = true;
        }
      });
      if (moves == 0) {
        if (InCheck(b, side)) {
          state[side][u] = kLoss;
          Push(w, 0, side, idx);
        } else {
          state[side][u] = kFixedDraw;
        }
        continue;
      }
      conv_win[side][u] = static_cast<uint8_t>(std::min(best_win, 254));
      conv_floor[side][u] = escape ? kEscape : static_cast<uint8_t>(std::min(floor, 254));
      if (best_win) Push(w, best_win, side, idx);
      else if (in_table == 0 && !escape) Push(w, floor, side, idx);
    }
  }

  void Init() {
    for (int side = 0; side < 2; ++side) {
      state[side].assign(static_cast<size_t>(n), kOpen);
      dist[side].assign(static_cast<size_t>(n), 0);
      conv_win[side].assign(static_cast<size_t>(n), 0);
      conv_floor[side].assign(static_cast<size_t>(n), 0);
      stamp[side].assign(static_cast<size_t>(n), 0);
    }
    bucket.assign(static_cast<size_t>(threads), std::vector<std::vector<uint32_t>>(kMaxPlies + 2));
    longest_of.assign(static_cast<size_t>(threads), 0);
    for (int side = 0; side < 2; ++side)
      for (int i = 1; i < t.d->side_count[side]; ++i)
        if (t.d->man_code[side][i] == t.d->man_code[side][i - 1]) duplicates = true;
    ParallelFor(threads, n, 4096, [&](int w, long b, long e) {
      for (long idx = b; idx < e; ++idx) InitPosition(w, idx);
    });
  }

  // The loss distance if every move loses, -1 otherwise.
  int VerifyLoss(int side, long idx) {
    size_t u = static_cast<size_t>(idx);
    if (conv_win[side][u] || conv_floor[side][u] == kEscape) return -1;
    GenBoard b;
    Decode(t, idx, b);
    int worst = conv_floor[side][u];
    bool lost = true;
    ForEachLegalMove(b, side, [&](int, int, int, int captured, int promo) {
      if (!lost || captured >= 0 || promo >= 0) return;
      size_t c = static_cast<size_t>(Canonical(t, b));
      uint8_t s = Ld(state[side ^ 1][c]) & 0x7F;
      if (s != kWin) {
        lost = false;
        return;
      }
      worst = std::max(worst, Ld(dist[side ^ 1][c]) + 1);
    });
    return lost ? worst : -1;
  }

  // Whether every symmetric image of b has the same index. It has unless two men
  // are alike (the probe orders them by square before the symmetry step) or, without
  // pawns, the restricted man stands on a diagonal (where the step is not unique).
  bool IndexInvariant(const GenBoard& b) const {
    if (duplicates) return false;
    if (!t.d->pawnless) return true;
    int i = t.d->restricted_side == 0 ? t.d->restricted_index : t.d->side_count[0] + t.d->restricted_index;
    int s = b.sq[i];
    return (s & 7) != (s >> 3) && (s & 7) + (s >> 3) != 7;
  }

  void Notify(int w, int mover, size_t p, int d, bool loss) {
    if (Ld(state[mover][p]) != kOpen) return;
    if (loss) {
      if (!Cas(state[mover][p], kOpen, kWin)) return;
      St(dist[mover][p], d + 1);
      Push(w, d + 1, mover, static_cast<long>(p));
    } else if (Xchg(stamp[mover][p], d + 1) != d + 1) {
      Push(w, d + 1, mover, static_cast<long>(p));
    }
  }

  // Walks the moves into q taken back. Every index of a predecessor's position is
  // told, so the value reaches whichever index the probe computes for it.
  void Propagate(int w, int side, long idx, int d) {
    GenBoard img;
    Decode(t, idx, img);
    const int mover = side ^ 1;  // the side that made the move into q
    const bool loss = (d % 2) == 0;
    for (int i = img.First(mover); i < img.End(mover); ++i) {
      int from = img.sq[i];
      auto back = [&](int to) {
        img.Lift(i);
        img.Place(i, to);
        if (!InCheck(img, side)) {
          if (IndexInvariant(img)) {
            Notify(w, mover, static_cast<size_t>(Canonical(t, img)), d, loss);
          } else {
            long seen[8];
            int count = 0;
            for (int k = 0; k < SymmetryCount(t); ++k) {
              long p = ImageIndex(img, Symmetry(k));
              if (std::find(seen, seen + count, p) != seen + count) continue;
              seen[count++] = p;
              Notify(w, mover, static_cast<size_t>(p), d, loss);
            }
          }
        }
        img.Lift(i);
        img.Place(i, from);
      };
      if (KitCodeType(img.code[i]) == kKitPawn) {
        int r = from >> 3;
        if (mover == kKitWhite) {
          if (r - 1 >= 1 && img.at[from - 8] < 0) {
            back(from - 8);
            if (r == 3 && img.at[from - 16] < 0) back(from - 16);
          }
        } else {
          if (r + 1 <= 6 && img.at[from + 8] < 0) {
            back(from + 8);
            if (r == 4 && img.at[from + 16] < 0) back(from + 16);
          }
        }
      } else {
        // Targets are taken from the board before the man moves.
        int targets[28], count = 0;
        PieceTargets(img, i, false, [&](int to) { targets[count++] = to; });
        for (int j = 0; j < count; ++j) back(targets[j]);
      }
    }
  }

  // Whether the entry becomes final at d in the hands of worker w: a win at an odd
  // distance, a loss at an even one once every move is confirmed to lose. Duplicate
  // entries race for the done bit; exactly one of them is walked back.
  bool Settle(int w, int d, uint32_t entry) {
    int side = static_cast<int>(entry >> 31);
    long idx = static_cast<long>(entry & 0x7FFFFFFF);
    size_t u = static_cast<size_t>(idx);
    uint8_t s = Ld(state[side][u]);
    if (s & kDone) return false;
    if (s == kOpen) {
      uint8_t value = kWin;
      if (d % 2 == 0) {
        int l = VerifyLoss(side, idx);
        if (l < 0) return false;
        if (l > d) {
          Push(w, l, side, idx);
          return false;
        }
        value = kLoss;
      }
      St(dist[side][u], d);
      if (!Cas(state[side][u], kOpen, value | kDone)) return false;
    } else {
      if (!((s == kWin || s == kLoss) && Ld(dist[side][u]) == d)) return false;
      if (!Cas(state[side][u], s, s | kDone)) return false;
    }
    longest_of[static_cast<size_t>(w)] = std::max(longest_of[static_cast<size_t>(w)], d);
    return true;
  }

  void Run() {
    const size_t workers = static_cast<size_t>(threads);
    for (int d = 0; d <= kMaxPlies; ++d) {
      std::vector<std::vector<uint32_t>> lists(workers);
      std::vector<long> start(workers + 1, 0);
      for (size_t w = 0; w < workers; ++w) {
        lists[w].swap(bucket[w][static_cast<size_t>(d)]);
        start[w + 1] = start[w] + static_cast<long>(lists[w].size());
      }
      const long total = start[workers];
      // Calls f on every entry of [b, e) of the lists taken end to end.
      auto range = [&](long b, long e, auto&& f) {
        size_t w = 0;
        while (start[w + 1] <= b) ++w;
        for (long k = b; k < e; ++k) {
          while (start[w + 1] <= k) ++w;
          f(lists[w][static_cast<size_t>(k - start[w])]);
        }
      };
      // 1. Settle every waiting entry; the ones not to be walked are blanked.
      ParallelFor(threads, total, 512, [&](int w, long b, long e) {
        range(b, e, [&](uint32_t& entry) {
          if (!Settle(w, d, entry)) entry = kSettled;
        });
      });
      // 2. Walk back from the settled ones.
      ParallelFor(threads, total, 512, [&](int w, long b, long e) {
        range(b, e, [&](uint32_t& entry) {
          if (entry != kSettled)
            Propagate(w, static_cast<int>(entry >> 31), static_cast<long>(entry & 0x7FFFFFFF), d);
        });
      });
    }
    for (int l : longest_of) longest = std::max(longest, l);
  }

  // Frees what only the passes needed, then turns each side into its value bytes
  // (one side at a time, to keep the peak low).
  void Write(std::vector<int8_t> out[2], TbGenStats* st) {
    for (int side = 0; side < 2; ++side) {
      std::vector<uint8_t>().swap(conv_win[side]);
      std::vector<uint8_t>().swap(conv_floor[side]);
      std::vector<uint8_t>().swap(stamp[side]);
    }
    decltype(bucket)().swap(bucket);
    struct Counts {
      long wins = 0, losses = 0, draws = 0, unreachable = 0;
    };
    for (int side = 0; side < 2; ++side) {
      out[side].assign(static_cast<size_t>(n), 0);
      std::vector<Counts> counts(static_cast<size_t>(threads));
      ParallelFor(threads, n, 1 << 16, [&](int w, long b, long e) {
        Counts& c = counts[static_cast<size_t>(w)];
        for (long idx = b; idx < e; ++idx) {
          size_t u = static_cast<size_t>(idx);
          uint8_t s = state[side][u] & 0x7F;
          int8_t byte = 0;
          if (s == kBroken) {
            byte = kTbByteNoInfo;
            ++c.unreachable;
          } else if (s == kWin) {
            byte = static_cast<int8_t>(127 - (dist[side][u] + 1) / 2);
            ++c.wins;
          } else if (s == kLoss) {
            byte = static_cast<int8_t>(dist[side][u] / 2 - 126);
            ++c.losses;
          } else {
            ++c.draws;
          }
          out[side][u] = byte;
        }
      });
      for (const Counts& c : counts) {
        st->wins[side] += c.wins;
        st->losses[side] += c.losses;
        st->draws[side] += c.draws;
        st->unreachable[side] += c.unreachable;
      }
      std::vector<uint8_t>().swap(state[side]);
      std::vector<uint8_t>().swap(dist[side]);
    }
  }
};

// ---- Files and dependencies -----------------------------------------------------

bool MakePath(int id, int colour, const char* dir, char* path, size_t size) {
  const char* ext = colour == kKitWhite ? ".tbw" : ".tbb";
  int len = dir && *dir ? std::snprintf(path, size, "%s/%s%s", dir, tb_descriptors[id].name, ext)
                        : std::snprintf(path, size, "%s%s", tb_descriptors[id].name, ext);
  return len > 0 && static_cast<size_t>(len) < size;
}

// A dependency already on disk is used when both files have exactly the table's size.
bool LoadFile(int id, const char* dir, HeldTable& into) {
  for (int colour = 0; colour < 2; ++colour) {
    char path[320];
    if (!MakePath(id, colour, dir, path, sizeof path)) return false;
    FILE* f = OpenRegularFile(path);
    if (f == nullptr) return false;
    into.bytes[colour].assign(static_cast<size_t>(tb_descriptors[id].size), 0);
    bool ok = std::fread(into.bytes[colour].data(), 1, into.bytes[colour].size(), f) == into.bytes[colour].size() &&
              std::fgetc(f) == EOF;
    std::fclose(f);
    if (!ok) return false;
  }
  return true;
}

// Both files are written under temporary names in the same folder and renamed over
// the targets only when both were written whole, so a full disk or a file-size limit
// leaves no part of the table behind (a complete older pair stays as it was).
bool WriteFile(int id, const char* dir, const HeldTable& table, char* error, size_t error_size) {
  char path[2][320];
  std::string temp[2];
  bool made[2] = {false, false};
  auto fail = [&](const char* what, const char* target, int err) {
    for (int c = 0; c < 2; ++c)
      if (made[c]) unlink(temp[c].c_str());
    std::snprintf(error, error_size, "cannot %s %s: %s", what, target, std::strerror(err));
    return false;
  };
  for (int colour = 0; colour < 2; ++colour) {
    if (!MakePath(id, colour, dir, path[colour], sizeof path[colour])) {
      return fail("write", tb_descriptors[id].name, ENAMETOOLONG);
    }
    temp[colour] = std::string(path[colour]) + ".XXXXXX";
    int fd = mkstemp(temp[colour].data());
    if (fd < 0) return fail("create", path[colour], errno);
    made[colour] = true;
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
      int err = errno;
      close(fd);
      return fail("write", path[colour], err);
    }
    const std::vector<int8_t>& bytes = table.bytes[colour];
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              fsync(fileno(f)) == 0;
    int err = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return fail("write", path[colour], err ? err : EIO);
  }
  for (int colour = 0; colour < 2; ++colour)
    if (std::rename(temp[colour].c_str(), path[colour]) != 0) {
      int err = errno;
      if (colour == 1) unlink(path[0]);  // half a pair would be read against the other half
      made[0] = false;
      return fail("rename", path[colour], err);
    }
  return true;
}

// Tables one move away: a capture of one man, a promotion, or both at once.
std::vector<int> Dependencies(const TablebaseDescriptor& d) {
  std::vector<int> ids;
  auto add = [&](int counts[2][6]) {
    bool reversed;
    int id = FindTablebase(counts, &reversed);
    if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (int mover = 0; mover < 2; ++mover) {
    int other = mover ^ 1;
    for (int victim = -1; victim <= kKitQueen; ++victim) {
      if (victim >= 0 && d.type_count[other][victim] == 0) continue;
      for (int promo = -1; promo <= kKitQueen; ++promo) {
        if (promo == kKitPawn) continue;
        if (promo >= 0 && d.type_count[mover][kKitPawn] == 0) continue;
        if (victim < 0 && promo < 0) continue;
        int counts[2][6];
        std::memcpy(counts, d.type_count, sizeof counts);
        if (victim >= 0) --counts[other][victim];
        if (promo >= 0) {
          --counts[mover][kKitPawn];
          ++counts[mover][promo];
        }
        add(counts);
      }
    }
  }
  return ids;
}

bool Ensure(int id, const char* dir, bool must_generate, FILE* log, TbGenStats* stats, char* error,
            size_t error_size) {
  if (held_tables.count(id)) return true;
  const TablebaseDescriptor& d = tb_descriptors[id];
  if (d.men > kTbGenMaxMen) {
    std::snprintf(error, error_size, "%s has %d men; the generator makes tables of at most %d", d.name, d.men,
                  kTbGenMaxMen);
    return false;
  }
  if (!must_generate) {
    HeldTable loaded;
    if (LoadFile(id, dir, loaded)) {
      if (log) std::fprintf(log, "%s: using the files already in %s\n", d.name, dir);
      held_tables[id] = std::move(loaded);
      return true;
    }
  }
  for (int dep : Dependencies(d))
    if (!Ensure(dep, dir, false, log, nullptr, error, error_size)) return false;

  auto start = std::chrono::steady_clock::now();
  Solver solver;
  solver.threads = gen_threads;
  solver.t = {&d, id};
  solver.n = d.size;
  solver.Init();
  if (solver.unknown_child) {
    std::snprintf(error, error_size, "%s: a smaller table has no value for a reachable position", d.name);
    return false;
  }
  solver.Run();
  TbGenStats local{};
  local.positions = d.size;
  HeldTable table;
  solver.Write(table.bytes, &local);
  local.longest_plies = solver.longest;
  if (solver.longest > 2 * 126) {
    std::snprintf(error, error_size, "%s: a mate distance does not fit in a value byte", d.name);
    return false;
  }
  if (!WriteFile(id, dir, table, error, error_size)) return false;
  local.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (log)
    std::fprintf(log, "%s: %ld positions per side, longest mate %d plies, %.2f s\n", d.name, d.size,
                 solver.longest, local.seconds);
  if (stats) *stats = local;
  held_tables[id] = std::move(table);
  return true;
}

}  // namespace

bool GenerateTablebase(const char* name, const char* directory, FILE* log, TbGenStats* stats, char* error,
                       size_t error_size) {
  if (tb_descriptors[0].men == 0) InitTablebaseIds();
  int id = FindTablebaseByName(name);
  if (id < 0) {
    std::snprintf(error, error_size, "unknown tablebase name: %s", name);
    return false;
  }
  held_tables.erase(id);  // a named table is always made afresh
  TbGenStats local{};
  bool ok = Ensure(id, directory, true, log, &local, error, error_size);
  if (ok && stats) *stats = local;
  return ok;
}

void ReleaseGeneratedTables() { held_tables.clear(); }

void SetTbGenThreads(int threads) { gen_threads = std::clamp(threads, 1, kTbGenMaxThreads); }

int TbGenThreads() { return gen_threads; }

const std::vector<int8_t>* GeneratedTable(int id, int colour) {
  auto it = held_tables.find(id);
  if (it == held_tables.end() || colour < 0 || colour > 1) return nullptr;
  return &it->second.bytes[colour];
}

}  // namespace tolvak
