// The host's encodings of squares, pieces, moves and scores, and byte access to the
// host's records (little-endian integers at fixed offsets). Pure functions: the tests
// compile this file on its own.
#pragma once
#include <cstdint>
#include <cstring>

#include "board/types.h"

namespace tolvak::englib {

// Host square: 8 x file + rank; the engine's: 8 x rank + file. Swapping the two
// three-bit halves converts either way.
constexpr int SwapSquare(int square) { return ((square & 7) << 3) | ((square >> 3) & 7); }

// Host piece code (low four bits) to the engine's signed code.
int EnginePieceFromHost(uint8_t code);
// Engine piece (signed) to a host code; 0 for an empty square or no such piece.
uint8_t HostPieceFromEngine(int piece);
// Host promotion code (2 queen, 3 knight, 4 bishop, 5 rook) to the engine's piece, 0 for any other.
int EnginePromotionFromHost(uint8_t code);
uint8_t HostPromotionFromEngine(int piece);

struct HostMove {
  uint8_t from;
  uint8_t to;
  uint8_t zero;
  uint8_t promote;
};
HostMove HostMoveFromEngine(Move m);
inline bool SameHostMove(const HostMove& a, const HostMove& b) {
  return a.from == b.from && a.to == b.to && a.promote == b.promote;
}

struct HostScore {
  int16_t value;
  int16_t kind;  // 1 centipawns, 2 moves to mate
};
// s from the root side's view; a score equal to draw_value reads as 0.
HostScore HostScoreFromEngine(int s, int draw_value);

// --- record access ---
inline uint32_t ReadU32(const uint8_t* record, int offset) {
  const uint8_t* p = record + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadI32(const uint8_t* record, int offset) { return static_cast<int32_t>(ReadU32(record, offset)); }
inline int16_t ReadI16(const uint8_t* record, int offset) {
  const uint8_t* p = record + offset;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline void WriteU32(uint8_t* record, int offset, uint32_t v) {
  uint8_t* p = record + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void WriteI16(uint8_t* record, int offset, int v) {
  uint8_t* p = record + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<unsigned>(v) >> 8);
}
inline void WriteHostMove(uint8_t* record, int offset, const HostMove& m) {
  record[offset] = m.from;
  record[offset + 1] = m.to;
  record[offset + 2] = 0;
  record[offset + 3] = m.promote;
}
inline HostMove ReadHostMove(const uint8_t* record, int offset) {
  return HostMove{record[offset], record[offset + 1], record[offset + 2], record[offset + 3]};
}

// --- record layouts (byte offsets) ---
namespace line_report {
constexpr int kHostWordA = 8;   // callback's third argument
constexpr int kHostWordB = 12;
constexpr int kHostWordC = 16;  // callback's second argument
constexpr int kContent = 20;
constexpr int kZero = 88;
constexpr int kMainCount = 90;
constexpr int kMainMoves = 92;
constexpr int kMainSeconds = 220;
constexpr int kLineCount = 226;
constexpr int kLineLengths = 228;
constexpr int kLines = 356;
constexpr int kLineValues = 8548;
constexpr int kLineKinds = 8676;
constexpr int kLineSeconds = 8804;
constexpr int kCleared = 9062;
constexpr int kMainValue = 10088;
constexpr int kMainKind = 10090;
constexpr int kSize = 10092;
constexpr int kMaxMoves = 32;
constexpr int kMaxLines = 64;
constexpr uint32_t kFlagMain = 0x1;
constexpr uint32_t kFlagList = 0x2;
constexpr uint32_t kFlagScore = 0x10;
constexpr uint32_t kFlagTime = 0x10000;
constexpr uint32_t kFlagListExtra = 0x20000;
}  // namespace line_report

namespace small_report {
constexpr int kField = 20;  // move: position; depth: iteration; node: nodes; memory: kilobytes
constexpr int kSecond = 22;  // move: root move count; depth: 0
constexpr int kMove = 24;    // move report's HostMove; node report's first zero word
constexpr int kNodeZero2 = 28;
constexpr int kSize = 32;
}  // namespace small_report

namespace request {
constexpr int kBoard = 24;
constexpr int kNewGame = 88;
constexpr int kSide = 89;
constexpr int kEpFile = 90;
constexpr int kCastling = 91;
constexpr int kMoves = 92;
constexpr int kMoveCount = 2140;
constexpr int kLinesWanted = 2142;
constexpr int kMode = 2146;
constexpr int kTimeLeft = 2148;
constexpr int kIncrement = 2152;
constexpr int kMovesToControl = 2160;
constexpr int kDepthLimit = 2164;
constexpr int kPonder = 2166;
constexpr int kSize = 2168;
constexpr int kMaxMoves = 512;
}  // namespace request

// The option block and its 40-byte descriptors. Pointer fields hold 32-bit byte offsets
// from the start of the record that holds them (see README, "Engine library").
namespace options {
constexpr int kBlockSize = 0;
constexpr int kBlockZero = 4;
constexpr int kBlockWords = 8;  // three host words at 8, 12, 16
constexpr int kBlockCount = 20;
constexpr int kBlockFirst = 24;
constexpr uint32_t kBlockBytes = 28;
constexpr int kDescSize = 0;
constexpr int kDescChanged = 4;
constexpr int kDescType = 8;
constexpr int kDescNameLength = 12;
constexpr int kDescName = 16;
constexpr int kDescValueSize = 20;
constexpr int kDescDefault = 24;
constexpr int kDescValue = 28;
constexpr int kDescMin = 32;
constexpr int kDescMax = 36;
constexpr uint32_t kDescBytes = 40;
}  // namespace options

// Table sizing from the host's memory argument (kilobytes, low 24 bits).
struct TableSizes {
  uint32_t trans;  // N: entries of each depth-preferred table
  uint32_t pawn;   // P
  uint32_t kilobytes;
};
TableSizes SizeTables(uint32_t memory_kb);

// The host's clock fields turned into the search's limits (hundredths of a second).
struct TimeBudget {
  int time_left;  // the clock and the increment as the search reads them
  int increment;
  int target_time;
  int absolute_limit;
  bool sudden_death;
};
TimeBudget BudgetTime(int time_left_seconds, int increment_seconds, int moves_to_control);

}  // namespace tolvak::englib
