// Book creation from PGN: every move of every game becomes a 10-byte record; full
// buffers are sorted into run files sort.1, sort.2, ... in the current directory, and
// one merge combines equal moves, filters them and writes the book. The book is written
// under a temporary name and takes the place of the old one only when it is complete,
// so a failed creation leaves the old book as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/book_internal.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/game_files.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

// Eight bytes of key, one of flags and one holding side and percentage. The records are encoded
// byte by byte because the struct in memory may carry padding.
constexpr int kRunRecordBytes = 10;
constexpr int kMergeBufferRecords = 1000;
constexpr int kDotMoves = 10000;
// Must stay a multiple of kDotMoves, since the line break is tested only when a dot is due: 600000
// / 10000 gives 60 marks to a line.
constexpr int kLineMoves = 600000;

// The percentage has only the low seven bits of side_pct, so it must be cut to 0..127 before it is
// stored, or it would overwrite the side bit.
struct RunRecord {
  uint64_t key;
  uint8_t flags;     // annotation flags | result flag
  uint8_t side_pct;  // 0x80 White moved | play percentage
};

void EncodeRun(const RunRecord& r, unsigned char* out) {
  EncodeWord(static_cast<uint32_t>(r.key), out);
  EncodeWord(static_cast<uint32_t>(r.key >> 32), out + 4);
  out[8] = r.flags;
  out[9] = r.side_pct;
}

// The high word is widened to 64 bits before the shift; shifting a 32-bit value by 32 would be
// undefined.
RunRecord DecodeRun(const unsigned char* in) {
  return {DecodeWord(in) | (static_cast<uint64_t>(DecodeWord(in + 4)) << 32), in[8], in[9]};
}

// The run files live in a folder of their own, made for one creation, so that no file of
// the user's (a "sort.1" of their own, say) is ever overwritten or removed.
char run_folder[64];

// Real runs are numbered from 1; number 0 is kept for the output of CompactRuns.
void RunName(char* name, size_t size, int n) { std::snprintf(name, size, "%s/sort.%d", run_folder, n); }

// Ties the temporary folder to the lifetime of one CreateBook call. The destructor's rmdir
// succeeds only on an empty folder, so each path out of CreateBook has to remove the runs and
// remove or rename book.new first.
class RunFolder {
 public:
  RunFolder() {
    // mkdtemp overwrites the XXXXXX in run_folder, and RunName builds its paths from the result.
    // The relative name puts the folder in the current directory, beside the book that is later
    // renamed into place.
    std::snprintf(run_folder, sizeof run_folder, "tolvak-book.XXXXXX");
    made_ = mkdtemp(run_folder) != nullptr;
  }
  ~RunFolder() {
    if (made_) rmdir(run_folder);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  bool made() const { return made_; }

 private:
  bool made_;
};

void Plain(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// A whole number made of digits only (sign allowed), within int range.
bool ParseWholeNumber(const char* text, long* value) {
  if (!text || !*text) return false;
  // strtol reports overflow through errno but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < -2000000000L || v > 2000000000L) return false;
  *value = v;
  return true;
}

// A scale of 0 means that no point has been seen. For "2.5", v becomes 2, the point sets scale to
// 0.1, and the 5 adds 0.5. A second point finds scale already set and is refused, as are signs and
// exponents, so a negative value cannot get through. A lone "." fails because it has no digit.
bool ParseNumber(const char* text, double* value) {
  if (!text || !*text) return false;
  // Locale-free: digits with at most one point.
  double v = 0, scale = 0;
  const char* p = text;
  bool any = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      any = true;
      if (scale == 0) {
        v = v * 10 + (*p - '0');
      } else {
        v += (*p - '0') * scale;
        scale /= 10;
      }
    } else if (*p == '.' && scale == 0) {
      scale = 0.1;
    } else {
      return false;
    }
  }
  if (!any) return false;
  *value = v;
  return true;
}

// ---- runs ----

struct Collector {
  // Gathers records in memory until the buffer is full, then WriteRun empties it to disk. The
  // files on disk are numbered 1 to runs without gaps, which MergeRuns and RemoveRuns rely on.
  RunRecord* buffer;
  int capacity;
  int used;
  int runs;
  int max_runs;
  bool run_written;  // the next progress mark is "S"
  bool failed;
};

// Merges runs sort.first .. sort.last (ascending key; among equal keys the lower run
// first) and hands every record to `take`. False when a run cannot be opened.
template <typename Take>
bool MergeRuns(int first, int last, Take take) {
  struct Reader {
    FILE* file;
    int n, pos;
    unsigned char bytes[kMergeBufferRecords * kRunRecordBytes];
    RunRecord current;
    bool live;
  };
  const int count = last - first + 1;
  if (count <= 0) return true;
  // Each reader carries a buffer of 10000 bytes, so close to a hundred of them take about a
  // megabyte, which goes on the heap rather than the stack.
  Reader* readers = static_cast<Reader*>(std::malloc(sizeof(Reader) * static_cast<size_t>(count)));
  if (!readers) {
    Plain("out of memory.  aborting. \n");
    std::exit(1);
  }
  // Steps a reader to its next record, reading a new block when the old one is used up. At the end
  // of the file live becomes false and current keeps its stale value, so live must be tested
  // before current is used.
  auto refill = [](Reader& r) {
    if (r.pos >= r.n) {
      r.n = static_cast<int>(std::fread(r.bytes, kRunRecordBytes, kMergeBufferRecords, r.file));
      r.pos = 0;
      if (r.n <= 0) {
        r.live = false;
        return;
      }
    }
    r.current = DecodeRun(r.bytes + r.pos * kRunRecordBytes);
    ++r.pos;
    r.live = true;
  };
  bool ok = true;
  int opened = 0;
  for (int i = 0; i < count; ++i) {
    char name[96];
    RunName(name, sizeof name, first + i);
    readers[i].file = std::fopen(name, "rb");
    if (!readers[i].file) {
      std::printf("unable to open sort.%d file, may be too many files open.\n", first + i);
      std::fflush(stdout);
      ok = false;
      break;
    }
    ++opened;
    // The memory from malloc is uninitialised; equal n and pos make the first refill read a block.
    readers[i].n = readers[i].pos = 0;
    refill(readers[i]);
  }
  if (ok) {
    for (;;) {
      int best = -1;
      // The strict comparison lets the lower run win a tie. Lower runs hold earlier records, so
      // equal keys come out in the order in which they were read.
      for (int i = 0; i < count; ++i)
        if (readers[i].live && (best < 0 || readers[i].current.key < readers[best].current.key)) best = i;
      if (best < 0) break;
      // The record is handed over by reference, so it must be used before refill overwrites it.
      take(readers[best].current);
      refill(readers[best]);
    }
  }
  // Only the files that did open are closed; after a failed open the later readers were never set
  // up.
  for (int i = 0; i < opened; ++i) std::fclose(readers[i].file);
  std::free(readers);
  return ok;
}

void RemoveRuns(int first, int last) {
  for (int i = first; i <= last; ++i) {
    char name[96];
    RunName(name, sizeof name, i);
    std::remove(name);
  }
}

// Too many runs for one merge: the runs so far become one, sort.1.
bool CompactRuns(Collector& c) {
  char compact_name[96], first_name[96];
  RunName(compact_name, sizeof compact_name, 0);
  RunName(first_name, sizeof first_name, 1);
  FILE* out = std::fopen(compact_name, "wb");
  if (!out) {
    Plain("ERROR.  unable to open sort output file\n");
    return false;
  }
  bool write_ok = true;
  unsigned char bytes[kRunRecordBytes];
  // The merge keeps key order and the order among equal keys, so the compacted file is a valid run
  // and can stand as the earliest one.
  const bool merged = MergeRuns(1, c.runs, [&](const RunRecord& r) {
    EncodeRun(r, bytes);
    if (std::fwrite(bytes, 1, kRunRecordBytes, out) != kRunRecordBytes) write_ok = false;
  });
  if (std::fclose(out) != 0) write_ok = false;
  if (!merged || !write_ok) {
    if (!write_ok) Plain("ERROR!  write failed, disk probably full.\n");
    std::remove(compact_name);
    return false;
  }
  // The old runs go only after the merged file is completely written and closed. Until then c.runs
  // still counts them, so that the caller can remove them after a failure.
  RemoveRuns(1, c.runs);
  if (std::rename(compact_name, first_name) != 0) return false;
  c.runs = 1;
  return true;
}

// Sorts the buffer and writes it as the next run; an empty buffer succeeds without making a file.
// With the default limit of 99, the hundredth run first compacts the others into sort.1 and is
// then written as sort.2.
bool WriteRun(Collector& c) {
  if (c.used == 0) return true;
  if (c.runs >= c.max_runs && !CompactRuns(c)) return false;
  std::stable_sort(c.buffer, c.buffer + c.used, [](const RunRecord& a, const RunRecord& b) { return a.key < b.key; });
  char name[96];
  RunName(name, sizeof name, c.runs + 1);
  FILE* f = std::fopen(name, "wb");
  if (!f) {
    Plain("ERROR.  unable to open sort output file\n");
    return false;
  }
  // Counted as soon as the file exists, so that RemoveRuns also finds it if a write goes wrong.
  ++c.runs;
  unsigned char bytes[kRunRecordBytes];
  int written = 0;
  for (int i = 0; i < c.used; ++i) {
    EncodeRun(c.buffer[i], bytes);
    if (std::fwrite(bytes, 1, kRunRecordBytes, f) == kRunRecordBytes) ++written;
  }
  if (std::fclose(f) != 0) written = 0;
  if (written < c.used) Plain("ERROR!  write failed, disk probably full.\n");
  c.used = 0;
  c.run_written = true;
  return true;
}

// ---- the header lines of a game ----

uint8_t ResultFlag(const char* line) {
  // Takes the text after the first quotation mark, so [Result "1-0"] is compared from the 1
  // onwards. A line without a quotation mark is compared from its start.
  const char* open = std::strchr(line, '"');
  const char* value = open ? open + 1 : line;
  if (std::strncmp(value, "1-0", 3) == 0) return kBookWhiteWon;
  if (std::strncmp(value, "0-1", 3) == 0) return kBookBlackWon;
  if (std::strncmp(value, "1/2-1/2", 7) == 0) return kBookDrawn;
  return kBookWhiteWon;  // "*" or anything unknown
}

// Separates move numbers and results such as "12." or "1-0" from real errors. The empty string
// counts as harmless because a token made only of "!" or "?" is empty once its mark is cut off.
bool OnlyResultCharacters(const char* token) {
  if (!*token) return true;
  for (const char* p = token; *p; ++p)
    if (!std::strchr("0123456789/-.*", *p)) return false;
  return true;
}

struct Totals {
  int parsed = 0, games = 0, errors = 0, discarded_maxply = 0, discarded_minplay = 0, discarded_wpc = 0;
  int unique = 0, deepest = 0, longest_cluster = 0;
};

// ---- the merge into the book ----

struct BookWriter {
  // Turns the merged stream into a book in one pass, remembering only the current group of equal
  // keys and the current cluster. It depends on ascending keys: the slot is the top 15 bits of the
  // key, so all moves of one slot arrive together and each cluster is opened once. The last group
  // and cluster stay open until FinishGroup and then CloseCluster are called from outside.
  FILE* out;
  int32_t* index;
  bool books;
  long minplay;
  double wpc;
  Totals* totals;
  bool write_failed_reported;
  // the current cluster
  int slot = -1;
  long count_position = 0;
  int cluster_records = 0;
  // The next free byte. It starts at 131072, after the space for the index, which is filled in
  // last.
  long end = kBookIndexBytes;
  // the current group of equal keys
  bool have_group = false;
  uint64_t key = 0;
  uint32_t flags = 0, pct = 0;
  int size = 0, wins = 0, losses = 0;
  int merged = 0;

  // Each write seeks to an absolute offset, because count words and the index are filled in behind
  // the data. A failure is only reported here; CreateBook learns of it from the stream's error
  // state.
  void Write(const void* data, size_t bytes, long at) {
    if (std::fseek(out, at, SEEK_SET) != 0 || std::fwrite(data, 1, bytes, out) != bytes) {
      Plain("ERROR!  write failed, disk probably full.\n");
    }
  }
  void CloseCluster() {
    if (slot < 0) return;
    unsigned char w[4];
    EncodeWord(static_cast<uint32_t>(cluster_records), w);
    Write(w, 4, count_position);
    if (cluster_records > totals->longest_cluster) totals->longest_cluster = cluster_records;
  }
  void OpenCluster(int new_slot) {
    CloseCluster();
    slot = new_slot;
    count_position = end;
    index[slot] = static_cast<int32_t>(end);
    cluster_records = 0;
    // Reserves the count word with a zero; CloseCluster overwrites it when the number of records
    // is known.
    unsigned char w[4] = {0, 0, 0, 0};
    Write(w, 4, end);
    end += 4;
  }
  void FinishGroup() {
    if (!have_group) return;
    have_group = false;
    // The cluster is opened before the filters run, so a slot whose moves are all discarded still
    // gets an index entry and a cluster with a count of 0.
    if (BookSlot(key) != slot) OpenCluster(BookSlot(key));
    if (size < minplay) {
      ++totals->discarded_minplay;
      return;
    }
    // Wins and losses are those of the side that moved; draws count for neither. With wpc 50 and
    // 10 losses, a move with 4 wins is dropped and one with 5 stays. The default of 0 drops
    // nothing.
    if (losses * (wpc / 100.0) > wins) {
      ++totals->discarded_wpc;
      return;
    }
    BookRecord r;
    r.key = key;
    // The low 24 bits hold the count or the percentage, so a count is capped at 0xFFFFFF to keep
    // it out of the flags in the top byte.
    const uint32_t low = books ? (pct & 0xFFFFFF) : static_cast<uint32_t>(size > 0xFFFFFF ? 0xFFFFFF : size);
    r.status = (flags << 24) | low;
    r.learn = 0.0f;
    unsigned char bytes[kBookRecordBytes];
    EncodeBookRecord(r, bytes);
    Write(bytes, sizeof bytes, end);
    end += kBookRecordBytes;
    ++cluster_records;
    ++totals->unique;
  }
  // A change of key is the only sign that a group is complete, so the previous group is written
  // here, before its totals are cleared for the new one.
  void Take(const RunRecord& r) {
    if (!have_group || r.key != key) {
      FinishGroup();
      have_group = true;
      key = r.key;
      flags = pct = 0;
      size = wins = losses = 0;
    }
    flags |= r.flags;
    pct |= r.side_pct & 0x7F;
    ++size;
    const bool white_moved = (r.side_pct & 0x80) != 0;
    // The result flag names the winning colour; comparing it with the mover's colour turns it into
    // a win or a loss for the move.
    if (r.flags & kBookWhiteWon) {
      if (white_moved) ++wins;
      else ++losses;
    } else if (r.flags & kBookBlackWon) {
      if (white_moved) ++losses;
      else ++wins;
    }
    if (++merged % kDotMoves == 0) {
      Plain(".");
      if (merged % kLineMoves == 0) {
        std::printf(" (%d)\n", merged);
        std::fflush(stdout);
      }
    }
  }
};

}  // namespace

// Parses the games into sorted runs, merges them into a temporary book and puts that in place.
// From the point where the game file is hidden, each return must first put back the game file,
// game_over, the ponder move and the tags. The two failed allocations end the program instead.
int CreateBook(SearchState& st, const char* output_name, int nwords, const char* const* words,
               const BookCreateLimits& limits) {
  // 1. Arguments, copied: reading the games runs commands that reuse the argument table.
  if (nwords < 3) {
    Plain("usage:  book|books create filename ");
    Plain("maxply [minplay] [win/lose %]\n");
    return 0;
  }
  char input_name[kArgSize];
  std::snprintf(input_name, sizeof input_name, "%s", words[1]);
  long maxply = 0, minplay = 0;
  double wpc = 0;
  if (!ParseWholeNumber(words[2], &maxply) || maxply < 1) {
    PrintMessage(kMsgAlways, "ERROR.  maxply must be a whole number of plies, 1 or more, not \"%s\"\n", words[2]);
    return 0;
  }
  if (nwords > 3 && (!ParseWholeNumber(words[3], &minplay) || minplay < 0)) {
    PrintMessage(kMsgAlways, "ERROR.  minplay must be a whole number, 0 or more, not \"%s\"\n", words[3]);
    return 0;
  }
  if (nwords > 4 && !ParseNumber(words[4], &wpc)) {
    PrintMessage(kMsgAlways, "ERROR.  win/lose %% must be a number, 0 or more, not \"%s\"\n", words[4]);
    return 0;
  }
  // The output name alone decides the format: "books.bin" contains "books" and stores percentages,
  // "book.bin" stores counts.
  const bool books = std::strstr(output_name, "books") != nullptr;

  // 2. The input.
  FILE* in = std::fopen(input_name, "rb");
  struct stat info;
  // Opening a directory for reading can succeed on Unix, so a directory is ruled out explicitly
  // and reported like an absent file.
  if (in && (fstat(fileno(in), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(in);
    in = nullptr;
  }
  if (!in) {
    std::printf("file %s does not exist.\n", input_name);
    std::fflush(stdout);
    return 0;
  }

  // 3. The scratch board: the standard start, whatever the current game began from.
  // The game move file is hidden meanwhile: a FEN header runs "setboard", which would
  // record a pass into it.
  GameStateGuard guard;
  // The reader stores every header it meets; the current game keeps its own.
  const PgnTags tags = pgn_tags;
  FILE* const game_file = open_files.game_move_file;
  const bool was_game_over = game_state.game_over;
  const Move was_ponder_move = game_state.ponder_move;
  open_files.game_move_file = nullptr;
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(st);
  // A snapshot of the start, so each new game is set up by copying it back instead of running the
  // full reset.
  const Position start_pos = st.pos;
  const PlyState start_ply = st.ply_state[0];
  auto reset_board = [&]() {
    st.pos = start_pos;
    st.ply_state[0] = start_ply;
    // Without this, the repetition history of all the games would pile up in one list.
    st.rep_count[0] = st.rep_count[1] = 0;
    game_record.start_position_text[0] = '\0';
    game_record.side_to_move = kWhite;
  };
  reset_board();

  RunFolder folder;
  if (!folder.made()) {
    Plain("ERROR.  unable to open sort output file\n");
    open_files.game_move_file = game_file;
    game_state.game_over = was_game_over;
    game_state.ponder_move = was_ponder_move;
    pgn_tags = tags;
    std::fclose(in);
    return 0;
  }
  Collector c{};
  c.capacity = limits.run_records > 0 ? limits.run_records : 1;
  // At least 2, because a compaction leaves one run and the new run makes the second.
  c.max_runs = limits.max_runs > 1 ? limits.max_runs : 2;
  c.buffer = static_cast<RunRecord*>(std::malloc(sizeof(RunRecord) * static_cast<size_t>(c.capacity)));
  if (!c.buffer) {
    Plain("Unable to malloc() sort buffer, aborting\n");
    std::exit(1);
  }

  // 4-5. Collection.
  Plain("parsing pgn move file (10000 moves/dot)\n");
  const int cpu_start = ReadClock(0);
  const int wall_start_time = ReadClock(1);
  Totals t;
  ReadPGN(nullptr, 0);
  int r;
  // Passes over whatever precedes the first header line. In the loops here a result of 1 means a
  // header line, -1 the end of the file, and anything else a token of the move text.
  do {
    r = ReadPGN(in, 0);
  } while (r == 0);
  if (r == -1) Plain("end-of-file reached\n");
  bool in_moves = false, skipping = false, last_was_end = false;
  int ply = 0, side = kWhite, number = 1;
  uint8_t result = kBookWhiteWon;
  while (r != -1 && !c.failed) {
    if (r == 1) {
      char line[kLineSize];
      std::snprintf(line, sizeof line, "%s", command_line_buffer);
      if (in_moves) {
        // The game has ended.
        in_moves = false;
        // Only the first header after some moves resets the board. Resetting at every header would
        // undo the position that a FEN header has just set up.
        reset_board();
        // A game whose last token was "end" stops the reading, even if more games follow.
        if (last_was_end) break;
      }
      // Games are counted by their "Site" lines, which also make the result unknown
      // until a "Result" line tells it; a game without either keeps the last result.
      if (std::strstr(line, "Site")) {
        ++t.games;
        result = kBookWhiteWon;
      }
      if (std::strstr(line, "esult")) result = ResultFlag(line);
      r = ReadPGN(in, 0);
      continue;
    }
    char token[kLineSize];
    std::snprintf(token, sizeof token, "%s", command_line_buffer);
    const int play = pgn_play_percentage < 0 ? 0 : (pgn_play_percentage > 127 ? 127 : pgn_play_percentage);
    if (!in_moves) {
      in_moves = true;
      skipping = false;
      // A FEN header has set up the game's own start.
      side = (st.pos.hash_key == start_pos.hash_key) ? kWhite : game_record.side_to_move;
      number = 1;
      ply = 0;
    }
    last_was_end = std::strcmp(token, "end") == 0;
    // After an illegal move the board no longer follows the game, so the rest of its tokens are
    // ignored until the next header.
    if (!skipping) {
      uint32_t flags = 0;
      // The annotation is read and then cut off, so that "Nf3!" reaches the move parser as "Nf3"
      // with flag 8.
      char* mark = std::strpbrk(token, "?!");
      if (mark) {
        flags = ParseBookFlags(mark);
        *mark = '\0';
      }
      if (std::strchr(token, '$') || std::strchr(token, '*')) {
        // numeric annotation or result: nothing
      } else {
        // From maxply on, moves are neither parsed nor played. The board stands still, and each
        // further token that is not a number or result is counted as discarded.
        const int parsed = ply < maxply ? ParseMoveText(st, token, 0, side) : 0;
        if (parsed > 0) {
          const Move m = static_cast<Move>(parsed);
          ++ply;
          if (ply > t.deepest) t.deepest = ply;
          ++t.parsed;
          // Must be taken before the move is made: the key needs the hash from before the move for
          // its slot and the hash from after it for its low bits.
          const uint64_t before = st.pos.hash_key;
          DoRootMove(st, m, side);
          RunRecord rec;
          rec.key = BookKeyFromHashes(before, st.pos.hash_key, side);
          rec.flags = static_cast<uint8_t>(flags | result);
          rec.side_pct = static_cast<uint8_t>((side == kWhite ? 0x80 : 0) | (books ? play : 0));
          c.buffer[c.used++] = rec;
          // Emptied as soon as it is full, so the next record has room. A failure ends the outer
          // loop at its next test.
          if (c.used == c.capacity && !WriteRun(c)) c.failed = true;
          if (t.parsed % kDotMoves == 0) {
            Plain(c.run_written ? "S" : ".");
            c.run_written = false;
            if (t.parsed % kLineMoves == 0) {
              std::printf(" (%d)\n", t.parsed);
              std::fflush(stdout);
            }
          }
          if (side == kBlack) ++number;
          side = Flip(side);
        } else if (OnlyResultCharacters(token)) {
          // a result or a move number
        } else if (ply >= maxply) {
          ++t.discarded_maxply;
        } else {
          ++t.errors;
          PrintMessage(kMsgAlways, "ERROR!  move %d: %s is illegal (line %d)\n", number, token, ReadPGN(in, -2));
          DisplayBoard(stdout, st.pos);
          skipping = true;
        }
      }
    }
    r = ReadPGN(in, 0);
    if (r == -1 && skipping) Plain("end-of-file reached\n");
  }
  std::fclose(in);

  // 6. The last run.
  if (!c.failed && !WriteRun(c)) c.failed = true;
  std::free(c.buffer);
  Plain("S  <done>\n");

  if (c.failed) {
    // Leaves the folder empty for RunFolder's destructor.
    RemoveRuns(1, c.runs);
    PrintMessage(kMsgAlways, "ERROR.  book creation stopped; %s is unchanged.\n", output_name);
    open_files.game_move_file = game_file;
    game_state.game_over = was_game_over;
    game_state.ponder_move = was_ponder_move;
    pgn_tags = tags;
    return 0;
  }

  // Merge phase.
  std::printf("merging sorted files (%d) (10K/dot)\n", c.runs);
  std::fflush(stdout);
  int32_t* index = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kBookIndexEntries));
  if (!index) {
    Plain("Unable to malloc() index block, aborting\n");
    std::exit(1);
  }
  // Readers take an offset of 0 or less as "no cluster", so slots that are never opened keep -1.
  for (int i = 0; i < kBookIndexEntries; ++i) index[i] = -1;
  char temp_name[sizeof run_folder + 16];
  std::snprintf(temp_name, sizeof temp_name, "%s/book.new", run_folder);
  FILE* out = std::fopen(temp_name, "wb+");
  bool ok = out != nullptr;
  if (!out) PrintMessage(kMsgAlways, "ERROR.  unable to create %s\n", temp_name);
  if (ok) {
    BookWriter w{out, index, books, minplay, wpc, &t, false};
    ok = MergeRuns(1, c.runs, [&](const RunRecord& rec) { w.Take(rec); });
    // No further record follows to end the last group, so it is closed by hand. The cluster comes
    // after it, since this group may open a new cluster or raise the count of the current one.
    w.FinishGroup();
    w.CloseCluster();
    // Static, to keep these 131072 bytes off the stack. The index can be written only now, when
    // every cluster's offset is known; the version word then goes directly after the last cluster.
    static unsigned char bytes[kBookIndexBytes];
    for (int i = 0; i < kBookIndexEntries; ++i) EncodeWord(static_cast<uint32_t>(index[i]), bytes + 4 * i);
    w.Write(bytes, sizeof bytes, 0);
    unsigned char version[4];
    EncodeWord(static_cast<uint32_t>(kBookVersionWord), version);
    w.Write(version, 4, w.end);
    // Failed writes may surface only when the buffers are flushed or the file is closed, so all
    // three checks must pass before the old book is touched.
    if (std::fflush(out) != 0) ok = false;
    if (std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
  }
  std::free(index);
  RemoveRuns(1, c.runs);

  // The new book replaces the old one and is used from now on.
  if (ok) {
    // A reference to the pointer itself, so closing, clearing and reopening act on whichever of
    // the two books was made. It is cleared before the rename, so a failed rename does not leave a
    // closed file in use.
    FILE*& handle = books ? open_files.books_file : open_files.book_file;
    if (handle) std::fclose(handle);
    handle = nullptr;
    ok = std::rename(temp_name, output_name) == 0;
    if (ok) handle = OpenBookFileForUse(output_name, !books);
  }
  if (!ok) {
    // Besides discarding the unfinished book, this empties the folder so that it can be removed.
    std::remove(temp_name);
    PrintMessage(kMsgAlways, "ERROR.  book creation stopped; %s is unchanged.\n", output_name);
  }

  // 7. Report.
  PrintMessage(kMsgAlways, "\n\nparsed %d moves (%d games).\n", t.parsed, t.games);
  PrintMessage(kMsgAlways, "found %d errors during parsing.\n", t.errors);
  PrintMessage(kMsgAlways, "discarded %d moves (maxply=%ld).\n", t.discarded_maxply, maxply);
  PrintMessage(kMsgAlways, "discarded %d moves (minplayed=%ld).\n", t.discarded_minplay, minplay);
  PrintMessage(kMsgAlways, "discarded %d moves (win/lose=%.1f%%).\n", t.discarded_wpc, wpc);
  PrintMessage(kMsgAlways, "book contains %d unique positions.\n", t.unique);
  PrintMessage(kMsgAlways, "deepest book line was %d plies.\n", t.deepest);
  PrintMessage(kMsgAlways, "longest cluster of moves was %d.\n", t.longest_cluster);
  // The excess records are in the file, but ReadBookCluster takes only the first 600 of a cluster,
  // so moves with the higher keys would not be found.
  if (t.longest_cluster > kBookClusterCapacity)
    PrintMessage(kMsgAlways, "WARNING.  clusters longer than %d moves are read only up to their %dth move.\n",
                 kBookClusterCapacity, kBookClusterCapacity);
  PrintMessage(kMsgAlways, "time used:  %s cpu  ", TimeText(ReadClock(0) - cpu_start));
  PrintMessage(kMsgAlways, "  %s elapsed.\n", TimeText(ReadClock(1) - wall_start_time));

  open_files.game_move_file = game_file;
  game_state.game_over = was_game_over;
  game_state.ponder_move = was_ponder_move;
  pgn_tags = tags;
  return ok ? 1 : 0;
}

}  // namespace tolvak
