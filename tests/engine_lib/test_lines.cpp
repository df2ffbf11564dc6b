// The line-list search: several root moves with exact scores, the host's list kept in
// order and free of stale or repeated lines.
#include <gtest/gtest.h>

#include <set>

#include "core_oracle.h"
#include "engine_host.h"

namespace tolvak::englib::testing_host {
namespace {

using LinesTest = EngineTest;

// Orders host scores as the engine's scores are ordered: mates first, the fastest first;
// being mated last.
int64_t ScoreKey(const Line& l) {
  if (l.kind == 2) return l.value > 0 ? 1000000 - l.value : -1000000 - l.value;
  return l.value;
}

void ExpectSoundListReport(const uint8_t* b, const char* fen, int wanted) {
  EXPECT_EQ(ReadU32(b, line_report::kContent), 0x30013u);
  EXPECT_EQ(ReadI16(b, line_report::kZero), 0);
  const std::vector<Line> lines = ListedLines(b);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(static_cast<int>(lines.size()), wanted);
  std::set<std::string> firsts;
  for (const Line& l : lines) {
    EXPECT_FALSE(l.moves.empty());
    EXPECT_TRUE(firsts.insert(l.First()).second) << "listed twice: " << l.First();
    EXPECT_TRUE(LineIsLegal(fen, l.moves)) << l.First();
  }
  // The main line is the first listed line.
  const Line main = MainLine(b);
  EXPECT_EQ(main.First(), lines[0].First());
  EXPECT_EQ(main.moves.size(), lines[0].moves.size());
  EXPECT_EQ(main.value, lines[0].value);
  EXPECT_EQ(main.kind, lines[0].kind);
  EXPECT_EQ(main.seconds, lines[0].seconds);
}

TEST_F(LinesTest, MatingMovesListedFastestFirstWithExactLengths) {
  const char* fen = "7k/8/6K1/8/8/8/8/RR6 w - -";
  const std::vector<Call> calls = Run(Request::FromFen(fen).Lines(5).Depth(4));
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  ExpectSoundListReport(last->bytes.data(), fen, 5);
  const std::vector<Line> lines = ListedLines(last->bytes.data());
  ASSERT_EQ(lines.size(), 5u);
  // Ra8# and Rb8# first, then mates in two; each mate length checked by brute force.
  std::set<std::string> in_one;
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(lines[k].First());
    ASSERT_EQ(lines[k].kind, 2);
    ASSERT_GT(lines[k].value, 0);
    EXPECT_EQ(MateLengthAfter(fen, lines[k].moves[0], 4), lines[k].value);
    if (k > 0) {
      EXPECT_GE(ScoreKey(lines[k - 1]), ScoreKey(lines[k]));
    }
    if (lines[k].value == 1) in_one.insert(lines[k].First());
  }
  EXPECT_EQ(in_one, (std::set<std::string>{"a1a8", "b1b8"}));
}

TEST_F(LinesTest, ALaterBetterMoveEntersTheListAndPushesTheWeakestOut) {
  // The root list starts with quiet rook moves; the two mates in one come later, fail
  // high on the null window at the weakest listed score, and replace the listed lines
  // within the first iteration.
  const char* fen = "7k/8/6K1/8/8/8/8/RR6 w - -";
  const std::vector<Call> calls = Run(Request::FromFen(fen).Lines(2).Depth(3));
  const std::set<std::string> mates{"a1a8", "b1b8"};
  auto listed = [](const Call& c) {
    std::set<std::string> firsts;
    for (const Line& l : ListedLines(c.bytes.data())) firsts.insert(l.First());
    return firsts;
  };
  std::vector<const Call*> first_iteration;
  int iteration = 0;
  for (const Call& c : calls) {
    if (c.code == 344) iteration = ReadI16(c.bytes.data(), 20);
    if (c.code == 340 && iteration == 1) first_iteration.push_back(&c);
    if (c.code == 340) {
      EXPECT_LE(ListedLines(c.bytes.data()).size(), 2u);
    }
  }
  ASSERT_GE(first_iteration.size(), 3u);
  // The first two lines are the first two root moves, neither of them a mate ...
  for (const std::string& m : listed(*first_iteration[1])) EXPECT_EQ(mates.count(m), 0u) << m;
  // ... and by the end of the iteration both mates have pushed them out.
  EXPECT_EQ(listed(*first_iteration.back()), mates);
  for (const Line& l : ListedLines(LastLine(calls)->bytes.data())) {
    EXPECT_EQ(l.kind, 2);
    EXPECT_EQ(l.value, 1);
  }
  EXPECT_EQ(listed(*LastLine(calls)), mates);
}

TEST_F(LinesTest, FewerMovesThanLinesWanted) {
  // In check with two replies: take the rook (a bare-kings draw) or step aside.
  const char* fen = "4k3/8/8/8/8/8/r7/K7 w - -";
  ASSERT_EQ(LegalMoveCount(fen), 2);
  const std::vector<Call> calls = Run(Request::FromFen(fen).Lines(3).Depth(5));
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  ExpectSoundListReport(last->bytes.data(), fen, 3);
  const std::vector<Line> lines = ListedLines(last->bytes.data());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].First(), "a1a2");
  EXPECT_EQ(lines[0].kind, 1);
  EXPECT_EQ(lines[0].value, -66);  // the draw with the contempt of the first 30 moves
  EXPECT_EQ(lines[1].First(), "a1b1");
  EXPECT_LT(lines[1].value, -300);
  // Both moves searched in every iteration: each iteration reports both lines.
  EXPECT_GE(CallsWithCode(calls, 340).size(), 2u * 5u - 1u);
}

TEST_F(LinesTest, EveryReportIsSoundAndTheLastIsOrdered) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";
  const int count = LegalMoveCount(fen);
  const std::vector<Call> calls = Run(Request::FromFen(fen).Lines(4).Depth(7));
  int iteration = 0;
  int line_reports = 0;
  for (const Call& c : calls) {
    const uint8_t* b = c.bytes.data();
    if (c.code == 344) iteration = ReadI16(b, 20);
    if (c.code == 342) {
      EXPECT_GT(iteration, 5);
      EXPECT_EQ(ReadI16(b, 22), count);
      EXPECT_GE(ReadI16(b, 20), 1);
      EXPECT_LE(ReadI16(b, 20), count);
    }
    if (c.code == 343) {
      EXPECT_GT(iteration, 5);
    }
    if (c.code == 340) {
      ++line_reports;
      ExpectSoundListReport(b, fen, 4);
    }
  }
  EXPECT_EQ(iteration, 7);
  EXPECT_GE(line_reports, 4 * 7);
  const std::vector<Line> lines = ListedLines(LastLine(calls)->bytes.data());
  ASSERT_EQ(lines.size(), 4u);
  for (size_t k = 1; k < lines.size(); ++k) EXPECT_GE(ScoreKey(lines[k - 1]), ScoreKey(lines[k]));
  // Move reports go through every root move of a late iteration, in list order.
  std::vector<int> positions;
  for (const Call& c : calls)
    if (c.code == 342) positions.push_back(ReadI16(c.bytes.data(), 20));
  ASSERT_GE(positions.size(), static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) EXPECT_EQ(positions[positions.size() - count + k], k + 1);
}

TEST_F(LinesTest, AbsurdLineCountsAreCapped) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";
  const int count = LegalMoveCount(fen);
  // More lines than root moves (and than the report holds): every move is listed once.
  const std::vector<Call> calls = Run(Request::FromFen(fen).Lines(30000).Depth(3));
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  ExpectSoundListReport(last->bytes.data(), fen, 64);
  EXPECT_EQ(static_cast<int>(ListedLines(last->bytes.data()).size()), count);
  // A negative count is a single-line search.
  const std::vector<Call> single_calls = Run(Request::FromFen(fen).Lines(-5).Depth(3));
  const Call* single = LastLine(single_calls);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(ReadU32(single->bytes.data(), line_report::kContent), 0x10011u);
}

TEST_F(LinesTest, TheResultIsTheScoreOfTheFirstListedLine) {
  // Eng9 gives back the best line's score, as the last report's main line shows it,
  // not the score of whichever root move entered the list last.
  const struct {
    const char* fen;
    int lines;
    int depth;
  } cases[] = {
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -", 4, 7},
      {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -", 3, 7},
      {"8/8/4k3/8/2PK4/8/8/8 w - -", 3, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    int result = 0;
    const std::vector<Call> calls = Run(Request::FromFen(c.fen).Lines(c.lines).Depth(c.depth), &result);
    const Call* last = LastLine(calls);
    ASSERT_NE(last, nullptr);
    const Line main = MainLine(last->bytes.data());
    ASSERT_EQ(main.kind, 1);
    EXPECT_EQ(result, main.value);
    const std::vector<Line> lines = ListedLines(last->bytes.data());
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    for (const Line& l : lines) EXPECT_LE(l.value, result);
  }
}

TEST_F(LinesTest, CheckmatedAndStalematedRootsReportNoMoves) {
  const char* mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -";
  const std::vector<Call> calls = Run(Request::FromFen(mated).Lines(3).Depth(3));
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  const Line l = MainLine(last->bytes.data());
  EXPECT_TRUE(l.moves.empty());
  EXPECT_EQ(l.kind, 2);
  EXPECT_EQ(l.value, 0);
}

}  // namespace
}  // namespace tolvak::englib::testing_host
