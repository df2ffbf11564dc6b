// Move selection phases and the killer/history upkeep. The strongest check is that every
// selector hands out each generated move exactly once, whatever the table move, killers
// and history say; the phase codes show the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

// White: Qd1 can take the queen on d5 (a gain), the pawn on e4 takes it too (key 800), and
// Qxa4 takes a pawn defended by b5 (a loss, left for the last phase).
constexpr const char* kPosition = "4k3/8/8/1p1q4/p3P3/8/8/3QK3 w - -";
// The node under test sits at ply 2, so the slots at ply 1 can serve as its predecessor, while ply
// 0 keeps the loaded position.
constexpr int kPly = 2;

// Fixture that drives the selectors directly on one node, without a search around them. The tests
// share the global search_state, so whatever one writes there stays until something resets it.
class SelectionTest : public ::testing::Test {
 protected:
  // LoadPosition has to come before Reset, which copies the loaded state from ply 0. History is
  // cleared here because Reset leaves it alone.
  void SetUp() override {
    PrepareEngine();
    LoadPosition(kPosition);
    for (auto& table : search_state.history)
      for (int32_t& h : table) h = 0;
    Reset();
  }
  // Turns kPly into a fresh node: its moves start at the head of move_list, it has no table move
  // or killers, and selection restarts at the table-move phase. Call it again after loading
  // another position, or kPly keeps the old state.
  void Reset() {
    st.list_end[kPly - 1] = st.move_list;
    st.ply_state[kPly] = st.ply_state[0];
    st.table_move[kPly] = 0;
    st.first_killer[kPly] = st.second_killer[kPly] = 0;
    st.next_status[kPly].phase = PHASE_TABLE_MOVE;
  }
  // Calls a selector until it reports PHASE_NONE and pairs each phase with the move left in
  // ply_move[kPly]. The moves are not played, so the board stays as loaded.
  std::vector<std::pair<int, Move>> Drain(bool evasions = false) {
    std::vector<std::pair<int, Move>> out;
    // The bound turns a selector that never finishes into a failed comparison instead of a hang.
    for (int guard = 0; guard < 400; ++guard) {
      const int phase = evasions ? SelectEvasion(st, kPly, game_record.side_to_move)
                                 : SelectMove(st, kPly, game_record.side_to_move);
      if (phase == PHASE_NONE) break;
      out.emplace_back(phase, st.ply_move[kPly]);
    }
    return out;
  }
  // The reference list: captures first, then the quiet moves appended at the returned end. It uses
  // its own buffer, so the node's move_list is untouched.
  std::vector<Move> Generated() {
    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(st, kPly, game_record.side_to_move, list);
    end = GenNonCaptures(st, kPly, game_record.side_to_move, end);
    return std::vector<Move>(list, end);
  }
  static std::vector<Move> MovesOf(const std::vector<std::pair<int, Move>>& seq) {
    std::vector<Move> moves;
    for (const auto& p : seq) moves.push_back(p.second);
    return moves;
  }
  // Takes copies so that sorting leaves the caller's order intact. Duplicates are kept, so a move
  // handed out twice fails just as a missing one does.
  static void ExpectSameSet(std::vector<Move> a, std::vector<Move> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
  }
  SearchWorker& st = search_state;
  const Move kQxQ = MakeMove(D1, D5, QUEEN, QUEEN);
  const Move kPxQ = MakeMove(E4, D5, PAWN, QUEEN);
  const Move kQxP = MakeMove(D1, A4, QUEEN, PAWN);
  const Move kKf2 = MakeMove(E1, F2, KING);
  const Move kKd2 = MakeMove(E1, D2, KING);
};

TEST_F(SelectionTest, CapturesByGainThenTheRestInGenerationOrder) {
  const auto seq = Drain();
  // Guards the fixed indexes below: the position has three captures, and begin() + 3 must point at
  // the first quiet move.
  ASSERT_GE(seq.size(), 4u);
  EXPECT_EQ(seq[0], std::make_pair(PHASE_GOOD_CAPTURES, kQxQ));
  EXPECT_EQ(seq[1], std::make_pair(PHASE_GOOD_CAPTURES, kPxQ));
  EXPECT_EQ(seq[2], std::make_pair(PHASE_REST, kQxP)) << "a losing capture waits for the last phase";
  // No history: every quiet move comes in generation order.
  Move quiet[kMaxGeneratedMoves];
  Move* end = GenNonCaptures(st, kPly, game_record.side_to_move, quiet);
  std::vector<std::pair<int, Move>> expected_rest;
  for (Move* p = quiet; p < end; ++p) expected_rest.emplace_back(PHASE_REST, *p);
  const std::vector<std::pair<int, Move>> rest(seq.begin() + 3, seq.end());
  EXPECT_EQ(rest, expected_rest);
  ExpectSameSet(MovesOf(seq), Generated());
}

TEST_F(SelectionTest, PawnTakesQueenIsKeyedWithoutExchange) {
  SelectMove(st, kPly, game_record.side_to_move);  // generates and keys the captures
  // After sorting: Qxd5 by its exchange score 900, exd5 by 900 - 100, Qxa4 by its loss.
  EXPECT_EQ(st.sort_keys[0], 900);
  EXPECT_EQ(st.sort_keys[1], 800);
  EXPECT_LT(st.sort_keys[2], 0);
}

TEST_F(SelectionTest, EveryMoveExactlyOnceWhateverTheHints) {
  const Move bogus = MakeMove(B1, C3, KNIGHT);  // no knight there
  struct Hints {
    Move table, killer1, killer2;
    bool history;
    const char* what;
  } cases[] = {
      {kPxQ, 0, 0, false, "capture as table move"},
      {kKf2, 0, 0, false, "quiet table move"},
      {0, kKf2, kKd2, false, "two killers"},
      {kKf2, kKf2, kKd2, false, "table move equal to a killer"},
      {0, bogus, kKd2, true, "a killer that does not fit, and history"},
      {bogus, 0, 0, true, "a table move that does not fit"},
  };
  // The history table is wiped for each case as well, since values from an earlier one would
  // change the phases.
  for (const Hints& h : cases) {
    Reset();
    for (auto& table : search_state.history)
      for (int32_t& v : table) v = 0;
    if (h.history) {
      int value = 100;
      // Quiet moves get distinct values 100, 101, 102 and so on, so the descending order checked
      // below is strict. The index is the low twelve bits of the move.
      for (const Move m : Generated())
        if (!MoveCaptured(m)) search_state.history[game_record.side_to_move][m & 4095] = value++;
    }
    st.table_move[kPly] = h.table;
    st.first_killer[kPly] = h.killer1;
    st.second_killer[kPly] = h.killer2;
    // The message is compared as a whole below, so text from an earlier case must not remain.
    CapturedMessages().clear();
    const auto seq = Drain();
    ExpectSameSet(MovesOf(seq), Generated());
    if (h.table && h.table != bogus) {
      EXPECT_EQ(seq[0], std::make_pair(PHASE_TABLE_MOVE, h.table)) << h.what;
    }
    // A table move that does not fit is reported once and skipped; the set comparison above shows
    // that the normal moves still all come out.
    if (h.table == bogus) {
      EXPECT_EQ(CapturedMessages(), "bad move from hash table, ply=2\n");
    }
    if (h.history) {
      // Four quiet moves by descending history, then the rest.
      int history_moves = 0;
      // Starts above any value assigned here, so the first history move passes the comparison.
      int32_t last = 1 << 30;
      for (const auto& p : seq) {
        if (p.first == PHASE_HISTORY_FIRST || p.first == PHASE_HISTORY_MORE) {
          ++history_moves;
          EXPECT_LT(search_state.history[game_record.side_to_move][p.second & 4095], last);
          last = search_state.history[game_record.side_to_move][p.second & 4095];
        }
      }
      EXPECT_EQ(history_moves, 4) << h.what;
    }
    // The two winning captures fill places 0 and 1, so the killers follow at 2 and 3, ahead of the
    // losing Qxa4. When Kf2 is also the table move it has already been played at place 0, and
    // these places do not apply.
    if (h.killer1 == kKf2 && h.table != kKf2) {
      EXPECT_EQ(seq[2], std::make_pair(PHASE_KILLER_A, kKf2)) << h.what;
      EXPECT_EQ(seq[3], std::make_pair(PHASE_KILLER_B, kKd2)) << h.what;
    }
  }
}

TEST_F(SelectionTest, InCheckOnlyEvasionsAndNoKillersOrHistory) {
  LoadPosition("4k3/8/8/8/8/8/3q4/R3K2R w KQ -");  // the queen on d2 checks
  // SetUp prepared kPly from the other position, so the node must be set up again.
  Reset();
  const Move kxq = MakeMove(E1, D2, KING, QUEEN);
  // Ra8 does not answer the check. Together with the filled history it is bait: using either would
  // show up as an extra move or as a phase other than PHASE_REST.
  st.first_killer[kPly] = MakeMove(A1, A8, ROOK, 0);
  for (int32_t& v : search_state.history[game_record.side_to_move]) v = 1000;
  const auto seq = Drain(true);
  Move evasions[kMaxGeneratedMoves];
  Move* end = GenEvasions(st, kPly, game_record.side_to_move, evasions);
  ExpectSameSet(MovesOf(seq), std::vector<Move>(evasions, end));
  for (const auto& p : seq) EXPECT_EQ(p.first, PHASE_REST);
  EXPECT_EQ(seq[0].second, kxq) << "the king takes the unprotected queen first";

  // With a table move it comes first and is not repeated.
  Reset();
  // Kf1 is a quiet evasion that would otherwise follow Kxd2, so its place at the front can come
  // only from the table move.
  st.table_move[kPly] = MakeMove(E1, F1, KING);
  const auto with_table = Drain(true);
  EXPECT_EQ(with_table[0], std::make_pair(PHASE_TABLE_MOVE, MakeMove(E1, F1, KING)));
  ExpectSameSet(MovesOf(with_table), std::vector<Move>(evasions, end));
}

TEST_F(SelectionTest, BadPhaseEndsTheLoop) {
  // 42 is no valid phase. Each selector must report it and return PHASE_NONE, which is what ends a
  // caller's loop.
  st.next_status[kPly].phase = 42;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SelectMove(st, kPly, game_record.side_to_move), PHASE_NONE);
  EXPECT_EQ(SelectEvasion(st, kPly, game_record.side_to_move), PHASE_NONE);
  // Both output channels are joined, so the check does not depend on which one carries the
  // message.
  const std::string out = ::testing::internal::GetCapturedStdout() + CapturedMessages();
  EXPECT_NE(out.find("oops!  next_status.phase is bad! [normal 42]\n"), std::string::npos);
  EXPECT_NE(out.find("oops!  next_status.phase is bad! [evasion 42]\n"), std::string::npos);
}

TEST_F(SelectionTest, KillersAndHistoryRecordOnlyQuietMoves) {
  // Reset clears the killers at kPly only, and this test records at ply 5.
  st.first_killer[5] = st.second_killer[5] = 0;
  RecordGoodMove(st, 5, 120, kWhite, kQxQ);
  // A promotion without a capture is not quiet either, so it must leave the killers empty.
  RecordGoodMove(st, 5, 120, kWhite, MakeMove(A7, A8, PAWN, 0, QUEEN));
  EXPECT_EQ(st.first_killer[5], 0u);
  EXPECT_EQ(search_state.history[kWhite][kQxQ & 4095], 0);

  RecordGoodMove(st, 5, 120, kWhite, kKf2);
  // The bonus is the square of the depth argument: 120 * 120 = 14400, and 60 * 60 = 3600 for Kd2
  // below.
  EXPECT_EQ(search_state.history[kWhite][kKf2 & 4095], 14400);
  RecordGoodMove(st, 5, 120, kWhite, kKf2);
  EXPECT_EQ(st.first_killer[5], kKf2);
  EXPECT_EQ(st.second_killer[5], 0u) << "the same killer twice is not copied";
  // A different quiet move becomes the first killer and pushes Kf2 down to second.
  RecordGoodMove(st, 5, 60, kWhite, kKd2);
  EXPECT_EQ(st.first_killer[5], kKd2);
  EXPECT_EQ(st.second_killer[5], kKf2);
  EXPECT_EQ(search_state.history[kWhite][kKf2 & 4095], 2 * 14400);
  EXPECT_EQ(search_state.history[kWhite][kKd2 & 4095], 3600);
  EXPECT_EQ(search_state.history[kBlack][kKd2 & 4095], 0);

  // A busy entry stops at the top of its range instead of wrapping to a negative value.
  search_state.history[kWhite][kKd2 & 4095] = INT32_MAX - 1000;
  // 3645 * 3645 is 13286025, far more than the 1000 left below INT32_MAX. The next call adds to an
  // entry already at the top.
  RecordGoodMove(st, 5, 3645, kWhite, kKd2);
  EXPECT_EQ(search_state.history[kWhite][kKd2 & 4095], INT32_MAX);
  RecordGoodMove(st, 5, 60, kWhite, kKd2);
  EXPECT_EQ(search_state.history[kWhite][kKd2 & 4095], INT32_MAX);
  search_state.history[kWhite][kKd2 & 4095] = 0;
}

// Line slots are indexed by ply. EndLine at ply 5 closes the line in pv[4] with the move from
// ply_move[4], and BackUpLine at ply 4 hands that line to pv[3] with ply_move[3] in front. Length
// and source travel along unchanged.
TEST(LineRecords, EndLineAndBackUpLine) {
  SearchWorker& st = search_state;
  search_state.current_iteration = 7;
  st.ply_move[3] = 111;
  st.ply_move[4] = 222;
  EndLine(st, 5, 1);
  EXPECT_EQ(st.pv[4].path[4], 222u);
  EXPECT_EQ(st.pv[4].path_length, 4);
  EXPECT_EQ(st.pv[4].path_source, 1);
  EXPECT_EQ(st.pv[4].path_depth, 7);
  BackUpLine(st, 4);
  EXPECT_EQ(st.pv[3].path[3], 111u);
  EXPECT_EQ(st.pv[3].path[4], 222u);
  EXPECT_EQ(st.pv[3].path_length, 4);
  EXPECT_EQ(st.pv[3].path_source, 1);
}

}  // namespace
}  // namespace tolvak
