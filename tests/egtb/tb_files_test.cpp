// Descriptors, identification, index symmetries, value bytes and the file cache.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "tb_test_util.h"

namespace tolvak {
namespace {

class TbFiles : public ::testing::Test {
 protected:
  void SetUp() override { KitStartup(); }
  void TearDown() override {
    KitShutdown();
    SetTablebasePath("./TB");
  }
};

TEST_F(TbFiles, DescriptorTable) {
  struct Named {
    int id;
    const char* name;
  } named[] = {{0, "KK"},     {1, "KPK"},    {5, "KQK"},     {6, "KPKP"},    {7, "KNKP"},   {19, "KQKR"},
               {20, "KQKQ"},  {21, "KPPK"},  {22, "KNPK"},   {25, "KBNK"},   {35, "KQQK"},  {36, "KPPKP"},
               {40, "KPPKQ"}, {41, "KNPKP"}, {56, "KBNKP"},  {110, "KQQKQ"}, {111, "KPPPK"}, {114, "KNNNK"},
               {115, "KBPPK"}, {125, "KRBNK"}, {145, "KQQQK"}};
  for (const Named& n : named) EXPECT_STREQ(tb_descriptors[n.id].name, n.name) << n.id;
  for (int id = 0; id < kTablebaseCount; ++id) {
    const TablebaseDescriptor& d = tb_descriptors[id];
    EXPECT_EQ(d.men, static_cast<int>(std::strlen(d.name)));
    EXPECT_EQ(FindTablebaseByName(d.name), id);
    long size = d.pawnless ? 10 : 32;
    for (int i = 1; i < d.men; ++i) size *= 64;
    EXPECT_EQ(d.size, size) << d.name;
    long m = 1;  // multipliers run over White's men then Black's
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < d.side_count[s]; ++i) {
        EXPECT_EQ(d.multiplier[s][i], m) << d.name;
        m *= d.kind[s][i];
      }
    EXPECT_EQ(m, d.size) << d.name;
    EXPECT_EQ((d.flags & 0x10) != 0, d.pawnless == 1) << d.name;
  }
  const TablebaseDescriptor& kqkr = tb_descriptors[19];
  EXPECT_EQ(kqkr.restricted_side, 1);
  EXPECT_EQ(kqkr.restricted_index, 1);  // the Black rook
  EXPECT_EQ(kqkr.kind[1][1], 10);
  EXPECT_EQ(kqkr.signature, (1u << 15) | (1u << 3));  // White queen, Black rook
  EXPECT_EQ(kqkr.reversed_signature, (1u << 18) | 1u);
  const TablebaseDescriptor& kpkp = tb_descriptors[6];
  EXPECT_EQ(kpkp.restricted_side, 1);  // Black's pawn when Black has one
  EXPECT_EQ(kpkp.kind[1][1], 32);
  EXPECT_EQ(kpkp.flags, 0x01 | 0x02 | 0x04 | 0x08 | 0x20);
  const TablebaseDescriptor& krpk = tb_descriptors[27];
  EXPECT_EQ(krpk.restricted_side, 0);
  EXPECT_EQ(krpk.restricted_index, 2);  // White's last pawn
  EXPECT_EQ(krpk.flags, 0x01 | 0x02 | 0x20);
}

// Every distribution is found from its own counts, and with the colours exchanged by
// the reversed signature (the symmetric ones stay direct). Kings are not part of the
// signature; a count beyond three bits names nothing.
TEST_F(TbFiles, FindTablebaseBySignature) {
  for (int id = 0; id < kTablebaseCount; ++id) {
    const TablebaseDescriptor& d = tb_descriptors[id];
    int counts[2][6], swapped[2][6];
    std::memcpy(counts, d.type_count, sizeof counts);
    for (int t = 0; t < 6; ++t) {
      swapped[0][t] = counts[1][t];
      swapped[1][t] = counts[0][t];
    }
    bool reversed = true;
    EXPECT_EQ(FindTablebase(counts, &reversed), id) << d.name;
    EXPECT_FALSE(reversed) << d.name;
    const bool symmetric = d.signature == d.reversed_signature;
    EXPECT_EQ(FindTablebase(swapped, &reversed), id) << d.name;
    EXPECT_EQ(reversed, !symmetric) << d.name;
    counts[0][kKitKing] = counts[1][kKitKing] = 0;
    EXPECT_EQ(FindTablebase(counts, &reversed), id) << d.name << " without kings";
  }
  struct Case {
    int counts[2][6];
    const char* name;  // nullptr: none
  } cases[] = {
      {{{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}}, "KK"},
      {{{0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 1, 1}}, "KQKR"},
      {{{1, 0, 0, 1, 0, 1}, {0, 0, 0, 1, 0, 1}}, "KRPKR"},
      {{{0, 0, 0, 1, 0, 1}, {1, 0, 0, 1, 0, 1}}, "KRPKR"},
      {{{0, 1, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 1}}, "KQBNK"},
      {{{0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 1}}, "KQNK"},
      {{{0, 1, 1, 0, 1, 1}, {1, 0, 0, 0, 0, 1}}, nullptr},  // six men
      {{{0, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 1}}, "KRBK"},
      {{{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}}, "KK"},
      {{{0, 8, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}}, nullptr},  // 8 knights would read as a pawn
      {{{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 8, 1}}, nullptr},
  };
  for (const Case& c : cases) {
    bool reversed;
    int id = FindTablebase(c.counts, &reversed);
    if (c.name == nullptr) {
      EXPECT_EQ(id, -1);
    } else {
      ASSERT_GE(id, 0) << c.name;
      EXPECT_STREQ(tb_descriptors[id].name, c.name);
    }
  }
}

TEST_F(TbFiles, IdentificationWithColourReversal) {
  struct Case {
    std::vector<std::pair<int, int>> men;
    int active;
    const char* name;  // nullptr: no table
    int colour;
  } cases[] = {
      {{{WK, 4}, {WR, 0}, {BK, 60}, {BQ, 59}}, kKitWhite, "KQKR", kKitBlack},
      {{{WK, 4}, {WR, 0}, {BK, 60}, {BQ, 59}}, kKitBlack, "KQKR", kKitWhite},
      {{{WK, 4}, {WQ, 0}, {BK, 60}, {BR, 59}}, kKitWhite, "KQKR", kKitWhite},
      {{{WK, 4}, {BK, 60}, {BP, 52}}, kKitWhite, "KPK", kKitBlack},
      {{{WK, 4}, {BK, 60}}, kKitBlack, "KK", kKitBlack},
      {{{WK, 4}, {WN, 1}, {WB, 2}, {BK, 60}}, kKitWhite, "KBNK", kKitWhite},
      {{{WK, 4}, {WQ, 3}, {WR, 0}, {WR, 7}, {BK, 60}}, kKitWhite, "KQRRK", kKitWhite},
      {{{WK, 4}, {WQ, 3}, {WR, 0}, {BR, 7}, {BK, 60}, {BP, 50}}, kKitWhite, nullptr, 0},  // six men
      {{{WK, 4}, {WQ, 3}, {WR, 0}, {WN, 7}, {WB, 60 - 8}, {BK, 60}}, kKitWhite, nullptr, 0},
      {{{WK, 4}, {WQ, 3}, {BR, 0}, {BN, 7}, {BK, 60}}, kKitWhite, "KRNKQ", kKitBlack},
      {{{WK, 4}, {WK, 5}, {BK, 60}}, kKitWhite, nullptr, 0},  // two White kings
      {{{WQ, 3}, {BK, 60}}, kKitWhite, nullptr, 0},                               // no White king
  };
  for (const Case& c : cases) {
    int16_t board[64];
    for (auto& b : board) b = kKitEmpty;
    for (auto [code, sq] : c.men) board[sq] = static_cast<int16_t>(code);
    int id = -1, colour = -1;
    long index = -1;
    bool found = TablebaseLocate(board, c.active, &id, &colour, &index);
    if (c.name == nullptr) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found) << c.name;
    EXPECT_STREQ(tb_descriptors[id].name, c.name);
    EXPECT_EQ(colour, c.colour) << c.name;
    EXPECT_GE(index, 0);
    EXPECT_LT(index, tb_descriptors[id].size);
  }
  SetTablebasePath("/some/dir");
  char path[128];
  ASSERT_TRUE(TablebaseFileName(19, kKitBlack, path, sizeof path));
  EXPECT_STREQ(path, "/some/dir/KQKR.tbb");
  SetTablebasePath(nullptr);
  ASSERT_TRUE(TablebaseFileName(5, kKitWhite, path, sizeof path));
  EXPECT_STREQ(path, "KQK.tbw");
  EXPECT_FALSE(TablebaseFileName(5, kKitWhite, path, 5));
}

TEST_F(TbFiles, IndexSymmetries) {
  const TablebaseDescriptor& krk = tb_descriptors[FindTablebaseByName("KRK")];
  auto index = [&](int wk, int wr, int bk) {
    int sq[2][4] = {{wk, wr, -1, -1}, {bk, -1, -1, -1}};
    return EPDTBGenIndex(krk, sq);
  };
  // Black king on h8: vertical then horizontal mirror bring it to a1, no reflection;
  // the other men follow (e1 -> e8 -> d8, a1 -> a8 -> h8).
  EXPECT_EQ(index(4, 0, 63), index(59, 63, 0));
  EXPECT_EQ(index(4, 0, 63), 59 + 64 * 63 + 4096 * 0);
  // On e5 the king goes to d4 (both mirrors).
  EXPECT_EQ(index(4, 0, 36), index(59, 63, 27));
  EXPECT_EQ(index(4, 0, 36) / 4096, 9);
  // Below the diagonal (b3: file 1 < rank 2) the men are reflected: b3 -> c2.
  EXPECT_EQ(index(4, 0, 17), index(32, 0, 10));
  // On the diagonal no reflection is made.
  EXPECT_NE(index(4, 0, 9), index(32, 0, 9));
  // Pawn tables take out only the horizontal mirror.
  const TablebaseDescriptor& kpk = tb_descriptors[1];
  int a[2][4] = {{4, 14, -1, -1}, {60, -1, -1, -1}};  // pawn g2
  int b[2][4] = {{3, 9, -1, -1}, {59, -1, -1, -1}};   // mirrored: pawn b2
  EXPECT_EQ(EPDTBGenIndex(kpk, a), EPDTBGenIndex(kpk, b));
  // Colour reversal of a pawn table also mirrors vertically.
  int r[2][4] = {{59, 49, -1, -1}, {3, -1, -1, -1}};  // Black pawn b7 read as White's
  EXPECT_EQ(EPDTBGenInvertIndex(kpk, r), EPDTBGenIndex(kpk, b));
}

TEST_F(TbFiles, SameMenTakeSquaresInOrder) {
  // Two White rooks: the rook on the lower square is the first rook.
  int16_t board[64];
  for (auto& s : board) s = kKitEmpty;
  board[1] = WK;
  board[20] = WR;
  board[10] = WR;
  board[42] = BK;
  int id, colour;
  long index;
  ASSERT_TRUE(TablebaseLocate(board, kKitWhite, &id, &colour, &index));
  const TablebaseDescriptor& d = tb_descriptors[id];
  EXPECT_STREQ(d.name, "KRRK");
  int sq[2][4] = {{1, 10, 20, -1}, {42, -1, -1, -1}};
  EXPECT_EQ(index, EPDTBGenIndex(d, sq));
  int swapped[2][4] = {{1, 20, 10, -1}, {42, -1, -1, -1}};
  EXPECT_NE(index, EPDTBGenIndex(d, swapped));
}

TEST_F(TbFiles, ValueBytes) {
  struct Case {
    int byte, score;
  } cases[] = {{0, 0},           {1, 32516},       {126, 32766},    {100, 32714}, {-1, -32517},
               {-126, -32767},   {-100, -32715},   {127, kTbNoScore}, {-127, kTbNoScore}, {-128, kTbNoScore}};
  for (const Case& c : cases) EXPECT_EQ(TablebaseByteScore(c.byte), c.score) << c.byte;
}

// Writes a file of the given length whose bytes are all b.
void WriteTable(const std::string& path, long length, int8_t b) {
  std::ofstream out(path, std::ios::binary);
  std::string bytes(static_cast<size_t>(length), static_cast<char>(b));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(TbFiles, FileCacheAndBadFiles) {
  std::string dir = ScratchDir("cache");
  ASSERT_FALSE(dir.empty());
  SetTablebasePath(dir.c_str());
  const int kqk = FindTablebaseByName("KQK"), krk = FindTablebaseByName("KRK");
  WriteTable(dir + "/KQK.tbw", tb_descriptors[kqk].size, 120);
  WriteTable(dir + "/KQK.tbb", tb_descriptors[kqk].size, 127);       // no information
  WriteTable(dir + "/KRK.tbw", tb_descriptors[krk].size - 1, 120);   // truncated
  WriteTable(dir + "/KRK.tbb", tb_descriptors[krk].size + 10, 120);  // too long
  EXPECT_EQ(CountTablebaseFiles(), 4);
  EXPECT_TRUE(TablebaseFileExists(kqk, kKitWhite));
  EXPECT_FALSE(TablebaseFileExists(kqk + 1, kKitWhite));
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitWhite, 5), 32514 + 240);
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitWhite, tb_descriptors[kqk].size), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitWhite, -1), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitBlack, 5), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(krk, kKitWhite, 5), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(krk, kKitBlack, 5), kTbNoScore);
  // The probe of a position goes through the same files.
  SetKit({{WK, 0}, {WQ, 20}, {BK, 50}}, kKitWhite);
  EXPECT_EQ(ProbeTablebase(), 32514 + 240);
  SetKit({{WK, 0}, {WQ, 20}, {BK, 50}}, kKitBlack);
  EXPECT_EQ(ProbeTablebase(), kTbNoScore);

  // Most recent first; a missing file occupies its entry.
  int id, colour;
  bool open;
  TablebaseCacheEntry(0, &id, &colour, &open);
  EXPECT_EQ(id, kqk);
  EXPECT_EQ(colour, kKitBlack);
  EXPECT_TRUE(open);
  TablebaseCacheEntry(1, &id, &colour, &open);
  EXPECT_EQ(id, kqk);
  EXPECT_EQ(colour, kKitWhite);
  for (int k = 20; k < 28; ++k) ReadTablebaseByte(k, kKitWhite, 0);  // eight missing tables
  for (int slot = 0; slot < kTbFileCacheSize; ++slot) {
    TablebaseCacheEntry(slot, &id, &colour, &open);
    EXPECT_EQ(id, 27 - slot);
    EXPECT_FALSE(open);
  }
  // The least recently used entry goes when a ninth table is read.
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitWhite, 0), 32514 + 240);
  TablebaseCacheEntry(0, &id, &colour, &open);
  EXPECT_EQ(id, kqk);
  TablebaseCacheEntry(kTbFileCacheSize - 1, &id, &colour, &open);
  EXPECT_EQ(id, 21);
  // A hit moves its entry to the front and keeps the others in order.
  ReadTablebaseByte(24, kKitWhite, 0);
  TablebaseCacheEntry(0, &id, &colour, &open);
  EXPECT_EQ(id, 24);
  TablebaseCacheEntry(1, &id, &colour, &open);
  EXPECT_EQ(id, kqk);
  TablebaseCacheEntry(4, &id, &colour, &open);
  EXPECT_EQ(id, 25);
  TablebaseCacheEntry(5, &id, &colour, &open);
  EXPECT_EQ(id, 23);
  CloseTablebaseFiles();
  // A missing directory: every probe fails.
  SetTablebasePath((dir + "/absent").c_str());
  EXPECT_EQ(CountTablebaseFiles(), 0);
  SetKit({{WK, 0}, {WQ, 20}, {BK, 50}}, kKitWhite);
  EXPECT_EQ(ProbeTablebase(), kTbNoScore);
  CloseTablebaseFiles();
  RemoveDir(dir);
}

// A named pipe with a table's name used to block the start-up count (an ordinary open
// waits for a writer); a folder with a table's name is no table either.
TEST_F(TbFiles, OnlyRegularFilesAreTables) {
  std::string dir = ScratchDir("fifo");
  ASSERT_FALSE(dir.empty());
  SetTablebasePath(dir.c_str());
  const int kqk = FindTablebaseByName("KQK"), krk = FindTablebaseByName("KRK");
  ASSERT_EQ(mkfifo((dir + "/KQK.tbw").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir + "/KQK.tbb").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/KRK.tbb").c_str(), 0755), 0);
  WriteTable(dir + "/KRK.tbw", tb_descriptors[krk].size, 120);
  alarm(60);  // a blocking open fails the run instead of hanging it
  EXPECT_EQ(CountTablebaseFiles(), 1);
  EXPECT_FALSE(TablebaseFileExists(kqk, kKitWhite));
  EXPECT_FALSE(TablebaseFileExists(kqk, kKitBlack));
  EXPECT_EQ(TablebaseFileLength(kqk, kKitWhite), -1);
  EXPECT_EQ(TablebaseFileLength(kqk, kKitBlack), -1);
  EXPECT_EQ(TablebaseFileLength(krk, kKitWhite), tb_descriptors[krk].size);
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitWhite, 5), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(kqk, kKitBlack, 5), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(krk, kKitBlack, 5), kTbNoScore);
  EXPECT_EQ(ReadTablebaseByte(krk, kKitWhite, 5), 32514 + 240);
  FILE* f = OpenRegularFile((dir + "/KRK.tbw").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 120);  // opened for blocking reads as usual
  std::fclose(f);
  alarm(0);
  CloseTablebaseFiles();
  RemoveDir(dir);
}

void InitBadName() { EPDTBInitTBID(0, "KXK"); }

// A man of a kind the index does not know, through either index routine.
void IndexBadKind(bool invert) {
  KitStartup();
  TablebaseDescriptor d = tb_descriptors[FindTablebaseByName("KRK")];
  d.kind[0][1] = 16;
  int sq[2][4] = {{4, 0, -1, -1}, {60, -1, -1, -1}};
  if (invert) EPDTBGenInvertIndex(d, sq); else EPDTBGenIndex(d, sq);
}

TEST(TbFilesDeathTest, BadDescriptorNameIsASwitchFault) {
  EXPECT_EXIT(InitBadName(), ::testing::ExitedWithCode(1),
              "Switch fault detected\\.\nEPD Fatal error: EPDTBInitTBID\\.");
  EXPECT_EXIT(IndexBadKind(false), ::testing::ExitedWithCode(1),
              "Switch fault detected\\.\nEPD Fatal error: EPDTBGenIndex\\.");
  EXPECT_EXIT(IndexBadKind(true), ::testing::ExitedWithCode(1),
              "Switch fault detected\\.\nEPD Fatal error: EPDTBGenInvertIndex\\.");
}

}  // namespace
}  // namespace tolvak
