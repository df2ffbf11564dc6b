// Five-man tables with a rook on each side, made by "tolvak-tbgen all5r" and read from
// the folder named by TOLVAK_TB5_DIR. They take minutes and gigabytes to make, so a
// normal run has none and these tests skip; with the files they check that sampled
// values follow from the values one legal move later, and that the Lucena position is
// won and the Philidor position drawn, in both colours.
#include <sys/stat.h>

#include <cstdlib>

#include "tb_test_util.h"

namespace tolvak {
namespace {

class TbFiveMen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TOLVAK_TB5_DIR");
    if (dir == nullptr || *dir == 0) GTEST_SKIP() << "TOLVAK_TB5_DIR is not set: no five-man tables to check";
    dir_ = dir;
    KitStartup();
    SetTablebasePath(dir_.c_str());
  }
  void TearDown() override {
    if (dir_.empty()) return;
    CloseTablebaseFiles();
    KitShutdown();
    SetTablebasePath("./TB");
  }
  bool Have(const char* name) const {
    struct stat st;
    return stat((dir_ + "/" + name + ".tbw").c_str(), &st) == 0 && stat((dir_ + "/" + name + ".tbb").c_str(), &st) == 0;
  }
  std::string dir_;
};

TEST_F(TbFiveMen, SampledValuesFollowFromTheNextMove) {
  const struct {
    const char* name;
    std::vector<int> men;
  } tables[] = {{"KRPKR", {WK, WR, WP, BK, BR}}, {"KRNKR", {WK, WR, WN, BK, BR}}, {"KRBKR", {WK, WR, WB, BK, BR}},
                {"KRRKR", {WK, WR, WR, BK, BR}}, {"KQRKR", {WK, WQ, WR, BK, BR}}};
  int found = 0;
  for (const auto& t : tables) {
    if (!Have(t.name)) continue;
    ++found;
    const long decided = CheckSampledPositions(t.men, 20000, 5);
    EXPECT_GT(decided, 20000 / 10) << t.name;
    if (HasFailure()) return;
  }
  if (found == 0) GTEST_SKIP() << "no five-man tables in " << dir_;
}

// Score of the kit position set from (code, square) pairs, and of its colour-reversed
// image (men mirrored top to bottom, colours and the side to move exchanged).
void ProbeBoth(std::initializer_list<std::pair<int, int>> men, int active, int* score, int* reversed) {
  SetKit(men, active);
  *score = ProbeTablebase();
  int16_t board[64];
  for (auto& b : board) b = kKitEmpty;
  for (auto [code, sq] : men) board[sq ^ 56] = static_cast<int16_t>(code < 6 ? code + 6 : code - 6);
  KitSetPosition(board, active ^ 1, 0, -1, 0, 1);
  *reversed = ProbeTablebase();
}

TEST_F(TbFiveMen, LucenaWinsAndPhilidorDraws) {
  if (!Have("KRPKR")) GTEST_SKIP() << "KRPKR is not in " << dir_;
  int score, reversed;
  // Lucena: White Kb8, Pb7, Rc1; Black Kd8, Ra2; White to move builds the bridge.
  ProbeBoth({{WK, 57}, {WP, 49}, {WR, 2}, {BK, 59}, {BR, 8}}, kKitWhite, &score, &reversed);
  EXPECT_GT(score, 32668) << "a mate for White";
  EXPECT_EQ(reversed, score);
  // Philidor: White Ke5, Pd5, Ra7; Black Kd8, Rb6 on its third rank, Black to move.
  ProbeBoth({{WK, 36}, {WP, 35}, {WR, 48}, {BK, 59}, {BR, 41}}, kKitBlack, &score, &reversed);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(reversed, 0);
}

}  // namespace
}  // namespace tolvak
