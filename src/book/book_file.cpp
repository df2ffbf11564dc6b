// The book file format: records, clusters, keys, and the book handles.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/book_internal.h"
#include "book/polyglot.h"
#include "shell/game_state.h"
#include "search/worker.h"

namespace tolvak {

// Reads and writes a book file that begins with an index of four-byte offsets and keeps its
// records in clusters. A lookup goes from a position key to an index slot, from there to a cluster
// in memory, and then to a record by its own key; changed records go back to the place the cluster
// came from. The open, close and convert routines decide what serves as the main book: a handle in
// this format, a loaded Polyglot book or the built-in one. A scoped guard at the end saves the
// current game and restores it for code that plays moves on the shared state.
BookState book_state;

// Shifting out the low byte first fixes the file's byte order whatever the machine uses:
// 0x000F000E is stored as 0E 00 0F 00.
void EncodeWord(uint32_t w, unsigned char out[4]) {
  out[0] = static_cast<unsigned char>(w);
  out[1] = static_cast<unsigned char>(w >> 8);
  out[2] = static_cast<unsigned char>(w >> 16);
  out[3] = static_cast<unsigned char>(w >> 24);
}

uint32_t DecodeWord(const unsigned char in[4]) {
  // Each byte is widened to unsigned before the shift; a byte of 0x80 or more shifted by 24 as a
  // plain int would overflow.
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Lays a record out as low key word, high key word, status and learn value, four bytes each. Going
// field by field keeps struct padding and host byte order out of the file.
void EncodeBookRecord(const BookRecord& r, unsigned char out[kBookRecordBytes]) {
  uint32_t learn_bits;
  // Takes the bits of the float, not its value; a numeric conversion would turn 0.75 into 0.
  std::memcpy(&learn_bits, &r.learn, sizeof learn_bits);
  EncodeWord(static_cast<uint32_t>(r.key), out);
  EncodeWord(static_cast<uint32_t>(r.key >> 32), out + 4);
  EncodeWord(r.status, out + 8);
  EncodeWord(learn_bits, out + 12);
}

// Must mirror the layout of EncodeBookRecord: moving a field in one of them alone makes existing
// books unreadable.
BookRecord DecodeBookRecord(const unsigned char in[kBookRecordBytes]) {
  BookRecord r;
  r.key = DecodeWord(in) | (static_cast<uint64_t>(DecodeWord(in + 4)) << 32);
  r.status = DecodeWord(in + 8);
  const uint32_t learn_bits = DecodeWord(in + 12);
  std::memcpy(&r.learn, &learn_bits, sizeof r.learn);
  // A garbage file may hold any bit pattern; a value that is no number learns nothing.
  if (r.learn != r.learn) r.learn = 0.0f;
  return r;
}

// Plays the move on st only to obtain the hash after it, then takes it back, so the caller's
// position is unchanged. Both hashes go into the key, which is why the first is read before the
// move.
uint64_t BookKeyOfMove(SearchState& st, int ply, int side, Move m) {
  const uint64_t before = st.pos.hash_key;
  DoMove(st, ply, m, side);
  const uint64_t after = st.pos.hash_key;
  UndoMove(st, ply, m, side);
  return BookKeyFromHashes(before, after, side);
}

// Follows the index entry to the cluster and decodes its records. False means nothing to use: no
// handle, an empty slot, a failed seek or no complete record. On success count may still be lower
// than stored, when the file ends early or the cluster exceeds the capacity.
bool ReadBookCluster(FILE* file, uint64_t position_key, BookCluster* cluster) {
  // Cleared before any exit, so a caller that ignores a false result finds an empty cluster and
  // not the previous one.
  cluster->offset = 0;
  cluster->stored = 0;
  cluster->count = 0;
  if (!file) return false;
  unsigned char word[4];
  if (std::fseek(file, 4L * BookSlot(position_key), SEEK_SET) != 0 || std::fread(word, 1, 4, file) != 4)
    return false;
  const int32_t offset = static_cast<int32_t>(DecodeWord(word));
  // An offset of zero or less counts as no cluster; a word with its top bit set became negative in
  // the conversion and ends here too.
  if (offset <= 0) return false;
  if (std::fseek(file, offset, SEEK_SET) != 0 || std::fread(word, 1, 4, file) != 4) return false;
  cluster->offset = offset;
  cluster->stored = static_cast<int32_t>(DecodeWord(word));
  int wanted = cluster->stored;
  if (wanted <= 0) return false;
  if (wanted > kBookClusterCapacity) wanted = kBookClusterCapacity;
  // One read for the whole cluster: a cluster is the unit of book I/O.
  static unsigned char bytes[kBookClusterCapacity * kBookRecordBytes];
  const size_t got = std::fread(bytes, kBookRecordBytes, static_cast<size_t>(wanted), file);
  for (size_t i = 0; i < got; ++i) cluster->records[i] = DecodeBookRecord(bytes + i * kBookRecordBytes);
  // fread counts complete records only: a cluster that claims 5 records in a file ending inside
  // the fourth gives a count of 3.
  cluster->count = static_cast<int>(got);
  return cluster->count > 0;
}

// Writes records back in place. The cluster must carry the offset that ReadBookCluster set, and
// its count must not exceed kBookClusterCapacity, the size of the buffer.
bool WriteBookCluster(FILE* file, const BookCluster& cluster) {
  if (!file || cluster.offset <= 0 || cluster.count <= 0) return false;
  static unsigned char bytes[kBookClusterCapacity * kBookRecordBytes];
  for (int i = 0; i < cluster.count; ++i) EncodeBookRecord(cluster.records[i], bytes + i * kBookRecordBytes);
  // Skips the count word and leaves it as it is, so records beyond the capacity, which were not
  // loaded, still belong to the cluster on disk.
  if (std::fseek(file, cluster.offset + 4L, SEEK_SET) != 0) return false;
  const size_t put = std::fwrite(bytes, kBookRecordBytes, static_cast<size_t>(cluster.count), file);
  // Besides pushing the data out, this allows a read to follow: an update stream needs a flush or
  // a seek between writing and reading.
  std::fflush(file);
  return put == static_cast<size_t>(cluster.count);
}

// The result points into the cluster, so it goes stale once the cluster is read again. If a key
// occurs twice, the first record wins.
BookRecord* FindBookRecord(BookCluster& cluster, uint64_t key) {
  for (int i = 0; i < cluster.count; ++i)
    if (cluster.records[i].key == key) return &cluster.records[i];
  return nullptr;
}

const BookRecord* FindBookRecord(const BookCluster& cluster, uint64_t key) {
  for (int i = 0; i < cluster.count; ++i)
    if (cluster.records[i].key == key) return &cluster.records[i];
  return nullptr;
}

// The high half is taken as signed. 0x000F000F is 15.15 and passes, 0x000F000E is 15.14 and fails,
// 0x00100000 is 16.0 and passes although its minor part is 0. A high half of 0x8000 or more turns
// negative and fails.
bool BookVersionAccepted(int32_t word) {
  const int major = static_cast<int16_t>(static_cast<uint32_t>(word) >> 16);
  const int minor = static_cast<int>(static_cast<uint32_t>(word) & 0xFFFF);
  return major > 15 || (major == 15 && minor >= 15);
}

// Asks the descriptor for its access mode, because OpenBookFileForUse falls back to read-only
// without telling its caller.
bool BookFileWritable() {
  if (!open_files.book_file) return false;
  const int mode = fcntl(fileno(open_files.book_file), F_GETFL);
  return mode >= 0 && (mode & O_ACCMODE) == O_RDWR;
}

namespace {

// fopen that refuses directories, which "rb" would open on this platform, and named
// pipes, whose open would wait for a writer.
FILE* OpenRegular(const char* name, const char* mode) {
  struct stat info;
  // Tested before fopen, since the open itself is what would wait. If stat fails, fopen is left to
  // decide.
  if (stat(name, &info) == 0 && S_ISFIFO(info.st_mode)) return nullptr;
  FILE* f = std::fopen(name, mode);
  if (!f) return nullptr;
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

// A non-null result does not promise write access even when update is true; BookFileWritable tells
// the two cases apart.
FILE* OpenBookFileForUse(const char* name, bool update) {
  FILE* f = update ? OpenRegular(name, "rb+") : nullptr;
  if (!f) f = OpenRegular(name, "rb");
  return f;
}

namespace {

PolyglotBook loaded_polyglot;  // the Polyglot file opened as the main book

// Whether the file holds a Polyglot book; if so it is read and becomes the main book.
bool OpenPolyglotMainBook(const char* name) {
  if (!LoadPolyglotFile(name, &loaded_polyglot)) return false;
  UsePolyglotMainBook(&loaded_polyglot);
  return true;
}

// books.bin refines book.bin record by record and must be of this program's format: a
// Polyglot file there is said and left closed.
FILE* OpenSmallBook(const char* name) {
  PolyglotBook probe;
  if (LoadPolyglotFile(name, &probe)) {
    PrintMessage(kMsgAlways, "%s is a Polyglot book; books.bin must be made by \"books create\": not used.\n",
                 name);
    return nullptr;
  }
  return OpenRegular(name, "rb");
}

void UseBuiltInBook() {
  UsePolyglotMainBook(&BuiltInBook());
  ConsolePrint("using the built-in opening book.\n");
}

}  // namespace

// Tries book.bin as a Polyglot book, then in this format for update, then read-only. The built-in
// book steps in only when the file does not exist; one that exists but cannot be opened disables
// the book.
void OpenBookFilesAtStartup() {
  char name[160];
  std::snprintf(name, sizeof name, "%s/book.bin", open_files.book_path);
  if (OpenPolyglotMainBook(name)) {
    ConsolePrint("book file [%s/book.bin] is a Polyglot book (%zu entries); learning does not change it.\n",
                 open_files.book_path, loaded_polyglot.entries.size());
  } else {
    open_files.book_file = OpenRegular(name, "rb+");
    if (!open_files.book_file) {
      open_files.book_file = OpenRegular(name, "rb");
      if (open_files.book_file) {
        ConsolePrint("unable to open book file [%s/book.bin] for \"write\".\n", open_files.book_path);
        ConsolePrint("learning is disabled\n");
      } else {
        ConsolePrint("unable to open book file [%s/book.bin].\n", open_files.book_path);
        // A new user's first game still starts from a book.
        struct stat info;
        // Asks again here because errno may have changed since the failed open; it is read only
        // after this stat has failed.
        if (stat(name, &info) != 0 && errno == ENOENT) {
          UseBuiltInBook();
        } else {
          ConsolePrint("book is disabled\n");
        }
      }
    }
  }
  std::snprintf(name, sizeof name, "%s/books.bin", open_files.book_path);
  open_files.books_file = OpenSmallBook(name);
  if (!open_files.books_file)
    ConsolePrint("unable to open book file [%s/books.bin].\n", open_files.book_path);
  if (open_files.book_file) {
    // The last word of book.bin: major version (high 16 bits), minor (low 16 bits).
    unsigned char b[4];
    // A file shorter than four bytes fails the seek and is handled like one with an old version
    // word.
    const bool current = std::fseek(open_files.book_file, -4, SEEK_END) == 0 &&
                         std::fread(b, 1, 4, open_files.book_file) == 4 &&
                         BookVersionAccepted(static_cast<int32_t>(DecodeWord(b)));
    if (!current) {
      PrintMessage(kMsgAlways, "\nERROR!  book.bin not made by version 15.15 or later\n");
      // This closes books.bin as well, so a refused book.bin leaves neither file in use.
      CloseBookFiles();
    }
  }
}

// With a main book already open it returns at once and does not try books.bin either. A missing
// book.bin gives the built-in book and true; false is left for one that is there but cannot be
// used.
bool ReopenBookFiles() {
  if (MainBookOpen()) return true;
  char name[160];
  std::snprintf(name, sizeof name, "%s/book.bin", open_files.book_path);
  if (OpenPolyglotMainBook(name)) {
    PrintMessage(kMsgAlways, "book file [%s/book.bin] is a Polyglot book (%zu entries).\n",
                 open_files.book_path, loaded_polyglot.entries.size());
  } else {
    open_files.book_file = OpenBookFileForUse(name, true);
  }
  if (!MainBookOpen()) {
    PrintMessage(kMsgAlways, "unable to open book file [%s/book.bin].\n", open_files.book_path);
    struct stat info;
    if (stat(name, &info) != 0 && errno == ENOENT) {
      UseBuiltInBook();
    } else {
      return false;
    }
  }
  if (!open_files.books_file) {
    std::snprintf(name, sizeof name, "%s/books.bin", open_files.book_path);
    open_files.books_file = OpenSmallBook(name);
  }
  return true;
}

// Loads into a local book first, so a bad file leaves the current main book in place. On success
// the book.bin handle is closed, while books.bin stays as it was.
bool OpenPolyglotBookCommand(const char* name) {
  PolyglotBook fresh;
  if (!LoadPolyglotFile(name, &fresh)) {
    struct stat info;
    if (stat(name, &info) != 0) {
      PrintMessage(kMsgAlways, "unable to open book file [%s].\n", name);
    } else {
      PrintMessage(kMsgAlways, "%s is not a Polyglot book (16-byte entries sorted by key).\n", name);
    }
    return false;
  }
  if (open_files.book_file) std::fclose(open_files.book_file);
  open_files.book_file = nullptr;
  loaded_polyglot = std::move(fresh);
  UsePolyglotMainBook(&loaded_polyglot);
  PrintMessage(kMsgAlways, "book file enabled: Polyglot book %s (%zu entries).\n", name,
               loaded_polyglot.entries.size());
  return true;
}

void ConvertPolyglotCommand(const char* name) {
  // The new book.bin must not be written over its own source.
  struct stat source_info, target_info;
  // Comparing device and inode also catches a link or another spelling of the same path.
  if (stat(name, &source_info) == 0 && stat("book.bin", &target_info) == 0 &&
      source_info.st_dev == target_info.st_dev && source_info.st_ino == target_info.st_ino) {
    PrintMessage(kMsgAlways, "ERROR.  %s is book.bin itself: copy it under another name first.\n", name);
    return;
  }
  PolyglotBook source;
  if (!LoadPolyglotFile(name, &source)) {
    PrintMessage(kMsgAlways, "%s cannot be read as a Polyglot book.\n", name);
    return;
  }
  // The new file replaces book.bin in the current folder: the main book is closed first
  // and the books are opened again afterwards.
  CloseBookFiles();
  long positions = 0;
  const long moves = ConvertPolyglotBook(source, "book.bin", &positions);
  if (moves < 0) {
    PrintMessage(kMsgAlways, "ERROR!  unable to write book.bin.\n");
  } else {
    PrintMessage(kMsgAlways, "%zu entries read from %s; %ld moves of %ld positions reached from the\n",
                 source.entries.size(), name, moves, positions);
    PrintMessage(kMsgAlways, "start position written to book.bin.\n");
  }
  // Needed after a failed conversion too, since the books were closed before the attempt.
  ReopenBookFiles();
}

// Nulling the handles makes a second call harmless and lets the tests elsewhere see that no file
// is open.
void CloseBookFiles() {
  if (open_files.book_file) std::fclose(open_files.book_file);
  if (open_files.books_file) std::fclose(open_files.books_file);
  open_files.book_file = nullptr;
  open_files.books_file = nullptr;
  UsePolyglotMainBook(nullptr);
}

uint32_t ParseBookFlags(const char* text) {
  uint32_t flags = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '?') {
      if (p[1] == '?') {
        flags |= kBookNever;
        ++p;
      } else {
        flags |= kBookRarely;
      }
    } else if (*p == '!') {
      if (p[1] == '!') {
        flags |= kBookAlways;
        ++p;
      } else {
        flags |= kBookGood;
      }
    } else if (*p == '=') {
      flags |= kBookDrawish;
    }
  }
  return flags;
}

// ---- the game state that the board-replaying routines borrow ----

namespace {

// The search record holds the history, the remembered line, the game phase and the lazy
// margin as well.
struct SavedGameState {
  SearchState st;
  char start_position_text[256];
  int side_to_move, move_number, moves_since_book, last_mate_score;
};
constexpr int kMaxSavedStates = 2;
SavedGameState saved_states[kMaxSavedStates];
int saved_depth = 0;

}  // namespace

// Takes the next free slot; with both in use the guard gets -1 and neither saves nor restores.
// Slots are freed by counting down, so guards must end in the reverse order of their creation, as
// scoped objects do.
GameStateGuard::GameStateGuard() : slot_(saved_depth < kMaxSavedStates ? saved_depth++ : -1) {
  if (slot_ < 0) return;
  SavedGameState& s = saved_states[slot_];
  s.st = search_state;
  std::memcpy(s.start_position_text, game_record.start_position_text, sizeof s.start_position_text);
  s.side_to_move = game_record.side_to_move;
  s.move_number = game_record.move_number;
  s.moves_since_book = game_record.moves_since_book;
  s.last_mate_score = game_record.last_mate_score;
}

GameStateGuard::~GameStateGuard() {
  if (slot_ < 0) return;
  const SavedGameState& s = saved_states[slot_];
  // The cast limits the copy to the SearchState part, which is all the constructor saved.
  static_cast<SearchState&>(search_state) = s.st;
  std::memcpy(game_record.start_position_text, s.start_position_text, sizeof game_record.start_position_text);
  game_record.side_to_move = s.side_to_move;
  game_record.move_number = s.move_number;
  game_record.moves_since_book = s.moves_since_book;
  game_record.last_mate_score = s.last_mate_score;
  --saved_depth;
}

}  // namespace tolvak
