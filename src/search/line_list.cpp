// The line-list search: the first N root moves searched with the full window in every
// iteration so that each has an exact score, the others with a null window at the
// weakest score the listener lists, searched again in full when they beat it.
#include <cstdint>
#include <utility>

#include "board/board.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak {

namespace {

constexpr int kMaxDepth = 3630;   // 60 iterations
constexpr int kDepthOffset = 30;  // each iteration searches half a ply beyond

// Input polls take a stop request only every so many nodes; one already asked for ends
// the search before anything more is kept.
bool Stopping(SearchWorker& st) { return st.search_aborted || st.listener->StopRequested(); }

// With nothing listed every root move is searched for its exact score.
void ListedScores(SearchWorker& st, int* weakest, int* strongest) {
  if (st.listener->ListedScores(st, weakest, strongest)) return;
  *weakest = -kInfinity;
  *strongest = kInfinity;
}

int WeakestListed(SearchWorker& st) {
  int weakest, strongest;
  ListedScores(st, &weakest, &strongest);
  return weakest;
}

// What Think gives back: the best exact line of the newest iteration that has one (the
// root's own best, root_best_score and pv[0], follows every move that enters the list).
struct BestLine {
  PV line = {};
  int score = -kInfinity;
  int iteration = 0;
  void Offer(const PV& found, int v, int i) {
    if (i == iteration && v <= score) return;
    line = found;
    score = v;
    iteration = i;
  }
};

// A line of ply 1 that ended at a table hit is extended from the root position, as the
// single-line search's lines are; the root move is made again afterwards.
void ReportLine(SearchWorker& st, int v, int iteration, BestLine& best) {
  st.search_end = ReadClock(clock_settings.clock_kind);
  if (Stopping(st)) return;
  PV& line = st.pv[1];
  const int side = st.root_side;
  const Move root_move = st.ply_move[1];
  if (line.path_length < 1 || line.path[1] != root_move) {
    line.path[1] = root_move;
    line.path_length = 1;
    line.path_source = 0;
    line.path_depth = static_cast<uint8_t>(iteration);
  } else if (st.limits->extend_lines) {
    UndoMove(st, 1, root_move, side);
    ExtendLineFromTable(st, side, line);
    DoMove(st, 1, root_move, side);
  }
  best.Offer(line, v, iteration);
  st.listener->LineFound(st, line, v, iteration);
}

int Finish(SearchWorker& st, const BestLine& best) {
  if (best.iteration > 0) {
    st.pv[0] = best.line;
    st.last_iteration_score = best.score;
  }
  st.search_end = ReadClock(clock_settings.clock_kind);
  return st.last_iteration_score;
}

int Child(SearchWorker& st, int alpha, int beta, int side, int n) {
  return n >= PLY_UNITS ? -Search(st, -beta, -alpha, Flip(side), n, 2, 1) : -quiesce(st, -beta, -alpha, Flip(side), 2);
}

// Exchange passes from the end toward `front`, one per front position.
template <typename Key>
void OrderPositions(SearchWorker& st, int* scores, int begin, int end, int limit, Key key) {
  Move* root = st.list_end[0];
  for (int front = begin; front < limit && front < end; ++front) {
    bool swapped = false;
    for (int x = end - 1; x > front; --x) {
      if (key(x) > key(x - 1)) {
        std::swap(root[x], root[x - 1]);
        std::swap(scores[x], scores[x - 1]);
        std::swap(st.root_move_nodes[x], st.root_move_nodes[x - 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

}  // namespace

int IterateLines(SearchWorker& st, int side) {
  const SearchLimits& limits = *st.limits;
  SearchListener& listener = *st.listener;
  const int wanted_lines = limits.lines;

  // 1. The root list, the table age, clocks, counters and the root's material.
  const int cpu_start = ReadClock(0);
  PrepareRootMoves(st, side);
  StartRootSearch(st, side);

  // 2. No legal move: mate or stalemate, the draw valued as the search values it at the root.
  const int j = RootMoveCount(st);
  if (j == 0) {
    st.pv[0].path_length = 0;
    st.pv[0].path_source = 0;
    st.pv[0].path_depth = 10;
    st.root_best_score = st.last_iteration_score = InCheck(st, side) ? kRootMatedScore : DrawValue(st, 1);
    st.node_count = 1;
    listener.NoLegalMoves(st);
    return st.last_iteration_score;
  }
  // The time the clock allows, unless the caller set the target and limit itself.
  if (!limits.time_set) AllocateTime(st);

  // 3. The iterations, with each root move's last score beside the root list.
  st.root_low = st.root_best_score = -kInfinity;
  st.root_high = kInfinity;
  int line_scores[ROOT_LIST_SIZE];
  for (int k = 0; k < ROOT_LIST_SIZE; ++k) {
    st.root_move_nodes[k] = 0;
    line_scores[k] = -kInfinity;
  }
  Move* root = st.list_end[0];
  BestLine best;

  for (int i = 1;; ++i) {
    const int d = PLY_UNITS * i + kDepthOffset;
    if (d > kMaxDepth) break;
    st.current_iteration = i;
    if (!listener.IterationStarting(st, i)) break;
    PrepareRootPly(st, side);
    st.root_best_score = -kInfinity;
    for (int k = 0; k < j; ++k) st.root_move_searched[k] = 0;
    st.root_failed_high = st.root_failed_low = false;

    for (int k = 0; k < j; ++k) {
      const Move move = root[k];
      st.root_move_index = k;
      st.root_move_searched[k] = 1;
      st.ply_move[1] = move;
      st.ply_phase[1] = PHASE_ROOT;
      st.extension_flags[1] = 0;
      listener.RootMoveStarted(st, k, j);
      const int e = MakeRootMove(st, move, side);
      const uint32_t nodes_before = st.node_count;
      const int n = d + (e < 0 ? e : 0);
      bool new_best = false;
      int best_value = 0;
      auto take_best = [&](int v) {
        st.root_best_score = v;
        st.pv[0] = st.pv[1];
        RecordGoodMove(st, 1, d, side, move);
        new_best = true;
        best_value = v;
      };
      auto full_window = [&]() {
        st.root_low = -kInfinity;
        st.root_high = kInfinity;
        return Child(st, -kInfinity, kInfinity, side, n);
      };
      if (k < wanted_lines) {
        const int v = full_window();
        if (Stopping(st)) {
          UndoMove(st, 1, move, side);
          return Finish(st, best);
        }
        line_scores[k] = v;
        ReportLine(st, v, i, best);
        if (v > st.root_best_score) take_best(v);
      } else {
        const int m = WeakestListed(st);
        st.root_low = m;
        st.root_high = m + 1;
        int v = Child(st, m, m + 1, side, n);
        if (Stopping(st)) {
          UndoMove(st, 1, move, side);
          return Finish(st, best);
        }
        line_scores[k] = v;
        if (v >= m + 1) {
          // It beats the weakest listed line: its exact score, and the list takes it.
          listener.FailHigh(st, move, side, ReadClock(clock_settings.clock_kind) - st.search_start, v);
          if (v >= st.root_best_score) take_best(v);
          st.root_best_score = m;
          v = full_window();
          if (Stopping(st)) {
            UndoMove(st, 1, move, side);
            return Finish(st, best);
          }
          line_scores[k] = v;
          if (v >= st.root_best_score) take_best(v);
          ReportLine(st, v, i, best);
        }
      }
      st.root_move_nodes[k] = st.node_count - nodes_before;
      UndoMove(st, 1, move, side);
      // The bound is stored for the root position, now back on the board.
      if (new_best) {
        TableStoreFailHigh(st, 1, d, side, best_value, 0);
        st.last_iteration_score = st.root_best_score;
      }
      listener.RootMoveDone(st);
    }

    // 4. The stop conditions: time, a listed mate either way, depth, input, the target time.
    st.time_up += TimeIsUp(st, 1);
    if (st.time_up) {
      st.search_aborted = true;
      break;
    }
    const int p = ReadClock(0) - cpu_start;
    if (p > 100) st.nodes_per_second = static_cast<int>(static_cast<uint64_t>(st.node_count) * 100 / static_cast<uint64_t>(p));
    int weakest, strongest;
    ListedScores(st, &weakest, &strongest);
    if (i >= 2 && (weakest > kMateThreshold || strongest < -kMateThreshold)) break;
    listener.IterationDone(st);
    if (limits.depth && i >= limits.depth) break;
    if (st.time_up || st.search_aborted) break;
    if (listener.Thinking() && ReadClock(clock_settings.clock_kind) - st.search_start >= st.target_time) break;

    // 5. The listed moves by their scores, then the rest by the nodes they took.
    const int wanted = wanted_lines < j ? wanted_lines : j;
    OrderPositions(st, line_scores, 0, j, wanted, [&](int x) { return static_cast<int64_t>(line_scores[x]); });
    OrderPositions(st, line_scores, wanted, j, j, [&st](int x) { return static_cast<int64_t>(st.root_move_nodes[x]); });
  }
  return Finish(st, best);
}

}  // namespace tolvak
