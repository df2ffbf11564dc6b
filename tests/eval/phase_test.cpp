// Game phase, the pawn tables it selects, the table-score clears and the mirrored
// piece-square tables.
#include <gtest/gtest.h>

#include <vector>

#include "eval/eval.h"
#include "eval_test_util.h"

namespace tolvak {
namespace {

using evaltest::CapturedMessages;
using evaltest::Load;

// Counts the listener's reports: table scores cleared, and each phase entered in order.
struct ClearCounter final : SearchListener {
  int cleared = 0;
  // Phases are kept in order with repeats, so comparing with a one-element vector fails both on a
  // wrong phase and on one reported twice.
  std::vector<int> entered;
  void TableScoresCleared(SearchWorker&) override { ++cleared; }
  void PhaseEntered(SearchWorker&, int phase) override { entered.push_back(phase); }
};
using PhaseWatch = ClearCounter;

// The tests work on the global search_state, game_record and test_run_flag, so the fixture fixes
// the inputs that would otherwise leak in from earlier tests and puts the move number back
// afterwards.
class PhaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    evaltest::EnsureTables();
    // While this flag is set, no table clears are reported; the test that counts clears has to
    // switch it off itself.
    test_run_flag = 1;
    saved_move_number_ = game_record.move_number;
    // Move 1 is well before the move limit of the opening, so a phase change in a test comes from
    // the position unless the test sets a later move.
    game_record.move_number = 1;
  }
  void TearDown() override {
    game_record.move_number = saved_move_number_;
    test_run_flag = 1;
  }
  void StartPosition() {
    ResetToStartPosition(search_state);
    // Slot 0 describes the root and slot 1 the first ply, so the freshly reset state is copied up
    // before anything is evaluated at ply 1.
    search_state.ply_state[1] = search_state.ply_state[0];
    search_state.root_side = kWhite;
  }
  int saved_move_number_ = 1;
};

TEST_F(PhaseTest, OpeningEndsAtMoveTwentySixOnce) {
  StartPosition();
  // Every piece is still at home in the start position, so the move number alone decides here: 25
  // stays in the opening, 26 leaves it.
  game_record.move_number = 25;
  {
    PhaseWatch out;
    PrepareSearchEvaluation(search_state, kWhite, out);
    EXPECT_TRUE(out.entered.empty());
    EXPECT_EQ(search_state.eval.opening_phase, 1);
  }
  game_record.move_number = 26;
  PhaseWatch out;
  PrepareSearchEvaluation(search_state, kWhite, out);
  // The repeated call changes nothing, and the single entry expected below shows that a phase is
  // reported on entry, not on every preparation.
  PrepareSearchEvaluation(search_state, kWhite, out);
  EXPECT_EQ(out.entered, std::vector<int>{kPhaseMiddle}) << "told once";
  EXPECT_EQ(search_state.eval.opening_phase, 0);
  EXPECT_EQ(search_state.eval.middlegame_phase, 1);
  EXPECT_EQ(search_state.eval.endgame_phase, 0);
  EXPECT_EQ(search_state.game_phase, 2);
}

TEST_F(PhaseTest, UpdateGamePhaseAloneMovesTheFlagsNotTheTables) {
  StartPosition();
  PrepareSearchEvaluation(search_state, kWhite);
  ASSERT_EQ(search_state.eval.opening_phase, 1);
  const int32_t g2_before = search_state.eval.pawn_table_white[G2];  // 8 in the opening, 6 in the middle game
  // Past the limit of 26, so the next update must leave the opening.
  game_record.move_number = 30;
  CapturedMessages out;
  EXPECT_EQ(UpdateGamePhase(search_state), kPhaseMiddle);
  EXPECT_EQ(search_state.eval.opening_phase, 0);
  EXPECT_EQ(search_state.eval.middlegame_phase, 1);
  EXPECT_EQ(search_state.eval.pawn_table_white[G2], g2_before);  // the tables wait for PrepareEvaluation
  EXPECT_EQ(UpdateGamePhase(search_state), 0) << "entered once";
  EXPECT_EQ(out.Count("phase"), 0) << "the evaluation prints nothing itself";
}

TEST_F(PhaseTest, OpeningEndsWhenTheRootSideHasCastledAndDeveloped) {
  const char* fen = "r1bqkbnr/pppppppp/2n5/8/8/2NBBN2/PPPP1PPP/R2Q1RK1 w kq -";
  Load(fen);
  // Start from the opening explicitly, since the phase in search_state persists between calls; the
  // move number is still 1 from SetUp and cannot end it.
  SetGamePhase(search_state, 1);
  search_state.root_side = kBlack;  // Black still has its rights: the opening goes on
  PrepareSearchEvaluation(search_state, kBlack);
  EXPECT_EQ(search_state.eval.opening_phase, 1);
  search_state.root_side = kWhite;  // White has no rights left and no minor at home
  PrepareSearchEvaluation(search_state, kWhite);
  EXPECT_EQ(search_state.eval.opening_phase, 0);
  EXPECT_EQ(search_state.eval.middlegame_phase, 1);
}

TEST_F(PhaseTest, EndingStartsBelowWeightFourteenAndChangesThePawnTable) {
  // Queen, rook and bishop a side. The second position below is the same without the queens, which
  // is what takes the weight under 14.
  const char* middle = "2bqk3/3r4/8/3p4/3P4/8/3R4/2BQK3 w - -";
  Load(middle);
  search_state.root_side = kWhite;
  PrepareSearchEvaluation(search_state, kWhite);
  ASSERT_EQ(search_state.eval.middlegame_phase, 1);
  // On the fifth rank a pawn gets its file weight once, on the fourth not at all, so d5 is 1 + 5
  // and d4 is 0 + 5.
  EXPECT_EQ(search_state.eval.pawn_table_white[D5], 1 + 5);  // middle-game weight 1 and the centre bonus
  EXPECT_EQ(search_state.eval.pawn_table_white[D4], 0 + 5);
  const int32_t middle_game[8] = {-3, -3, 1, 1, 1, 1, -3, -3};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(search_state.eval.file_weight[f], middle_game[f]) << f;
  // Each side keeps a rook and a bishop (weight 8).
  Load("2b1k3/3r4/8/3p4/3P4/8/3R4/2B1K3 w - -");
  // Put back to the middle game so that the ending is entered from there and reported by the first
  // of the two calls.
  SetGamePhase(search_state, 2);
  PhaseWatch out;
  PrepareSearchEvaluation(search_state, kWhite, out);
  PrepareSearchEvaluation(search_state, kWhite, out);
  EXPECT_EQ(out.entered, std::vector<int>{kPhaseEnding}) << "told once";
  EXPECT_EQ(search_state.eval.endgame_phase, 1);
  EXPECT_EQ(search_state.game_phase, 3);
  EXPECT_EQ(search_state.eval.pawn_table_white[D5], 4);  // ending weight of the d-file, no centre bonus
  EXPECT_EQ(search_state.eval.pawn_table_white[D4], 0);
  const int32_t ending[8] = {3, 3, 3, 4, 4, 3, 3, 3};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(search_state.eval.file_weight[f], ending[f]) << f;
}

TEST_F(PhaseTest, OpeningPawnTable) {
  StartPosition();
  game_record.move_number = 1;
  PrepareSearchEvaluation(search_state, kWhite);
  ASSERT_EQ(search_state.eval.opening_phase, 1);
  struct Entry {
    int square, value;
  };
  // Values follow from the file weights checked below: rank 2 is -2 times the weight (a2: -2 x -3
  // = 6, g2: -2 x -4 = 8), rank 3 -1 times (h3: 4), rank 4 zero and rank 5 once (g5: -4). Ranks 6
  // and 7 are a flat 25. The centre squares add 5, giving d4 5, e5 1 + 5 = 6 and e6 25 + 5 = 30.
  // Pawns cannot stand on the first or last rank, so a1 and h8 are 0.
  const Entry entries[] = {
      {A2, 6},  {C2, -2}, {E2, -2}, {G2, 8},  {H3, 4},  {E3, -1}, {A4, 0},  {D4, 5},
      {E5, 6},  {A5, -3}, {G5, -4}, {E6, 30}, {C6, 25}, {A7, 25}, {H7, 25}, {A1, 0},
      {H8, 0},
  };
  for (const Entry& e : entries) EXPECT_EQ(search_state.eval.pawn_table_white[e.square], e.value) << e.square;
  // XOR with 56 flips the rank and keeps the file, so Black's g7 must equal White's g2, which is
  // 8.
  for (int s = 0; s < 64; ++s) EXPECT_EQ(search_state.eval.pawn_table_black[s], search_state.eval.pawn_table_white[s ^ 56]) << s;
  const int32_t opening[8] = {-3, -3, 1, 1, 1, 1, -4, -4};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(search_state.eval.file_weight[f], opening[f]) << f;
}

TEST_F(PhaseTest, TableScoresClearedOnlyWhenTheSetUpChanges) {
  // SetUp leaves the flag at 1, which would suppress the clears counted here.
  test_run_flag = 0;
  Load("r2qk2r/ppp2ppp/8/8/8/8/PPP2PPP/R2QK2R w - -");
  ClearCounter earlier;
  // The remembered phase and side may come from an earlier test, so this call settles them and its
  // count is deliberately not checked.
  PrepareSearchEvaluation(search_state, kWhite, earlier);  // whatever was remembered before
  {
    ClearCounter out;
    PrepareSearchEvaluation(search_state, kWhite, out);
    EXPECT_EQ(out.cleared, 0) << "same phase, same side";
  }
  {
    ClearCounter out;
    PrepareSearchEvaluation(search_state, kBlack, out);
    // The second call with Black finds the side already remembered, so the count stays at 1.
    PrepareSearchEvaluation(search_state, kBlack, out);
    EXPECT_EQ(out.cleared, 1) << "the side changed once";
  }
  {
    // Without queens and rooks this is an ending. The root side stays Black, so the phase is the
    // one thing that differs from the last call.
    Load("4k3/ppp2ppp/8/8/8/8/PPP2PPP/4K3 w - -");
    ClearCounter out;
    PrepareSearchEvaluation(search_state, kBlack, out);
    PrepareSearchEvaluation(search_state, kBlack, out);
    EXPECT_EQ(out.cleared, 1) << "the phase changed once";
  }
  {
    test_run_flag = 1;
    ClearCounter out;
    // Going from Black back to White would count as a change of side, so a count of 0 can be put
    // down to the flag.
    PrepareSearchEvaluation(search_state, kWhite, out);
    EXPECT_EQ(out.cleared, 0) << "suppressed during test runs";
  }
}

TEST(PieceTables, WhiteValuesAndBlackMirror) {
  MirrorPieceTables();
  struct Entry {
    const int32_t* table;
    int square, value;
  };
  // The samples include squares whose mirror image differs, such as the knight's a1 (10) and a8
  // (0), so a black table copied without flipping the ranks would fail the loop below.
  const Entry entries[] = {
      {piece_tables.knight_table_white, D4, 28}, {piece_tables.knight_table_white, A8, 0},
      {piece_tables.knight_table_white, A1, 10}, {piece_tables.knight_table_white, C7, 22},
      {piece_tables.knight_table_white, B2, 10}, {piece_tables.bishop_table_white, A1, 10},
      {piece_tables.bishop_table_white, B2, 22}, {piece_tables.bishop_table_white, C3, 25},
      {piece_tables.rook_table_white, A2, -4},   {piece_tables.rook_table_white, A5, 0},
      {piece_tables.rook_table_white, D1, 4},    {piece_tables.queen_table_white, A3, -10},
      {piece_tables.queen_table_white, B3, -10}, {piece_tables.queen_table_white, D4, 6},
      {piece_tables.queen_table_white, B1, -8},  {piece_tables.king_table_white, E4, 20},
      {piece_tables.king_table_white, A1, -50},  {piece_tables.king_table_white, D5, 30},
      {piece_tables.king_table_white, B2, -20},
  };
  for (const Entry& e : entries) EXPECT_EQ(e.table[e.square], e.value) << e.square;
  const int32_t* pairs[][2] = {{piece_tables.knight_table_white, piece_tables.knight_table_black},
                               {piece_tables.bishop_table_white, piece_tables.bishop_table_black},
                               {piece_tables.rook_table_white, piece_tables.rook_table_black},
                               {piece_tables.queen_table_white, piece_tables.queen_table_black},
                               {piece_tables.king_table_white, piece_tables.king_table_black}};
  for (const auto& p : pairs) {
    for (int s = 0; s < 64; ++s) EXPECT_EQ(p[1][s], p[0][s ^ 56]) << s;
  }
}

}  // namespace
}  // namespace tolvak
