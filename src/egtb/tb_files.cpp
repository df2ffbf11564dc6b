// Tablebase descriptors, the index, file names, value bytes and the file cache.
#include "egtb/tb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "epd/epd_kit.h"

namespace tolvak {

// Gives each position of a small endgame table a number and reads the value byte stored at that
// number. A board is matched to a table by its counts of men, with the colours exchanged if need
// be; its squares are folded by symmetry and combined into an index, and the byte comes from a
// file held in a small cache. InitTablebaseIds must run before any lookup, since names, index
// factors and expected file lengths come from the descriptors. Descriptors, directory and cache
// are plain globals, so callers must take turns.
TablebaseDescriptor tb_descriptors[kTablebaseCount];

namespace {

char tb_directory[256] = "./TB";
bool tb_directory_set = true;

// An entry in use with a null file stands for a table that could not be opened, so repeated probes
// do not go back to the disk for it.
struct CacheEntry {
  bool in_use;
  int id;
  int colour;
  FILE* file;
};
CacheEntry tb_cache[kTbFileCacheSize];

// The triangle a1-d1-d4 that holds the restricted man of a pawnless table.
constexpr int kTriangle[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};
// The reverse of kTriangle: square 27 gives 9, and a square outside the triangle gives -1.
struct TriangleTable {
  int8_t code[64];
  constexpr TriangleTable() : code() {
    for (int s = 0; s < 64; ++s) code[s] = -1;
    for (int i = 0; i < 10; ++i) code[kTriangle[i]] = static_cast<int8_t>(i);
  }
};
constexpr TriangleTable kTriangleCodes;
inline int TriangleCode(int sq) { return kTriangleCodes.code[sq]; }

int TypeFromLetter(char c) {
  switch (c) {
    case 'P': return kKitPawn;
    case 'N': return kKitKnight;
    case 'B': return kKitBishop;
    case 'R': return kKitRook;
    case 'Q': return kKitQueen;
    case 'K': return kKitKing;
    default: EPDSwitchFault("EPDTBInitTBID");
  }
}

// Writes the counts as base-8 digits, side `first` in front, the queens last in each half. KQK
// gives 8^5 = 32768 from White's side and 1 from Black's.
uint32_t Signature(const int counts[2][6], int first) {
  uint32_t s = 0;
  for (int k = 0; k < 2; ++k) {
    int side = k == 0 ? first : first ^ 1;
    for (int t = kKitPawn; t <= kKitQueen; ++t) s = s * 8 + static_cast<uint32_t>(counts[side][t]);
  }
  return s;
}

// The symmetry steps as square maps: bit 0 the vertical mirror, bit 1 the horizontal
// mirror, bit 2 the reflection in a1-h8, applied in that order; and for each square
// of the restricted man of a pawnless table, the steps that bring it into a1-d1-d4.
struct SymmetryTables {
  uint8_t map[8][64];
  uint8_t pawnless_steps[64];
  constexpr SymmetryTables() : map(), pawnless_steps() {
    for (int g = 0; g < 8; ++g)
      for (int x = 0; x < 64; ++x) {
        int y = x;
        // XOR with 56 turns the rank over, XOR with 7 the file; the reflection then swaps the two.
        // The order matters, because pawnless_steps is worked out in the same order.
        if (g & 1) y ^= 56;
        if (g & 2) y ^= 7;
        if (g & 4) y = ((y & 7) << 3) | (y >> 3);
        map[g][x] = static_cast<uint8_t>(y);
      }
    for (int s = 0; s < 64; ++s) {
      int g = 0, t = s;
      if ((t >> 3) >= 4) { g |= 1; t ^= 56; }
      if ((t & 7) >= 4) { g |= 2; t ^= 7; }
      // Square a3 (16) lies above the diagonal and gets step 4, which maps it to c1 (2). Square h8
      // needs both mirrors, so its steps are 3.
      if ((t & 7) < (t >> 3)) g |= 4;
      pawnless_steps[s] = static_cast<uint8_t>(g);
    }
  }
};
constexpr SymmetryTables kSymmetry;

long ComputeIndex(const TablebaseDescriptor& d, const int sq[2][4], const char* routine) {
  int s = sq[d.restricted_side][d.restricted_index];
  if (s < 0 || s > 63) EPDSwitchFault(routine);
  // Pawns have a direction, so a table with pawns may be mirrored only from left to right, and
  // only when the restricted man stands on files e to h.
  int g = d.pawnless ? kSymmetry.pawnless_steps[s] : ((s & 7) >= 4 ? 2 : 0);
  const uint8_t* map = kSymmetry.map[g];
  long index = 0;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < d.side_count[side]; ++i) {
      int x = sq[side][i];
      // Checked before the lookup, since `map` has just 64 places and an unset man is given as -1.
      if (x < 0 || x > 63) EPDSwitchFault(routine);
      // Every man goes through the map chosen by the restricted man, which keeps their places
      // relative to one another.
      x = map[x];
      int code;
      switch (d.kind[side][i]) {
        case 10: code = TriangleCode(x); break;
        // The restricted pawn is on files a to d by now, so four codes a rank are enough: c2 (10)
        // becomes 4 * 1 + 2 = 6.
        case 32: code = 4 * (x >> 3) + (x & 7); break;
        case 64: code = x; break;
        default: EPDSwitchFault(routine);
      }
      if (code < 0) EPDSwitchFault(routine);
      index += code * d.multiplier[side][i];
    }
  return index;
}

// `out` must hold 8 bytes, as the size is fixed here and not passed in.
void BuildName(char* out, const char* white, const char* black) {
  std::snprintf(out, 8, "K%sK%s", white, black);
}

}  // namespace

// Null and the empty string both mean no directory; file names are then built without one and
// resolve against the current directory.
void SetTablebasePath(const char* directory) {
  if (directory == nullptr || *directory == 0) {
    tb_directory_set = false;
    tb_directory[0] = 0;
    return;
  }
  tb_directory_set = true;
  std::snprintf(tb_directory, sizeof tb_directory, "%s", directory);
}

const char* TablebasePath() { return tb_directory_set ? tb_directory : nullptr; }

void EPDTBInitTBID(int id, const char* name) {
  TablebaseDescriptor& d = tb_descriptors[id];
  std::memset(&d, 0, sizeof d);
  std::snprintf(d.name, sizeof d.name, "%s", name);
  int side = -1, kings = 0;
  for (const char* p = name; *p; ++p) {
    int t = TypeFromLetter(*p);
    if (t == kKitKing) {
      // A K opens the next side's list, so "KRK" gives White a king and a rook and Black a king. A
      // name that does not begin with K stops at the check on `side`.
      side = kings++;
      if (kings > 2) EPDSwitchFault("EPDTBInitTBID");
    }
    if (side < 0 || d.side_count[side] >= 4) EPDSwitchFault("EPDTBInitTBID");
    int i = d.side_count[side]++;
    d.man_type[side][i] = t;
    d.man_code[side][i] = KitCode(side, t);
    ++d.type_count[side][t];
  }
  d.men = d.side_count[0] + d.side_count[1];
  bool wp = d.type_count[0][kKitPawn] > 0, bp = d.type_count[1][kKitPawn] > 0;
  d.pawnless = (wp || bp) ? 0 : 1;
  d.flags = (wp || bp) ? (0x01 | 0x20) : 0x10;
  if (wp) d.flags |= 0x02;
  if (bp) d.flags |= 0x04;
  if (wp && bp) d.flags |= 0x08;
  // One byte for each index: 10 or 32 codes for the restricted man times 64 for each other man.
  // KRK needs 10 * 64 * 64 = 40960 bytes, and OpenTableFile refuses a file of any other length.
  d.size = d.pawnless ? 10 : 32;
  for (int i = 1; i < d.men; ++i) d.size *= 64;
  d.signature = Signature(d.type_count, 0);
  d.reversed_signature = Signature(d.type_count, 1);
  if (d.pawnless) {
    // Without pawns any man could be the restricted one; it is Black's last, which in KRK is the
    // king.
    d.restricted_side = 1;
    d.restricted_index = d.side_count[1] - 1;
  } else if (bp) {
    d.restricted_side = 1;
    d.restricted_index = d.side_count[1] - 1;  // pawns come last in a side's list
  } else {
    // Only White has pawns here, and its last man is one of them.
    d.restricted_side = 0;
    d.restricted_index = d.side_count[0] - 1;
  }
  long m = 1;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < d.side_count[s]; ++i) {
      bool restricted = s == d.restricted_side && i == d.restricted_index;
      d.kind[s][i] = restricted ? (d.pawnless ? 10 : 32) : 64;
      // The index is a number with mixed bases. In KRK the white king counts 1, the rook 64 and
      // the black king 4096, so the highest index is 63 + 63 * 64 + 9 * 4096 = 40959, one below
      // the size.
      d.multiplier[s][i] = m;
      m *= d.kind[s][i];
    }
}

// The order of these loops fixes the ids. They fill 1 + 5 + 15 + 15 + 75 + 35 = 146 descriptors,
// so kTablebaseCount must not be smaller.
void InitTablebaseIds() {
  static constexpr const char* kMen[5] = {"P", "N", "B", "R", "Q"};
  char name[8];
  char buf[4];
  int id = 0;
  EPDTBInitTBID(id++, "KK");
  for (int x = 0; x < 5; ++x) {
    BuildName(name, kMen[x], "");
    EPDTBInitTBID(id++, name);
  }
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y <= x; ++y) {
      // With y <= x, KQKR gets a table but KRKQ does not; FindTablebase serves the second through
      // the reversed signature.
      BuildName(name, kMen[x], kMen[y]);
      EPDTBInitTBID(id++, name);
    }
  const int pairs_start = id;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y <= x; ++y) {
      std::snprintf(buf, sizeof buf, "%s%s", kMen[x], kMen[y]);
      BuildName(name, buf, "");
      EPDTBInitTBID(id++, name);
    }
  for (int pair = 0; pair < 15; ++pair) {
    // Reads the names made by the loop above, so that loop must come first. The pointer skips the
    // leading K.
    const char* w = tb_descriptors[pairs_start + pair].name + 1;  // "XYK"
    for (int z = 0; z < 5; ++z) {
      std::snprintf(name, sizeof name, "K%c%cK%s", w[0], w[1], kMen[z]);
      EPDTBInitTBID(id++, name);
    }
  }
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y <= x; ++y)
      for (int z = 0; z <= y; ++z) {
        std::snprintf(buf, sizeof buf, "%s%s%s", kMen[x], kMen[y], kMen[z]);
        BuildName(name, buf, "");
        EPDTBInitTBID(id++, name);
      }
  // Files opened under earlier descriptors must not stay in the cache, where they would be found
  // by id alone.
  CloseTablebaseFiles();
}

int FindTablebase(const int counts[2][6], bool* reversed) {
  // The signature holds three bits a count (kings are not in it); a larger count
  // would spill into the next field and name some other distribution.
  for (int s = 0; s < 2; ++s)
    for (int t = kKitPawn; t <= kKitQueen; ++t)
      if (counts[s][t] < 0 || counts[s][t] > 7) return -1;
  uint32_t sig = Signature(counts, 0);
  for (int id = 0; id < kTablebaseCount; ++id) {
    // The direct match is tried first, so an even distribution such as KRKR is reported as not
    // reversed.
    if (tb_descriptors[id].signature == sig) {
      *reversed = false;
      return id;
    }
    // A bare white king against king and queen has signature 1, which equals KQK's reversed
    // signature, so KQK is returned with the colours exchanged.
    if (tb_descriptors[id].reversed_signature == sig) {
      *reversed = true;
      return id;
    }
  }
  return -1;
}

int FindTablebaseByName(const char* name) {
  for (int id = 0; id < kTablebaseCount; ++id)
    if (std::strcmp(tb_descriptors[id].name, name) == 0) return id;
  return -1;
}

// squares[side][i] must belong to man i of the descriptor's list; the order decides which factor a
// square gets.
long EPDTBGenIndex(const TablebaseDescriptor& d, const int squares[2][4]) {
  return ComputeIndex(d, squares, "EPDTBGenIndex");
}

long EPDTBGenInvertIndex(const TablebaseDescriptor& d, const int squares[2][4]) {
  int sq[2][4];
  std::memcpy(sq, squares, sizeof sq);
  // With the colours exchanged, the pawns must also run the other way.
  if (!d.pawnless)
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < d.side_count[s]; ++i) sq[s][i] ^= 56;
  // A pawnless table needs no flip, because ComputeIndex folds the ranks itself and would reach
  // the same index.
  return ComputeIndex(d, sq, "EPDTBGenInvertIndex");
}

// Undoes the index, but gives the folded squares, which may be a mirror image of the board it came
// from. For KRK, 37186 = 2 + 5 * 64 + 9 * 4096 puts the white king on c1, the rook on f1 and the
// black king on d4. The index must lie from 0 to size - 1.
void TablebaseDecodeIndex(const TablebaseDescriptor& d, long index, int squares[2][4]) {
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 4; ++i) {
      if (i >= d.side_count[s]) {
        squares[s][i] = -1;
        continue;
      }
      int code = static_cast<int>((index / d.multiplier[s][i]) % d.kind[s][i]);
      switch (d.kind[s][i]) {
        case 10: squares[s][i] = kTriangle[code]; break;
        case 32: squares[s][i] = 8 * (code >> 2) + (code & 3); break;
        default: squares[s][i] = code; break;
      }
    }
}

// The three results are written only on success; after false they keep their old values.
bool TablebaseLocate(const int16_t board[64], int active, int* id_out, int* colour_out, long* index_out) {
  int counts[2][6] = {};
  for (int sq = 0; sq < 64; ++sq) {
    int c = board[sq];
    if (c == kKitEmpty) continue;
    if (c < 0 || c > 11) return false;
    ++counts[KitCodeColour(c)][KitCodeType(c)];
  }
  // The tables hold positions with one king a side; men are assigned to squares by
  // their codes, so any other board would be read at a wrong index.
  if (counts[0][kKitKing] != 1 || counts[1][kKitKing] != 1) return false;
  bool reversed = false;
  int id = FindTablebase(counts, &reversed);
  if (id < 0) return false;
  const TablebaseDescriptor& d = tb_descriptors[id];
  int16_t work[64];
  for (int sq = 0; sq < 64; ++sq) {
    int c = board[sq];
    // Codes 0 to 5 and 6 to 11 are the two colours, so a shift by 6 exchanges them. The squares
    // stay as they are; EPDTBGenInvertIndex turns the ranks where pawns require it.
    work[sq] = static_cast<int16_t>((reversed && c != kKitEmpty) ? (c < 6 ? c + 6 : c - 6) : c);
  }
  int squares[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < d.side_count[s]; ++i) {
      // Equal men are taken from the lowest square up, which gives one index for a board whichever
      // of two rooks is called the first.
      int sq = 0;
      while (sq < 64 && work[sq] != d.man_code[s][i]) ++sq;
      if (sq == 64) return false;
      squares[s][i] = sq;
      // Cleared so that the next man of the same code does not find this square again.
      work[sq] = kKitEmpty;
    }
  *id_out = id;
  *colour_out = reversed ? (active ^ 1) : active;
  *index_out = reversed ? EPDTBGenInvertIndex(d, squares) : EPDTBGenIndex(d, squares);
  return true;
}

bool TablebaseFileName(int id, int colour, char* out, size_t size) {
  if (id < 0 || id >= kTablebaseCount || (colour != 0 && colour != 1)) return false;
  const char* ext = colour == kKitWhite ? ".tbw" : ".tbb";
  const char* dir = TablebasePath();
  int n = dir ? std::snprintf(out, size, "%s/%s%s", dir, tb_descriptors[id].name, ext)
              : std::snprintf(out, size, "%s%s", tb_descriptors[id].name, ext);
  // snprintf returns the full length needed, so a name that was cut short counts as a failure and
  // is not opened.
  return n > 0 && static_cast<size_t>(n) < size;
}

FILE* OpenRegularFile(const char* path) {
  // Opened without blocking, so a pipe with no writer cannot stall us, and kept only
  // if the descriptor names a regular file.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  // Non-blocking mode was wanted for the open alone; the flag is removed before the stream is used
  // for reading.
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "rb");
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (f == nullptr) close(fd);
  return f;
}

// Asks just for a regular file that opens. The length is not compared, so a file counted here can
// still be refused by OpenTableFile.
bool TablebaseFileExists(int id, int colour) {
  char path[320];
  if (!TablebaseFileName(id, colour, path, sizeof path)) return false;
  FILE* f = OpenRegularFile(path);
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

long TablebaseFileLength(int id, int colour) {
  char path[320];
  if (!TablebaseFileName(id, colour, path, sizeof path)) return -1;
  FILE* f = OpenRegularFile(path);
  if (f == nullptr) return -1;
  const long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::fclose(f);
  return length;
}

int CountTablebaseFiles() {
  int n = 0;
  for (int id = 0; id < kTablebaseCount; ++id)
    for (int colour = 0; colour < 2; ++colour) n += TablebaseFileExists(id, colour) ? 1 : 0;
  return n;
}

void TablebaseFilesMessage(int found, char* out, size_t size) {
  const char* dir = TablebasePath() ? TablebasePath() : "";
  if (found > 0)
    std::snprintf(out, size, "%hd tablebase file(s) found in the %s directory.\n", static_cast<short>(found), dir);
  else
    std::snprintf(out, size, "No tablebase files found in the %s directory.\n", dir);
}

// Byte 1 gives 32516 and 126 gives 32766; -1 gives -32517 and -126 gives -32767. The values 127,
// -127 and -128 carry no score.
int TablebaseByteScore(int b) {
  if (b == 0) return 0;
  if (b >= 1 && b <= 126) return 32514 + 2 * b;
  if (b >= -126 && b <= -1) return 2 * b - 32515;
  return kTbNoScore;
}

namespace {

// A file whose length is not the table's size belongs to some other layout; its
// bytes would be read at the wrong places, so it is treated as missing.
FILE* OpenTableFile(int id, int colour) {
  char path[320];
  if (!TablebaseFileName(id, colour, path, sizeof path)) return nullptr;
  FILE* f = OpenRegularFile(path);
  if (f == nullptr) return nullptr;
  if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) != tb_descriptors[id].size) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

int ReadTablebaseByte(int id, int colour, long index) {
  if (id < 0 || id >= kTablebaseCount || (colour != 0 && colour != 1)) return kTbNoScore;
  int slot = 0;
  while (slot < kTbFileCacheSize && !(tb_cache[slot].in_use && tb_cache[slot].id == id &&
                                      tb_cache[slot].colour == colour))
    ++slot;
  if (slot == kTbFileCacheSize) {
    slot = 0;
    while (slot < kTbFileCacheSize && tb_cache[slot].in_use) ++slot;
    if (slot == kTbFileCacheSize) {
      // Used entries move to the front at each probe, so the last slot holds the table that has
      // gone unused longest.
      slot = kTbFileCacheSize - 1;
      if (tb_cache[slot].file) std::fclose(tb_cache[slot].file);
    }
    // Stored even when the open fails, with a null file.
    tb_cache[slot] = {true, id, colour, OpenTableFile(id, colour)};
  }
  // Copied first, because the shift below overwrites this slot.
  CacheEntry entry = tb_cache[slot];
  for (int i = slot; i > 0; --i) tb_cache[i] = tb_cache[i - 1];
  tb_cache[0] = entry;
  // Tested after the reordering, so a missing table also counts as recently used and keeps its
  // place.
  if (entry.file == nullptr || index < 0 || index >= tb_descriptors[id].size) return kTbNoScore;
  if (std::fseek(entry.file, index, SEEK_SET) != 0) return kTbNoScore;
  int c = std::fgetc(entry.file);
  if (c == EOF) return kTbNoScore;
  // The byte is read as signed: 0xFF becomes -1 and scores -32517.
  return TablebaseByteScore(static_cast<int8_t>(static_cast<uint8_t>(c)));
}

int ProbeTablebase() {
  int id, colour;
  long index;
  if (!TablebaseLocate(kit.position.board, kit.position.active, &id, &colour, &index)) return kTbNoScore;
  return ReadTablebaseByte(id, colour, index);
}

// Also forgets the tables found missing, so the next probe looks on the disk again, as is needed
// after a change of directory.
void CloseTablebaseFiles() {
  for (CacheEntry& e : tb_cache) {
    if (e.file) std::fclose(e.file);
    e = {false, -1, 0, nullptr};
  }
}

// Slot 0 is the table probed last. An id with `open` false is a table whose file could not be
// used; `slot` must be below kTbFileCacheSize.
void TablebaseCacheEntry(int slot, int* id, int* colour, bool* open) {
  const CacheEntry& e = tb_cache[slot];
  *id = e.in_use ? e.id : -1;
  *colour = e.colour;
  *open = e.file != nullptr;
}

}  // namespace tolvak
