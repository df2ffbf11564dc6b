// Position learning: a position before a sudden drop of the search score is kept in
// position.bin (a ring of 65536 entries) and logged in position.lrn; before later
// searches the kept positions go into the transposition table as exact scores, so that
// the search sees the trouble coming earlier.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/book_internal.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/game_files.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

// Packs score, move, depth and side into one 64-bit word, pairs it with the position's hash key,
// and carries the pair between the search, the ring file and the transposition table.
// StorePositionLearning filters the drops, then writes the ring record and, if that worked, the
// text log. LoadPositionLearning reads the ring back and repacks the records into the table's
// layout. Both check the ring's header first. They share the streams in open_files, so work on
// position.bin starts with a seek and does not rely on where the last call stopped.
constexpr long kPositionHeaderBytes = 8;

// The low half goes first; DecodeWord64 must keep the same order or existing files become
// unreadable.
void EncodeWord64(uint64_t w, unsigned char* out) {
  EncodeWord(static_cast<uint32_t>(w), out);
  EncodeWord(static_cast<uint32_t>(w >> 32), out + 4);
}

uint64_t DecodeWord64(const unsigned char* in) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return DecodeWord(in) | (static_cast<uint64_t>(DecodeWord(in + 4)) << 32);
}

}  // namespace

// From the top: side in bit 63, score in bits 43 to 59, move in bits 16 to 42, depth in bits 0 to
// 15. Adding 65536 makes the score non-negative, so -150 is kept as 65386; scores from -65536 to
// 65535 fit. LoadPositionLearning depends on these places.
uint64_t PositionLearnWord(int side, int score, Move m, int depth) {
  return (static_cast<uint64_t>(side & 1) << 63) |
         ((static_cast<uint64_t>(score + 65536) & 0x1FFFF) << 43) |
         ((static_cast<uint64_t>(m) & 0x7FFFFFF) << 16) | (static_cast<uint64_t>(depth) & 0xFFFF);
}

// The header of position.bin. False for a file whose header cannot be read or holds
// values no ring has: such a file is neither read nor written.
bool ReadPositionHeader(FILE* f, int* count, int* last) {
  unsigned char bytes[kPositionHeaderBytes];
  if (!f || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) return false;
  *count = static_cast<int32_t>(DecodeWord(bytes));
  *last = static_cast<int32_t>(DecodeWord(bytes + 4));
  // A `last` of -1 means that no entry has been written yet, which the next line accepts only with
  // a count of 0.
  if (*count < 0 || *count > kPositionLearnCapacity || *last < -1 || *last >= kPositionLearnCapacity) return false;
  return *count == 0 || *last >= 0;
}

void ReportDamagedPositionFile() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  PrintMessage(kMsgAlways, "ERROR.  position.bin has a damaged header; position learning skips it.\n");
}

bool FinishLearnWrite(FILE* f, LearnFile which, bool written) {
  static bool reported[3];
  // Flushing now makes a full disk show at this write and not at some later one.
  const bool flushed = std::fflush(f) == 0;
  const bool ok = written && flushed && !std::ferror(f);
  if (ok) return true;
  // The stream's error flag stays set until it is cleared, and would make the next good write look
  // like a failure.
  std::clearerr(f);
  // One message per file and run; the write is still tried at later calls. `which` indexes both
  // arrays, so the LearnFile values must follow the order of kNames.
  if (!reported[which]) {
    static const char* const kNames[] = {"book.lrn", "position.bin", "position.lrn"};
    reported[which] = true;
    PrintMessage(kMsgAlways, "ERROR!  writing %s/%s failed, disk probably full; the game goes on.\n",
                 open_files.book_path, kNames[which]);
  }
  return false;
}

// Adds one entry to the ring and flushes. False when the file is unusable.
bool AppendPositionRecord(uint64_t word, uint64_t key) {
  int count, last;
  if (!ReadPositionHeader(open_files.position_file, &count, &last)) {
    ReportDamagedPositionFile();
    return false;
  }
  if (count < kPositionLearnCapacity) ++count;
  // An empty ring goes from -1 to slot 0, and after the last slot the place returns to 0. From
  // then on the oldest entry is overwritten while the count stays at capacity.
  last = last >= kPositionLearnCapacity - 1 ? 0 : last + 1;
  unsigned char header[kPositionHeaderBytes];
  EncodeWord(static_cast<uint32_t>(count), header);
  EncodeWord(static_cast<uint32_t>(last), header + 4);
  unsigned char record[kPositionRecordBytes];
  EncodeWord64(word, record);
  EncodeWord64(key, record + 8);
  // The seek is needed even at the same place: C requires one between reading and writing a stream
  // open for both.
  bool ok = std::fseek(open_files.position_file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, open_files.position_file) == sizeof header;
  ok = ok &&
       std::fseek(open_files.position_file,
                  kPositionHeaderBytes + static_cast<long>(kPositionRecordBytes) * last, SEEK_SET) == 0 &&
       std::fwrite(record, 1, sizeof record, open_files.position_file) == sizeof record;
  return FinishLearnWrite(open_files.position_file, kPositionBinFile, ok);
}

void AppendPositionLearnEntry(const SearchState& st, int side, int score, long move, int depth_value) {
  if (!open_files.position_learn_file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[256];
  PositionText(st, side, text, sizeof text, true);
  std::fprintf(open_files.position_learn_file, "[Black \"%s\"]\n", pgn_tags.black);
  std::fprintf(open_files.position_learn_file, "[White \"%s\"]\n", pgn_tags.white);
  std::fprintf(open_files.position_learn_file, "[Date \"%4d.%02d.%02d\"]\n", local.tm_year + 1900,
               local.tm_mon + 1, local.tm_mday);
  std::fprintf(open_files.position_learn_file, "setboard %s\n", text);
  // Only this result is kept, but a failure in an earlier line leaves the stream's error flag set,
  // which FinishLearnWrite tests.
  const bool ok = std::fprintf(open_files.position_learn_file, "{%d %ld %d}\n", score, move, depth_value) > 0;
  FinishLearnWrite(open_files.position_learn_file, kPositionLrnFile, ok);
}

void StorePositionLearning(SearchState& st, int side, int previous_score, int score) {
  if (!open_files.position_file || !open_files.position_learn_file ||
      !(play_settings.learning_flags & kLearnPosition))
    return;
  // A drop of 33 or more counts, unless the earlier score was already below -200. From 20, a fall
  // to -13 is kept and one to -12 is not.
  if (previous_score < -200 || previous_score < score + 33 || game_record.moves_since_book > 10) return;
  // A result of no search depth has nothing to teach and no stored depth to give.
  const int depth = search_state.last_line.path_depth;
  if (depth < 1) return;
  PrintMessage(kMsgAlways, "learning position, wtm=%d  value=%d\n", side, score);
  // The line's first move is at index 1; an empty line stores move 0.
  const Move m = search_state.last_line.path_length >= 1 ? search_state.last_line.path[1] : 0;
  // The ring gets one ply less than the depth searched, which is why depth 1 is the least allowed;
  // the log below gets the full depth.
  if (!AppendPositionRecord(PositionLearnWord(side, score, m, (depth - 1) * PLY_UNITS), st.pos.hash_key)) return;
  AppendPositionLearnEntry(st, side, score, static_cast<long>(m), depth * PLY_UNITS);
}

void LoadPositionLearning(SearchWorker& st) {
  TransTable& t = *st.table;
  if (!open_files.position_file || !(play_settings.learning_flags & kLearnPosition) || t.entries == 0) return;
  // Searches with a target time below 100 skip the reading, as do positions ten or more moves out
  // of the book.
  if (st.target_time < 100 || game_record.moves_since_book >= 10) return;
  int count, last;
  if (!ReadPositionHeader(open_files.position_file, &count, &last)) {
    ReportDamagedPositionFile();
    return;
  }
  constexpr int kChunk = 1024;
  // One buffer serves every call, so two threads must not run this at the same time.
  static unsigned char bytes[kChunk * kPositionRecordBytes];
  const uint32_t mask = t.depth_mask;
  if (std::fseek(open_files.position_file, kPositionHeaderBytes, SEEK_SET) != 0) return;
  for (int done = 0; done < count;) {
    const int want = count - done < kChunk ? count - done : kChunk;
    const size_t got =
        std::fread(bytes, kPositionRecordBytes, static_cast<size_t>(want), open_files.position_file);
    for (size_t i = 0; i < got; ++i) {
      const uint64_t w = DecodeWord64(bytes + i * kPositionRecordBytes);
      const uint64_t key = DecodeWord64(bytes + i * kPositionRecordBytes + 8);
      TableEntry* table = t.depth[static_cast<int>(w >> 63)];
      TableEntry& e = table[static_cast<uint32_t>(key) & mask];
      // After the shift the mask keeps the score, now from bit 21 up, and drops side, move and
      // depth. The depth goes above the key's upper 48 bits in the second word; the key's low bits
      // have already picked the slot.
      WriteTableEntry(e, ((w >> 22) & 0x000000FFFFE00000ULL) | 0x1800000000000000ULL,
                      (key >> 16) | ((w & 0xFFFF) << 48));
    }
    // A file shorter than its count ends here; the whole records read before that are already in
    // the table.
    if (got < static_cast<size_t>(want)) break;
    done += want;
  }
}

}  // namespace tolvak
