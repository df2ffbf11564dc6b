// Pieces of the epd commands that the whole-program scripts cannot reach one by one:
// the "ce" form of search scores, the PGN move text, the command recognizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epd/epd_glue.h"
#include "epd/epd_glue_internal.h"
#include "epd/epd_kit.h"

namespace tolvak {
namespace {

TEST(EpdGlue, CentipawnForm) {
  const int cases[][2] = {
      {0, 0},           {35, 35},         {-1200, -1200},   {32702, 32702},   {-32702, -32702},
      {32766, 32766},   {32765, 32766},   {32764, 32764},   {32703, 32704},   {-32766, -32765},
      {-32767, -32767}, {-32765, -32765}, {-32703, -32703}, {-32704, -32703},
  };
  for (const auto& c : cases) EXPECT_EQ(EpdCentipawns(c[0]), c[1]) << c[0];
}

TEST(EpdGlue, PgnMoveText) {
  KitStartup();
  KitGame* game = KitNewGame();
  KitSetTag(game, 0, "Club Match");
  KitSetTermination(game, 2);
  // A game from move 12 with Black to move: its number, then "...".
  std::string text = PgnText(*game, {"Nf6", "e4", "d5"}, 12, kKitBlack);
  EXPECT_EQ(text,
            "[Event \"Club Match\"]\n[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n[White \"\"]\n[Black \"\"]\n"
            "[Result \"\"]\n\n12. ... Nf6 13. e4 d5 1/2-1/2\n\n");
  // Long move text breaks before the token that would reach column 79.
  std::vector<std::string> sans;
  for (int i = 0; i < 60; ++i) sans.push_back(i % 2 ? "Nxe4+" : "Qxh7#");
  text = PgnText(*game, sans, 1, kKitWhite);
  const size_t moves = text.find("\n\n") + 2;
  size_t start = moves, lines = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos && nl > start; start = nl + 1) {
    const std::string line = text.substr(start, nl - start);
    EXPECT_LE(line.size(), 78u) << line;
    EXPECT_NE(line.back(), ' ');
    // A line ends only where the next token would have reached column 79.
    const size_t next_end = text.find_first_of(" \n", nl + 1);
    if (next_end != std::string::npos && next_end > nl + 1) {
      EXPECT_GE(line.size() + 1 + (next_end - nl - 1), 79u) << line;
    }
    ++lines;
  }
  EXPECT_GE(lines, 6u);
  // Rejoined, the lines are the tokens with single blanks.
  std::string joined = text.substr(moves, text.size() - moves - 2);
  for (char& c : joined)
    if (c == '\n') c = ' ';
  EXPECT_EQ(joined.substr(0, 24), "1. Qxh7# Nxe4+ 2. Qxh7# ");
  EXPECT_EQ(joined.substr(joined.size() - 23), "30. Qxh7# Nxe4+ 1/2-1/2");
  // Quotes and backslashes in a tag value are escaped.
  KitSetTag(game, 4, "A \"B\" C\\D");
  EXPECT_NE(PgnText(*game, {}, 1, kKitWhite).find("[White \"A \\\"B\\\" C\\\\D\"]\n"), std::string::npos);
  // No moves: the marker alone.
  EXPECT_NE(PgnText(*game, {}, 1, kKitWhite).find("\n\n1/2-1/2\n\n"), std::string::npos);
  KitShutdown();
}

TEST(EpdGlue, RecognizesTheCommandNamesOnly) {
  const struct {
    const char* line;
    bool glue;
  } cases[] = {
      {"epdhelp", true},           {"  epdshow   extra words", true}, {"\tepdcert\r\n", true},
      {"epdtest", true},           {"epdhel", false},                   {"EPDHELP", false},
      {"epdhelpx", false},         {"help epdhelp", false},             {"", false},
      {"   ", false},              {"e4", false},                       {"epdaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OfferGlueCommand(c.line), c.glue) << "\"" << c.line << "\"";
}

}  // namespace
}  // namespace tolvak
