// The transposition and pawn tables: bounds, mate-distance conversion, replacement,
// score clearing, and the "hash"/"hashp" sizing with absurd sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

// Drives the two hash tables through the global search_state and checks what later probes, raw
// slots and printed messages show. A typical test puts a move where a store routine picks it up
// (ply_move or pv), stores at one ply, then probes and reads the result code, the window and
// table_move. SetUp sizes and empties both tables, then loads one fixed position, so the stores
// and probes made directly in a test share one hash key. The sizing tests run their rows in order,
// because a refused size is expected to leave the previous row's table in place.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    ResizeTable(6 * 1024 * 1024);
    ResizePawnTable(640 * 1024);
    ClearAllTables();
    // Comes after the clearing, which leaves entries with age 7. The replacement test moves on to
    // age 2 to act as the next search.
    main_trans_table.age = 1;
    LoadPosition("4k3/8/8/8/8/8/4P3/4K3 w - -");
    // Done last, so that text from the resizing and loading above cannot leak into a test's
    // comparison.
    CapturedMessages().clear();
  }
  SearchWorker& st = search_state;
  const Move kMove = MakeMove(E2, E4, PAWN);
};

TEST_F(TableTest, LowerBoundCutsOnlyWhenItReachesBeta) {
  // A fail-high store takes its move from ply_move at the same ply, so this must be set before the
  // call.
  st.ply_move[3] = kMove;
  TableStoreFailHigh(st, 3, 240, kWhite, 150, 0);
  // The stored bound is 150. It reaches a beta of 100 or 150, and beta is raised to 150; it falls
  // short of 200, which stays untouched.
  struct Case {
    int beta;
    int expected;
    int beta_after;
  } cases[] = {{100, kProbeLower, 150}, {150, kProbeLower, 150}, {200, kProbeNothing, 200}};
  for (const Case& c : cases) {
    int alpha = -500, beta = c.beta, threat = 0;
    // The window variables are fresh for each row because a cutting probe writes the bound back
    // into them.
    EXPECT_EQ(TableProbe(st, 3, 240, kWhite, &alpha, &beta, &threat), c.expected) << c.beta;
    EXPECT_EQ(beta, c.beta_after);
    EXPECT_EQ(st.table_move[3], kMove) << "the move is supplied whether or not it cuts";
  }
  // Not deep enough: no cut, and the other side's table never sees it.
  int alpha = -500, beta = 100, threat = 0;
  // The entry has a draft of 240 and the node asks for 300.
  EXPECT_EQ(TableProbe(st, 3, 300, kWhite, &alpha, &beta, &threat), kProbeNothing);
  EXPECT_EQ(TableProbe(st, 3, 240, kBlack, &alpha, &beta, &threat), kProbeNothing);
  // Each probe sets table_move anew: the miss in Black's table wipes the move White's probe had
  // left at this ply.
  EXPECT_EQ(st.table_move[3], 0u);
}

TEST_F(TableTest, UpperBoundCutsAtAlphaAndHintsAgainstNullMove) {
  TableStoreBest(st, 4, 240, kWhite, -80, -80, 0);  // value not above entry alpha: upper bound
  int alpha = -50, beta = 50, threat = 0;
  // -80 is not above the alpha of -50, so it cuts, and alpha is lowered to the bound itself.
  EXPECT_EQ(TableProbe(st, 4, 240, kWhite, &alpha, &beta, &threat), kProbeUpper);
  EXPECT_EQ(alpha, -80);
  // The cutting probe has overwritten alpha with -80, so the window is set up again.
  alpha = -100;
  beta = 50;
  // Not a cut (-80 > alpha), but the bound below beta says a null move would not fail high,
  // and it does so with 180 units less draft than the node needs.
  EXPECT_EQ(TableProbe(st, 4, 400, kWhite, &alpha, &beta, &threat), kProbeAvoidNull);
  // The margin ends here: 400 - 180 = 220 is covered by the stored draft of 240, while 421 - 180 =
  // 241 is not.
  EXPECT_EQ(TableProbe(st, 4, 421, kWhite, &alpha, &beta, &threat), kProbeNothing);
}

TEST_F(TableTest, ExactMateScoreIsStoredFromTheNodeAndReadFromTheRoot) {
  // Mate in 3 moves from a node at ply 7: mated at ply 7 + 6 = 13.
  const int at_ply7 = MATE_SCORE - 13;
  // Unlike the fail-high store, this one takes the move from the line in pv, at the index of its
  // own ply.
  st.pv[7].path[7] = kMove;
  st.pv[7].path_length = 8;
  TableStoreBest(st, 7, 300, kWhite, at_ply7, 0, 1);
  int alpha = -kInfinity, beta = kInfinity, threat = 0;
  EXPECT_EQ(TableProbe(st, 9, 300, kWhite, &alpha, &beta, &threat), kProbeExact);
  // Stored relative to the node, the score is MATE_SCORE - 13 + 7 = MATE_SCORE - 6; read at ply 9
  // it becomes MATE_SCORE - 6 - 9.
  EXPECT_EQ(alpha, MATE_SCORE - 15) << "the same mate, two plies further from the root";
  EXPECT_EQ(threat, 1);
  EXPECT_EQ(st.table_move[9], kMove);

  // The losing side's view converts the same way.
  TableStoreBest(st, 7, 300, kBlack, -at_ply7, -kInfinity, 0);
  alpha = -kInfinity;
  beta = kInfinity;
  EXPECT_EQ(TableProbe(st, 3, 300, kBlack, &alpha, &beta, &threat), kProbeExact);
  // The sign is turned around: -(MATE_SCORE - 6) as stored, and at ply 3 that reads as
  // -(MATE_SCORE - 9).
  EXPECT_EQ(alpha, -(MATE_SCORE - 9));
}

TEST_F(TableTest, ShallowResultGoesToAlwaysStoreAndDeeperOneIsKept) {
  // Indexing by mask needs a power of two. The always-store part has twice as many slots, hence
  // the wider mask below.
  const TableEntry* depth_slot = &DepthTable(kWhite)[static_cast<uint32_t>(st.pos.hash_key) & (main_trans_table.entries - 1)];
  const TableEntry* always_slot =
      &AlwaysTable(kWhite)[static_cast<uint32_t>(st.pos.hash_key) & (2 * main_trans_table.entries - 1)];
  st.ply_move[2] = kMove;
  TableStoreFailHigh(st, 2, 600, kWhite, 70, 0);
  // A copy, not a pointer, since the slot itself is overwritten further down.
  const TableEntry deep = *depth_slot;
  st.ply_move[2] = MakeMove(E1, D1, KING);
  TableStoreFailHigh(st, 2, 120, kWhite, 30, 0);
  EXPECT_EQ(depth_slot->word1, deep.word1) << "a shallower store never overwrites the deeper entry";
  EXPECT_EQ(always_slot->word1 & kMoveMask, MakeMove(E1, D1, KING));

  // The next search's store replaces an old deeper entry, moving it to the always slot.
  main_trans_table.age = 2;
  st.ply_move[2] = MakeMove(E1, F1, KING);
  TableStoreFailHigh(st, 2, 60, kWhite, 10, 0);
  // Draft 60 displaces draft 600 here because the ages differ; with equal ages the 120 store above
  // could not.
  EXPECT_EQ(depth_slot->word1 & kMoveMask, MakeMove(E1, F1, KING));
  // The whole word is compared, so the displaced entry must arrive unchanged and push out the king
  // move stored there.
  EXPECT_EQ(always_slot->word1, deep.word1);
}

TEST_F(TableTest, ClearTableScoresKeepsMovesButNoBound) {
  st.ply_move[3] = kMove;
  TableStoreFailHigh(st, 3, 240, kWhite, 150, 1);
  ClearTableScores(main_trans_table);
  int alpha = -500, beta = 100, threat = 0;
  // Draft 0 and a beta of 100 would let the stored bound of 150 cut, so finding nothing shows that
  // the bound is gone.
  EXPECT_EQ(TableProbe(st, 3, 0, kWhite, &alpha, &beta, &threat), kProbeNothing);
  EXPECT_EQ(st.table_move[3], kMove);
  EXPECT_EQ(threat, 0);
  EXPECT_EQ(beta, 100);

  ClearAllTables();
  EXPECT_EQ(TableProbe(st, 3, 0, kWhite, &alpha, &beta, &threat), kProbeNothing);
  EXPECT_EQ(st.table_move[3], 0u);
  // The age sits in the top three bits of the 64-bit word.
  EXPECT_EQ(DepthTable(kWhite)[0].word1 >> 61, 7u) << "cleared entries carry age 7";
}

TEST_F(TableTest, PvMoveIsMoveOnly) {
  st.pv[5].path[5] = kMove;
  TableStorePVMove(st, 5, kWhite);
  int alpha = -kInfinity, beta = kInfinity, threat = 0;
  // Even at draft 0 the entry gives no bound, only a move to try first.
  EXPECT_EQ(TableProbe(st, 5, 0, kWhite, &alpha, &beta, &threat), kProbeNothing);
  EXPECT_EQ(st.table_move[5], kMove);
}

struct SizeCase {
  const char* text;
  uint32_t entries;  // expected N afterwards
  const char* output;
};

TEST_F(TableTest, HashSizesIncludingAbsurdOnes) {
  // One entry of N takes 96 bytes and N is rounded down to a power of two: 1000000 / 96 = 10416
  // gives 8192, or 768K. The three refused rows expect the 16384 left by "2M", so the order of
  // rows matters.
  const SizeCase cases[] = {
      {"96k", 1024, "hash table memory = 96K bytes.\n"},
      {"6M", 65536, "hash table memory = 6M bytes.\n"},
      {"1000000", 8192, "hash table memory = 768K bytes.\n"},
      {"2M", 16384, "hash table memory = 1.5M bytes.\n"},
      {"0", 16384, "ERROR.  Minimum hash table size is 64K bytes.\n"},
      {"-5M", 16384, "ERROR.  Minimum hash table size is 64K bytes.\n"},
      {"65535", 16384, "ERROR.  Minimum hash table size is 64K bytes.\n"},
      {"9223372036854775807", 0, "malloc() failed, not enough memory.\nhash table memory = 0K bytes.\n"},
      {"64k", 512, "hash table memory = 48K bytes.\n"},
  };
  for (const SizeCase& c : cases) {
    int64_t bytes = 0;
    // Negative and tiny sizes parse without complaint; refusing them is left to ResizeTable.
    ASSERT_TRUE(ParseTableSize(c.text, &bytes)) << c.text;
    CapturedMessages().clear();
    ::testing::internal::CaptureStdout();
    ResizeTable(bytes);
    // Text may come by either channel, so both are joined, standard output first.
    const std::string out = ::testing::internal::GetCapturedStdout() + CapturedMessages();
    EXPECT_EQ(out, c.output) << c.text;
    EXPECT_EQ(main_trans_table.entries, c.entries) << c.text;
  }
  // With no table at all the search still runs: probes find nothing, stores do nothing.
  ResizeTable(INT64_MAX);
  ASSERT_EQ(main_trans_table.entries, 0u);
  FixedDepthResult r{};
  ASSERT_TRUE(RunFixedDepthSearch("6k1/5ppp/8/8/8/8/8/R5K1 w - -", 3, &r));
  // The rook mates at once on a8, which scores MATE_SCORE - 2.
  EXPECT_EQ(r.score, MATE_SCORE - 2);
  ResizeTable(6 * 1024 * 1024);
  EXPECT_EQ(main_trans_table.entries, 65536u);
}

TEST_F(TableTest, PawnSizesIncludingAbsurdOnes) {
  // An entry takes 20 bytes, so 640K holds exactly 32768. Sizes from 1 byte up still give one
  // entry, and the refused rows keep that one.
  const SizeCase cases[] = {
      {"640k", 32768, "pawn hash table memory = 640K bytes.\n"},
      {"20", 1, "pawn hash table memory = 0K bytes.\n"},
      {"1", 1, "pawn hash table memory = 0K bytes.\n"},
      {"0", 1, "ERROR:  pawn hash table size must be > 0\n"},
      {"-1", 1, "ERROR:  pawn hash table size must be > 0\n"},
      {"9223372036854775807", 0, "malloc() failed, not enough memory.\npawn hash table memory = 0K bytes.\n"},
      {"40M", 2097152, "pawn hash table memory = 40M bytes.\n"},
  };
  for (const SizeCase& c : cases) {
    int64_t bytes = 0;
    ASSERT_TRUE(ParseTableSize(c.text, &bytes)) << c.text;
    CapturedMessages().clear();
    ::testing::internal::CaptureStdout();
    ResizePawnTable(bytes);
    const std::string out = ::testing::internal::GetCapturedStdout() + CapturedMessages();
    EXPECT_EQ(out, c.output) << c.text;
    EXPECT_EQ(main_pawn_table.entries, c.entries) << c.text;
    // The slot pointer is null exactly when there are no entries, so callers have to test it.
    EXPECT_EQ(PawnTableSlot(12345) != nullptr, c.entries != 0);
  }
  ResizePawnTable(0);  // refused: the table stays as it is
  EXPECT_EQ(main_pawn_table.entries, 2097152u);
  ResizePawnTable(640 * 1024);
}

// Releasing leaves no table of either kind, and a search after it still runs.
TEST_F(TableTest, ReleasedTablesLeaveNothingAndTheSearchStillRuns) {
  ReleaseTables();
  EXPECT_EQ(main_trans_table.entries, 0u);
  EXPECT_EQ(main_pawn_table.entries, 0u);
  EXPECT_EQ(PawnTableSlot(12345), nullptr);
  FixedDepthResult r{};
  ASSERT_TRUE(RunFixedDepthSearch("6k1/5ppp/8/8/8/8/8/R5K1 w - -", 3, &r));
  EXPECT_EQ(r.score, MATE_SCORE - 2);
  // The fixture has no TearDown, so the tables would stay released after this test.
  ResizeTable(6 * 1024 * 1024);
  ResizePawnTable(640 * 1024);
  EXPECT_EQ(main_trans_table.entries, 65536u);
  EXPECT_EQ(main_pawn_table.entries, 32768u);
}

TEST(TableSizeText, ParsesSuffixesAndRejectsJunk) {
  // Suffixes count in 1024s: 96k is 96 * 1024 = 98304. A number too large for 64 bits saturates at
  // INT64_MAX instead of wrapping.
  const struct {
    const char* text;
    bool ok;
    int64_t bytes;
  } cases[] = {{"1234", true, 1234},   {"96k", true, 98304},  {"96K", true, 98304}, {"3m", true, 3145728},
               {"3M", true, 3145728}, {"-2k", true, -2048},  {"", false, 0},      {"k", false, 0},
               {"12x", false, 0},     {"1kk", false, 0},     {"99999999999999999999M", true, INT64_MAX}};
  for (const auto& c : cases) {
    int64_t bytes = 0;
    EXPECT_EQ(ParseTableSize(c.text, &bytes), c.ok) << c.text;
    // For refused text only the return value is checked, not what is left in bytes.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

}  // namespace
}  // namespace tolvak
