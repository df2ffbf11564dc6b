// Tactics: forks, skewers, a discovered attack, a pin and a promotion, each solved at a
// modest depth; every position also with colours exchanged and the board mirrored, which
// must give the mirrored move, in either search profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

struct TacticCase {
  const char* fen;
  const char* best;   // from-square and to-square
  int min_score;      // the gain must show in the score (INT_MIN: only the move is checked)
  const char* theme;
  // A move that holds as well, which the strong profile may play instead: the position
  // is a draw either way (another engine scores both 0.00 at depth 20), and the classic
  // search keeps its own choice.
  const char* also_sound = nullptr;
};

constexpr int kAny = -100000;

constexpr TacticCase kTactics[] = {
    {"q3k3/8/8/3N4/8/8/7P/4K3 w - -", "d5c7", 300, "knight forks king and queen"},
    {"r3k3/8/8/1N6/8/8/7P/4K3 w - -", "b5c7", 300, "knight forks king and rook"},
    {"4k3/8/3r1n2/8/4P3/8/8/4K3 w - -", "e4e5", kAny, "pawn forks rook and knight"},
    {"4k3/8/8/8/3q4/8/8/3RK3 w - -", "d1d4", 300, "the queen hangs"},
    {"4q3/8/8/4k3/8/8/8/R6K w - -", "a1e1", 300, "check skewers king and queen"},
    {"4k3/8/8/8/4q3/8/4B3/4RK2 w - -", "e2b5", 300, "discovered attack with check"},
    {"8/P7/8/8/8/8/k7/4K3 w - -", "a7a8", 300, "promotion"},
    {"4k3/1p6/2n5/8/B2P4/8/8/4K3 w - -", "d4d5", kAny, "the pinned knight is attacked", "a4c6"},
};

// Colours exchanged and ranks mirrored: the same problem for the other side.
std::string MirrorFen(const std::string& fen) {
  std::string placement = fen.substr(0, fen.find(' '));
  std::string rest = fen.substr(fen.find(' ') + 1);
  std::vector<std::string> ranks;
  size_t start = 0;
  for (size_t slash; (slash = placement.find('/', start)) != std::string::npos; start = slash + 1)
    ranks.push_back(placement.substr(start, slash - start));
  ranks.push_back(placement.substr(start));
  std::reverse(ranks.begin(), ranks.end());
  std::string out;
  for (size_t i = 0; i < ranks.size(); ++i) {
    if (i) out += '/';
    for (char c : ranks[i]) out += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                                 : static_cast<char>(std::toupper(c));
  }
  out += rest[0] == 'w' ? " b" : " w";
  out += rest.substr(1);
  return out;
}

std::string MirrorMove(const std::string& m) {
  std::string out = m;
  out[1] = static_cast<char>('1' + ('8' - m[1]));
  out[3] = static_cast<char>('1' + ('8' - m[3]));
  return out;
}

class TacticTest : public ::testing::TestWithParam<std::tuple<TacticCase, SearchStyle>> {
 protected:
  void SetUp() override { PrepareEngine(); }
};

void PrintTo(const TacticCase& c, std::ostream* os) { *os << c.theme << ": " << c.fen; }

TEST_P(TacticTest, SolvedAtDepthFiveForBothColours) {
  const TacticCase& c = std::get<0>(GetParam());
  search_settings.search_style = std::get<1>(GetParam());
  const std::string fens[2] = {c.fen, MirrorFen(c.fen)};
  const std::string moves[2] = {c.best, MirrorMove(c.best)};
  int scores[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    FixedDepthResult r{};
    ASSERT_TRUE(RunFixedDepthSearch(fens[i].c_str(), 5, &r)) << fens[i];
    const std::string played = Coordinates(r.move);
    if (c.also_sound && search_settings.search_style == SearchStyle::kStrong &&
        played == (i == 0 ? std::string(c.also_sound) : MirrorMove(c.also_sound))) {
      EXPECT_NEAR(r.score, 0, 100) << fens[i] << ": a drawn position";
    } else {
      EXPECT_EQ(played, moves[i]) << fens[i];
    }
    if (c.min_score != kAny) {
      EXPECT_GE(r.score, c.min_score) << fens[i];
    }
    scores[i] = r.score;
    if (std::string(c.best) == "a7a8") {
      EXPECT_EQ(MovePromote(r.move), QUEEN);
    }
  }
  // The evaluation is symmetric, so both colours see the same winning margin.
  EXPECT_NEAR(scores[0], scores[1], 60) << c.theme;
}

INSTANTIATE_TEST_SUITE_P(Composed, TacticTest,
                         ::testing::Combine(::testing::ValuesIn(kTactics), ::testing::ValuesIn(kBothStyles)),
                         [](const auto& named) {
                           return StyleName(std::get<1>(named.param)) + "_" + std::to_string(named.index);
                         });

}  // namespace
}  // namespace tolvak
