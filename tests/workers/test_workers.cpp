// Two searches at once: each on its own worker with its own tables and listener, from
// two threads. They must find what each finds alone, node for node, which holds only if
// nothing a search writes is shared.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "search/search_test_util.h"

namespace tolvak {
namespace {

void DiscardMessages(int, const char*) {}

// What one search told its listener; each search has its own.
class RecordingListener final : public SearchListener {
 public:
  void NewBestLine(SearchWorker&, int kind, int, int, int score, PV& line) override {
    ++lines;
    if (kind == 5) {
      last_score = score;
      last_move = line.path_length >= 1 ? line.path[1] : 0;
    }
  }
  void SearchDone(SearchWorker& st) override { done_nodes = st.node_count; }
  int lines = 0;
  int last_score = 0;
  Move last_move = 0;
  uint32_t done_nodes = 0;
};

// A worker with tables of its own.
struct OwnSearch {
  explicit OwnSearch(uint32_t entries = 1u << 15, uint32_t pawn_entries = 1u << 13) {
    EXPECT_TRUE(AllocateTransTable(table, entries));
    EXPECT_TRUE(AllocatePawnTable(pawns, pawn_entries));
    worker = std::make_unique<SearchWorker>(table, pawns);
  }
  ~OwnSearch() {
    worker.reset();
    ReleaseTransTable(table);
    ReleasePawnTable(pawns);
  }
  TransTable table;
  PawnTable pawns;
  std::unique_ptr<SearchWorker> worker;
  RecordingListener listener;
  SearchResult result{};
  int side = kWhite;
};

struct Case {
  const char* fen;
  int depth;
};

// A middle game and an ending with passed pawns: different positions, phases and sides.
constexpr Case kFirst = {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -", 6};
constexpr Case kSecond = {"8/5pk1/6p1/1p1P3p/1P3P1P/6P1/5K2/8 w - -", 9};

class WorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PrepareEngine();
    SetMessageSink(DiscardMessages);
  }
  void TearDown() override { testing_support::PrepareEngine(); }

  // Both positions are set up on the main thread (set-up writes the game's move counters),
  // in the same order for every run, so that each search starts from the same state.
  static void SetUpBoth(OwnSearch& a, OwnSearch& b) {
    ASSERT_TRUE(PrepareFixedDepthSearch(*a.worker, kFirst.fen, &a.side));
    ASSERT_TRUE(PrepareFixedDepthSearch(*b.worker, kSecond.fen, &b.side));
  }
  static void Run(OwnSearch& s, int depth) {
    s.result = Think(*s.worker, s.side, FixedDepthLimits(depth), s.listener);
  }
};

TEST_F(WorkersTest, TwoSearchesAtOnceFindWhatEachFindsAlone) {
  OwnSearch alone_a, alone_b;
  SetUpBoth(alone_a, alone_b);
  Run(alone_a, kFirst.depth);
  SetUpBoth(alone_a, alone_b);
  Run(alone_b, kSecond.depth);

  OwnSearch a, b;
  SetUpBoth(a, b);
  std::thread first([&] { Run(a, kFirst.depth); });
  std::thread second([&] { Run(b, kSecond.depth); });
  first.join();
  second.join();

  const OwnSearch* pairs[2][2] = {{&alone_a, &a}, {&alone_b, &b}};
  for (const auto& p : pairs) {
    const OwnSearch& alone = *p[0];
    const OwnSearch& together = *p[1];
    EXPECT_GT(alone.result.nodes, 1000u);
    EXPECT_NE(alone.result.move, 0u);
    EXPECT_EQ(together.result.nodes, alone.result.nodes);
    EXPECT_EQ(together.result.move, alone.result.move);
    EXPECT_EQ(together.result.score, alone.result.score);
    // Each listener heard its own search only.
    EXPECT_EQ(together.listener.lines, alone.listener.lines);
    EXPECT_EQ(together.listener.last_move, alone.listener.last_move);
    EXPECT_EQ(together.listener.done_nodes, alone.listener.done_nodes);
    EXPECT_GT(together.listener.lines, 0);
  }
  EXPECT_NE(a.result.nodes, b.result.nodes) << "two different searches";
}

uint64_t ProgramTableChecksum() {
  uint64_t sum = 0;
  for (int side = 0; side < 2; ++side) {
    for (uint32_t i = 0; i < main_trans_table.entries; ++i)
      sum = sum * 31 + DepthTable(side)[i].word1 + 7 * DepthTable(side)[i].word2;
    for (uint32_t i = 0; i < 2 * main_trans_table.entries; ++i)
      sum = sum * 31 + AlwaysTable(side)[i].word1 + 7 * AlwaysTable(side)[i].word2;
  }
  return sum;
}

// A worker of its own with tables of the program's size gives the program's own search,
// node for node, and leaves the program's table as it was.
TEST_F(WorkersTest, OwnWorkerMatchesTheProgramsWorker) {
  FixedDepthResult program{};
  ASSERT_TRUE(RunFixedDepthSearch(kFirst.fen, kFirst.depth, &program));
  const uint64_t before = ProgramTableChecksum();
  OwnSearch own(main_trans_table.entries, main_pawn_table.entries);
  FixedDepthResult mine{};
  ASSERT_TRUE(RunFixedDepthSearch(*own.worker, kFirst.fen, kFirst.depth, &mine));
  EXPECT_EQ(mine.nodes, program.nodes);
  EXPECT_EQ(mine.move, program.move);
  EXPECT_EQ(mine.score, program.score);
  EXPECT_EQ(ProgramTableChecksum(), before) << "the program's table is not the worker's";
}

}  // namespace
}  // namespace tolvak
