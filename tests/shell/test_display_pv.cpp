// FormatPV on the real board: SAN of each move at its ply, move numbers by the movenum
// option, and the position untouched afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/search_display.h"
#include "board/board.h"
#include "board/output.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"

namespace tolvak {
namespace {

class FormatPvTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }
  void SetUp() override { saved_mask_ = display_option_mask; }
  void TearDown() override {
    display_option_mask = saved_mask_;
    game_record.move_number = 1;
  }

  // Sets up a FEN and builds the line by parsing each move at its ply.
  PV Line(const std::vector<const char*>& fen, const std::vector<const char*>& moves, int side) {
    LoadFen(search_state, static_cast<int>(fen.size()), fen.data(), false);
    search_state.ply_state[1] = search_state.ply_state[0];
    PV line{};
    int s = side;
    int ply = 1;
    for (const char* text : moves) {
      Move m = ParseMove(search_state, text, ply, s, true);
      EXPECT_NE(m, 0u) << text;
      line.path[ply] = m;
      DoMove(search_state, ply, m, s);
      s = Flip(s);
      ++ply;
    }
    for (int p = ply - 1; p >= 1; --p) {
      s = Flip(s);
      UndoMove(search_state, p, line.path[p], s);
    }
    line.path_length = static_cast<uint8_t>(moves.size());
    return line;
  }

  int saved_mask_ = 0;
};

TEST_F(FormatPvTest, MoveNumbersWithBlackToMove) {
  PV line = Line({"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R", "b", "KQkq", ""},
                 {"Nf6", "Nxe5", "Nxe5"}, kBlack);
  const Position before = search_state.pos;
  game_record.move_number = 12;
  display_option_mask |= kMsgMoveNum;
  EXPECT_STREQ(FormatPV(search_state, kBlack, line), " 12. ... Nf6 13. Nxe5 Nxe5");
  display_option_mask &= ~kMsgMoveNum;
  EXPECT_STREQ(FormatPV(search_state, kBlack, line), " Nf6 Nxe5 Nxe5");
  EXPECT_EQ(std::memcmp(&before, &search_state.pos, sizeof before), 0);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST_F(FormatPvTest, WhiteToMoveWithChecksAndMate) {
  PV line = Line({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", ""},
                 {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7"}, kWhite);
  game_record.move_number = 1;
  display_option_mask |= kMsgMoveNum;
  EXPECT_STREQ(FormatPV(search_state, kWhite, line), " 1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7#");
  PV empty{};
  EXPECT_STREQ(FormatPV(search_state, kWhite, empty), " 1.");
  display_option_mask &= ~kMsgMoveNum;
  EXPECT_STREQ(FormatPV(search_state, kWhite, empty), "");
}

// A line that ended at a table hit goes on with the table's moves, numbered like the
// rest of the line, whether the line itself held moves or none at all.
TEST_F(FormatPvTest, TableHitLineNumbersItsExtension) {
  SearchWorker& st = search_state;
  if (main_trans_table.entries == 0) {
    testing::internal::CaptureStdout();
    ResizeTable(1 << 20);
    testing::internal::GetCapturedStdout();
  }
  PV known = Line({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", ""}, {"e4", "e5", "Nf3"}, kWhite);
  ClearAllTables();
  // The table knows e4, e5 and Nf3 for the positions along the line.
  int s = kWhite;
  for (int ply = 1; ply <= 3; ++ply) {
    st.pv[ply].path[ply] = known.path[ply];
    TableStorePVMove(st, ply, s);
    DoMove(st, ply, known.path[ply], s);
    s = Flip(s);
  }
  for (int ply = 3; ply >= 1; --ply) {
    s = Flip(s);
    UndoMove(st, ply, known.path[ply], s);
  }
  const Position before = st.pos;
  display_option_mask |= kMsgMoveNum;
  game_record.move_number = 1;
  st.node_count = 0;  // below the noise level: the text is kept, nothing is printed
  for (int given = 0; given <= 1; ++given) {
    PV line = known;
    line.path_length = static_cast<uint8_t>(given);
    line.path_source = 1;
    ShowVariation(search_state, 6, kWhite, 0, 10, line);
    EXPECT_STREQ(search_state.last_line_text, " 1. e4 e5 2. Nf3 <HT>") << given << " moves given";
    EXPECT_EQ(line.path_length, 3) << given;
  }
  EXPECT_EQ(std::memcmp(&before, &st.pos, sizeof before), 0);
  ClearAllTables();
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// One "ply:left/generated" item per ply, root moves counted by the searched flags, the
// other plies by the slots not yet handed out (zeroed), eight items to a line.
TEST(SearchProgress, ItemsPerPly) {
  SearchWorker& st = search_state;
  Move* list = st.move_list;
  st.list_end[0] = list;
  st.list_end[1] = list + 5;  // five root moves, two already searched
  for (int i = 0; i < 5; ++i) st.root_move_searched[i] = i < 2;
  Move* end = st.list_end[1];
  for (int p = 2; p <= 9; ++p) {  // ply p: p moves, one handed out
    for (int i = 0; i < p; ++i) end[i] = i == 0 ? 0 : MakeMove(E2, E4, PAWN);
    end += p;
    st.list_end[p] = end;
  }
  testing::internal::CaptureStdout();
  ShowSearchProgress(st, 9);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1:3/5  2:1/2  3:2/3  4:3/4  5:4/5  6:5/6  7:6/7  8:7/8  \n9:8/9  \n");
}

}  // namespace
}  // namespace tolvak
