// A test host for the engine library: loads the built "Tolvak 15-20.eng" with dlopen,
// owns the five report records and builds search requests, and reads back what the
// engine sent through Func3 (recorded by the test host library Marvik32).
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_lib/encoding.h"
#include "host/marvik32.h"

namespace tolvak::englib::testing_host {

using Eng1Fn = int32_t (*)(void*, void*, void*, void*, void*, uint32_t, uint32_t);
using IntFn = int32_t (*)();
using VoidFn = void (*)();
using TextFn = const char* (*)();
using Eng9Fn = int32_t (*)(const void*);
using BlockFn = void* (*)();
using Eng14Fn = int32_t (*)(const void*);

// The pointers stay null when loading fails; the fixture tests handle before it calls through
// them.
struct EngineLibrary {
  void* handle = nullptr;
  Eng1Fn Eng1 = nullptr;
  IntFn Eng2 = nullptr;
  VoidFn Eng3 = nullptr;
  IntFn Eng4 = nullptr;
  IntFn Eng5 = nullptr;
  TextFn Eng6 = nullptr;
  TextFn Eng7 = nullptr;
  IntFn Eng8 = nullptr;
  Eng9Fn Eng9 = nullptr;
  IntFn Eng10 = nullptr;
  VoidFn Eng11 = nullptr;
  IntFn Eng12 = nullptr;
  BlockFn Eng13 = nullptr;
  Eng14Fn Eng14 = nullptr;
  IntFn Eng15 = nullptr;
};

// Loaded once per test binary; a load failure fails every test that asks.
inline EngineLibrary& Library() {
  static EngineLibrary lib = [] {
    EngineLibrary l;
    // RTLD_NOW resolves the library's function references here, so a missing Func3 fails the load
    // and not the first report.
    l.handle = dlopen(TOLVAK_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) return l;
    auto get = [&](const char* name) { return dlsym(l.handle, name); };
    l.Eng1 = reinterpret_cast<Eng1Fn>(get("Eng1"));
    l.Eng2 = reinterpret_cast<IntFn>(get("Eng2"));
    l.Eng3 = reinterpret_cast<VoidFn>(get("Eng3"));
    l.Eng4 = reinterpret_cast<IntFn>(get("Eng4"));
    l.Eng5 = reinterpret_cast<IntFn>(get("Eng5"));
    l.Eng6 = reinterpret_cast<TextFn>(get("Eng6"));
    l.Eng7 = reinterpret_cast<TextFn>(get("Eng7"));
    l.Eng8 = reinterpret_cast<IntFn>(get("Eng8"));
    l.Eng9 = reinterpret_cast<Eng9Fn>(get("Eng9"));
    l.Eng10 = reinterpret_cast<IntFn>(get("Eng10"));
    l.Eng11 = reinterpret_cast<VoidFn>(get("Eng11"));
    l.Eng12 = reinterpret_cast<IntFn>(get("Eng12"));
    l.Eng13 = reinterpret_cast<BlockFn>(get("Eng13"));
    l.Eng14 = reinterpret_cast<Eng14Fn>(get("Eng14"));
    l.Eng15 = reinterpret_cast<IntFn>(get("Eng15"));
    return l;
  }();
  return lib;
}

constexpr uint32_t kLineWords[3] = {0x11111111, 0x22222222, 0x33333333};  // offsets 8, 12, 16

// The host's five records, each with its own host words at 8 and 16.
struct HostRecords {
  alignas(8) uint8_t line[line_report::kSize] = {};
  alignas(8) uint8_t move[small_report::kSize] = {};
  alignas(8) uint8_t depth[small_report::kSize] = {};
  alignas(8) uint8_t node[small_report::kSize] = {};
  alignas(8) uint8_t memory[small_report::kSize] = {};
  HostRecords() {
    WriteU32(line, 8, kLineWords[0]);
    WriteU32(line, 12, kLineWords[1]);
    WriteU32(line, 16, kLineWords[2]);
    uint8_t* small[4] = {move, depth, node, memory};
    // The index marks the record: depth is number 1, so it carries 0xA1 at offset 8 and 0xB1 at
    // 16.
    for (int i = 0; i < 4; ++i) {
      WriteU32(small[i], 8, 0xA0 + static_cast<uint32_t>(i));
      WriteU32(small[i], 16, 0xB0 + static_cast<uint32_t>(i));
    }
  }
};

// One recorded callback with its record copy.
struct Call {
  uint32_t code;
  uint32_t word16;
  uint32_t word8;
  // The address the engine passed, which identifies the host's record; its contents may have
  // changed since, so read the copy in bytes.
  const void* record;
  std::vector<uint8_t> bytes;
};

// Copies the bytes out of the recorder, because the pointers Marvik32Get hands back do not outlive
// Marvik32Reset.
inline std::vector<Call> RecordedCalls() {
  std::vector<Call> out;
  for (size_t i = 0; i < Marvik32Count(); ++i) {
    Marvik32Call c{};
    if (!Marvik32Get(i, &c)) break;
    out.push_back(Call{c.code, c.word16, c.word8, c.record, std::vector<uint8_t>(c.bytes, c.bytes + c.size)});
  }
  return out;
}

inline std::vector<Call> CallsWithCode(const std::vector<Call>& calls, uint32_t code) {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.code == code) out.push_back(c);
  return out;
}

// Coordinates ("e2e4", "e7e8q") to a host move, and back.
inline HostMove Coord(const char* text) {
  HostMove m{0, 0, 0, 0};
  // Squares are numbered file by file, 8 * file + rank from 0: e2 is 8 * 4 + 1 = 33 and e4 is 35.
  // The text needs at least four characters.
  m.from = static_cast<uint8_t>(8 * (text[0] - 'a') + (text[1] - '1'));
  m.to = static_cast<uint8_t>(8 * (text[2] - 'a') + (text[3] - '1'));
  if (text[4]) {
    const char* promos = "qnbr";
    const char* at = std::strchr(promos, text[4]);
    // The position in "qnbr" plus 2 gives the code, so q is 2 and r is 5; another letter gives 0,
    // no promotion.
    m.promote = at ? static_cast<uint8_t>(2 + (at - promos)) : 0;
  }
  return m;
}
// The inverse of Coord; a promotion code outside 2 to 5 adds no letter.
inline std::string CoordText(const HostMove& m) {
  std::string s;
  s += static_cast<char>('a' + m.from / 8);
  s += static_cast<char>('1' + m.from % 8);
  s += static_cast<char>('a' + m.to / 8);
  s += static_cast<char>('1' + m.to % 8);
  if (m.promote >= 2 && m.promote <= 5) s += "qnbr"[m.promote - 2];
  return s;
}

// A search request.
struct Request {
  alignas(8) uint8_t bytes[request::kSize] = {};

  // A request starts as sudden death with 600 seconds. The setters return the request so that they
  // chain, and since Depth and SuddenDeath both write the mode, the later one wins.
  Request() { SuddenDeath(600, 0); }
  static Request NewGame() {
    Request r;
    r.bytes[request::kNewGame] = 1;
    return r;
  }
  // Placement, side, castling, en-passant fields of a FEN.
  static Request FromFen(const char* fen) {
    Request r;
    const char* p = fen;
    // A FEN lists the eighth rank first, each rank from the a-file on.
    int rank = 7, file = 0;
    for (; *p && *p != ' '; ++p) {
      if (*p == '/') {
        --rank;
        file = 0;
      } else if (*p >= '1' && *p <= '8') {
        file += *p - '0';
      } else {
        const char* letters = "KQNBRP";
        const char upper = static_cast<char>(*p & ~0x20);
        const char* at = std::strchr(letters, upper);
        // Codes follow the order of the letters, K = 1 to P = 6, and black adds 8: 'n' becomes 3 +
        // 8 = 11.
        uint8_t code = at ? static_cast<uint8_t>(1 + (at - letters)) : 0;
        if (*p != upper) code = static_cast<uint8_t>(code + 8);
        // Same square numbering as in Coord. Squares off the board are dropped, so an overlong
        // rank cannot write outside its file's bytes.
        if (file < 8 && rank >= 0) r.bytes[request::kBoard + 8 * file + rank] = code;
        ++file;
      }
    }
    while (*p == ' ') ++p;
    r.bytes[request::kSide] = *p == 'b' ? 1 : 0;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    // One bit per right: "KQ" gives 2 + 1 = 3, "kq" gives 8 + 4 = 12, and "-" leaves 0.
    uint8_t rights = 0;
    for (; *p && *p != ' '; ++p) {
      if (*p == 'K') rights |= 2;
      if (*p == 'Q') rights |= 1;
      if (*p == 'k') rights |= 8;
      if (*p == 'q') rights |= 4;
    }
    r.bytes[request::kCastling] = rights;
    while (*p == ' ') ++p;
    // Files count from 1, so "e3" stores 5; with "-" the field stays 0.
    if (*p >= 'a' && *p <= 'h') r.bytes[request::kEpFile] = static_cast<uint8_t>(*p - 'a' + 1);
    return r;
  }
  // Appends behind the moves already in the request, so repeated calls extend the game. Each move
  // takes four bytes, and the count is written back once at the end.
  Request& Moves(std::initializer_list<const char*> moves) {
    int n = ReadI16(bytes, request::kMoveCount);
    for (const char* m : moves) {
      const HostMove hm = Coord(m);
      std::memcpy(bytes + request::kMoves + 4 * n, &hm, 4);
      ++n;
    }
    WriteI16(bytes, request::kMoveCount, n);
    return *this;
  }
  Request& Depth(int plies) {
    WriteI16(bytes, request::kMode, 2);
    WriteI16(bytes, request::kDepthLimit, plies);
    return *this;
  }
  Request& SuddenDeath(int seconds, int increment) {
    WriteI16(bytes, request::kMode, 0);
    WriteU32(bytes, request::kTimeLeft, static_cast<uint32_t>(seconds));
    WriteU32(bytes, request::kIncrement, static_cast<uint32_t>(increment));
    WriteI16(bytes, request::kMovesToControl, 32767);
    return *this;
  }
  Request& Lines(int n) {
    WriteI16(bytes, request::kLinesWanted, n);
    return *this;
  }
  // Pondering has its own field, so it combines with either mode and survives a later SuddenDeath
  // or Depth.
  Request& Ponder() {
    WriteI16(bytes, request::kPonder, 2);
    return *this;
  }
};

// A main line or a listed line as the host reads it.
struct Line {
  std::vector<HostMove> moves;
  int value;
  int kind;
  uint32_t seconds;
  std::string First() const { return moves.empty() ? std::string() : CoordText(moves[0]); }
};

inline Line MainLine(const uint8_t* r) {
  namespace lr = line_report;
  Line l{{}, ReadI16(r, lr::kMainValue), ReadI16(r, lr::kMainKind), ReadU32(r, lr::kMainSeconds)};
  const int n = ReadI16(r, lr::kMainCount);
  // The loop is bounded by kMaxMoves as well as by the reported count, so a wrong count cannot
  // read past the move array.
  for (int i = 0; i < n && i < lr::kMaxMoves; ++i) l.moves.push_back(ReadHostMove(r, lr::kMainMoves + 4 * i));
  return l;
}

inline std::vector<Line> ListedLines(const uint8_t* r) {
  namespace lr = line_report;
  std::vector<Line> out;
  const int count = ReadI16(r, lr::kLineCount);
  for (int k = 0; k < count && k < lr::kMaxLines; ++k) {
    Line l{{}, ReadI16(r, lr::kLineValues + 2 * k), ReadI16(r, lr::kLineKinds + 2 * k),
           ReadU32(r, lr::kLineSeconds + 4 * k)};
    const int n = ReadI16(r, lr::kLineLengths + 2 * k);
    for (int i = 0; i < n && i < lr::kMaxMoves; ++i) l.moves.push_back(ReadHostMove(r, lr::kLines + 128 * k + 4 * i));
    out.push_back(l);
  }
  return out;
}

// A host option block: a copy of the engine's, values set by index (0 "No tricks",
// 1 "Draw score normal", 2 "Contempt value").
struct HostBlock {
  alignas(8) uint8_t bytes[512] = {};
  // Copies 512 bytes, so engine_block must be at least that long; Set then changes the copy and
  // leaves the engine's block alone.
  explicit HostBlock(const void* engine_block) { std::memcpy(bytes, engine_block, sizeof bytes); }
  // The word at 24 is an offset from the start of the block, not a pointer, so it holds for the
  // copy too. Descriptors are 40 bytes apart.
  uint8_t* Descriptor(int i) { return bytes + ReadU32(bytes, 24) + 40 * i; }
  HostBlock& Set(int i, int32_t value) {
    WriteU32(Descriptor(i), 28, static_cast<uint32_t>(value));
    WriteU32(Descriptor(i), 4, 1);
    return *this;
  }
};

// Every test starts from a freshly initialised library and an empty call record.
class EngineTest : public ::testing::Test {
 protected:
  EngineLibrary& eng = Library();
  HostRecords rec;

  void SetUp() override {
    ASSERT_NE(eng.handle, nullptr) << dlerror();
    // The hook goes first, so that initialisation cannot run one left over. The sizes are
    // registered before Eng1, so that reports can be copied from then on, and the final reset
    // drops whatever initialisation recorded.
    Marvik32OnCall(nullptr, nullptr);
    Marvik32Describe(rec.line, sizeof rec.line);
    Marvik32Describe(rec.move, sizeof rec.move);
    Marvik32Describe(rec.depth, sizeof rec.depth);
    Marvik32Describe(rec.node, sizeof rec.node);
    ASSERT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 4096, 0), 0);
    Marvik32Reset();
  }
  void TearDown() override {
    // The hook's user data may be a local of the test body, which is gone by now.
    Marvik32OnCall(nullptr, nullptr);
    // This also runs after a failed SetUp, hence the handle test. Eng5 is asked because a test may
    // have released the library itself.
    if (eng.handle && eng.Eng5()) eng.Eng2();
  }
  // Runs a search and returns its calls.
  std::vector<Call> Run(const Request& r, int* result = nullptr) {
    // Clearing first limits the result to this search. Eng9 returns only when the search is over,
    // so an endless ponder search has to be ended from the callback or another thread.
    Marvik32Reset();
    const int v = eng.Eng9(r.bytes);
    if (result) *result = v;
    return RecordedCalls();
  }
  // The last line report of a run.
  static const Call* LastLine(const std::vector<Call>& calls) {
    // The result points into calls, so it must not be used after that vector is gone; null means
    // there was no line report.
    const Call* last = nullptr;
    for (const Call& c : calls)
      if (c.code == 340) last = &c;
    return last;
  }
};

}  // namespace tolvak::englib::testing_host
