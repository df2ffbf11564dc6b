// The fifteen entry points a host calls, the option block, table sizing and the reports.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/output.h"
#include "engine_lib/engine_lib.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"

// Connects a host program to the search core through plain C entry points. Eng1 sizes and
// allocates the tables, resets the core's state and keeps pointers to the host's report records;
// Eng9 then searches, and Eng2 frees everything. Reports are written by byte offset into those
// records and handed to the host's Func3, while Eng3 and Eng10 only raise atomic flags that the
// search thread picks up through ApplyHostRequests. Options live in one static byte block: the
// host reads it through Eng13 and returns it through Eng14, and ApplyOptions turns the stored
// values into the core's settings.
#define TOLVAK_EXPORT extern "C" __attribute__((visibility("default")))

namespace tolvak::englib {

// The public header's structures and the offsets the engine writes are one layout.
#define TOLVAK_SAME_OFFSET(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
// The engine writes by numeric offset and the host reads through the struct, so a field moved in
// only one of the two would silently shift data. These checks turn such a mismatch into a build
// error.
TOLVAK_SAME_OFFSET(TolvakLineReport, word8, line_report::kHostWordA);
TOLVAK_SAME_OFFSET(TolvakLineReport, word12, line_report::kHostWordB);
TOLVAK_SAME_OFFSET(TolvakLineReport, word16, line_report::kHostWordC);
TOLVAK_SAME_OFFSET(TolvakLineReport, content, line_report::kContent);
TOLVAK_SAME_OFFSET(TolvakLineReport, zero, line_report::kZero);
TOLVAK_SAME_OFFSET(TolvakLineReport, main_count, line_report::kMainCount);
TOLVAK_SAME_OFFSET(TolvakLineReport, main_line, line_report::kMainMoves);
TOLVAK_SAME_OFFSET(TolvakLineReport, main_seconds, line_report::kMainSeconds);
TOLVAK_SAME_OFFSET(TolvakLineReport, line_count, line_report::kLineCount);
TOLVAK_SAME_OFFSET(TolvakLineReport, line_lengths, line_report::kLineLengths);
TOLVAK_SAME_OFFSET(TolvakLineReport, lines, line_report::kLines);
TOLVAK_SAME_OFFSET(TolvakLineReport, line_values, line_report::kLineValues);
TOLVAK_SAME_OFFSET(TolvakLineReport, line_kinds, line_report::kLineKinds);
TOLVAK_SAME_OFFSET(TolvakLineReport, line_seconds, line_report::kLineSeconds);
TOLVAK_SAME_OFFSET(TolvakLineReport, cleared, line_report::kCleared);
TOLVAK_SAME_OFFSET(TolvakLineReport, main_value, line_report::kMainValue);
TOLVAK_SAME_OFFSET(TolvakLineReport, main_kind, line_report::kMainKind);
static_assert(sizeof(TolvakLineReport) == line_report::kSize);
TOLVAK_SAME_OFFSET(TolvakMoveReport, position, small_report::kField);
TOLVAK_SAME_OFFSET(TolvakMoveReport, count, small_report::kSecond);
TOLVAK_SAME_OFFSET(TolvakMoveReport, move, small_report::kMove);
TOLVAK_SAME_OFFSET(TolvakDepthReport, iteration, small_report::kField);
TOLVAK_SAME_OFFSET(TolvakNodeReport, nodes, small_report::kField);
TOLVAK_SAME_OFFSET(TolvakNodeReport, zero, small_report::kMove);
TOLVAK_SAME_OFFSET(TolvakMemoryReport, kilobytes, small_report::kField);
static_assert(sizeof(TolvakMoveReport) == small_report::kSize && sizeof(TolvakNodeReport) == small_report::kSize);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, board, request::kBoard);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, new_game, request::kNewGame);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, black_to_move, request::kSide);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, ep_file, request::kEpFile);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, castling, request::kCastling);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, moves, request::kMoves);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, move_count, request::kMoveCount);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, lines_wanted, request::kLinesWanted);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, mode, request::kMode);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, time_left, request::kTimeLeft);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, increment, request::kIncrement);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, moves_to_control, request::kMovesToControl);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, depth_limit, request::kDepthLimit);
TOLVAK_SAME_OFFSET(TolvakSearchRequest, ponder, request::kPonder);
static_assert(sizeof(TolvakSearchRequest) == request::kSize);
TOLVAK_SAME_OFFSET(TolvakOptionBlock, words, options::kBlockWords);
TOLVAK_SAME_OFFSET(TolvakOptionBlock, count, options::kBlockCount);
TOLVAK_SAME_OFFSET(TolvakOptionBlock, first, options::kBlockFirst);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, changed, options::kDescChanged);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, type, options::kDescType);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, name_length, options::kDescNameLength);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, name, options::kDescName);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, value_size, options::kDescValueSize);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, default_value, options::kDescDefault);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, value, options::kDescValue);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, min, options::kDescMin);
TOLVAK_SAME_OFFSET(TolvakOptionDescriptor, max, options::kDescMax);
static_assert(sizeof(TolvakOptionBlock) == options::kBlockBytes && sizeof(TolvakOptionDescriptor) == options::kDescBytes);
#undef TOLVAK_SAME_OFFSET
// The public header and the engine define the report codes and content flags separately; these two
// checks keep both sets equal.
static_assert(TOLVAK_ENG_REPORT_LINE == kCodeLine && TOLVAK_ENG_REPORT_START == kCodeStart &&
              TOLVAK_ENG_REPORT_MOVE == kCodeMove && TOLVAK_ENG_REPORT_NODES == kCodeNodes &&
              TOLVAK_ENG_REPORT_DEPTH == kCodeDepth);
static_assert(TOLVAK_ENG_HAS_MAIN_LINE == line_report::kFlagMain && TOLVAK_ENG_HAS_LINE_LIST == line_report::kFlagList &&
              TOLVAK_ENG_HAS_SCORE == line_report::kFlagScore && TOLVAK_ENG_HAS_TIME == line_report::kFlagTime &&
              TOLVAK_ENG_HAS_LIST_EXTRA == line_report::kFlagListExtra);

LibraryState library;

namespace {

constexpr uint32_t kMinTransBytes = 65536;  // the smallest table the core keeps when released

// --- the option block: header, three descriptors, then the names ---
struct OptionSpec {
  const char* name;
  uint32_t type;
  int32_t default_value;
  int32_t min;
  int32_t max;
};
// The row order is fixed by the index constants below, and TakeOptions matches the host's
// descriptors to these rows by position, not by name. A new row needs kOptionCount raised and its
// name must still fit the space kept for names.
constexpr OptionSpec kOptions[] = {
    {"No tricks", 1, 1, 0, 1},
    {"Draw score normal", 1, 0, 0, 1},
    {"Contempt value", 2, 0, -200, 200},
};
constexpr int kOptionCount = 3;
constexpr int kNoTricks = 0;
constexpr int kDrawNormal = 1;
constexpr int kContempt = 2;
constexpr int kDescriptorsAt = static_cast<int>(options::kBlockBytes);
// With three 40-byte descriptors starting at 28, the names begin at 28 + 120 = 148.
constexpr int kNamesAt = kDescriptorsAt + kOptionCount * static_cast<int>(options::kDescBytes);
// The 64 bytes hold all names with their terminators: 10 + 18 + 15 = 43 are in use now.
constexpr int kOptionAreaBytes = kNamesAt + 64;
// The single live copy of the option values: Eng13 gives the host this very buffer, and
// ApplyOptions reads from it.
alignas(8) uint8_t option_area[kOptionAreaBytes];

constexpr const char kAuthor[] = "The Tolvak developers";
constexpr const char kName[] = "Tolvak 15.20";

// Does no range check, so i must lie in 0 to kOptionCount - 1. Descriptor 1, for example, starts
// at 28 + 40 = 68.
uint8_t* Descriptor(int i) { return option_area + kDescriptorsAt + i * static_cast<int>(options::kDescBytes); }
int32_t OptionValue(int i) { return ReadI32(Descriptor(i), options::kDescValue); }
bool OptionChanged(int i) { return ReadU32(Descriptor(i), options::kDescChanged) != 0; }

// Rebuilds the block from kOptions. The memset also clears the changed marks and the host words,
// so a rebuild drops whatever a host had set.
void BuildOptionBlock() {
  std::memset(option_area, 0, sizeof option_area);
  WriteU32(option_area, options::kBlockSize, options::kBlockBytes);
  WriteU32(option_area, options::kBlockCount, kOptionCount);
  WriteU32(option_area, options::kBlockFirst, static_cast<uint32_t>(kDescriptorsAt));
  int name_at = kNamesAt;
  for (int i = 0; i < kOptionCount; ++i) {
    uint8_t* d = Descriptor(i);
    const OptionSpec& o = kOptions[i];
    // The length counts the terminating zero, so the memcpy below copies it too and the names stay
    // usable as C strings.
    const uint32_t length = static_cast<uint32_t>(std::strlen(o.name) + 1);
    std::memcpy(option_area + name_at, o.name, length);
    WriteU32(d, options::kDescSize, options::kDescBytes);
    WriteU32(d, options::kDescType, o.type);
    WriteU32(d, options::kDescNameLength, length);
    // The offset counts from this descriptor, not from the block. The first name sits at 148 and
    // its descriptor at 28, giving 120; the second gives 158 - 68 = 90.
    WriteU32(d, options::kDescName, static_cast<uint32_t>(option_area + name_at - d));
    WriteU32(d, options::kDescValueSize, 4);
    WriteU32(d, options::kDescDefault, static_cast<uint32_t>(o.default_value));
    WriteU32(d, options::kDescValue, static_cast<uint32_t>(o.default_value));
    WriteU32(d, options::kDescMin, static_cast<uint32_t>(o.min));
    WriteU32(d, options::kDescMax, static_cast<uint32_t>(o.max));
    name_at += static_cast<int>(length);
  }
}

// Fills the block during static initialisation, so Eng13 returns a complete block even before Eng1
// has run.
struct OptionBlockBuilder {
  OptionBlockBuilder() { BuildOptionBlock(); }
} option_block_builder;

void DiscardMessages(int, const char*) {}

// Stays true through Eng2, so a later Eng1 in the same process skips the one-time table set-up and
// only allocates the hash tables again.
bool tables_built = false;

}  // namespace

// --- reports ---

bool Stopped() { return search_state.search_aborted || library.stop_request.load(std::memory_order_relaxed); }

// Uses the monotonic clock, so changes to the system's wall clock do not disturb elapsed times.
// The value only has meaning as a difference from another tick.
int64_t TickMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Adding 500 rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
int ElapsedSeconds() { return static_cast<int>((TickMilliseconds() - library.start_tick + 500) / 1000); }

// A null record means that report is not sent. The callback's second and third arguments come from
// offsets 16 and 8 of the record itself, so those words must be in place before any report goes
// out.
void SendReport(uint32_t code, uint8_t* record) {
  if (!record) return;
  if (code != kCodeStart && Stopped()) return;
  Func3(code, ReadU32(record, 16), ReadU32(record, 8), record);
}

// The depth record doubles as the state here: DepthReport stores the iteration in it and this
// reads it back. Iteration 5 keeps move and node reports closed, 6 opens them, and a host that
// gave no depth record gets neither kind.
bool ProgressReportsOpen() {
  return library.records.depth && ReadI16(library.records.depth, small_report::kField) > 5;
}

void DepthReport(int iteration) {
  uint8_t* r = library.records.depth;
  // Checked before writing, so a stopped search leaves the record as it was. SendReport checks
  // again because a stop can arrive from another thread in between.
  if (!r || Stopped()) return;
  WriteI16(r, small_report::kField, iteration);
  WriteI16(r, small_report::kSecond, 0);
  SendReport(kCodeDepth, r);
}

void MoveReport(Move move, int position, int count) {
  uint8_t* r = library.records.move;
  if (!r || Stopped() || !ProgressReportsOpen()) return;
  WriteI16(r, small_report::kField, position);
  WriteI16(r, small_report::kSecond, count);
  // The conversion swaps rank and file, so engine square 12 (rank 1, file 4) goes out as 4 x 8 + 1
  // = 33.
  WriteHostMove(r, small_report::kMove, HostMoveFromEngine(move));
  SendReport(kCodeMove, r);
}

void NodeReport(uint32_t nodes) {
  uint8_t* r = library.records.node;
  if (!r || Stopped() || !ProgressReportsOpen()) return;
  WriteU32(r, small_report::kField, nodes);
  WriteU32(r, small_report::kMove, 0);
  WriteU32(r, small_report::kNodeZero2, 0);
  SendReport(kCodeNodes, r);
}

namespace {

// Fills the line record with one main line and an empty line list. Move slots past the stored
// count keep their old bytes, so the count is what bounds the valid moves.
void SendSingleLine(const Move* moves, int count, uint32_t content, HostScore hs, int seconds) {
  namespace lr = line_report;
  uint8_t* r = library.records.line;
  if (!r || Stopped()) return;
  WriteU32(r, lr::kContent, content);
  WriteI16(r, lr::kZero, 0);
  WriteI16(r, lr::kLineCount, 0);
  WriteI16(r, lr::kCleared, 0);
  if (!moves || count < 0) count = 0;
  // 32 moves of 4 bytes fill offsets 92 to 219, and the seconds field starts at 220; a 33rd move
  // would overwrite it.
  if (count > lr::kMaxMoves) count = lr::kMaxMoves;
  WriteI16(r, lr::kMainCount, count);
  for (int i = 0; i < count; ++i) WriteHostMove(r, lr::kMainMoves + 4 * i, HostMoveFromEngine(moves[i]));
  WriteI16(r, lr::kMainValue, hs.value);
  WriteI16(r, lr::kMainKind, hs.kind);
  WriteU32(r, lr::kMainSeconds, static_cast<uint32_t>(seconds));
  SendReport(kCodeLine, r);
}

}  // namespace

void ReportMainLine(const Move* moves, int count, int score) {
  namespace lr = line_report;
  // A score equal to draw_score is shown as 0. Near-mate scores become move counts instead: 32765
  // gives (32768 - 32765) / 2 = 1 with kind 2.
  SendSingleLine(moves, count, lr::kFlagMain | lr::kFlagScore | lr::kFlagTime, HostScoreFromEngine(score, draw_score),
                 ElapsedSeconds());
}

void RefuseRequest() {
  namespace lr = line_report;
  // The start report goes out even with a stop pending; the line report after it does not.
  SendReport(kCodeStart, library.records.line);
  SendSingleLine(nullptr, 0, lr::kFlagMain | lr::kFlagTime, HostScore{0, 0}, 0);
}

// The request flags are read but not cleared here, so repeated polls simply set the same values
// again. This can only set search_aborted, never take it back.
void ApplyHostRequests() {
  if (library.stop_request.load(std::memory_order_relaxed)) search_state.search_aborted = true;
  if (library.ponder_hit.load(std::memory_order_relaxed)) {
    library.pondering = false;
    library.thinking = true;
  }
}

// --- options ---

void ResetOptions() {
  BuildOptionBlock();
  library.options_changed = false;
  // Forces the next ApplyOptions to write the defaults into the core, although no option counts as
  // changed.
  library.defaults_applied = false;
}

// Unchanged options fall back to the same values the default branch uses. defaults_applied makes
// that branch run once, so later calls leave the core's settings alone until options change or are
// reset.
void ApplyOptions() {
  if (library.options_changed) {
    king_safety_switch = OptionChanged(kNoTricks) ? OptionValue(kNoTricks) : 1;
    computer_opponent = OptionChanged(kDrawNormal) ? OptionValue(kDrawNormal) != 0 : false;
    // The sign flips: a contempt of 25 makes a draw worth -25 to the engine.
    draw_score = OptionChanged(kContempt) ? -OptionValue(kContempt) : 0;
    // The core now holds non-default values, so going back to defaults later must write them
    // again.
    library.defaults_applied = false;
  } else if (!library.defaults_applied) {
    king_safety_switch = 1;
    computer_opponent = false;
    draw_score = 0;
    library.defaults_applied = true;
  }
}

uint8_t* OptionBlock() { return option_area; }

// Takes values into the engine's own descriptors without touching the core; they take effect at
// the next ApplyOptions. A null block returns 0 and leaves options_changed false, which sends that
// ApplyOptions to the defaults.
int TakeOptions(const uint8_t* block) {
  namespace op = options;
  library.options_changed = false;
  if (!block) return 0;
  // A block that does not describe itself as the engine's layout is not read past its
  // header: the descriptors it claims could lie anywhere.
  const uint32_t first = ReadU32(block, op::kBlockFirst);
  const bool readable = ReadU32(block, op::kBlockSize) == op::kBlockBytes && first >= op::kBlockBytes &&
                        first <= 4096;
  if (readable) {
    const uint32_t count = ReadU32(block, op::kBlockCount);
    // Extra host descriptors are ignored, and engine options without a matching one keep their
    // current value.
    for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(kOptionCount); ++i) {
      const uint8_t* host = block + first + i * op::kDescBytes;
      // When the host passes back the block from Eng13, host and mine are the same memory, and
      // only the range limits below can alter a value.
      uint8_t* mine = Descriptor(static_cast<int>(i));
      if (ReadU32(host, op::kDescSize) != op::kDescBytes) continue;
      if (ReadU32(host, op::kDescType) != ReadU32(mine, op::kDescType)) continue;
      WriteU32(mine, op::kDescChanged, ReadU32(host, op::kDescChanged));
      // Both engine options are plain 32-bit values; out-of-range ones are brought into range.
      int32_t v = ReadI32(host, op::kDescValue);
      const OptionSpec& o = kOptions[i];
      // A contempt of 500, for example, is stored as 200.
      if (v < o.min) v = o.min;
      if (v > o.max) v = o.max;
      WriteU32(mine, op::kDescValue, static_cast<uint32_t>(v));
    }
  }
  // The mark is worked out again from the stored value, so it overrides the host's own mark: an
  // option set back to its default counts as unchanged.
  for (int i = 0; i < kOptionCount; ++i) {
    const bool changed = OptionValue(i) != kOptions[i].default_value;
    WriteU32(Descriptor(i), op::kDescChanged, changed ? 1 : 0);
    if (changed) library.options_changed = true;
  }
  // The result is 3 x 40 = 120 for any non-null block, even one whose contents were skipped.
  return static_cast<int>(op::kDescBytes) * kOptionCount;
}

}  // namespace tolvak::englib

using namespace tolvak;
using namespace tolvak::englib;

// Returns 0 on success, 1 if the library is already in use and 2 if the tables did not get the
// wanted size. The records remain the host's memory and must outlive their use here, which ends at
// Eng2.
TOLVAK_EXPORT int32_t Eng1(TolvakLineReport* line, TolvakMoveReport* move, TolvakDepthReport* depth,
                           TolvakNodeReport* node, TolvakMemoryReport* memory, uint32_t memory_kb, uint32_t /*unused*/) {
  if (library.initialised.load() || library.searching.load() || library.records.line) return 1;
  // The exchange settles a race between two callers that both passed the check above: only one
  // sees 0 and goes on.
  if (library.initialised.exchange(1)) return 1;

  // For 16384 KB this gives N = 131072, since 16777216 / 106 = 158275 rounds down to that power of
  // two. The pawn table also gets 131072 entries, and 14848 KB is reported.
  const TableSizes sizes = SizeTables(memory_kb);
  // The record starts empty; the evaluation's set-up, the game phase, the root side and
  // the remembered line outlast it, as the program's own state between searches.
  {
    SearchWorker& st = search_state;
    EvalScratch kept = st.eval;
    kept.pawn_record = PawnHashEntry{};
    kept.all_pawns = 0;
    kept.white_danger = kept.black_danger = kept.white_king_eff = kept.black_king_eff = 0;
    const int kept_root_side = st.root_side;
    const int kept_game_phase = st.game_phase;
    const PV kept_line = st.last_line;
    // Assigns only the SearchState part of the worker, which is why the values to keep are copied
    // out first and put back after.
    static_cast<SearchState&>(st) = SearchState{};
    st.eval = kept;
    st.root_side = kept_root_side;
    st.game_phase = kept_game_phase;
    st.last_line = kept_line;
  }
  SetMessageSink(DiscardMessages);
  if (!tables_built) {
    InitializeTables();
    MirrorPieceTables();
    tables_built = true;
  }
  ResizeTable(static_cast<int64_t>(sizes.trans) * 96);
  ResizePawnTable(static_cast<int64_t>(sizes.pawn) * 20);
  // A wrong entry count is how a failed allocation shows. The records are not stored yet at this
  // point, so after the release the host can call again with a smaller size.
  if (main_trans_table.entries != sizes.trans || main_pawn_table.entries != sizes.pawn) {
    ReleaseTables();
    library.initialised.store(0);
    return 2;
  }
  ClearAllTables();

  // Settings of the library that never change.
  display_option_mask = 0;
  search_settings.noise_level = 10000;
  search_state.check_interval = 500;
  search_state.nodes_until_check = 500;
  search_state.nodes_per_second = 5000;
  clock_settings.clock_kind = 1;
  search_settings.trace_depth = 0;
  search_settings.root_move_filter = 0;
  clock_settings.fixed_move_time = 0;
  search_settings.puzzling = false;
  search_settings.solution_count = 0;
  search_settings.tb_limit_setting = search_state.tb_limit = 0;
  game_record.start_position_text[0] = '\0';

  // The initial position as a new game.
  SetUpNewGame();

  library.records = HostRecords{reinterpret_cast<uint8_t*>(line), reinterpret_cast<uint8_t*>(move),
                                reinterpret_cast<uint8_t*>(depth), reinterpret_cast<uint8_t*>(node),
                                reinterpret_cast<uint8_t*>(memory)};
  library.searching.store(0);
  library.tables_clean = true;
  // The table size is left in the record for the host to read; no callback is made for it.
  if (library.records.memory) WriteU32(library.records.memory, small_report::kField, sizes.kilobytes);
  // Must come before ApplyOptions: it clears defaults_applied, without which defaults left from an
  // earlier session would not be written again.
  ResetOptions();
  ApplyOptions();
  return 0;
}

// Returns 1 when it shut the library down, and 0 when there was nothing to shut down or a search
// is running.
TOLVAK_EXPORT int32_t Eng2() {
  if (!library.initialised.load()) return 0;
  // Tables freed under a running search would crash it: the host must stop it first.
  if (library.searching.load()) return 0;
  ReleaseTables();
  // Eng1 refuses to start while a line record is held, so clearing the records is what allows a
  // new initialisation.
  library.records = HostRecords{};
  return library.initialised.exchange(0);
}

// Returns at once without waiting for the search to end; Eng4 tells when it has. Reports other
// than the start report cease immediately, because Stopped reads this flag directly.
TOLVAK_EXPORT void Eng3() { library.stop_request.store(true); }
TOLVAK_EXPORT int32_t Eng4() { return library.searching.load(); }
TOLVAK_EXPORT int32_t Eng5() { return library.initialised.load(); }
TOLVAK_EXPORT const char* Eng6() { return kAuthor; }
TOLVAK_EXPORT const char* Eng7() { return kName; }
TOLVAK_EXPORT int32_t Eng8() { return 2400; }

TOLVAK_EXPORT int32_t Eng9(const TolvakSearchRequest* req) {
  // Not initialised, or a search already running on another thread: its records are in
  // use, so this call returns without a word.
  if (!library.initialised.load() || library.searching.load()) return 0;
  return SearchFromRequest(reinterpret_cast<const uint8_t*>(req));
}

// Returns 1 whether or not a search is pondering; the flag waits for the next ApplyHostRequests.
TOLVAK_EXPORT int32_t Eng10() {
  library.ponder_hit.store(true);
  return 1;
}

TOLVAK_EXPORT void Eng11() {}
TOLVAK_EXPORT int32_t Eng12() { return 8272; }

// Returns the engine's own buffer, not a copy, so the host must not free it. Values edited in
// place count only after Eng14, which sets the changed marks.
TOLVAK_EXPORT TolvakOptionBlock* Eng13() {
  if (library.records.line) {
    // Copies the three host words at 8, 12 and 16 of the line record to the same offsets in the
    // block.
    for (int off = 0; off < 12; off += 4)
      WriteU32(option_area, options::kBlockWords + off, ReadU32(library.records.line, 8 + off));
  }
  return reinterpret_cast<TolvakOptionBlock*>(option_area);
}

TOLVAK_EXPORT int32_t Eng14(const TolvakOptionBlock* block) {
  return TakeOptions(reinterpret_cast<const uint8_t*>(block));
}

TOLVAK_EXPORT int32_t Eng15() {
  if (library.tables_clean) return 1;
  // Not while the tables are in use.
  if (library.searching.load()) return 1;
  library.tables_clean = true;
  ClearAllTables();
  return 1;
}
