// Book creation: books made from small PGN texts are read back whole, without the
// program's own reader, and compared with the games replayed move by move.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "book_test_util.h"
#include "shell/game_files.h"

namespace tolvak {
namespace {

struct Game {
  std::vector<std::string> moves;  // SAN, annotations allowed ("e4!!")
  const char* result;              // tag value; nullptr for no Result tag
};

// The PGN text of the games: a header each, numbered moves, the result at the end.
std::string PgnText(const std::vector<Game>& games) {
  std::string s;
  int n = 0;
  for (const Game& g : games) {
    s += "[Event \"Test\"]\n[Site \"Lab " + std::to_string(++n) + "\"]\n";
    if (g.result) s += std::string("[Result \"") + g.result + "\"]\n";
    s += "\n";
    for (size_t i = 0; i < g.moves.size(); ++i) {
      if (i % 2 == 0) s += std::to_string(i / 2 + 1) + ". ";
      s += g.moves[i] + " ";
    }
    s += std::string(g.result ? g.result : "*") + "\n\n";
  }
  return s;
}

uint32_t ResultFlag(const char* result) {
  if (!result) return kBookWhiteWon;
  if (std::strcmp(result, "0-1") == 0) return kBookBlackWon;
  if (std::strcmp(result, "1/2-1/2") == 0) return kBookDrawn;
  return kBookWhiteWon;
}

struct Expected {
  int count = 0;
  uint32_t flags = 0;
};

// What the book must hold: every move up to maxply, counted, with the OR of its flags.
std::map<uint64_t, Expected> ExpectedBook(const std::vector<Game>& games, int maxply) {
  std::map<uint64_t, Expected> book;
  for (const Game& g : games) {
    std::vector<std::string> plain;
    std::vector<uint32_t> marks;
    for (const std::string& m : g.moves) {
      const size_t cut = m.find_first_of("?!");
      plain.push_back(m.substr(0, cut));
      marks.push_back(cut == std::string::npos ? 0 : ParseBookFlags(m.c_str() + cut));
    }
    const std::vector<KeyedMove> keys = GameKeys(plain);
    for (size_t i = 0; i < keys.size() && static_cast<int>(i) < maxply; ++i) {
      Expected& e = book[keys[i].key];
      ++e.count;
      e.flags |= ResultFlag(g.result) | marks[i];
    }
  }
  return book;
}

void ExpectBookHolds(const ParsedBook& p, const std::map<uint64_t, Expected>& want) {
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.version, 983060);
  EXPECT_EQ(p.records.size(), want.size());
  for (const auto& [key, e] : want) {
    auto it = p.records.find(key);
    ASSERT_NE(it, p.records.end()) << std::hex << key;
    EXPECT_EQ(it->second.status & 0xFFFFFF, static_cast<uint32_t>(e.count)) << std::hex << key;
    EXPECT_EQ(it->second.status >> 24, e.flags) << std::hex << key;
    EXPECT_EQ(it->second.learn, 0.0f);
  }
}

const std::vector<Game> kGames = {
    {{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6"}, "1-0"},
    {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "c3", "Nf6"}, "1-0"},
    {{"e4!!", "c5", "Nf3?!", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6"}, "1/2-1/2"},
    {{"d4", "d5", "c4", "e6", "Nc3", "Nf6", "Bg5", "Be7"}, "0-1"},
    {{"e4", "e5", "Nf3", "Nc6", "Bb5", "Nf6", "O-O", "Nxe4"}, "0-1"},
    {{"Nf3", "d5", "g3", "Nf6", "Bg2", "c6", "O-O", "Bg4"}, nullptr},
    {{"c4", "e5", "Nc3", "Nf6", "g3", "d5", "cxd5", "Nxd5"}, "*"},
};

TEST_F(BookScratch, EveryMoveOfEveryGameIsReadBackWithItsCountAndFlags) {
  for (int maxply : {1, 4, 6, 60}) {
    const std::string out = Create(PgnText(kGames), {std::to_string(maxply)});
    const ParsedBook p = ParseBook(ReadBytes("book.bin"));
    SCOPED_TRACE(maxply);
    ExpectBookHolds(p, ExpectedBook(kGames, maxply));
    int plies = 0, beyond = 0;
    for (const Game& g : kGames) {
      plies += std::min<int>(static_cast<int>(g.moves.size()), maxply);
      beyond += std::max<int>(0, static_cast<int>(g.moves.size()) - maxply);
    }
    EXPECT_NE(out.find("parsed " + std::to_string(plies) + " moves (7 games)."), std::string::npos) << out;
    EXPECT_NE(out.find("discarded " + std::to_string(beyond) + " moves (maxply=" + std::to_string(maxply) + ")."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("book contains " + std::to_string(p.records.size()) + " unique positions."), std::string::npos);
    EXPECT_NE(out.find("deepest book line was " + std::to_string(std::min(maxply, 10)) + " plies."),
              std::string::npos);
    // The new book is the one in use, and the program's reader sees what was written.
    ASSERT_NE(open_files.book_file, nullptr);
    for (const auto& [key, rec] : p.records) {
      static BookCluster cluster;
      ASSERT_TRUE(ReadBookCluster(open_files.book_file, key, &cluster));
      const BookRecord* r = FindBookRecord(cluster, key);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->status, rec.status);
    }
  }
}

TEST_F(BookScratch, SiteLinesCountGamesAndResetTheResultUntilAResultLine) {
  struct Case {
    const char* pgn;
    std::vector<Game> effective;  // the games with the result their moves take
    int games;
  };
  const std::vector<Case> cases = {
      // Site before Result: the result stands.
      {"[Event \"x\"]\n[Site \"a\"]\n[Result \"0-1\"]\n\n1. e4 e5 0-1\n", {{{"e4", "e5"}, "0-1"}}, 1},
      // Result before Site: the Site line makes it unknown again (White's flag).
      {"[Result \"0-1\"]\n[Site \"a\"]\n\n1. e4 e5 0-1\n", {{{"e4", "e5"}, nullptr}}, 1},
      // A game without Site and Result lines is not counted and keeps the last result.
      {"[Site \"a\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n\n[Event \"y\"]\n\n1. d4 d5 *\n",
       {{{"e4", "e5"}, "1/2-1/2"}, {{"d4", "d5"}, "1/2-1/2"}},
       1},
      // Any line holding the word counts, whatever its tag.
      {"[Event \"Site visit\"]\n[Site \"a\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n", {{{"d4", "d5"}, "0-1"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgn);
    const std::string out = Create(c.pgn, {"20"});
    ExpectBookHolds(ParseBook(ReadBytes("book.bin")), ExpectedBook(c.effective, 20));
    int plies = 0;
    for (const Game& g : c.effective) plies += static_cast<int>(g.moves.size());
    EXPECT_NE(out.find("parsed " + std::to_string(plies) + " moves (" + std::to_string(c.games) + " games)."),
              std::string::npos)
        << out;
  }
}

TEST_F(BookScratch, AnnotationsAndResultsGiveTheirFlags) {
  // "=" counts only after a "?" or "!": alone it would read as part of a promotion.
  const std::vector<Game> games = {{{"e4!!", "e5?", "Nf3?!", "Nc6?=", "Bb5!", "a6??"}, "0-1"}};
  Create(PgnText(games), {"10"});
  const ParsedBook p = ParseBook(ReadBytes("book.bin"));
  ASSERT_TRUE(p.ok) << p.error;
  const std::vector<KeyedMove> keys = GameKeys({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"});
  const uint32_t want[] = {0x10, 0x02, 0x0A, 0x06, 0x08, 0x01};
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(p.records.at(keys[i].key).status >> 24, want[i] | kBookBlackWon) << i;
}

TEST_F(BookScratch, MinplayAndWinLosePercentageFilterMoves) {
  // Three games with the same two moves: counts of 3.
  const std::vector<Game> three = {{{"e4", "e5"}, "1-0"}, {{"e4", "e5"}, "1-0"}, {{"e4", "e5"}, "1-0"}};
  std::string out = Create(PgnText(three), {"10", "3"});
  ExpectBookHolds(ParseBook(ReadBytes("book.bin")), ExpectedBook(three, 10));
  out = Create(PgnText(three), {"10", "4"});
  EXPECT_TRUE(ParseBook(ReadBytes("book.bin")).records.empty());
  EXPECT_NE(out.find("discarded 2 moves (minplayed=4)."), std::string::npos) << out;

  // d4: 2 wins, 5 losses for White; e4: 3 wins, 5 losses. With 50 per cent only e4 stays.
  std::vector<Game> scored;
  for (int i = 0; i < 2; ++i) scored.push_back({{"d4"}, "1-0"});
  for (int i = 0; i < 5; ++i) scored.push_back({{"d4"}, "0-1"});
  for (int i = 0; i < 3; ++i) scored.push_back({{"e4"}, "1-0"});
  for (int i = 0; i < 5; ++i) scored.push_back({{"e4"}, "0-1"});
  scored.push_back({{"e4"}, "1/2-1/2"});  // a draw counts neither way
  out = Create(PgnText(scored), {"10", "0", "50"});
  const ParsedBook p = ParseBook(ReadBytes("book.bin"));
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.records.size(), 1u);
  const uint64_t e4 = GameKeys({"e4"})[0].key;
  ASSERT_EQ(p.records.count(e4), 1u);
  EXPECT_EQ(p.records.at(e4).status, ((kBookWhiteWon | kBookBlackWon | kBookDrawn) << 24) | 9u);
  EXPECT_NE(out.find("discarded 1 moves (win/lose=50.0%)."), std::string::npos) << out;
}

TEST_F(BookScratch, SmallBookKeepsPlayPercentagesInsteadOfCounts) {
  const std::string pgn =
      "[Event \"x\"]\n[Site \"y\"]\n[Result \"1-0\"]\n\n1. e4 {play 40} e5 2. Nf3 {play 25%} Nc6 1-0\n\n"
      "[Event \"x\"]\n[Site \"z\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n";
  Create(pgn, {"10"}, "books.bin");
  const ParsedBook p = ParseBook(ReadBytes("books.bin"));
  ASSERT_TRUE(p.ok) << p.error;
  const std::vector<KeyedMove> keys = GameKeys({"e4", "e5", "Nf3", "Nc6"});
  const uint32_t pct[] = {40, 0, 25, 0};
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(p.records.at(keys[i].key).status, (0x80u << 24) | pct[i]) << i;
  EXPECT_NE(open_files.books_file, nullptr);
  EXPECT_EQ(ReadBytes("book.bin"), "<missing>");
}

TEST_F(BookScratch, ManySmallRunsMergeIntoTheSameBook) {
  std::vector<Game> games = kGames;
  for (const Game& g : kGames) games.push_back(g);
  Create(PgnText(games), {"12"});
  const std::string one_run = ReadBytes("book.bin");
  ASSERT_TRUE(ParseBook(one_run).ok);
  // Seven records a run and at most three runs merged at once: runs are merged early.
  const std::string out = Create(PgnText(games), {"12"}, "book.bin", {7, 3});
  EXPECT_NE(out.find("merging sorted files (3)"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes("book.bin"), one_run);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(ReadBytes("sort." + std::to_string(i)), "<missing>") << i;
}

TEST_F(BookScratch, InputWithoutGamesGivesAnEmptyIndex) {
  for (const char* text : {"", "no tags here\n1. e4 e5\n"}) {
    const std::string out = Create(text, {"10"});
    EXPECT_NE(out.find("end-of-file reached"), std::string::npos);
    const std::string b = ReadBytes("book.bin");
    ASSERT_EQ(b.size(), static_cast<size_t>(kBookIndexBytes) + 4);
    for (int i = 0; i < kBookIndexEntries; ++i) ASSERT_EQ(Word(b, 4 * static_cast<size_t>(i)), 0xFFFFFFFFu) << i;
    EXPECT_EQ(Word(b, b.size() - 4), 983060u);
  }
}

TEST_F(BookScratch, IllegalMoveSkipsTheRestOfItsGameOnly) {
  const std::string pgn =
      "[Event \"x\"]\n[Site \"one\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb7 a6 4. Ba4 1-0\n\n"
      "[Event \"x\"]\n[Site \"two\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n";
  const std::string out = Create(pgn, {"20"});
  EXPECT_NE(out.find("ERROR!  move 3: Bb7 is illegal (line 5)"), std::string::npos) << out;
  EXPECT_NE(out.find("found 1 errors during parsing."), std::string::npos) << out;
  const std::vector<Game> kept = {{{"e4", "e5", "Nf3", "Nc6"}, "1-0"}, {{"d4", "d5"}, "1-0"}};
  ExpectBookHolds(ParseBook(ReadBytes("book.bin")), ExpectedBook(kept, 20));
}

TEST_F(BookScratch, TheWordEndStopsTheInputAfterItsGame) {
  const std::string pgn =
      "[Site \"one\"]\n[Result \"1-0\"]\n\n1. e4 e5 end\n\n[Site \"two\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n";
  const std::string out = Create(pgn, {"20"});
  EXPECT_NE(out.find("found 1 errors during parsing."), std::string::npos) << out;
  ExpectBookHolds(ParseBook(ReadBytes("book.bin")), ExpectedBook({{{"e4", "e5"}, "1-0"}}, 20));
}

TEST_F(BookScratch, BadArgumentsLeaveTheBookAlone) {
  Create(PgnText(kGames), {"10"});
  const std::string good = ReadBytes("book.bin");
  ASSERT_TRUE(ParseBook(good).ok);
  struct Case {
    std::vector<std::string> words;  // after "create"
    const char* message;
  };
  const Case cases[] = {
      {{"nothere.pgn", "10"}, "file nothere.pgn does not exist."},
      {{"games.pgn"}, "usage:  book|books create filename maxply [minplay] [win/lose %]"},
      {{}, "usage:  book|books create filename maxply [minplay] [win/lose %]"},
      {{"games.pgn", "abc"}, "maxply must be a whole number"},
      {{"games.pgn", "0"}, "maxply must be a whole number"},
      {{"games.pgn", "-5"}, "maxply must be a whole number"},
      {{"games.pgn", "99999999999999"}, "maxply must be a whole number"},
      {{"games.pgn", "10", "-1"}, "minplay must be a whole number"},
      {{"games.pgn", "10", "two"}, "minplay must be a whole number"},
      {{"games.pgn", "10", "0", "-5"}, "win/lose % must be a number"},
      {{"games.pgn", "10", "0", "1e9x"}, "win/lose % must be a number"},
      {{".", "10"}, "file . does not exist."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"create"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<const char*> ptrs;
    for (const std::string& w : words) ptrs.push_back(w.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateBook(search_state, "book.bin", static_cast<int>(ptrs.size()), ptrs.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(ReadBytes("book.bin"), good) << c.message;
  }
}

TEST_F(BookScratch, CreationLeavesTheGameAsItWas) {
  // A game in progress: its position, side and the moves-since-book counter survive.
  const Move e4 = ParseMove(search_state, "e4", 0, kWhite, true);
  DoRootMove(search_state, e4, kWhite);
  game_record.side_to_move = kBlack;
  game_record.moves_since_book = 2;
  SetPgnTag(pgn_tags.site, sizeof pgn_tags.site, "Home");
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "*");
  const uint64_t key = search_state.pos.hash_key;
  Create(PgnText(kGames), {"10"});
  // The headers of the games read are not the current game's.
  EXPECT_STREQ(pgn_tags.site, "Home");
  EXPECT_STREQ(pgn_tags.result, "*");
  EXPECT_EQ(search_state.pos.hash_key, key);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(game_record.moves_since_book, 2);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// The run files of a creation never touch files of the user's: a sort.1 and a sort.2
// in the folder (and a book.bin.tmp) survive a creation of several runs unchanged,
// and the creation leaves nothing of its own behind.
TEST_F(BookScratch, CreationLeavesTheUsersFilesAlone) {
  WriteBytes("sort.1", "my notes\n");
  WriteBytes("sort.2", "more notes\n");
  WriteBytes("book.bin.tmp", "keep me\n");
  const std::string games =
      "[Event \"a\"]\n[Site \"s\"]\n[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n"
      "[Event \"b\"]\n[Site \"s\"]\n[Result \"0-1\"]\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 0-1\n";
  Create(games, {"20"}, "book.bin", {3, 99});
  EXPECT_EQ(ReadBytes("sort.1"), "my notes\n");
  EXPECT_EQ(ReadBytes("sort.2"), "more notes\n");
  EXPECT_EQ(ReadBytes("book.bin.tmp"), "keep me\n");
  const ParsedBook book = ParseBook(ReadBytes("book.bin"));
  EXPECT_EQ(book.error, "");
  EXPECT_EQ(book.records.size(), 12u);
  // Only the files of the test remain.
  std::string left;
  FILE* ls = popen("ls -A", "r");
  ASSERT_NE(ls, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, ls)) left += line;
  pclose(ls);
  EXPECT_EQ(left, "book.bin\nbook.bin.tmp\ngames.pgn\nsort.1\nsort.2\n");
}

}  // namespace
}  // namespace tolvak
