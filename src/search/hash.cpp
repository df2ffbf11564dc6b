/*
 * Remembers search results by position so that a later visit can reuse a score or at least a move,
 * and also holds the pawn table's storage. A probe or store takes its slots from the low bits of
 * the hash key and its signature from the high 48, then looks at one depth-preferred and one
 * always-store slot for the side to move. Entries are packed into two words, the second XORed with
 * the first, and go through Load and Store while threads search. The table's age separates this
 * search's entries from older ones. Sizes must be powers of two, because the masks are size minus
 * one, and a table with no entries turns probes and stores into no-ops.
 */
#include "search/hash.h"

#include <unistd.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/output.h"
#include "board/pawn_entry.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/worker.h"

namespace tolvak {

TransTable main_trans_table;
PawnTable main_pawn_table;

namespace {

// At 96 bytes per N this is 6M bytes; the pawn table's 32768 entries of 20 bytes take 640K.
constexpr uint32_t kInitialTransEntries = 65536;
constexpr uint32_t kInitialPawnEntries = 32768;
constexpr int64_t kTransBytesPerEntry = 96;  // per N: 16 + 32 bytes for each side
constexpr int64_t kPawnEntryBytes = 20;
constexpr int64_t kMinTransBytes = 65536;
// Makes negative scores storable in the unsigned 19-bit field: -100 is kept as 65436 and
// EntryValue takes the bias off again. Values from -65536 to 458751 survive the round trip.
constexpr int kValueBias = 65536;
constexpr int kMateAdjustThreshold = 32667;

// The size arithmetic for allocation and reports uses kPawnEntryBytes, so it must agree with the
// real structure.
static_assert(sizeof(PawnHashEntry) == kPawnEntryBytes, "the pawn entry must stay 20 bytes");
static_assert(sizeof(TableEntry) == 16, "a table entry is two words");

constexpr uint64_t kAgeShift = 61;
constexpr uint64_t kTypeShift = 59;
constexpr uint64_t kThreatShift = 58;
constexpr uint64_t kValueShift = 21;
constexpr uint64_t kValueMask = 0x7FFFF;
constexpr uint64_t kMoveBits = 0x1FFFFF;
constexpr uint64_t kSignatureMask = 0xFFFFFFFFFFFFULL;
constexpr uint64_t kDraftShift = 48;

// Entries of a freshly cleared table: age 7, so that the first search (age 1) treats them
// as left over and replaces them freely; signature and draft 0.
constexpr TableEntry kEmptyEntry = {7ULL << kAgeShift, 7ULL << kAgeShift};

// An entry as one search reads it: both words loaded once, the second decoded. Other
// threads may write the entry meanwhile; relaxed atomic accesses are plain moves on the
// machines the program runs on, so one thread searches exactly as without them.
struct LoadedEntry {
  uint64_t word1;
  uint64_t word2;  // decoded: signature and draft
};
inline LoadedEntry Load(const TableEntry& e) {
  const uint64_t w1 = std::atomic_ref<const uint64_t>(e.word1).load(std::memory_order_relaxed);
  const uint64_t w2 = std::atomic_ref<const uint64_t>(e.word2).load(std::memory_order_relaxed);
  // Undoes the XOR made by Store. The decoded word2 only makes sense with the word1 read alongside
  // it, so callers work on this copy and do not read the slot again.
  return {w1, w2 ^ w1};
}
inline void Store(TableEntry& e, uint64_t word1, uint64_t word2) {
  std::atomic_ref<uint64_t>(e.word1).store(word1, std::memory_order_relaxed);
  std::atomic_ref<uint64_t>(e.word2).store(word2 ^ word1, std::memory_order_relaxed);
}

inline int EntryAge(const LoadedEntry& e) { return static_cast<int>(e.word1 >> kAgeShift); }
inline int EntryType(const LoadedEntry& e) { return static_cast<int>((e.word1 >> kTypeShift) & 3); }
inline int EntryThreat(const LoadedEntry& e) { return static_cast<int>((e.word1 >> kThreatShift) & 1); }
inline int EntryValue(const LoadedEntry& e) {
  return static_cast<int>((e.word1 >> kValueShift) & kValueMask) - kValueBias;
}
inline Move EntryMove(const LoadedEntry& e) { return static_cast<Move>(e.word1 & kMoveBits); }
inline int EntryDraft(const LoadedEntry& e) { return static_cast<int>(e.word2 >> kDraftShift); }
inline uint64_t Signature(uint64_t key) { return key >> 16; }

inline uint64_t PackWord1(int table_age, Move move, int value, int threat, int type) {
  return (static_cast<uint64_t>(move) & kMoveBits) |
         ((static_cast<uint64_t>(value + kValueBias) & kValueMask) << kValueShift) |
         (static_cast<uint64_t>(threat & 1) << kThreatShift) |
         (static_cast<uint64_t>(type & 3) << kTypeShift) |
         (static_cast<uint64_t>(table_age & 7) << kAgeShift);
}
inline uint64_t PackWord2(uint64_t key, int depth) {
  // The draft field has 16 bits, so depth is clamped first: -15 is stored as 0 and 70000 as 65535.
  // Without the clamp a negative depth would look like a very deep result.
  const uint64_t draft = static_cast<uint64_t>(depth < 0 ? 0 : (depth > 65535 ? 65535 : depth));
  return (Signature(key) & kSignatureMask) | (draft << kDraftShift);
}

// Depth-preferred slot D and always-store slot A: a new result goes into D when D is left
// over from an earlier search or was searched no deeper; D's old entry then moves to A.
inline void StoreEntry(TransTable& t, int side, uint64_t key, int depth, uint64_t word1, uint64_t word2) {
  // The always-store mask is one bit wider. With N = 65536, low key bits 0x1ABCD select depth slot
  // 0xABCD and always slot 0x1ABCD.
  const uint32_t index = static_cast<uint32_t>(key);
  TableEntry& d = t.depth[side][index & t.depth_mask];
  TableEntry& a = t.always[side][index & t.always_mask];
  const LoadedEntry old = Load(d);
  const int d_age = EntryAge(old);
  // In a search of age 3, an entry of age 2 gives way whatever its draft, while one of age 3 with
  // draft 600 yields only to depth 600 or more. Age 0 does not count as left over, so there depth
  // alone decides.
  if ((d_age != 0 && d_age != t.age) || depth >= EntryDraft(old)) {
    // The old entry must be saved before the depth slot is overwritten; it is written from the
    // copy already loaded.
    Store(a, old.word1, old.word2);
    Store(d, word1, word2);
  } else {
    Store(a, word1, word2);
  }
}


// Physical memory, so that a size the machine cannot hold is refused instead of being
// granted lazily by the kernel and failing when the tables are cleared.
int64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // When the system cannot tell, the limit is effectively off and malloc alone decides.
  if (pages <= 0 || page_size <= 0) return INT64_MAX;
  return static_cast<int64_t>(pages) * page_size;
}

// These are plain writes, not atomic ones, so no thread may be searching with the table meanwhile.
void ClearTrans(TransTable& t) {
  for (int s = 0; s < 2; ++s) {
    for (uint32_t i = 0; i < t.entries; ++i) t.depth[s][i] = kEmptyEntry;
    for (uint32_t i = 0; i < 2 * t.entries; ++i) t.always[s][i] = kEmptyEntry;
  }
}

void ClearPawn(PawnTable& p) {
  // After a failed allocation slots is null, and memset must not be given a null pointer.
  if (p.slots) std::memset(p.slots, 0, sizeof(PawnHashEntry) * p.entries);
}

// Largest power of two not above limit (limit >= 1), capped so that entry counts fit 32 bits.
uint32_t FloorPowerOfTwo(int64_t limit) {
  // Counting in 64 bits keeps the doubling from wrapping. A limit of 682 gives 512.
  uint64_t n = 1;
  while (n * 2 <= static_cast<uint64_t>(limit) && n < (1ULL << 31)) n *= 2;
  return static_cast<uint32_t>(n);
}

// The whole-megabyte form only for a whole number of megabytes: a pawn table of 131072
// entries is 2.5M bytes, not "2M".
void ReportSize(const char* what, uint32_t entries, int64_t bytes_per_entry) {
  const int64_t size = static_cast<int64_t>(entries) * bytes_per_entry;
  if (size < 1048576) {
    PrintMessage(kMsgAlways, "%s memory = %dK bytes.\n", what, static_cast<int>(size / 1024));
  } else if (size % 1048576 == 0) {
    PrintMessage(kMsgAlways, "%s memory = %dM bytes.\n", what, static_cast<int>(size / 1048576));
  } else {
    PrintMessage(kMsgAlways, "%s memory = %.1fM bytes.\n", what,
                 static_cast<double>(size) / 1048576.0);
  }
}

// Tables exist from the first use even before start-up sizes them.
struct InitialTables {
  InitialTables() {
    AllocateTransTable(main_trans_table, kInitialTransEntries);
    AllocatePawnTable(main_pawn_table, kInitialPawnEntries);
  }
};
// Defined after the two tables in the same source file, so its constructor runs once they are
// initialized.
InitialTables initial_tables;

}  // namespace

void ReleaseTransTable(TransTable& t) {
  for (int s = 0; s < 2; ++s) {
    // Freeing a null pointer does nothing, so a table that is empty or only partly allocated can
    // be released, even repeatedly.
    std::free(t.depth[s]);
    std::free(t.always[s]);
    t.depth[s] = t.always[s] = nullptr;
  }
  t.entries = t.depth_mask = t.always_mask = 0;
}

void ReleasePawnTable(PawnTable& p) {
  std::free(p.slots);
  p.slots = nullptr;
  p.entries = p.mask = 0;
}

bool AllocateTransTable(TransTable& t, uint32_t n) {
  // The old arrays go first, so old and new never need memory at the same time. The price is that
  // a failure leaves no table at all, not the previous one.
  ReleaseTransTable(t);
  // Checked before any malloc, with the total for all four arrays: 16 bytes times N and 2N for
  // each side.
  if (static_cast<int64_t>(n) * kTransBytesPerEntry > PhysicalMemory()) return false;
  for (int s = 0; s < 2; ++s) {
    t.depth[s] = static_cast<TableEntry*>(std::malloc(sizeof(TableEntry) * n));
    t.always[s] = static_cast<TableEntry*>(std::malloc(sizeof(TableEntry) * 2 * static_cast<size_t>(n)));
    if (!t.depth[s] || !t.always[s]) {
      // Some of the arrays may already exist; releasing frees those and keeps entries at 0, which
      // probes and stores test.
      ReleaseTransTable(t);
      return false;
    }
  }
  t.entries = n;
  t.depth_mask = n - 1;
  t.always_mask = 2 * n - 1;
  ClearTrans(t);
  return true;
}

bool AllocatePawnTable(PawnTable& p, uint32_t n) {
  // Same order as for the transposition table: the previous contents are gone even if the new
  // allocation fails.
  ReleasePawnTable(p);
  if (static_cast<int64_t>(n) * kPawnEntryBytes > PhysicalMemory()) return false;
  p.slots = static_cast<PawnHashEntry*>(std::malloc(sizeof(PawnHashEntry) * n));
  if (!p.slots) return false;
  p.entries = n;
  p.mask = n - 1;
  ClearPawn(p);
  return true;
}

void ClearTables(TransTable& table, PawnTable& pawns) {
  // StartRootSearch raises the age before searching, so the next search runs as age 1 and differs
  // from the 7 in cleared entries.
  table.age = 0;
  ClearTrans(table);
  ClearPawn(pawns);
}

PawnHashEntry* PawnTableSlot(uint32_t pawn_hash_key) { return main_pawn_table.Slot(pawn_hash_key); }

const TableEntry* DepthTable(int side) { return main_trans_table.depth[side & 1]; }
const TableEntry* AlwaysTable(int side) { return main_trans_table.always[side & 1]; }

// Tries the depth-preferred slot, then the always-store slot. A usable lower bound is returned
// through beta, an upper bound or exact score through alpha; otherwise both stay unchanged. threat
// is written only when a signature matches.
int TableProbe(SearchWorker& st, int ply, int depth, int side, int* alpha, int* beta, int* threat) {
  // Cleared before the early return, so a move left at this ply by another position is not taken
  // for this one.
  st.table_move[ply] = 0;
  ++st.hash_probes;
  const TransTable& t = *st.table;
  if (t.entries == 0) return kProbeNothing;
  const uint64_t key = st.pos.hash_key;
  const uint64_t signature = Signature(key);
  const uint32_t index = static_cast<uint32_t>(key);
  int result = kProbeNothing;
  const TableEntry* slots[2] = {&t.depth[side][index & t.depth_mask], &t.always[side][index & t.always_mask]};
  for (const TableEntry* slot : slots) {
    const LoadedEntry e = Load(*slot);
    if ((e.word2 & kSignatureMask) != signature) continue;
    // Counted per matching slot, so one probe can add two hits.
    ++st.hash_hits;
    // The first slot that has a move wins; the second only fills a gap.
    if (st.table_move[ply] == 0) st.table_move[ply] = EntryMove(e);
    *threat = EntryThreat(e);
    const int value = EntryValue(e);
    const int draft = EntryDraft(e);
    const int type = EntryType(e);
    // An upper bound deep enough below beta says a null move would not fail high.
    if ((type & kBoundUpper) && draft >= depth - 3 * PLY_UNITS && value < *beta)
      result = kProbeAvoidNull;
    // A shallower entry has still supplied its move, threat flag and null-move hint; only its
    // score is unusable here.
    if (draft < depth) continue;
    switch (type) {
      case kBoundLower:
        if (value >= *beta) {
          *beta = value;
          return kProbeLower;
        }
        break;
      case kBoundUpper:
        if (value <= *alpha) {
          *alpha = value;
          return kProbeUpper;
        }
        break;
      case kBoundExact: {
        int v = value;
        // Turns a mate score counted from the stored node back into one counted from the root,
        // reversing the shift in TableStoreBest.
        if (v > kMateThreshold) v -= ply - 1;
        else if (v < -kMateThreshold) v += ply - 1;
        *alpha = v;
        return kProbeExact;
      }
      default:
        break;
    }
  }
  // Reached when no score settled the node. An avoid-null hint survives to here, whereas a cutoff
  // or exact score from either slot returns before it.
  return result;
}

void TableStoreBest(SearchWorker& st, int ply, int depth, int side, int value, int entry_alpha,
                    int threat) {
  TransTable& t = *st.table;
  if (t.entries == 0) return;
  uint64_t word1;
  // A value above entry_alpha is stored as exact, with the line's move; anything else is an upper
  // bound without a move.
  if (value > entry_alpha) {
    int v = value;
    // Makes a mate score independent of the ply where it was found: 32760 at ply 5 is stored as
    // 32764, and a probe at ply 3 takes 2 off. Bounds are stored without this shift.
    if (v > kMateAdjustThreshold) v += ply - 1;
    else if (v < -kMateAdjustThreshold) v -= ply - 1;
    const PV& line = st.pv[ply];
    // A line that ends before this ply has no move here, so 0 is stored instead of a stale array
    // element.
    const Move move = line.path_length >= ply ? line.path[ply] : 0;
    word1 = PackWord1(t.age, move, v, threat, kBoundExact);
  } else {
    word1 = PackWord1(t.age, 0, value, threat, kBoundUpper);
  }
  StoreEntry(t, side, st.pos.hash_key, depth, word1, PackWord2(st.pos.hash_key, depth));
}

void TableStoreFailHigh(SearchWorker& st, int ply, int depth, int side, int value, int threat) {
  TransTable& t = *st.table;
  if (t.entries == 0) return;
  StoreEntry(t, side, st.pos.hash_key, depth, PackWord1(t.age, st.ply_move[ply], value, threat, kBoundLower),
             PackWord2(st.pos.hash_key, depth));
}

void TableStorePVMove(SearchWorker& st, int ply, int side) {
  TransTable& t = *st.table;
  if (t.entries == 0) return;
  const uint64_t key = st.pos.hash_key;
  TableEntry& a = t.always[side][static_cast<uint32_t>(key) & t.always_mask];
  // Bypasses StoreEntry so that a deeper result in the depth slot stays. Type none and draft 0
  // mean the entry offers only its move. InstallPreviousLine copies the line to pv[ply] before
  // calling.
  Store(a, PackWord1(t.age, st.pv[ply].path[ply], 0, 0, kBoundNone), PackWord2(key, 0));
}

void ClearAllTables() { ClearTables(main_trans_table, main_pawn_table); }

void ClearTableScores(TransTable& t) {
  constexpr uint64_t keep = kMoveBits | (7ULL << kAgeShift);
  constexpr uint64_t zero_score = static_cast<uint64_t>(kValueBias) << kValueShift;
  // The key word is decoded with the old word1 before the entry is rewritten, then XORed with the
  // new one; changing word1 alone would spoil the signature. The type becomes none, so the zero
  // score is never used as a bound.
  const auto clear = [](TableEntry& e) { WriteTableEntry(e, (e.word1 & keep) | zero_score, EntryKeyWord(e)); };
  for (int s = 0; s < 2; ++s) {
    for (uint32_t i = 0; i < t.entries; ++i) clear(t.depth[s][i]);
    for (uint32_t i = 0; i < 2 * t.entries; ++i) clear(t.always[s][i]);
  }
}

void ResizeTable(int64_t bytes) {
  if (bytes < kMinTransBytes) {
    PrintMessage(kMsgAlways, "ERROR.  Minimum hash table size is 64K bytes.\n");
    return;
  }
  // Rounds down, so less may be used than was asked for: 16M allows 174762 entries, becomes 131072
  // and takes 12M.
  const uint32_t n = FloorPowerOfTwo(bytes / kTransBytesPerEntry);
  if (!AllocateTransTable(main_trans_table, n)) PrintMessage(kMsgAlways, "malloc() failed, not enough memory.\n");
  // After a failed allocation entries is 0, so this reports 0K.
  ReportSize("hash table", main_trans_table.entries, kTransBytesPerEntry);
}

void ReleaseTables() {
  ReleaseTransTable(main_trans_table);
  ReleasePawnTable(main_pawn_table);
}

void ResizePawnTable(int64_t bytes) {
  if (bytes < 1) {
    PrintMessage(kMsgAlways, "ERROR:  pawn hash table size must be > 0\n");
    return;
  }
  // Sizes of 1 to 19 bytes still give one entry, as FloorPowerOfTwo needs a limit of at least 1.
  const uint32_t p = FloorPowerOfTwo(bytes / kPawnEntryBytes > 0 ? bytes / kPawnEntryBytes : 1);
  if (!AllocatePawnTable(main_pawn_table, p)) PrintMessage(kMsgAlways, "malloc() failed, not enough memory.\n");
  ReportSize("pawn hash table", main_pawn_table.entries, kPawnEntryBytes);
  ResizeHelperPawnTables();
}

bool ParseTableSize(const char* text, int64_t* bytes) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // Accepts a minus sign too, so negative sizes parse and are left to the resize functions to
  // refuse.
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return false;
  int64_t scale = 1;
  if (*end == 'k' || *end == 'K') {
    scale = 1024;
    ++end;
  } else if (*end == 'm' || *end == 'M') {
    scale = 1048576;
    ++end;
  }
  // Only one suffix letter may follow: "16M" passes, "16MB" does not.
  if (*end != '\0') return false;
  // Saturate instead of overflowing: such a size is refused by the allocation anyway.
  if (value > INT64_MAX / scale) *bytes = INT64_MAX;
  else if (value < INT64_MIN / scale) *bytes = INT64_MIN;
  else *bytes = value * scale;
  return true;
}

int TableUsedPercent(const TransTable& t, int side) {
  if (t.entries == 0) return 0;
  uint64_t used = 0;
  for (uint32_t i = 0; i < t.entries; ++i)
    if (EntryAge(Load(t.depth[side & 1][i])) == t.age) ++used;
  // The added 1 keeps a full table at 99: 65536 used entries give 6553600 / 65537.
  return static_cast<int>(used * 100 / (static_cast<uint64_t>(t.entries) + 1));
}

}  // namespace tolvak
