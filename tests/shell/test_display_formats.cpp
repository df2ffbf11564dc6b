// The shared text formats: scores, clock and elapsed times, coordinates, the diagram.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/types.h"
#include "search/text_formats.h"

namespace tolvak {
namespace {

// The fixed form is padded to 7 characters, though the infinities take 8. The compact form has no
// padding and puts a plus sign on pawn scores from 0 up, but not on mates.
struct ScoreCase {
  int score;
  const char* fixed;
  const char* compact;
};

// Boundaries: the last pawn score, the first mate score, the two special mates, the
// infinities, and both signs at each.
constexpr ScoreCase kScoreCases[] = {
    {0, "   0.00", "+0.00"},
    {150, "   1.50", "+1.50"},
    {-150, "  -1.50", "-1.50"},
    {-5, "  -0.05", "-0.05"},
    {32667, " 326.67", "+326.67"},
    {-32667, "-326.67", "-326.67"},
    {32668, "  Mat50", "Mat50"},
    {-32668, " -Mat50", "-Mat50"},
    {-32760, " -Mat04", "-Mat04"},
    {32760, "  Mat04", "Mat04"},
    {32765, "  Mat01", "Mat01"},
    {32766, "   Mate", "Mate"},
    {-32766, " -Mat01", "-Mat01"},
    {-32767, "  -Mate", "-Mate"},
    {32767, "  Mat00", "Mat00"},
    {32768, "  Mat00", "Mat00"},
    {-32768, " -Mat00", "-Mat00"},
    {32769, " +infnty", "+infnty"},
    {40000, " +infnty", "+infnty"},
    {-32769, " -infnty", "-infnty"},
    {-99999, " -infnty", "-infnty"},
};

// Scores up to 32667 either way are hundredths of a pawn. Beyond that the mate number is (32768 -
// |score|) / 2, rounded down: 32765 gives 3 / 2 = 1, "Mat01". The exceptions are 32766 and -32767,
// which print "Mate" and "-Mate".
TEST(TextFormats, ScoreTexts) {
  for (const ScoreCase& c : kScoreCases) {
    EXPECT_STREQ(ScoreText(c.score), c.fixed) << c.score;
    EXPECT_STREQ(ScoreTextSigned(c.score), c.compact) << c.score;
  }
}

// The inputs are hundredths of a second. `clock` is in hours and minutes, while the other two are
// in minutes and seconds once a minute is reached.
struct TimeCase {
  int hundredths;
  const char* time;
  const char* time_short;
  const char* clock;
};

// The format changes between 5999 and 6000. From there fractions are dropped, not rounded: 12345
// is 123.45 seconds and shows as 2:03, or 0:02 on the clock. The width of 6 is a minimum, so
// 10000:00 runs over it.
constexpr TimeCase kTimeCases[] = {
    {0, "  0.00", "0.00", "  0:00"},
    {5, "  0.05", "0.05", "  0:00"},
    {5999, " 59.99", "59.99", "  0:00"},
    {6000, "  1:00", "1:00", "  0:01"},
    {12345, "  2:03", "2:03", "  0:02"},
    {180000, " 30:00", "30:00", "  0:30"},
    {360000, " 60:00", "60:00", "  1:00"},
    {5999999, "999:59", "999:59", " 16:39"},
    {60000000, "10000:00", "10000:00", "166:40"},
};

TEST(TextFormats, TimeTexts) {
  for (const TimeCase& c : kTimeCases) {
    EXPECT_STREQ(TimeText(c.hundredths), c.time) << c.hundredths;
    EXPECT_STREQ(TimeTextShort(c.hundredths), c.time_short) << c.hundredths;
    EXPECT_STREQ(ClockText(c.hundredths), c.clock) << c.hundredths;
  }
}

TEST(TextFormats, TwoRoutinesInOneLineKeepTheirOwnBuffers) {
  char line[64];
  // All three pointers are obtained before snprintf reads any of them, so a buffer shared by the
  // routines would show the same text in several places.
  std::snprintf(line, sizeof line, "%s|%s|%s", ScoreText(150), TimeText(6000), ScoreTextSigned(-32767));
  EXPECT_STREQ(line, "   1.50|  1:00|-Mate");
}

// The text has the two squares and, for a promotion, a capital piece letter. The captured piece,
// the fourth argument, leaves no trace, and move 0 prints as "null".
TEST(TextFormats, Coordinates) {
  struct Case {
    Move move;
    const char* text;
  } cases[] = {
      {MakeMove(E2, E4, PAWN), "e2e4"},
      {MakeMove(E1, G1, KING), "e1g1"},
      {MakeMove(A1, H8, BISHOP, QUEEN), "a1h8"},
      {MakeMove(E7, E8, PAWN, 0, QUEEN), "e7e8Q"},
      {MakeMove(B7, A8, PAWN, ROOK, KNIGHT), "b7a8N"},
      {MakeMove(H2, H1, PAWN, 0, ROOK), "h2h1R"},
      {MakeMove(G7, G8, PAWN, 0, BISHOP), "g7g8B"},
      {0, "null"},
  };
  for (const Case& c : cases) EXPECT_STREQ(MoveToCoordinates(c.move), c.text);
}

std::string Diagram(const Position& pos) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  DisplayBoard(out, pos);
  // The stream sets `buffer` and `size` reliably only on a flush or close, so it is closed before
  // the text is copied. The buffer is then ours to free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The sign of a square's code gives the side: negative pieces carry a '*', positive ones a blank,
// which keeps the cells equally wide. Rank 8 is printed first.
TEST(TextFormats, DiagramCellsAreFourCharactersWide) {
  Position pos{};
  pos.board[E1] = KING;
  pos.board[E8] = -KING;
  pos.board[A2] = PAWN;
  pos.board[H7] = -PAWN;
  pos.board[D1] = QUEEN;
  pos.board[C8] = -BISHOP;
  pos.board[B1] = KNIGHT;
  pos.board[H8] = -ROOK;
  const std::string expected =
      "\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    8  |   |   | *B|   | *K|   |   | *R|\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    7  |   |   |   |   |   |   |   | *P|\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    6  |   |   |   |   |   |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    5  |   |   |   |   |   |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    4  |   |   |   |   |   |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    3  |   |   |   |   |   |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    2  | P |   |   |   |   |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "    1  |   | N |   | Q | K |   |   |   |\n"
      "       +---+---+---+---+---+---+---+---+\n"
      "         a   b   c   d   e   f   g   h\n"
      "\n";
  EXPECT_EQ(Diagram(pos), expected);
}

// Codes that stand for no piece, whatever their sign or size, must print as empty cells, so the
// columns to their right stay in place.
TEST(TextFormats, DiagramOfDamagedBoardStillHasFixedWidth) {
  Position pos{};
  pos.board[A1] = 4;    // code 4 is no piece
  pos.board[B1] = 100;  // out of range
  pos.board[C1] = -100;
  const std::string text = Diagram(pos);
  EXPECT_NE(text.find("    1  |   |   |   |   |"), std::string::npos) << text;
}

}  // namespace
}  // namespace tolvak
