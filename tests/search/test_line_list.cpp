// The line-list search (SearchLimits::lines) through Think on a worker of its own: the
// listed lines are the best root moves with the scores a single-line search of each
// move alone gives, mates are of the length a brute-force search finds, a listed mate
// ends the search, and a stop the listener asks for ends it before anything more is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

void DiscardMessages(int, const char*) {}

struct Found {
  Move move;
  int score;
  int iteration;
};

// A small host: it keeps each root move's newest line and lists the best `wanted` of
// them, the newest iteration first; with keeps_list false it lists nothing, so that
// every root move is searched for its exact score.
class ListHost final : public SearchListener {
 public:
  ListHost(int wanted, bool keeps_list) : wanted_(wanted), keeps_list_(keeps_list) {}

  void LineFound(SearchWorker&, const PV& line, int score, int iteration) override {
    EXPECT_FALSE(stop_) << "a line came after the stop";
    EXPECT_GE(line.path_length, 1);
    found.push_back({line.path[1], score, iteration});
    if (stop_after_ > 0 && static_cast<int>(found.size()) >= stop_after_) stop_ = true;
  }
  bool ListedScores(SearchWorker&, int* weakest, int* strongest) override {
    const std::vector<Found> listed = Listed();
    if (!keeps_list_ || listed.empty()) return false;
    *weakest = listed.back().score;
    *strongest = listed.front().score;
    return true;
  }
  bool StopRequested() override { return stop_; }
  void RootMoveDone(SearchWorker&) override { ++moves_done; }
  void NoLegalMoves(SearchWorker&) override { ++no_moves; }

  // The newest line of each root move, the best `wanted` of them.
  std::vector<Found> Listed() const {
    std::vector<Found> newest;
    for (const Found& f : found) {
      auto same = std::find_if(newest.begin(), newest.end(), [&](const Found& n) { return n.move == f.move; });
      if (same == newest.end()) newest.push_back(f);
      else *same = f;
    }
    // Equal lines keep the order they came in (std::sort, as the sanitizer build wants no
    // temporary buffer under this binary's counting operator new).
    std::vector<size_t> order(newest.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      const Found& a = newest[x];
      const Found& b = newest[y];
      if (a.iteration != b.iteration) return a.iteration > b.iteration;
      return a.score != b.score ? a.score > b.score : x < y;
    });
    std::vector<Found> sorted;
    for (const size_t k : order) sorted.push_back(newest[k]);
    newest = sorted;
    if (static_cast<int>(newest.size()) > wanted_) newest.resize(static_cast<size_t>(wanted_));
    return newest;
  }
  void StopAfter(int lines) { stop_after_ = lines; }

  std::vector<Found> found;
  int moves_done = 0;
  int no_moves = 0;

 private:
  int wanted_;
  bool keeps_list_;
  int stop_after_ = 0;
  bool stop_ = false;
};

// A worker with tables of its own, set up on a FEN with everything cleared.
struct OwnSearch {
  explicit OwnSearch(const char* fen) {
    EXPECT_TRUE(AllocateTransTable(table, 1u << 15));
    EXPECT_TRUE(AllocatePawnTable(pawns, 1u << 13));
    worker = std::make_unique<SearchWorker>(table, pawns);
    EXPECT_TRUE(PrepareFixedDepthSearch(*worker, fen, &side));
  }
  ~OwnSearch() {
    worker.reset();
    ReleaseTransTable(table);
    ReleasePawnTable(pawns);
  }
  SearchResult Lines(int lines, int depth, SearchListener& listener) {
    SearchLimits limits = FixedDepthLimits(depth);
    limits.lines = lines;
    return Think(*worker, side, limits, listener);
  }
  TransTable table;
  PawnTable pawns;
  std::unique_ptr<SearchWorker> worker;
  int side = kWhite;
};

// The single-line search's score of one root move searched alone, on fresh tables.
int SingleLineScore(const char* fen, Move move, int depth) {
  OwnSearch s(fen);
  SearchLimits limits = FixedDepthLimits(depth);
  limits.root_move_filter = static_cast<int>(move);
  const SearchResult r = Think(*s.worker, s.side, limits, QuietListener());
  EXPECT_EQ(r.move, move);
  return r.score;
}

// The number of moves in which `move` forces mate, by brute force over the legal moves
// (0: not within `limit`).
int MateLength(const char* fen, Move move, int limit) {
  OwnSearch s(fen);
  SearchWorker& st = *s.worker;
  const int other = Flip(s.side);
  for (int n = 1; n <= limit; ++n) {
    DoMove(st, 1, move, s.side);
    bool forced = true;
    const std::vector<Move> replies = LegalMoves(st, 2, other);
    if (replies.empty()) {
      forced = InCheck(st, other) != 0;
    } else if (n == 1) {
      forced = false;
    } else {
      for (const Move r : replies) {
        DoMove(st, 2, r, other);
        const bool mates = CanMateIn(st, 3, s.side, n - 1);
        UndoMove(st, 2, r, other);
        if (!mates) {
          forced = false;
          break;
        }
      }
    }
    UndoMove(st, 1, move, s.side);
    if (forced) return n;
  }
  return 0;
}

class LineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    SetMessageSink(DiscardMessages);
  }
  void TearDown() override { PrepareEngine(); }
};

struct ListCase {
  const char* fen;
  int lines;
  int depth;
  int last_iteration;  // where the search ends: the depth, or earlier on a listed mate
};
// Two mates in one and then mates in two (the list is all mates after iteration 2); a
// middle game whose best three moves are far apart; a rook ending.
constexpr ListCase kListCases[] = {
    {"7k/8/6K1/8/8/8/8/RR6 w - -", 3, 4, 2},
    {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -", 3, 4, 4},
    {"6k1/5ppp/8/8/8/8/P7/R5K1 w - -", 2, 5, 5},
};

TEST_F(LineListTest, ListedLinesAreTheBestMovesWithTheirSingleLineScores) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.fen);
    OwnSearch s(c.fen);
    ListHost host(c.lines, true);
    const SearchResult r = s.Lines(c.lines, c.depth, host);
    const int last = s.worker->current_iteration;
    EXPECT_EQ(last, c.last_iteration);
    const std::vector<Found> listed = host.Listed();
    ASSERT_EQ(static_cast<int>(listed.size()), c.lines);
    // Every root move alone, as the single-line search scores it at that depth.
    std::vector<Move> moves = LegalMoves(*s.worker, 1, s.side);
    std::vector<int> single;
    for (const Move m : moves) single.push_back(SingleLineScore(c.fen, m, last));
    std::vector<int> best = single;
    std::sort(best.begin(), best.end(), std::greater<int>());
    for (int k = 0; k < c.lines; ++k) {
      SCOPED_TRACE(Coordinates(listed[k].move));
      EXPECT_EQ(listed[k].iteration, last);
      EXPECT_EQ(listed[k].score, best[k]) << "the " << k + 1 << ". best score";
      const auto at = std::find(moves.begin(), moves.end(), listed[k].move);
      ASSERT_NE(at, moves.end());
      EXPECT_EQ(listed[k].score, single[at - moves.begin()]);
      if (listed[k].score > kMateThreshold) {
        EXPECT_EQ(MateLength(c.fen, listed[k].move, 3), (MATE_SCORE - listed[k].score) / 2);
      }
    }
    // Think gives back the best listed line.
    EXPECT_EQ(r.score, listed[0].score);
    EXPECT_EQ(r.score, best[0]);
    const auto first = std::find(moves.begin(), moves.end(), r.move);
    ASSERT_NE(first, moves.end());
    EXPECT_EQ(single[first - moves.begin()], best[0]);
    EXPECT_TRUE(IsLegalMove(*s.worker, 1, s.side, s.worker->pv[0].path[1]));
  }
}

TEST_F(LineListTest, WithoutAListEveryRootMoveGetsItsExactScoreInEveryIteration) {
  const char* fen = "6k1/5ppp/8/8/8/8/P7/R5K1 w - -";
  constexpr int kDepth = 4;
  OwnSearch s(fen);
  const std::vector<Move> moves = LegalMoves(*s.worker, 1, s.side);
  ListHost host(2, false);
  const SearchResult r = s.Lines(2, kDepth, host);
  const int count = static_cast<int>(moves.size());
  ASSERT_EQ(static_cast<int>(host.found.size()), kDepth * count);
  EXPECT_EQ(host.moves_done, kDepth * count);
  int best = -kInfinity;
  for (int i = 1; i <= kDepth; ++i) {
    std::vector<Move> seen;
    for (const Found& f : host.found)
      if (f.iteration == i) seen.push_back(f.move);
    std::vector<Move> sorted_seen = seen, sorted_moves = moves;
    std::sort(sorted_seen.begin(), sorted_seen.end());
    std::sort(sorted_moves.begin(), sorted_moves.end());
    EXPECT_EQ(sorted_seen, sorted_moves) << "iteration " << i;
  }
  for (const Found& f : host.found) {
    if (f.iteration != kDepth) continue;
    SCOPED_TRACE(Coordinates(f.move));
    EXPECT_EQ(f.score, SingleLineScore(fen, f.move, kDepth));
    best = std::max(best, f.score);
  }
  EXPECT_EQ(r.score, best);
}

TEST_F(LineListTest, AStopAskedForEndsTheSearchBeforeMoreIsKept) {
  // Stopped at the first line of iteration 3.
  const char* fen = "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -";
  OwnSearch whole(fen);
  ListHost all(3, true);
  whole.Lines(3, 4, all);
  int before_third = 0;
  for (const Found& f : all.found)
    if (f.iteration < 3) ++before_third;
  OwnSearch s(fen);
  ListHost host(3, true);
  host.StopAfter(before_third + 1);
  const SearchResult r = s.Lines(3, 4, host);
  ASSERT_EQ(static_cast<int>(host.found.size()), before_third + 1);
  const Found& last = host.found.back();
  EXPECT_EQ(last.iteration, 3);
  EXPECT_EQ(s.worker->current_iteration, 3);
  // The same search as the whole one up to there, and its one line of iteration 3 is the result.
  for (size_t k = 0; k < host.found.size(); ++k) {
    EXPECT_EQ(host.found[k].move, all.found[k].move);
    EXPECT_EQ(host.found[k].score, all.found[k].score);
  }
  EXPECT_EQ(r.move, last.move);
  EXPECT_EQ(r.score, last.score);
}

TEST_F(LineListTest, FewerMovesThanLinesAndRootsWithoutMoves) {
  // In check with two replies: take the rook (bare kings) or step aside and lose it.
  OwnSearch two("4k3/8/8/8/8/8/r7/K7 w - -");
  ListHost host(3, true);
  const SearchResult r = two.Lines(3, 5, host);
  const std::vector<Found> listed = host.Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(Coordinates(listed[0].move), "a1a2");
  EXPECT_EQ(Coordinates(listed[1].move), "a1b1");
  EXPECT_GT(listed[0].score, listed[1].score + 300);
  EXPECT_EQ(r.move, listed[0].move);
  EXPECT_EQ(host.found.size(), 2u * 5u);

  const struct {
    const char* fen;
    int score;
  } ends[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", kRootMatedScore},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.fen);
    OwnSearch s(e.fen);
    ListHost none(3, true);
    const SearchResult end = s.Lines(3, 3, none);
    EXPECT_EQ(none.no_moves, 1);
    EXPECT_TRUE(none.found.empty());
    EXPECT_EQ(end.move, 0u);
    EXPECT_EQ(end.nodes, 1u);
    if (e.score == kRootMatedScore) {
      EXPECT_EQ(end.score, kRootMatedScore);
    } else {
      EXPECT_GT(end.score, -kMateThreshold);
      EXPECT_LT(end.score, kMateThreshold);
    }
  }
}

}  // namespace
}  // namespace tolvak
