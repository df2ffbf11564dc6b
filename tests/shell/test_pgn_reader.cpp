// The PGN token reader: tags, move tokens, comments and variations, limits, and files
// that are truncated or not PGN at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shell/commands.h"
#include "shell/game_files.h"

namespace tolvak {
namespace {

// A PGN text in an unlinked temporary file, rewound for reading.
class PgnFile {
 public:
  explicit PgnFile(const std::string& text) : file_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::rewind(file_);
    // The reader keeps a pending line and a line count between calls, outside the FILE. This call
    // without a file comes before the first real read, so that nothing left over from an earlier
    // file turns up in this one.
    ReadPGN(nullptr, 0);
  }
  ~PgnFile() { std::fclose(file_); }
  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

using Item = std::pair<int, std::string>;

// Every item up to the end of the file, with a bound so that a reader that never
// reports the end fails the test instead of hanging it.
std::vector<Item> ReadAll(const std::string& text, int mode = 0) {
  PgnFile file(text);
  std::vector<Item> items;
  for (int i = 0; i < 100000; ++i) {
    int kind = ReadPGN(file.get(), mode);
    if (kind == -1) return items;
    // Each call leaves its text in the shared command_line_buffer, so the text is copied into the
    // item before the next call overwrites it.
    items.emplace_back(kind, command_line_buffer);
  }
  ADD_FAILURE() << "reader did not reach the end of the file";
  return items;
}

// Keeps kind 0 (move text, including results such as 1-0) and kind 2 (the word that opens a
// comment or variation in mode 1), and drops kind 1, the tags.
std::vector<std::string> MoveTokens(const std::string& text, int mode = 0) {
  std::vector<std::string> tokens;
  for (const Item& item : ReadAll(text, mode)) {
    if (item.first == 0 || item.first == 2) tokens.push_back(item.second);
  }
  return tokens;
}

TEST(PgnReader, TagsAreStoredUnderTheirExactNames) {
  ResetPgnTags();
  // EventDate and the Annotator value "Site visitor" are traps: matching a tag by prefix, or by a
  // word anywhere in the line, would overwrite event or site. The 13 items are 11 tags and two
  // move-text tokens; the empty line gives none.
  auto items = ReadAll(
      "[Event \"Club Open\"]\n"
      "[Site \"Here\"]\n"
      "[Date \"2001.02.03\"]\n"
      "[Round \"4\"]\n"
      "[White \"Ann Smith\"]\n"
      "[WhiteElo \"2400\"]\n"
      "[Black \"Bob\"]\n"
      "[BlackElo \"2300\"]\n"
      "[EventDate \"1999.01.01\"]\n"
      "[Annotator \"Site visitor\"]\n"
      "[Result \"1-0\"]\n"
      "\n"
      "1. e4 1-0\n");
  ASSERT_EQ(items.size(), 13u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(items[i].first, 1) << i;
  EXPECT_EQ(items[0].second, "[Event \"Club Open\"]");
  EXPECT_STREQ(pgn_tags.event, "Club Open");
  EXPECT_STREQ(pgn_tags.site, "Here");
  EXPECT_STREQ(pgn_tags.date, "2001.02.03");
  EXPECT_STREQ(pgn_tags.round, "4");
  EXPECT_STREQ(pgn_tags.white, "Ann Smith");
  EXPECT_STREQ(pgn_tags.white_elo, "2400");
  EXPECT_STREQ(pgn_tags.black, "Bob");
  EXPECT_STREQ(pgn_tags.black_elo, "2300");
  EXPECT_STREQ(pgn_tags.result, "1-0");
  EXPECT_EQ(items[11], Item(0, "e4"));
  EXPECT_EQ(items[12], Item(0, "1-0"));
}

TEST(PgnReader, ByteOrderMarkBeforeTheFirstTag) {
  ResetPgnTags();
  // The three bytes of the UTF-8 mark must neither hide the bracket that opens the tag nor become
  // a token between e4 and e5.
  auto items = ReadAll("\xEF\xBB\xBF[Event \"Marked\"]\n\n1. e4 \xEF\xBB\xBF e5\n");
  std::vector<Item> expected = {{1, "[Event \"Marked\"]"}, {0, "e4"}, {0, "e5"}};
  EXPECT_EQ(items, expected);
  EXPECT_STREQ(pgn_tags.event, "Marked");
}

TEST(PgnReader, TagWithoutQuotesIsReturnedButStoresNothing) {
  ResetPgnTags();
  // Both lines still come back as kind 1, but without a pair of quotes there is no value to store,
  // so the fields keep what ResetPgnTags put there.
  auto items = ReadAll("[White Kasparov]\n[Black \"unterminated]\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], Item(1, "[White Kasparov]"));
  EXPECT_EQ(items[1].first, 1);
  EXPECT_STREQ(pgn_tags.white, "unknown");
  EXPECT_STREQ(pgn_tags.black, "Tolvak 15.20");
}

TEST(PgnReader, OverlongTagValuesAreCutToTheirFields) {
  ResetPgnTags();
  const std::string name(300, 'n');
  ReadAll("[White \"" + name + "\"]\n[Result \"1/2-1/2 and more\"]\n[Round \"" + name + "\"]\n");
  // One byte of the field is kept for the terminator, hence sizeof - 1 letters.
  EXPECT_EQ(std::string(pgn_tags.white), name.substr(0, sizeof pgn_tags.white - 1));
  EXPECT_EQ(std::string(pgn_tags.round), name.substr(0, sizeof pgn_tags.round - 1));
  EXPECT_STREQ(pgn_tags.result, "1/2-1/2");
}

TEST(PgnReader, MoveTextTokens) {
  struct Case {
    const char* text;
    // Move numbers, $ codes, lone dots, !? and * give no token, while 1-0, 0-1 and 1/2-1/2 do. A
    // leading digit alone does not mark a move number: 12.Nf3 gives Nf3, but 0-0 comes back whole.
    std::vector<std::string> tokens;
  } cases[] = {
      {"1. e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
      {"12.Nf3 12...Nf6 13. O-O 0-0-0 0-0\n", {"Nf3", "Nf6", "O-O", "0-0-0", "0-0"}},
      {"1. e4 $1 e5 $14 ... 2. d4 !? 1/2-1/2\n", {"e4", "e5", "d4", "1/2-1/2"}},
      {"e4 0-1\n", {"e4", "0-1"}},
      {"1.e4 e5\n2.d4 exd4\n\n3.c3\n", {"e4", "e5", "d4", "exd4", "c3"}},
      {"1. e4 {a comment Nf3 with words} e5 (1... c5 2. Nf3) 2. Nf3\n", {"e4", "e5", "Nf3"}},
      {"1. e4 {multi\nline\ncomment} e5 (1... c5\n(1... e6) 2. Nf3) d4\n", {"e4", "e5", "d4"}},
      {"1. e4 {[%clk 0:01:00]} e5\n", {"e4", "e5"}},
      {"e4\r\ne5\r\n", {"e4", "e5"}},
      // Comments and variations written against the moves around them.
      {"1.e4{best by test}e5 2.Nf3(2.f4 exf4)Nc6 3.Bb5{a}{b}a6\n", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
      {"1. d4 (1. e4(1. c4)) d5 {x}(1... Nf6)c4\n", {"d4", "d5", "c4"}},
      {"e4{multi\nline}e5 d4(\nc4)d5\n", {"e4", "e5", "d4", "d5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveTokens(c.text), c.tokens) << c.text;
}

TEST(PgnReader, ModeOneReturnsTheMoveOpeningACommentOrVariation) {
  const char* text = "1. e4 {Nf3 is also good} e5 (2...d6 3. d4) 2. Nc3 {12.Bb5 wins} ( a comment ) Nc6\n";
  auto items = ReadAll(text, 1);
  std::vector<Item> expected = {{0, "e4"}, {2, "Nf3"}, {0, "e5"}, {2, "d6"}, {0, "Nc3"},
                                {2, "Bb5"}, {2, "a"},  {0, "Nc6"}};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(MoveTokens(text, 0), (std::vector<std::string>{"e4", "e5", "Nc3", "Nc6"}));
  // The same with the brackets against the moves.
  EXPECT_EQ(ReadAll("1.e4{Nf3 is also good}e5(2...d6)2.Nc3\n", 1),
            (std::vector<Item>{{0, "e4"}, {2, "Nf3"}, {0, "e5"}, {2, "d6"}, {0, "Nc3"}}));
}

TEST(PgnReader, PlayPercentageAfterAMove) {
  PgnFile file("e4{play 45%} e5 { play   7 } d4 {nothing} c5\n");
  // The percentage is already set when the move before it is returned, so the reader looks past
  // the move for a comment. It belongs to that move alone: d4, followed by {nothing}, brings it
  // back to 0.
  ASSERT_EQ(ReadPGN(file.get(), 0), 0);
  EXPECT_STREQ(command_line_buffer, "e4");
  EXPECT_EQ(pgn_play_percentage, 45);
  ASSERT_EQ(ReadPGN(file.get(), 0), 0);
  EXPECT_EQ(pgn_play_percentage, 7);
  ASSERT_EQ(ReadPGN(file.get(), 0), 0);
  EXPECT_STREQ(command_line_buffer, "d4");
  EXPECT_EQ(pgn_play_percentage, 0);
}

TEST(PgnReader, LineCounterAndDroppingThePendingLine) {
  PgnFile file("[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6\n3. Bb5 a6\n");
  EXPECT_EQ(ReadPGN(file.get(), 0), 1);
  EXPECT_EQ(ReadPGN(file.get(), -2), 1);
  ASSERT_EQ(ReadPGN(file.get(), 0), 0);
  EXPECT_STREQ(command_line_buffer, "e4");
  EXPECT_EQ(ReadPGN(file.get(), -2), 3);
  // Dropping the rest of line 3 continues with line 4.
  ASSERT_EQ(ReadPGN(file.get(), -1), 0);
  EXPECT_STREQ(command_line_buffer, "Bb5");
  EXPECT_EQ(ReadPGN(file.get(), -2), 4);
}

TEST(PgnReader, SeveralGamesInOneFile) {
  ResetPgnTags();
  auto items = ReadAll(
      "[White \"A\"]\n\n1. e4 e5 1-0\n\n[White \"B\"]\n[Black \"C\"]\n\n1. d4 0-1\n");
  std::vector<Item> expected = {{1, "[White \"A\"]"}, {0, "e4"},  {0, "e5"},
                                {0, "1-0"},          {1, "[White \"B\"]"}, {1, "[Black \"C\"]"},
                                {0, "d4"},           {0, "0-1"}};
  EXPECT_EQ(items, expected);
  // No item marks the border between games, and a later game's tags overwrite the earlier ones.
  EXPECT_STREQ(pgn_tags.white, "B");
}

TEST(PgnReader, CommentOverHundredLinesIsClosedAndReadingGoesOn) {
  std::string text = "1. e4 {";
  for (int i = 0; i < 150; ++i) text += "still inside\n";
  text += "} e5 2. Nf3\n";
  // The comment is cut at 100 lines; the remaining lines are read as move text, so
  // the words after it come back as tokens, but the reader ends cleanly.
  auto tokens = MoveTokens(text);
  // front() and back() need a non-empty vector, so a failure here must end the test.
  ASSERT_GE(tokens.size(), 1u);
  EXPECT_EQ(tokens.front(), "e4");
  EXPECT_EQ(tokens.back(), "Nf3");
}

TEST(PgnReader, TruncatedAndDamagedFilesEndCleanly) {
  struct Case {
    // A std::string rather than a const char*, because one case holds a zero byte and needs its
    // length of 9 given. The rest of that line is lost, so e5 is missing, and reading goes on with
    // d4 on the next line.
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"1. e4 e5 2. Nf3 {the file ends in a comm", {"e4", "e5", "Nf3"}},
      {"1. e4 (1. d4 d5 (1... Nf6", {"e4"}},
      {"[Event \"unterminated\n", {}},
      {"[Event", {}},
      {"1. e4 e", {"e4", "e"}},
      {"}}}} ))) ]]] e4\n", {"e4"}},
      {std::string("e4\0e5\nd4\n", 9), {"e4", "d4"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveTokens(c.text), c.tokens) << c.text;
}

TEST(PgnReader, LongLinesAndWordsAreCutNotOverrun) {
  std::string text = "1. e4 " + std::string(3000, 'x') + " e5 {" + std::string(3000, 'y') + "} Nf3\n";
  auto tokens = MoveTokens(text);
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.front(), "e4");
  // Strictly less than kLineSize, which leaves room for the terminator in a buffer of that size.
  for (const std::string& t : tokens) EXPECT_LT(t.size(), static_cast<size_t>(kLineSize));
}

TEST(PgnReader, BinaryGarbageEndsCleanly) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same bytes on each run and a failure
    // can be repeated. The bytes are taken from bit 16 up because the low bits of such a generator
    // repeat after short cycles.
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  for (int mode : {0, 1}) {
    auto items = ReadAll(garbage, mode);
    for (const Item& item : items) EXPECT_LT(item.second.size(), static_cast<size_t>(kLineSize));
  }
}

// Move text without comments, in lines of every length (many far beyond the reader's
// buffer) and with runs of blanks and tabs: every move word comes back, in order, whole.
TEST(PgnReader, EveryWordOfLongAndShortLinesComesBackWhole) {
  struct Word {
    const char* text;
    const char* token;  // nullptr: skipped
  } words[] = {{"e4", "e4"},   {"12.Nf3", "Nf3"}, {"O-O-O", "O-O-O"}, {"1...", nullptr}, {"$14", nullptr},
               {"*", nullptr}, {"1-0", "1-0"},    {"Qxf7#", "Qxf7#"}, {"0-0", "0-0"},   {"exd8=Q+", "exd8=Q+"}};
  unsigned state = 777;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  for (int round = 0; round < 40; ++round) {
    std::string text;
    std::vector<std::string> expected;
    // next(300) is 0 to 299, so line_words is 5 to 304. A line ends after each word with a chance
    // of 1 in line_words, which makes that its average length in words.
    const unsigned line_words = 5 + next(300);  // up to about 2000 characters a line
    for (int i = 0; i < 600; ++i) {
      const Word& w = words[next(sizeof words / sizeof words[0])];
      text += w.text;
      if (w.token != nullptr) expected.push_back(w.token);
      const unsigned gap = next(4);
      text += gap == 0 ? "\t" : gap == 1 ? "  " : " ";
      if (next(line_words) == 0) text += next(2) ? "\n" : "\r\n";
    }
    EXPECT_EQ(MoveTokens(text), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tolvak
