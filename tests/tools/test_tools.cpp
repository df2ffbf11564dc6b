// The analysis tools' own rules: the "back" arithmetic of analyze mode, the problem
// file's title box and judging, and the annotate arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/types.h"
#include "tools/tools.h"

namespace tolvak {
namespace {

struct BackCase {
  int number, side, count;
  int want_number, want_side;
};

TEST(AnalyzeBack, StepsBackHalfMovesToTheStartAtMost) {
  const BackCase cases[] = {
      {10, kWhite, 3, 8, kBlack},  // three half-moves from move 10, White to move
      {10, kWhite, 1, 9, kBlack},
      {10, kBlack, 1, 10, kWhite},
      {1, kWhite, 1, 1, kWhite},   // nothing to take back
      {1, kBlack, 1, 1, kWhite},   // White's first move taken back
      {3, kBlack, 4, 1, kBlack},   // five half-moves played, four taken back
      {2, kWhite, 5, 1, kWhite},   // more than were played: the start
      {7, kBlack, 0, 7, kBlack},   // a count below 1 changes nothing
      {7, kBlack, -2, 7, kBlack},
      {40, kWhite, 78, 1, kWhite},
      {40, kWhite, 77, 1, kBlack},
  };
  for (const BackCase& c : cases) {
    int number = c.number;
    int side = c.side;
    StepBackHalfMoves(c.count, &number, &side);
    EXPECT_EQ(number, c.want_number) << c.number << "/" << c.side << " back " << c.count;
    EXPECT_EQ(side, c.want_side) << c.number << "/" << c.side << " back " << c.count;
  }
}

// Splits a title into words as the runner does.
std::string Title(const char* title, int* pad) {
  static char storage[64][128];
  const char* words[64];
  int count = 0;
  const char* p = title;
  while (*p && count < 64) {
    while (*p == ' ') ++p;
    if (!*p) break;
    int n = 0;
    while (p[n] && p[n] != ' ') ++n;
    std::snprintf(storage[count], sizeof storage[count], "%.*s", n, p);
    words[count] = storage[count];
    ++count;
    p += n;
  }
  char text[1024];
  *pad = FormatTitleLine(count, words, text, sizeof text);
  return text;
}

TEST(ProblemTitle, PadsShortTitlesTo67AndStopsAfterTheWordPassing65) {
  int pad = 0;
  EXPECT_EQ(Title("mate in two", &pad), "! mate in two ");
  EXPECT_EQ(pad, 67 - 14);

  // 70 characters: every word up to the one that passes 65, no filling blanks.
  const char* seventy =
      "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghij";
  ASSERT_EQ(std::strlen(seventy), 70u);
  std::string line = Title(seventy, &pad);
  EXPECT_EQ(line, std::string("! ") + seventy + " ");
  EXPECT_EQ(pad, 0);

  // A word ending exactly at 65 does not pass it: the next word is printed too.
  std::string words63 = std::string(62, 'x');  // "! " + 62 + " " = 65
  std::string two = words63 + " tail more";
  line = Title(two.c_str(), &pad);
  EXPECT_EQ(line, "! " + words63 + " tail ");
  EXPECT_EQ(pad, 0);  // 70 characters
  EXPECT_EQ(Title("", &pad), "! ");
  EXPECT_EQ(pad, 65);
}

TEST(ProblemTitle, AnOverlongWordIsCutToTheBuffer) {
  std::string word(300, 'w');
  const char* words[1] = {word.c_str()};
  char text[64];
  int pad = FormatTitleLine(1, words, text, sizeof text);
  EXPECT_EQ(std::strlen(text), sizeof text - 1);
  EXPECT_EQ(pad, 67 - 63);
}

TEST(ProblemSolution, AvoidMarkInvertsTheJudgement) {
  const Move nf3 = 1000, e4 = 2000, d4 = 3000;
  const Move both[] = {nf3, e4};
  EXPECT_TRUE(SolutionIsCorrect(e4, both, 2, false));
  EXPECT_TRUE(SolutionIsCorrect(nf3, both, 2, false));
  EXPECT_FALSE(SolutionIsCorrect(d4, both, 2, false));
  EXPECT_FALSE(SolutionIsCorrect(0, both, 2, false));  // no move at all
  EXPECT_FALSE(SolutionIsCorrect(e4, both, 2, true));
  EXPECT_TRUE(SolutionIsCorrect(d4, both, 2, true));
  EXPECT_FALSE(SolutionIsCorrect(d4, both, 0, false));
}

TEST(ProblemSolution, FinalMarksAreStrippedAndTheLastOneDecides) {
  struct Case {
    const char* word;
    bool avoid_before;
    const char* want_word;
    bool want_avoid;
  } cases[] = {
      {"Qxh7?", false, "Qxh7", true},  {"Qxh7!", true, "Qxh7", false},
      {"Qxh7", true, "Qxh7", true},    {"Nf3", false, "Nf3", false},
      {"?", false, "", true},          {"", true, "", true},
      {"e8=Q?", false, "e8=Q", true},
  };
  for (const Case& c : cases) {
    char word[16];
    std::snprintf(word, sizeof word, "%s", c.word);
    bool avoid = c.avoid_before;
    StripSolutionMark(word, &avoid);
    EXPECT_STREQ(word, c.want_word) << c.word;
    EXPECT_EQ(avoid, c.want_avoid) << c.word;
  }
}

bool Parse(std::initializer_list<const char*> list, AnnotateRequest* r, std::string* error) {
  const char* words[16];
  int n = 0;
  for (const char* w : list) words[n++] = w;
  char text[256];
  bool ok = ParseAnnotateRequest(n, words, r, text, sizeof text);
  *error = text;
  return ok;
}

TEST(AnnotateArguments, ReadsRangesMarginsTimesAndLineCounts) {
  AnnotateRequest r;
  std::string error;
  ASSERT_TRUE(Parse({"annotate", "games.pgn", "bw", "20-30", "0.5", "10"}, &r, &error)) << error;
  EXPECT_STREQ(r.input, "games.pgn");
  EXPECT_STREQ(r.output, "games.pgn.can");
  EXPECT_STREQ(r.colors, "bw");
  EXPECT_EQ(r.first_move, 20);
  EXPECT_EQ(r.last_move, 30);
  EXPECT_EQ(r.margin, 50);
  EXPECT_EQ(r.time, 1000);
  EXPECT_EQ(r.line_count, 1);

  ASSERT_TRUE(Parse({"annotate", "g", "w", "5", "0.29", "1.5", "-3"}, &r, &error)) << error;
  EXPECT_EQ(r.first_move, 5);
  EXPECT_EQ(r.last_move, 999);
  EXPECT_EQ(r.margin, 29);  // rounded, not cut to 28
  EXPECT_EQ(r.time, 150);
  EXPECT_EQ(r.line_count, -3);

  ASSERT_TRUE(Parse({"annotate", "g", "b", "1", "-0.25", "0.001"}, &r, &error)) << error;
  EXPECT_EQ(r.margin, -25);
  EXPECT_EQ(r.time, 1);  // at least one hundredth
}

// The colours are any text (the letters in it count) and the range is read as "%d-%d"
// reads it, so these all stand, with the values the annotator then works with.
TEST(AnnotateArguments, TakesColoursAndRangesAsTheirLettersAndNumbersRead) {
  struct Case {
    const char* colors;
    const char* moves;
    int first, last;
  } cases[] = {
      {"x", "1", 1, 999},          // no side letter: nothing annotated, the games copied
      {"wq", "0", 0, 999},         // White; every move is at or past move 0
      {"white", "30-20", 30, 20},  // stops after move 20, before the range begins
      {"black", "5x", 5, 999},     // what follows the number is not read
      {"wb", "20-", 20, 999},      // no last number
      {"b", "-3-4", -3, 4},
      {"w", "12-99999999999", 12, 1000000},  // out of range numbers are held in bounds
  };
  for (const Case& c : cases) {
    AnnotateRequest r;
    std::string error;
    ASSERT_TRUE(Parse({"annotate", "g", c.colors, c.moves, "0.5", "1"}, &r, &error))
        << c.colors << " " << c.moves << ": " << error;
    EXPECT_STREQ(r.colors, c.colors);
    EXPECT_EQ(r.first_move, c.first) << c.moves;
    EXPECT_EQ(r.last_move, c.last) << c.moves;
  }
}

TEST(AnnotateArguments, RefusesNonsenseWithAMessage) {
  const std::string long_colors(200, 'w');
  const std::initializer_list<const char*> bad[] = {
      {"annotate", "g", "bw", "1", "0.5"},             // too few
      {"annotate", "g", long_colors.c_str(), "1", "0.5", "1"},  // colours
      {"annotate", "g", "w", "abc", "0.5", "1"},       // moves
      {"annotate", "g", "w", "-", "0.5", "1"},
      {"annotate", "g", "w", "1", "half", "1"},        // margin
      {"annotate", "g", "w", "1", "nan", "1"},
      {"annotate", "g", "w", "1", "0.5", "0"},         // time
      {"annotate", "g", "w", "1", "0.5", "-3"},
      {"annotate", "g", "w", "1", "0.5", "soon"},
      {"annotate", "g", "w", "1", "0.5", "1", "many"},  // line count
      {"annotate", "g", "w", "1", "0.5", "1", "100000"},
  };
  for (const auto& words : bad) {
    AnnotateRequest r;
    std::string error;
    EXPECT_FALSE(Parse(words, &r, &error)) << *(words.begin() + 2);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tolvak
