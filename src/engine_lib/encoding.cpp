#include "engine_lib/encoding.h"

#include <algorithm>

namespace tolvak::englib {

namespace {

constexpr int8_t kPieceFromHost[16] = {0, KING,  QUEEN,  KNIGHT,  BISHOP,  ROOK,  PAWN,  0,
                                       0, -KING, -QUEEN, -KNIGHT, -BISHOP, -ROOK, -PAWN, 0};

constexpr uint32_t kMemoryBits = 0xFFFFFF;
constexpr int64_t kBytesPerTransSlot = 106;  // what each N costs with its share of the pawn table
constexpr int64_t kTransBytes = 96;          // two 16-byte depth entries and four always-store entries per N
constexpr int64_t kPawnBytes = 20;
constexpr uint32_t kMinTrans = 4096;
constexpr uint32_t kMinPawn = 2048;
constexpr int kMaxTime = 10000000;  // seconds; beyond this the hundredths would not fit an int

uint32_t FloorPowerOfTwo(int64_t limit) {
  uint64_t n = 1;
  while (n * 2 <= static_cast<uint64_t>(limit) && n < (1ULL << 31)) n *= 2;
  return static_cast<uint32_t>(n);
}

int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

int EnginePieceFromHost(uint8_t code) { return kPieceFromHost[code & 15]; }

uint8_t HostPieceFromEngine(int piece) {
  for (uint8_t code = 1; code < 15; ++code)
    if (piece != 0 && kPieceFromHost[code] == piece) return code;
  return 0;
}

int EnginePromotionFromHost(uint8_t code) {
  switch (code) {
    case 2: return QUEEN;
    case 3: return KNIGHT;
    case 4: return BISHOP;
    case 5: return ROOK;
    default: return 0;
  }
}

uint8_t HostPromotionFromEngine(int piece) {
  switch (piece) {
    case QUEEN: return 2;
    case ROOK: return 5;
    case BISHOP: return 4;
    case KNIGHT: return 3;
    default: return 0;
  }
}

HostMove HostMoveFromEngine(Move m) {
  return HostMove{static_cast<uint8_t>(SwapSquare(MoveFrom(m))), static_cast<uint8_t>(SwapSquare(MoveTo(m))), 0,
                  HostPromotionFromEngine(MovePromote(m))};
}

HostScore HostScoreFromEngine(int s, int draw_value) {
  constexpr int kMate = 32768;
  constexpr int kMateThreshold = 32668;
  if (s > -kMateThreshold && s < kMateThreshold) {
    return HostScore{static_cast<int16_t>(s == draw_value ? 0 : s), 1};
  }
  int moves = 0;
  if (s >= -kMate && s <= kMate) moves = s > 0 ? (kMate - s) / 2 : -((kMate + s) / 2);
  return HostScore{static_cast<int16_t>(moves), 2};
}

TableSizes SizeTables(uint32_t memory_kb) {
  const int64_t bytes = static_cast<int64_t>(memory_kb & kMemoryBits) * 1024;
  uint32_t n = FloorPowerOfTwo(bytes / kBytesPerTransSlot);
  if (n < kMinTrans) n = kMinTrans;
  // A budget the transposition tables already use up leaves the pawn table at its
  // largest size, N (the remainder counts as unlimited, as the host expects).
  const int64_t rest = bytes - kTransBytes * n;
  uint32_t p = rest >= 0 ? FloorPowerOfTwo(rest / kPawnBytes) : n;
  if (p < kMinPawn) p = kMinPawn;
  if (p > n) p = n;
  const uint64_t used = kTransBytes * static_cast<uint64_t>(n) + kPawnBytes * static_cast<uint64_t>(p) + 512;
  return TableSizes{n, p, static_cast<uint32_t>(used / 1024)};
}

TimeBudget BudgetTime(int time_left_seconds, int increment_seconds, int moves_to_control) {
  // A negative clock, increment or move count is read as none left; absurd clocks are capped.
  const int t = Clamp(time_left_seconds, 0, kMaxTime) * 100;
  const int inc = Clamp(increment_seconds, 0, kMaxTime) * 100;
  TimeBudget b{t, inc, t, 0, moves_to_control == 32767};
  if (!b.sudden_death) {
    // Zero moves to go plays like one: the whole clock is the target either way.
    const int m = moves_to_control < 1 ? 1 : moves_to_control;
    b.target_time = t / m;
    b.absolute_limit = static_cast<int>(std::min(6LL * b.target_time, static_cast<long long>(t / 2)));
  } else if (inc > 0) {
    b.target_time = t / 30 + inc;
    if (t < 3000) b.target_time = inc;
    if (t < 1500) b.target_time = inc / 2;
    b.absolute_limit = t / 2;
  } else {
    b.target_time = t / 35;
    b.absolute_limit = static_cast<int>(std::min(6LL * b.target_time, static_cast<long long>(t / 2)));
  }
  return b;
}

}  // namespace tolvak::englib
