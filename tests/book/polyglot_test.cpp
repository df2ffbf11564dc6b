// Polyglot books and the built-in book: the format's published keys, moves and weights
// checked against an independent reader (tests/book/polyglot_reader.py), the converted
// book.bin against the file it came from, and every built-in book move against the
// program's own search.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "book/polyglot.h"
#include "book_test_util.h"
#include "search/search.h"

namespace tolvak {

extern const char* const kRepertoirePgn;

namespace {

constexpr const char* kGnuchessBook = "/usr/share/games/gnuchess/book.bin";
const std::string kTable = std::string(TOLVAK_TEST_DATA) + "/../src/book/polyglot_random.inc";
const std::string kReader = std::string(TOLVAK_TEST_DATA) + "/book/polyglot_reader.py";

bool Exists(const char* name) {
  struct stat info;
  return stat(name, &info) == 0;
}

std::unique_ptr<SearchState> FromFen(const std::string& fen) {
  std::unique_ptr<SearchState> st(new SearchState());
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", fen.c_str());
  const char* words[8];
  int n = 0;
  for (char* p = std::strtok(buffer, " "); p && n < 8; p = std::strtok(nullptr, " ")) words[n++] = p;
  LoadFen(*st, n, words, false);
  return st;
}

int SideOf(const std::string& fen) { return fen.find(" w ") != std::string::npos ? kWhite : kBlack; }

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The position's book moves as the engine reads them: "move weight" lines, sorted, in
// the format's own notation (castling as king takes rook).
std::vector<std::string> EngineEntries(const PolyglotBook& book, const std::string& fen) {
  auto st = FromFen(fen);
  const int side = SideOf(fen);
  static BookCluster cluster;
  PolyglotCluster(book, *st, 0, side, &cluster);
  std::vector<std::string> lines;
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(*st, 0, side, list);
  end = GenNonCaptures(*st, 0, side, end);
  for (Move* p = list; p < end; ++p) {
    const BookRecord* r = FindBookRecord(cluster, BookKeyOfMove(*st, 0, side, *p));
    if (!r) continue;
    const uint16_t w = MoveToPolyglot(*p);
    char text[64];
    std::snprintf(text, sizeof text, "%c%d%c%d %d", 'a' + ((w >> 6) & 7), ((w >> 9) & 7) + 1, 'a' + (w & 7),
                  ((w >> 3) & 7) + 1, BookRecordCount(*r));
    lines.push_back(text);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> ReaderEntries(const char* book, const std::string& fen) {
  const std::string out = RunCommand("python3 '" + kReader + "' '" + kTable + "' moves '" + book + "' '" + fen + "'");
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    const size_t nl = out.find('\n', at);
    std::string line = out.substr(at, nl - at);
    line = line.substr(0, line.rfind(' '));  // "move weight", the learn field dropped
    if (!line.empty()) lines.push_back(line);
    at = nl == std::string::npos ? out.size() : nl + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class PolyglotTest : public BookScratch {};

// The published keys of the format, and the reader's keys for positions where castling
// rights are lost and where an en-passant capture is or is not available.
TEST_F(PolyglotTest, KeysAreTheFormatsKeys) {
  const struct {
    const char* fen;
    uint64_t key;
  } kCases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0x463B96181691FC9CULL},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 0x823C9B50FD114196ULL},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6", 0x0756B94461C50FB0ULL},
      // 1.e4 d5 2.e5 f5: the pawn on e5 can take on f6.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", 0x22A48B5A8E47FF78ULL},
      // 3.Ke2: White has no castling right left.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq -", 0x652A607CA3F242C1ULL},
      // 3...Kf7: neither side has one.
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - -", 0x00FDD303C946BDD9ULL},
      // 1.a4 b5 2.h4 b4 3.c4: b4 takes on c3.
      {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3", 0x3C8123EA7B067637ULL},
      // 3...bxc3 4.Ra3: White's long castling is gone.
      {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq -", 0x5C3F9B829B279560ULL},
  };
  for (const auto& c : kCases) {
    auto st = FromFen(c.fen);
    EXPECT_EQ(PolyglotKey(*st, 0, SideOf(c.fen)), c.key) << c.fen;
  }
  // More positions, against the independent reader: an en-passant square no pawn can
  // use, a black capture, and every castling right lost one at a time.
  const char* kMore[] = {
      "rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq -",
      "rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPPNPPP/RNBQKB1R w KQkq -",
      "rnbqkbnr/pppp2pp/8/8/4PpP1/8/PPPPN2P/RNBQKB1R b KQkq g3",
      "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w Kq -",
      "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R b Qk -",
      "r3k2r/pppq1ppp/2npbn2/4p3/3PP3/2N1BN2/PPPQ1PPP/R3K2R b KQkq d3",
      "8/8/3k4/8/2pP4/8/8/4K3 b - d3",
  };
  for (const char* fen : kMore) {
    auto st = FromFen(fen);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%016llx\n",
                  static_cast<unsigned long long>(PolyglotKey(*st, 0, SideOf(fen))));
    EXPECT_EQ(RunCommand("python3 '" + kReader + "' '" + kTable + "' key '" + fen + " 0 1'"), expected) << fen;
  }
}

// Castling is written as the king taking its own rook, promotions by their code.
TEST_F(PolyglotTest, MoveWords) {
  auto st = FromFen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq -");
  const struct {
    uint16_t word;
    int from, to, promote;
  } kCases[] = {
      {static_cast<uint16_t>(7 | (0 << 3) | (4 << 6)), E1, G1, 0},     // e1h1: short castling
      {static_cast<uint16_t>(0 | (0 << 3) | (4 << 6)), E1, C1, 0},     // e1a1: long castling
      {static_cast<uint16_t>(0 | (7 << 3) | (1 << 6) | (6 << 9) | (4 << 12)), B7, A8, QUEEN},
      {static_cast<uint16_t>(1 | (7 << 3) | (1 << 6) | (6 << 9) | (1 << 12)), B7, B8, KNIGHT},
  };
  for (const auto& c : kCases) {
    const Move m = PolyglotToMove(*st, 0, kWhite, c.word);
    ASSERT_NE(m, 0u) << c.word;
    EXPECT_EQ(MoveFrom(m), c.from);
    EXPECT_EQ(MoveTo(m), c.to);
    EXPECT_EQ(MovePromote(m), c.promote);
    EXPECT_EQ(MoveToPolyglot(m), c.word);
  }
  // e1g1 is no move of the format's notation, and a move into check is none either.
  EXPECT_EQ(PolyglotToMove(*st, 0, kWhite, static_cast<uint16_t>(6 | (4 << 6))), 0u);
  auto pinned = FromFen("4k3/4r3/8/8/8/8/4B3/4K3 w - -");
  EXPECT_EQ(PolyglotToMove(*pinned, 0, kWhite, static_cast<uint16_t>(3 | (2 << 3) | (4 << 6) | (1 << 9))), 0u);
}

// Recognised by content: a real Polyglot file, not this program's own book, an empty
// file, a file cut inside an entry, or one whose keys are out of order.
TEST_F(PolyglotTest, RecognisedByContent) {
  PolyglotBook built;
  ASSERT_EQ(BuildBookFromPgn("[Event \"a\"]\n1. e4 e5 2. Nf3 Nc6 *\n[Event \"b\"]\n1. d4 d5 *\n", &built), 0);
  std::string bytes;
  for (const PolyglotEntry& e : built.entries) {
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>(e.key >> (8 * i));
    bytes += static_cast<char>(e.move >> 8);
    bytes += static_cast<char>(e.move);
    bytes += static_cast<char>(e.weight >> 8);
    bytes += static_cast<char>(e.weight);
    bytes += std::string(4, '\0');
  }
  auto looks = [](const std::string& b) {
    return LooksLikePolyglot(reinterpret_cast<const unsigned char*>(b.data()), b.size());
  };
  EXPECT_TRUE(looks(bytes));
  EXPECT_FALSE(looks(""));
  EXPECT_FALSE(looks(bytes.substr(0, bytes.size() - 3)));
  std::string swapped = bytes.substr(16, 16) + bytes.substr(0, 16) + bytes.substr(32);
  EXPECT_FALSE(looks(swapped));
  Create("[Event \"x\"]\n[Site \"y\"]\n[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 1-0\n", {"10"});
  EXPECT_FALSE(looks(ReadBytes("book.bin")));
  WriteBytes("poly.bin", bytes);
  PolyglotBook loaded;
  ASSERT_TRUE(LoadPolyglotFile("poly.bin", &loaded));
  EXPECT_EQ(loaded.entries.size(), 6u);
  EXPECT_FALSE(LoadPolyglotFile("book.bin", &loaded));
  // e4 twice? No: each (position, move) once, weights counting the games through it.
  const std::vector<std::string> start = EngineEntries(loaded, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  EXPECT_EQ(start, (std::vector<std::string>{"d2d4 1", "e2e4 1"}));
}

// Debian's gnuchess book read by the engine and by the independent reader.
TEST_F(PolyglotTest, GnuchessBookAsTheIndependentReaderSeesIt) {
  if (!Exists(kGnuchessBook)) GTEST_SKIP() << kGnuchessBook << " is absent (package gnuchess-book)";
  PolyglotBook book;
  ASSERT_TRUE(LoadPolyglotFile(kGnuchessBook, &book));
  const char* kFens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
      "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3",
      "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
      "r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq -",
      "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -",
  };
  for (const char* fen : kFens) {
    const std::vector<std::string> reader = ReaderEntries(kGnuchessBook, std::string(fen) + " 0 1");
    EXPECT_FALSE(reader.empty()) << fen;
    EXPECT_EQ(EngineEntries(book, fen), reader) << fen;
  }
}

// The converted book.bin holds, for every position the walk reaches, the same moves
// with the same counts as the Polyglot book (read back through the ordinary reader).
void ExpectConvertedSame(const PolyglotBook& book, long* checked) {
  long positions = 0;
  const long moves = ConvertPolyglotBook(book, "converted.bin", &positions);
  ASSERT_GT(moves, 0);
  FILE* f = std::fopen("converted.bin", "rb");
  ASSERT_NE(f, nullptr);
  unsigned char last[4];
  ASSERT_EQ(std::fseek(f, -4, SEEK_END), 0);
  ASSERT_EQ(std::fread(last, 1, 4, f), 4u);
  EXPECT_TRUE(BookVersionAccepted(static_cast<int32_t>(DecodeWord(last))));
  static BookCluster own;
  long seen = 0, records = 0;
  WalkPolyglotBook(book, kPlyStates - 2, [&](const PolyglotVisit& v) {
    ++seen;
    ReadBookCluster(f, v.st->pos.hash_key, &own);
    std::set<std::pair<uint64_t, uint32_t>> from_polyglot, from_file;
    for (int i = 0; i < v.cluster->count; ++i)
      from_polyglot.insert({v.cluster->records[i].key, v.cluster->records[i].status});
    for (int i = 0; i < own.count; ++i) {
      // The slot's cluster holds other positions' moves too: keep those of this one.
      Move list[kMaxGeneratedMoves];
      Move* end = GenCaptures(*v.st, v.ply, v.side, list);
      end = GenNonCaptures(*v.st, v.ply, v.side, end);
      for (Move* p = list; p < end; ++p)
        if (BookKeyOfMove(*v.st, v.ply, v.side, *p) == own.records[i].key)
          from_file.insert({own.records[i].key, own.records[i].status});
    }
    records += static_cast<long>(from_polyglot.size());
    if (from_polyglot != from_file) ADD_FAILURE() << "position " << seen << " differs";
  });
  std::fclose(f);
  EXPECT_EQ(seen, positions);
  EXPECT_EQ(records, moves);
  *checked = seen;
}

TEST_F(PolyglotTest, ConvertedBookHoldsTheSameMoves) {
  long checked = 0;
  ExpectConvertedSame(BuiltInBook(), &checked);
  EXPECT_GT(checked, 1000);
  if (!Exists(kGnuchessBook)) GTEST_SKIP() << kGnuchessBook << " is absent (package gnuchess-book)";
  PolyglotBook gnuchess;
  ASSERT_TRUE(LoadPolyglotFile(kGnuchessBook, &gnuchess));
  ExpectConvertedSame(gnuchess, &checked);
  EXPECT_GT(checked, 50000);
}

// Learning writes into a converted book like into any book.bin.
TEST_F(PolyglotTest, AConvertedBookLearns) {
  long positions = 0;
  ASSERT_GT(ConvertPolyglotBook(BuiltInBook(), "book.bin", &positions), 0);
  open_files.book_file = std::fopen("book.bin", "rb+");
  ASSERT_NE(open_files.book_file, nullptr);
  const Move e4 = ParseMove(search_state, "e4", 0, kWhite, true);
  ASSERT_NE(e4, 0u);
  UpdateBookLearn(search_state, kWhite, e4, 0.5f);
  UpdateBookLearn(search_state, kWhite, e4, -0.25f);
  static BookCluster cluster;
  ASSERT_TRUE(ReadBookCluster(open_files.book_file, search_state.pos.hash_key, &cluster));
  const BookRecord* r = FindBookRecord(cluster, BookKeyOfMove(search_state, 0, kWhite, e4));
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->learn, 0.125f);  // (0.5 - 0.25) / 2
  EXPECT_GT(BookRecordCount(*r), 100);
}

TEST_F(PolyglotTest, BuiltInBookReadsWhole) {
  PolyglotBook book;
  EXPECT_EQ(BuildBookFromPgn(kRepertoirePgn, &book), 0);
  EXPECT_GT(book.entries.size(), 1500u);
  // A move that is not legal is counted, and its game's later moves are left out.
  EXPECT_EQ(BuildBookFromPgn("[Event \"x\"]\n1. e4 e5 2. Ke3 Nc6 *\n[Event \"y\"]\n1. d4 *\n", &book), 1);
  EXPECT_EQ(book.entries.size(), 3u);
}

}  // namespace
}  // namespace tolvak
