// The book file format: keys, slots, record encoding, the version check, and reading
// and rewriting clusters of well-formed, empty, oversized and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book_test_util.h"

namespace tolvak {
namespace {

// Shifts rather than a memory copy fix the byte order on hosts of either endianness:
// Le(0x7FFFFFF0) is F0 FF FF 7F.
std::string Le(uint32_t w) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((w >> (8 * i)) & 0xFF);
  return s;
}

// Goes through EncodeBookRecord, so the cluster tests below rest on the encoder that the first
// test pins to literal bytes.
std::string RecordBytes(uint64_t key, uint32_t status, float learn) {
  unsigned char b[kBookRecordBytes];
  EncodeBookRecord({key, status, learn}, b);
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

// A book of one cluster at `slot` holding `stored` as its count and the given records.
std::string OneClusterBook(int slot, int32_t stored, const std::vector<BookRecord>& records,
                           int32_t version = kBookVersionWord) {
  std::string b;
  // The other slots get all ones, which marks them as having no cluster; the chosen one points
  // just behind the index, where the count comes next.
  for (int i = 0; i < kBookIndexEntries; ++i) b += Le(i == slot ? static_cast<uint32_t>(kBookIndexBytes) : 0xFFFFFFFFu);
  // The count is written as given, not taken from records.size(), so a test can make it lie about
  // what follows.
  b += Le(static_cast<uint32_t>(stored));
  for (const BookRecord& r : records) b += RecordBytes(r.key, r.status, r.learn);
  b += Le(static_cast<uint32_t>(version));
  return b;
}

// The slot is the top 15 bits of a key, so `slot` must be below 32768 and `low` below 2^49, or it
// would spill into the slot number.
uint64_t KeyInSlot(int slot, uint64_t low) { return (static_cast<uint64_t>(slot) << 49) | low; }

TEST(BookRecordFormat, RecordsAreLittleEndianWordsWithAFloatLearnValue) {
  unsigned char b[kBookRecordBytes];
  EncodeBookRecord({0x0123456789ABCDEFULL, 0x8000002Au, -1.5f}, b);
  // Key and status have their lowest byte first; -1.5f is the word 0xBFC00000 and so ends in C0
  // BF.
  const unsigned char want[kBookRecordBytes] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
                                                0x2A, 0x00, 0x00, 0x80, 0x00, 0x00, 0xC0, 0xBF};
  EXPECT_EQ(std::memcmp(b, want, sizeof b), 0);
  // Decodes the literal bytes, not the encoder's output, so an error made alike in both directions
  // still shows.
  const BookRecord r = DecodeBookRecord(want);
  EXPECT_EQ(r.key, 0x0123456789ABCDEFULL);
  EXPECT_EQ(r.status, 0x8000002Au);
  EXPECT_EQ(r.learn, -1.5f);
  // The status word packs two values: 0x80 comes from its top byte and 42 from the 0x2A at its low
  // end.
  EXPECT_EQ(BookRecordFlags(r), 0x80u);
  EXPECT_EQ(BookRecordCount(r), 42);
  // A learn field that is no number learns nothing.
  const unsigned char nan[kBookRecordBytes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x7F};
  EXPECT_EQ(DecodeBookRecord(nan).learn, 0.0f);
}

TEST(BookRecordFormat, AnnotationTextsGiveTheirFlags) {
  const struct {
    const char* text;
    uint32_t flags;
  } cases[] = {{"??", 0x01}, {"?", 0x02}, {"=", 0x04}, {"!", 0x08}, {"!!", 0x10}, {"?!", 0x0A},
               {"!?", 0x0A}, {"???", 0x03}, {"!!!", 0x18}, {"=?", 0x06}, {"abc", 0},  {"", 0},
               {"?? !!", 0x11}};
  for (const auto& c : cases) EXPECT_EQ(ParseBookFlags(c.text), c.flags) << c.text;
}

// The word is major * 65536 + minor, so a large minor number cannot make up for a smaller major
// one: 14.99 is refused while 16.0 passes.
TEST(BookRecordFormat, VersionWordsFrom15Point15OnAreAccepted) {
  const struct {
    int32_t word;
    bool accepted;
  } cases[] = {{15 * 65536 + 14, false}, {15 * 65536 + 15, true}, {15 * 65536 + 20, true},
               {16 * 65536 + 0, true},   {14 * 65536 + 99, false}, {0, false},
               {-1, false},              {15 * 65536 + 0xFFFF, true}};
  for (const auto& c : cases) EXPECT_EQ(BookVersionAccepted(c.word), c.accepted) << std::hex << c.word;
  EXPECT_EQ(kBookVersionWord, 983060);
}

class BookKeys : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }
};

// The top 16 bits of a book key come from the hash before the move, the low 48 from the hash after
// it mixed with the mover's random number.
TEST_F(BookKeys, TopBitsComeFromThePositionBeforeTheMove) {
  SearchWorker& st = search_state;
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(st);
  const uint64_t start = st.pos.hash_key;
  Move list[kMaxGeneratedMoves];
  Move* end = GenNonCaptures(st, 0, kWhite, list);
  std::vector<uint64_t> keys;
  for (Move* m = list; m < end; ++m) {
    const uint64_t key = BookKeyOfMove(st, 0, kWhite, *m);
    EXPECT_EQ(key >> 48, start >> 48);
    // The slot is part of those top bits, so the moves of one position share a cluster and a
    // single read finds them together.
    EXPECT_EQ(BookSlot(key), BookSlot(start));
    DoMove(st, 0, *m, kWhite);
    EXPECT_EQ(key & 0xFFFFFFFFFFFFULL,
              (st.pos.hash_key ^ tables.book_side_random[kWhite]) & 0xFFFFFFFFFFFFULL);
    // The next key needs the start hash again, so each move is taken back before the loop goes on.
    UndoMove(st, 0, *m, kWhite);
    keys.push_back(key);
  }
  EXPECT_EQ(st.pos.hash_key, start);
  std::sort(keys.begin(), keys.end());
  // unique() drops only neighbouring equals, hence the sort; it returns the old end just when no
  // key occurs twice.
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "two moves share a key";
  // One position reached by two orders of moves: the same low bits, other top bits.
  const std::vector<KeyedMove> a = GameKeys({"Nf3", "Nf6", "d4"});
  const std::vector<KeyedMove> b = GameKeys({"d4", "Nf6", "Nf3"});
  EXPECT_EQ(a[2].key & 0xFFFFFFFFFFFFULL, b[2].key & 0xFFFFFFFFFFFFULL);
  // The positions before the last move differ, one lacking d4 and the other Nf3, and they supply
  // the top bits.
  EXPECT_NE(a[2].key, b[2].key);
  // The same reached position with the other side to have moved differs too.
  EXPECT_NE(BookKeyFromHashes(start, 12345, kWhite), BookKeyFromHashes(start, 12345, kBlack));
}

TEST_F(BookScratch, ClustersAreFoundInTheirSlotOnly) {
  const int slot = 1234;
  // Only the slot bits matter for finding the cluster; the low bits match neither record.
  const uint64_t position = KeyInSlot(slot, 0x1111);
  const std::vector<BookRecord> recs = {{KeyInSlot(slot, 5), 0x80000003u, 0.0f},
                                        {KeyInSlot(slot, 9), 0x20000001u, 0.25f}};
  WriteBytes("book.bin", OneClusterBook(slot, 2, recs));
  FILE* f = std::fopen("book.bin", "rb");
  static BookCluster c;
  ASSERT_TRUE(ReadBookCluster(f, position, &c));
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.offset, kBookIndexBytes);
  EXPECT_EQ(c.records[1].learn, 0.25f);
  EXPECT_NE(FindBookRecord(c, KeyInSlot(slot, 9)), nullptr);
  EXPECT_EQ(FindBookRecord(c, KeyInSlot(slot, 10)), nullptr);
  // The buffer still holds the two records read above, so the zero count shows that a failed
  // lookup also clears the old result.
  EXPECT_FALSE(ReadBookCluster(f, KeyInSlot(slot + 1, 0x1111), &c));
  EXPECT_EQ(c.count, 0);
  EXPECT_FALSE(ReadBookCluster(nullptr, position, &c));
  std::fclose(f);
}

TEST_F(BookScratch, EmptyShortAndBrokenFilesGiveNoMoves) {
  const int slot = 77;
  const uint64_t position = KeyInSlot(slot, 1);
  const std::vector<BookRecord> one = {{KeyInSlot(slot, 5), 0x80000003u, 0.0f}};
  std::string zero_index = OneClusterBook(slot, 1, one);
  // Index entries are 4 bytes wide, so slot 77 starts at byte 308.
  zero_index.replace(4 * slot, 4, Le(0));
  std::string past_end = OneClusterBook(slot, 1, one);
  // Positive as a signed word, so unlike the all-ones mark it passes for a real offset and fails
  // only when the file is read there.
  past_end.replace(4 * slot, 4, Le(0x7FFFFFF0u));
  const std::string whole = OneClusterBook(slot, 1, one);
  // The cut at 100 bytes falls before this slot's index entry at 308; the other leaves 9 of a
  // record's 16 bytes. With a count of 50, one whole record is read and the 4-byte version word
  // behind it is too short for a second.
  const struct {
    const char* what;
    std::string bytes;
    int count;
  } cases[] = {
      {"index entry 0", zero_index, 0},
      {"cluster count 0", OneClusterBook(slot, 0, {}), 0},
      {"negative count", OneClusterBook(slot, -7, one), 0},
      {"offset past the end", past_end, 0},
      {"file cut inside the index", whole.substr(0, 100), 0},
      {"file cut inside the record", whole.substr(0, kBookIndexBytes + 4 + 9), 0},
      {"count larger than the records there", OneClusterBook(slot, 50, one), 1},
      {"empty file", "", 0},
  };
  for (const auto& c : cases) {
    WriteBytes("book.bin", c.bytes);
    FILE* f = std::fopen("book.bin", "rb");
    // Static, so it carries over between cases: the empty file follows a case that leaves a count
    // of 1, and a count not reset would show.
    static BookCluster cluster;
    ReadBookCluster(f, position, &cluster);
    EXPECT_EQ(cluster.count, c.count) << c.what;
    std::fclose(f);
  }
}

TEST_F(BookScratch, OversizedClustersAreCutToTheBuffer) {
  const int slot = 9;
  std::vector<BookRecord> recs;
  // The low key bits number the records, so a key tells whether its record lay within the 600 the
  // buffer holds.
  for (int i = 0; i < 700; ++i) recs.push_back({KeyInSlot(slot, static_cast<uint64_t>(i)), 0x80000001u, 0.0f});
  WriteBytes("book.bin", OneClusterBook(slot, 700, recs));
  FILE* f = std::fopen("book.bin", "rb+");
  static BookCluster c;
  ASSERT_TRUE(ReadBookCluster(f, KeyInSlot(slot, 0), &c));
  EXPECT_EQ(c.count, kBookClusterCapacity);
  // The file's own count is kept beside the cut one; the byte comparison below shows that writing
  // back leaves the count word at 700.
  EXPECT_EQ(c.stored, 700);
  EXPECT_NE(FindBookRecord(c, KeyInSlot(slot, 599)), nullptr);
  EXPECT_EQ(FindBookRecord(c, KeyInSlot(slot, 600)), nullptr);
  // Writing it back touches only the records read.
  const std::string before = ReadBytes("book.bin");
  for (int i = 0; i < c.count; ++i) c.records[i].learn = 0.5f;
  ASSERT_TRUE(WriteBookCluster(f, c));
  // Closing flushes anything stdio still buffers, so the bytes read next are the final ones.
  std::fclose(f);
  const std::string after = ReadBytes("book.bin");
  ASSERT_EQ(after.size(), before.size());
  const size_t first = static_cast<size_t>(kBookIndexBytes) + 4;
  for (size_t i = 0; i < after.size(); ++i) {
    // The learn value is bytes 12 to 15 of each 16-byte record, here in the 9600 bytes after the
    // count word. Everything else must be unchanged, including the 100 records never read.
    const bool learn_byte = i >= first && i < first + 600 * 16 && (i - first) % 16 >= 12;
    if (!learn_byte) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // Records 599 and 600 lie on either side of the cut: the last one rewritten and the first one
  // left alone.
  EXPECT_EQ(ParseBook(after).records.at(KeyInSlot(slot, 599)).learn, 0.5f);
  EXPECT_EQ(ParseBook(after).records.at(KeyInSlot(slot, 600)).learn, 0.0f);
}

}  // namespace
}  // namespace tolvak
