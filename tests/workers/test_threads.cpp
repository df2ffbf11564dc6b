// The program's searches on several threads: helpers share the program's table, the
// main worker's result is played. Run under ThreadSanitizer too (scripts/test-all), so
// any unprotected access from two threads fails the build's run.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "shell/search_display.h"
#include "search/search_test_util.h"
#include "search/threads.h"
#include "support/stand_in_tablebases.h"

namespace tolvak {
namespace {

using testing_support::CapturedMessages;

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::PrepareEngine(); }
  void TearDown() override {
    SetSearchThreads(1);
    testing_support::PrepareEngine();
  }
};

int Square(const char* name) { return SquareOf(name[1] - '1', name[0] - 'a'); }

// Solved at a fixed depth by one thread; more threads must solve them too: the main
// worker's result is what is played, whatever the helpers stored meanwhile.
struct Solved {
  const char* fen;
  int depth;
  const char* best;  // from and to square
  int score;         // a mate score to match exactly, or 0 for "at least a piece up"
};
constexpr Solved kSolved[] = {
    {"r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - -", 5, "d2d8", MATE_SCORE - 4},
    {"3r2k1/3r1ppp/8/8/8/8/5PPP/R5K1 b - -", 5, "d7d1", MATE_SCORE - 4},
    {"k7/8/8/2K5/8/8/8/1R6 w - -", 7, nullptr, MATE_SCORE - 6},
    {"q3k3/8/8/3N4/8/8/7P/4K3 w - -", 6, "d5c7", 0},
    {"4q3/8/8/4k3/8/8/8/R6K w - -", 6, "a1e1", 0},
    {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -", 9, nullptr, kInfinity},
};

TEST_F(ThreadsTest, SeveralThreadsSolveWhatOneSolves) {
  for (int threads : {2, 4}) {
    ASSERT_EQ(SetSearchThreads(threads), std::min(threads, HardwareThreads()));
    for (const Solved& c : kSolved) {
      SCOPED_TRACE(std::string(c.fen) + " on " + std::to_string(threads) + " threads");
      FixedDepthResult r{};
      ASSERT_TRUE(RunFixedDepthSearch(c.fen, c.depth, &r));
      ASSERT_NE(r.move, 0u);
      if (c.best) {
        EXPECT_EQ(MoveFrom(r.move), Square(c.best));
        EXPECT_EQ(MoveTo(r.move), Square(c.best + 2));
      }
      // A helper's table entries may hand the main worker a longer mate than the
      // shortest, never a shorter one.
      if (c.score == 0) {
        EXPECT_GE(r.score, 300);
      } else if (c.score != kInfinity) {
        EXPECT_GT(r.score, kMateThreshold);
        EXPECT_LE(r.score, c.score);
      }
    }
  }
}

// The nodes of the helpers count in the statistics: the search's total is the main
// worker's and the helpers'. The main worker's own count shows in its last iteration's
// report (nothing is searched after it at a fixed depth): alone, the total is exactly
// that; with helpers searching beside it, well above it.
TEST_F(ThreadsTest, NodesOfEveryThreadAreCounted) {
  struct CountingListener final : SearchListener {
    void NewBestLine(SearchWorker& st, int kind, int, int, int, PV&) override {
      if (kind == 5) own_nodes = st.node_count;
    }
    void SearchDone(SearchWorker& st) override { done_nodes = st.node_count; }
    uint32_t own_nodes = 0;
    uint32_t done_nodes = 0;
  };
  const char* fen = kSolved[5].fen;
  int side = kWhite;
  ASSERT_EQ(SetSearchThreads(1), 1);
  ASSERT_TRUE(PrepareFixedDepthSearch(search_state, fen, &side));
  CountingListener one;
  const SearchResult alone = Think(search_state, side, FixedDepthLimits(8), one);
  EXPECT_EQ(one.done_nodes, alone.nodes);
  EXPECT_EQ(one.own_nodes, alone.nodes);
  if (HardwareThreads() < 2) GTEST_SKIP() << "one hardware thread";
  SetSearchThreads(4);
  ASSERT_TRUE(PrepareFixedDepthSearch(search_state, fen, &side));
  CountingListener four;
  const SearchResult together = Think(search_state, side, FixedDepthLimits(8), four);
  EXPECT_EQ(four.done_nodes, together.nodes);
  ASSERT_GT(four.own_nodes, 0u);
  // Three helpers search as long as the main worker does, on their own threads.
  EXPECT_GT(together.nodes, four.own_nodes + four.own_nodes / 4);
}

// The main worker's input ends the search (a stop, "?", a move in a ponder miss): every
// helper stops with it, again and again, and the next search is a whole one.
TEST_F(ThreadsTest, InputStopsEveryThreadEachTime) {
  struct StoppingListener final : SearchListener {
    bool InputWaiting() override { return ++polls >= stop_after; }
    void HandleInput(SearchWorker& st, int) override { st.search_aborted = true; }
    int polls = 0;
    int stop_after = 0;
  };
  SetSearchThreads(4);
  const char* fen = kSolved[5].fen;
  SearchLimits limits = FixedDepthLimits(40);
  for (int round = 0; round < 9; ++round) {
    int side = kWhite;
    ASSERT_TRUE(PrepareFixedDepthSearch(search_state, fen, &side));
    search_state.check_interval = 200;
    StoppingListener stopping;
    stopping.stop_after = 1 + round % 3;
    const SearchResult r = Think(search_state, side, limits, stopping);
    EXPECT_TRUE(search_state.search_aborted) << "round " << round;
    EXPECT_LT(search_state.current_iteration, 40) << "round " << round;
    EXPECT_EQ(stopping.polls, stopping.stop_after) << "the main worker stopped at its own input";
    (void)r;
  }
  // After all those stops a whole search to a depth still finds the forced mate.
  FixedDepthResult r{};
  ASSERT_TRUE(RunFixedDepthSearch(kSolved[2].fen, kSolved[2].depth, &r));
  EXPECT_GT(r.score, kMateThreshold);
  EXPECT_LE(r.score, kSolved[2].score);
}

// The main worker may take a line a helper completed (at its depth or deeper, and when
// it breaks off an iteration a helper finished first): whatever it returns is a line of
// legal moves from its own root, headed by the move played, at the depth asked or beyond.
TEST_F(ThreadsTest, TheLineReturnedIsLegalFromTheRoot) {
  constexpr const char* kMiddlegames[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - -",
      "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/P1N1BP2/1PPQB1PP/2KR3R w - -",
  };
  for (int threads : {2, 4}) {
    SetSearchThreads(threads);
    for (int round = 0; round < 3; ++round) {
      for (const char* fen : kMiddlegames) {
        SCOPED_TRACE(std::string(fen) + " on " + std::to_string(threads) + " threads");
        const int depth = 7 + round;
        FixedDepthResult r{};
        ASSERT_TRUE(RunFixedDepthSearch(fen, depth, &r));
        SearchWorker& st = search_state;
        EXPECT_GE(st.current_iteration, depth);
        const PV line = st.pv[0];
        ASSERT_GE(line.path_length, 1);
        EXPECT_EQ(line.path[1], r.move);
        int side = game_record.side_to_move;
        int made = 0;
        for (int k = 1; k <= line.path_length && k < kPlyCutoff; ++k) {
          ASSERT_TRUE(IsLegalMove(st, k, side, line.path[k])) << "move " << k << " of the line";
          DoMove(st, k, line.path[k], side);
          ++made;
          side = Flip(side);
        }
        for (int k = made; k >= 1; --k) {
          side = Flip(side);
          UndoMove(st, k, line.path[k], side);
        }
      }
    }
  }
}

// Back to one thread, the search is the single-threaded one node for node: the helpers
// leave nothing behind in the program's worker or tables.
TEST_F(ThreadsTest, OneThreadAgainIsTheSingleThreadedSearch) {
  const char* fen = kSolved[5].fen;
  FixedDepthResult before{}, after{};
  ASSERT_EQ(SetSearchThreads(1), 1);
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &before));
  SetSearchThreads(3);
  FixedDepthResult threaded{};
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &threaded));
  ASSERT_EQ(SetSearchThreads(1), 1);
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &after));
  EXPECT_EQ(after.nodes, before.nodes);
  EXPECT_EQ(after.move, before.move);
  EXPECT_EQ(after.score, before.score);
}

TEST_F(ThreadsTest, TheThreadCountIsClampedToTheMachine) {
  const int most = HardwareThreads();
  EXPECT_GE(most, 1);
  CapturedMessages().clear();
  EXPECT_EQ(SetSearchThreads(most + 7), most);
  EXPECT_EQ(SearchThreads(), most);
  EXPECT_NE(CapturedMessages().find(std::to_string(most + 7) + " threads asked for, " + std::to_string(most) +
                                    " taken"),
            std::string::npos)
      << CapturedMessages();
  EXPECT_EQ(SetSearchThreads(0), 1);
  EXPECT_EQ(SetSearchThreads(-3), 1);
  EXPECT_EQ(SearchThreads(), 1);
}

// Two threads storing into one slot at once can leave the first word of one entry with
// the second word of the other. Such an entry must answer neither position.
TEST_F(ThreadsTest, AnEntryTornBetweenTwoWritersIsNeverUsed) {
  ClearAllTables();
  SearchWorker& st = search_state;
  testing_support::LoadPosition("4k3/8/8/8/8/8/8/4K2R w K -");
  const uint64_t first_key = st.pos.hash_key;
  const uint64_t second_key = first_key ^ (0x5A5AULL << 32);  // same slot, other signature
  const uint32_t slot = static_cast<uint32_t>(first_key) & main_trans_table.depth_mask;
  ASSERT_EQ(static_cast<uint32_t>(second_key) & main_trans_table.depth_mask, slot);

  main_trans_table.age = 1;
  st.ply_move[2] = MakeMove(SquareOf(0, 7), SquareOf(6, 7), ROOK);
  TableStoreFailHigh(st, 2, 600, kWhite, 250, 0);
  const TableEntry first = main_trans_table.depth[kWhite][slot];
  st.pos.hash_key = second_key;
  st.ply_move[2] = MakeMove(SquareOf(0, 4), SquareOf(1, 4), KING);
  TableStoreFailHigh(st, 2, 900, kWhite, -40, 0);
  const TableEntry second = main_trans_table.depth[kWhite][slot];

  // Either whole entry answers its own position...
  int alpha = -kInfinity, beta = 100, threat = 0;
  EXPECT_EQ(TableProbe(st, 2, 600, kWhite, &alpha, &beta, &threat), kProbeNothing) << "second key, low bound";
  EXPECT_EQ(MoveTo(st.table_move[2]), SquareOf(1, 4));
  // ...but the two torn mixtures answer none, for either key.
  const TableEntry torn[2] = {{first.word1, second.word2}, {second.word1, first.word2}};
  for (const TableEntry& t : torn) {
    main_trans_table.depth[kWhite][slot] = t;
    main_trans_table.always[kWhite][static_cast<uint32_t>(first_key) & main_trans_table.always_mask] = {};
    for (uint64_t key : {first_key, second_key}) {
      st.pos.hash_key = key;
      alpha = -kInfinity;
      beta = 100;
      EXPECT_EQ(TableProbe(st, 2, 0, kWhite, &alpha, &beta, &threat), kProbeNothing);
      EXPECT_EQ(st.table_move[2], 0u) << "a torn entry gave a move";
    }
  }
  st.pos.hash_key = first_key;
  ClearAllTables();
}

// A probe that tolerates no second caller: it counts in a plain variable and notes how
// many were inside at once and whether a helper thread asked.
std::atomic<int> probes_inside{0};
std::atomic<int> most_inside{0};
std::atomic<int> helper_probes{0};
int probe_calls = 0;
std::thread::id main_thread;
int OneAtATimeProbe(SearchState&, int, int, int*) {
  const int now = ++probes_inside;
  if (now > most_inside) most_inside = now;
  ++probe_calls;
  if (std::this_thread::get_id() != main_thread) ++helper_probes;
  --probes_inside;
  return 0;
}

// Every thread probes the tablebases in a small ending, through the main worker's
// listener, one probe at a time (the probe code shares one position and one file cache).
TEST_F(ThreadsTest, HelpersProbeTheTablebasesOneAtATime) {
  if (HardwareThreads() < 2) GTEST_SKIP() << "one hardware thread";
  const int saved_limit = search_settings.tb_limit_setting;
  // The console's listener, whose probing is to let one caller in at a time.
  StandInTablebaseListener<OneAtATimeProbe> listener;
  search_settings.tb_limit_setting = 5;
  main_thread = std::this_thread::get_id();
  probe_calls = 0;
  most_inside = helper_probes = 0;
  SetSearchThreads(4);
  int side = kWhite;
  ASSERT_TRUE(PrepareFixedDepthSearch(search_state, "8/8/4k3/8/2K5/4P3/8/8 w - -", &side));
  const SearchResult r = Think(search_state, side, FixedDepthLimits(12), listener);
  search_settings.tb_limit_setting = saved_limit;
  EXPECT_NE(r.move, 0u);
  EXPECT_GT(probe_calls, 0);
  EXPECT_GT(helper_probes.load(), 0) << "only the main worker probed";
  EXPECT_EQ(most_inside.load(), 1) << "two probes ran at once";
}

}  // namespace
}  // namespace tolvak
