// The search's probe on the engine's board: every value it returns for random KQK, KRK
// and KPK positions must follow from the values of the positions one legal move later
// (made with the engine's own make/unmake, probed at the next ply as the root list does),
// by the mate-distance rule; plus the cases in which it must give nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "egtb/tb_probe.h"
#include "epd/epd_engine.h"
#include "tb_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

class TbProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTables();
    KitStartup();
    dir_ = new std::string(ScratchDir("probe"));
    ASSERT_TRUE(GenerateInto(*dir_, {"KQK", "KRK", "KPK"}));
    ReleaseGeneratedTables();
  }
  static void TearDownTestSuite() {
    CloseTablebaseFiles();
    RemoveDir(*dir_);
    delete dir_;
  }
  void SetUp() override {
    SetTablebasePath(dir_->c_str());
    CloseTablebaseFiles();
    tb_probe_move_number = nullptr;
  }

  // Men (signed engine codes) on squares, the rest empty; false when the engine's
  // set-up would refuse the placement or the side not to move is in check.
  static bool SetBoard(SearchState& st, const int8_t* board, int side) {
    if (PlacementFault(board) != nullptr) return false;
    std::memcpy(st.pos.board, board, 64);
    st.ply_state[0] = PlyState{0, 0, 0, 0};
    RebuildBitboards(st, st.ply_state[0]);
    return InCheck(st, Flip(side)) == 0;
  }

  static std::string* dir_;
};
std::string* TbProbe::dir_ = nullptr;

// The value of a position one move earlier, from the value c after the move (mover's
// opponent to move there): a lost position for the opponent is a win one move longer.
int FromChild(int c) {
  if (c < 0) return -c - 1;
  if (c > 0) return -c + 1;
  return 0;
}

TEST_F(TbProbe, ValuesFollowFromTheNextMove) {
  SearchWorker& st = search_state;
  std::mt19937 rng(20261222);
  const int extra_men[3] = {QUEEN, ROOK, PAWN};
  int checked = 0, wins = 0, losses = 0, draws = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    int squares[3];
    squares[0] = static_cast<int>(rng() % 64);
    do squares[1] = static_cast<int>(rng() % 64);
    while (squares[1] == squares[0]);
    do squares[2] = static_cast<int>(rng() % 64);
    while (squares[2] == squares[0] || squares[2] == squares[1]);
    int8_t board[64] = {};
    const int man = extra_men[trial % 3];
    const bool white_has_it = (rng() & 1) != 0;
    board[squares[0]] = KING;
    board[squares[1]] = -KING;
    board[squares[2]] = static_cast<int8_t>(white_has_it ? man : -man);
    const int side = (rng() & 1) ? kWhite : kBlack;
    if (!SetBoard(st, board, side)) continue;

    int value = 0;
    st.ply_state[1] = st.ply_state[0];
    ASSERT_EQ(TablebaseProbe(st, 1, side, &value), 1) << "trial " << trial;

    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(st, 1, side, list);
    end = GenNonCaptures(st, 1, side, end);
    int best = -32768;
    bool any = false;
    for (Move* m = list; m < end; ++m) {
      DoMove(st, 1, *m, side);
      if (!InCheck(st, side)) {
        int child = 0;
        ASSERT_EQ(TablebaseProbe(st, 2, Flip(side), &child), 1) << "after a move in trial " << trial;
        best = std::max(best, FromChild(child));
        any = true;
      }
      UndoMove(st, 1, *m, side);
    }
    if (!any) best = InCheck(st, side) ? -32767 : 0;
    ASSERT_EQ(value, best) << "trial " << trial << " side " << side;
    ++checked;
    (value > 0 ? wins : value < 0 ? losses : draws)++;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(wins, 100);
  EXPECT_GT(losses, 100);
  EXPECT_GT(draws, 20);
}

TEST_F(TbProbe, ScoresOfKnownPositions) {
  SearchWorker& st = search_state;
  struct Case {
    const char* fen;
    int side;
    int score;  // 32768 - 2n: mate in n moves; 2n - 32767: mated in n
  };
  const Case cases[] = {
      {"k7/8/2K5/8/8/8/8/1R6", kWhite, 32768 - 2 * 2},
      {"k7/8/2K5/8/8/8/8/1R6", kBlack, 2 * 3 - 32767},
      {"8/8/8/8/8/2k5/8/KQ6", kWhite, 32768 - 2 * 6},
      {"8/8/8/4k3/8/8/4P3/4K3", kWhite, 0},
      {"k7/1Q6/1K6/8/8/8/8/8", kBlack, -32767},  // checkmated
      {"k7/2Q5/1K6/8/8/8/8/8", kBlack, 0},       // stalemate
  };
  for (const Case& c : cases) {
    const char* fields[2] = {c.fen, c.side == kWhite ? "w" : "b"};
    LoadFen(st, 2, fields, false);
    int value = 12345;
    ASSERT_EQ(TablebaseProbe(st, 0, c.side, &value), 1) << c.fen;
    EXPECT_EQ(value, c.score) << c.fen << " side " << c.side;
  }
}

TEST_F(TbProbe, NothingWithoutAKnownTable) {
  SearchWorker& st = search_state;
  int value = 99;
  // Four men whose table was not made, and five men.
  for (const char* fen : {"8/8/8/8/8/2k5/8/KBN5", "8/8/8/8/8/2k5/1r6/KBN5"}) {
    const char* fields[2] = {fen, "w"};
    LoadFen(st, 2, fields, false);
    value = 99;
    EXPECT_EQ(TablebaseProbe(st, 0, kWhite, &value), 0) << fen;
    EXPECT_EQ(value, 0);
  }
  // The table's files missing, or cut short.
  const char* fields[2] = {"8/8/8/8/8/2k5/8/KQ6", "w"};
  LoadFen(st, 2, fields, false);
  const std::string empty = ScratchDir("probe_empty");
  SetTablebasePath(empty.c_str());
  CloseTablebaseFiles();
  value = 99;
  EXPECT_EQ(TablebaseProbe(st, 0, kWhite, &value), 0);
  EXPECT_EQ(value, 0);
  const std::string cmd = "head -c 1000 '" + *dir_ + "/KQK.tbw' > '" + empty + "/KQK.tbw'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  CloseTablebaseFiles();
  EXPECT_EQ(TablebaseProbe(st, 0, kWhite, &value), 0);
  EXPECT_EQ(TablebaseFileLength(FindTablebaseByName("KQK"), kKitWhite), 1000);
  RemoveDir(empty);
  // A ply outside the state arrays.
  SetTablebasePath(dir_->c_str());
  EXPECT_EQ(TablebaseProbe(st, -1, kWhite, &value), 0);
  EXPECT_EQ(TablebaseProbe(st, kPlyStates, kWhite, &value), 0);
}

TEST_F(TbProbe, CarriesTheGameIntoTheKit) {
  SearchWorker& st = search_state;
  const char* fields[2] = {"8/8/8/8/8/2k5/8/KQ6", "b"};
  LoadFen(st, 2, fields, false);
  st.ply_state[4] = st.ply_state[0];
  st.ply_state[4].reversible_plies = 37;
  int number = 61;
  tb_probe_move_number = &number;
  int value = 0;
  ASSERT_EQ(TablebaseProbe(st, 4, kBlack, &value), 1);
  EXPECT_EQ(kit.position.active, kKitBlack);
  EXPECT_EQ(kit.position.clock, 37);
  EXPECT_EQ(kit.position.move_number, 61);
  EXPECT_EQ(value, 2 * 7 - 32767);
  tb_probe_move_number = nullptr;
  ASSERT_EQ(TablebaseProbe(st, 4, kBlack, &value), 1);
  EXPECT_EQ(kit.position.move_number, 1);
}

}  // namespace
}  // namespace tolvak
