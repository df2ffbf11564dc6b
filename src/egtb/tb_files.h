// Tablebase identification, indexing and files: the 146 distributions of up to five
// men, the index with the board symmetries taken out, the value bytes and the small
// cache of open files. Works on the EPD kit's board codes.
#pragma once
#include <cstdint>
#include <cstdio>

namespace tolvak {

constexpr int kTablebaseCount = 146;
constexpr int kTbFileCacheSize = 8;
constexpr int kTbNoScore = -32768;
constexpr int kTbByteNoInfo = 127;

struct TablebaseDescriptor {
  char name[8];
  int flags;  // 0x01 some pawn, 0x02 White pawn, 0x04 Black pawn, 0x08 both, 0x10 none, 0x20 pawns
  int men;
  int pawnless;
  long size;
  int side_count[2];
  int type_count[2][6];
  uint32_t signature;
  uint32_t reversed_signature;
  int man_type[2][4];
  int man_code[2][4];
  int restricted_side;
  int restricted_index;
  int kind[2][4];
  long multiplier[2][4];
};

extern TablebaseDescriptor tb_descriptors[kTablebaseCount];

// The directory of the files; nullptr or "" means the bare file names.
void SetTablebasePath(const char* directory);
const char* TablebasePath();

void EPDTBInitTBID(int id, const char* name);
void InitTablebaseIds();
// Identifier for per-colour, per-type counts (kit types); reversed set when the
// colours of the board are the opposite of the descriptor's. -1 when none matches.
int FindTablebase(const int counts[2][6], bool* reversed);
int FindTablebaseByName(const char* name);
// squares[side][man] in the descriptor's order; the second mirrors pawn tables first.
long EPDTBGenIndex(const TablebaseDescriptor& d, const int squares[2][4]);
long EPDTBGenInvertIndex(const TablebaseDescriptor& d, const int squares[2][4]);
// The squares of the men of index (inverse of the index for the canonical form).
void TablebaseDecodeIndex(const TablebaseDescriptor& d, long index, int squares[2][4]);
// Identifier, colour to probe and index of a board of kit codes; false when no table.
bool TablebaseLocate(const int16_t board[64], int active, int* id, int* colour, long* index);
// File name of a table ("<dir>/<name>.tbw" or ".tbb"); returns false if it does not fit.
bool TablebaseFileName(int id, int colour, char* out, size_t size);
bool TablebaseFileExists(int id, int colour);
// Opens path for reading when it is a regular file; nullptr otherwise. A named pipe
// in the folder would block an ordinary open, and a folder is no table either.
FILE* OpenRegularFile(const char* path);
int CountTablebaseFiles();
// Length of the file in bytes, -1 when it cannot be opened (a probe uses a file only
// when its length is the table's size).
long TablebaseFileLength(int id, int colour);
// The start-up report on the files found (with its line end) into out.
void TablebaseFilesMessage(int found, char* out, size_t size);
// Value byte to score (kTbNoScore for no information).
int TablebaseByteScore(int byte_value);
int ReadTablebaseByte(int id, int colour, long index);
// Probe of the kit's current position.
int ProbeTablebase();
void CloseTablebaseFiles();
// Introspection of the file cache, most recent first (id -1 when unused).
void TablebaseCacheEntry(int slot, int* id, int* colour, bool* open);

}  // namespace tolvak
