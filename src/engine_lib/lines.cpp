// The line-list driver: the first N root moves searched with the full window in every
// iteration so that each has an exact score, the others with a null window at the
// weakest listed score; the host's report always lists the best N lines found so far.
#include <cstring>

#include "board/board.h"
#include "engine_lib/engine_lib.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak::englib {

int line_min = -kInfinity;
int line_max = kInfinity;

namespace {

namespace lr = line_report;

constexpr int kTableLines = 65;
constexpr int kMaxDepth = 3630;
constexpr int kDepthOffset = 30;
constexpr int kOneMoveDepth = 270;

struct StoredLine {
  int count;
  HostMove moves[lr::kMaxMoves];
  int depth;
  int score;
  int seconds;
  HostScore host;
};

StoredLine line_table[kTableLines];
int table_count = 0;
int reported_count = 0;  // lines in the last line-list report
int line_scores[ROOT_LIST_SIZE];

int Lines() { return library.lines_wanted; }

// The report's list: the lines of the newest depth first, in table order, then the rest.
void RebuildReportList(uint8_t* r, int depth) {
  int wanted = table_count < Lines() ? table_count : Lines();
  line_min = kInfinity;
  line_max = -kInfinity;
  int copied = 0;
  for (int pass = 0; pass < 2 && copied < wanted; ++pass) {
    for (int e = 0; e < table_count && copied < wanted; ++e) {
      const StoredLine& l = line_table[e];
      if ((pass == 0) != (l.depth >= depth)) continue;
      WriteI16(r, lr::kLineLengths + 2 * copied, l.count);
      for (int m = 0; m < lr::kMaxMoves; ++m)
        WriteHostMove(r, lr::kLines + 128 * copied + 4 * m, m < l.count ? l.moves[m] : HostMove{0, 0, 0, 0});
      WriteI16(r, lr::kLineValues + 2 * copied, l.host.value);
      WriteI16(r, lr::kLineKinds + 2 * copied, l.host.kind);
      WriteU32(r, lr::kLineSeconds + 4 * copied, static_cast<uint32_t>(l.seconds));
      if (l.score < line_min) line_min = l.score;
      if (l.score > line_max) line_max = l.score;
      ++copied;
    }
  }
  wanted = copied;
  WriteI16(r, lr::kLineCount, wanted);
  reported_count = wanted;
}

void StoreLine(const Move* moves, int count, int s, int depth) {
  uint8_t* r = library.records.line;
  if (Stopped() || !r) return;
  StoredLine line{};
  line.count = count < 0 ? 0 : (count > lr::kMaxMoves ? lr::kMaxMoves : count);
  for (int i = 0; i < line.count; ++i) line.moves[i] = HostMoveFromEngine(moves[i]);
  line.depth = depth;
  line.score = s;
  line.seconds = ElapsedSeconds();
  line.host = HostScoreFromEngine(s, draw_score);

  bool due = false;
  if (line.count > 0) {
    for (int e = 0; e < table_count; ++e) {
      if (line_table[e].count > 0 && SameHostMove(line_table[e].moves[0], line.moves[0])) {
        if (e < reported_count) due = true;
        std::memmove(&line_table[e], &line_table[e + 1], sizeof(StoredLine) * static_cast<size_t>(table_count - e - 1));
        --table_count;
        break;
      }
    }
  }
  if (table_count > kTableLines - 1) table_count = kTableLines - 1;
  int p = 0;
  while (p < table_count && line_table[p].depth >= depth && line_table[p].score >= s) ++p;
  if (p < table_count) due = true;
  if (p < Lines()) {
    std::memmove(&line_table[p + 1], &line_table[p], sizeof(StoredLine) * static_cast<size_t>(table_count - p));
    line_table[p] = line;
    ++table_count;
    due = true;
  }
  if (!due) return;
  // A line that left the list must leave the report too: the list is rebuilt whenever
  // a report goes out.
  RebuildReportList(r, depth);
  WriteU32(r, lr::kContent, lr::kFlagMain | lr::kFlagList | lr::kFlagScore | lr::kFlagTime | lr::kFlagListExtra);
  WriteI16(r, lr::kZero, 0);
  const int first_count = reported_count > 0 ? ReadI16(r, lr::kLineLengths) : 0;
  WriteI16(r, lr::kMainCount, first_count);
  std::memcpy(r + lr::kMainMoves, r + lr::kLines, 4 * lr::kMaxMoves);
  WriteI16(r, lr::kMainValue, reported_count > 0 ? ReadI16(r, lr::kLineValues) : 0);
  WriteI16(r, lr::kMainKind, reported_count > 0 ? ReadI16(r, lr::kLineKinds) : 0);
  WriteU32(r, lr::kMainSeconds, reported_count > 0 ? ReadU32(r, lr::kLineSeconds) : 0);
  SendReport(kCodeLine, r);
}

// A line of ply 1 that ended at a table hit is extended from the root position, as the
// console's lines are; the root move is made again afterwards.
void ReportLine(SearchWorker& st, int v, int beta, int iteration) {
  search_state.search_end = ReadClock(clock_settings.clock_kind);
  if (Stopped()) return;
  PV& line = st.pv[1];
  const int side = search_state.root_side;
  const Move root_move = st.ply_move[1];
  if (line.path_length < 1 || line.path[1] != root_move) {
    line.path[1] = root_move;
    line.path_length = 1;
    line.path_source = 0;
    line.path_depth = static_cast<uint8_t>(iteration);
  } else if (v < beta) {
    UndoMove(st, 1, root_move, side);
    ExtendLineFromTable(st, side, line);
    DoMove(st, 1, root_move, side);
  }
  NodeReport(st.node_count);
  StoreLine(line.path + 1, line.path_length, v, iteration);
}

int Child(SearchWorker& st, int alpha, int beta, int side, int n) {
  return n >= PLY_UNITS ? -Search(st, -beta, -alpha, Flip(side), n, 2, 1) : -quiesce(st, -beta, -alpha, Flip(side), 2);
}

// Exchange passes from the end toward `front`, one per front position.
template <typename Key>
void OrderPositions(SearchWorker& st, int begin, int end, int limit, Key key) {
  Move* root = st.list_end[0];
  for (int front = begin; front < limit && front < end; ++front) {
    bool swapped = false;
    for (int x = end - 1; x > front; --x) {
      if (key(x) > key(x - 1)) {
        std::swap(root[x], root[x - 1]);
        std::swap(line_scores[x], line_scores[x - 1]);
        std::swap(st.root_move_nodes[x], st.root_move_nodes[x - 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

}  // namespace

void EmptyLineTable() {
  table_count = 0;
  reported_count = 0;
}

int ThinkLines(int side) {
  SearchWorker& st = search_state;
  BindWorker(st);
  search_state.time_up = 0;
  search_state.search_aborted = false;
  ApplyHostRequests();
  MarkDriverReportsRoot();
  search_state.search_start = ReadClock(clock_settings.clock_kind);
  const int cpu_start = ReadClock(0);
  search_state.wall_start = ReadClock(1);
  PrepareSearchEvaluation(st, side);
  st.node_count = st.fail_highs = st.first_move_fail_highs = 0;
  PrepareRootSearch(st, side);
  search_state.cpu_percent = 0;
  const int j = RootMoveCount(st);
  if (j == 0) return NoMoveScore(st, side);

  search_state.root_low = search_state.root_best_score = -kInfinity;
  search_state.root_high = kInfinity;
  for (int k = 0; k < ROOT_LIST_SIZE; ++k) {
    st.root_move_nodes[k] = 0;
    line_scores[k] = -kInfinity;
  }
  Move* root = st.list_end[0];

  for (int i = 1;; ++i) {
    const int d = PLY_UNITS * i + kDepthOffset;
    if (d > kMaxDepth) break;
    search_state.current_iteration = i;
    ApplyHostRequests();
    if (!library.pondering && j == 1 && d > kOneMoveDepth) break;
    DepthReport(i);
    st.ply_in_check[2] = 0;
    st.extension_flags[2] = 0;
    IsRepetitionInSearch(st, 1, side);
    st.ply_in_check[1] = InCheck(st, side) ? 1 : 0;
    st.next_status[1].phase = PHASE_ROOT;
    search_state.root_best_score = -kInfinity;
    for (int k = 0; k < j; ++k) st.root_move_searched[k] = 0;
    search_state.root_failed_high = search_state.root_failed_low = false;

    for (int k = 0; k < j; ++k) {
      const Move move = root[k];
      search_state.root_move_index = k;
      st.root_move_searched[k] = 1;
      st.ply_move[1] = move;
      st.ply_phase[1] = PHASE_ROOT;
      st.extension_flags[1] = 0;
      MoveReport(move, k + 1, j);
      const int e = MakeRootMove(st, move, side);
      const uint32_t nodes_before = st.node_count;
      const int n = d + (e < 0 ? e : 0);
      bool new_best = false;
      int best_value = 0;
      auto take_best = [&](int v) {
        search_state.root_best_score = v;
        st.pv[0] = st.pv[1];
        RecordGoodMove(st, 1, d, side, move);
        new_best = true;
        best_value = v;
      };
      int v;
      if (k < Lines()) {
        search_state.root_low = -kInfinity;
        search_state.root_high = kInfinity;
        v = Child(st, -kInfinity, kInfinity, side, n);
        if (Stopped()) {
          UndoMove(st, 1, move, side);
          return search_state.last_iteration_score;
        }
        line_scores[k] = v;
        ReportLine(st, v, kInfinity, i);
        if (v > search_state.root_best_score) take_best(v);
      } else {
        const int m = line_min;
        search_state.root_low = m;
        search_state.root_high = m + 1;
        v = Child(st, m, m + 1, side, n);
        if (Stopped()) {
          UndoMove(st, 1, move, side);
          return search_state.last_iteration_score;
        }
        line_scores[k] = v;
        if (v >= m + 1) {
          NodeReport(st.node_count);
          if (v >= search_state.root_best_score) take_best(v);
          search_state.root_best_score = m;
          search_state.root_low = -kInfinity;
          search_state.root_high = kInfinity;
          v = Child(st, -kInfinity, kInfinity, side, n);
          if (Stopped()) {
            UndoMove(st, 1, move, side);
            return search_state.last_iteration_score;
          }
          line_scores[k] = v;
          if (v >= search_state.root_best_score) take_best(v);
          ReportLine(st, v, kInfinity, i);
        }
      }
      st.root_move_nodes[k] = st.node_count - nodes_before;
      UndoMove(st, 1, move, side);
      // The bound is stored for the root position, now back on the board.
      if (new_best) {
        TableStoreFailHigh(st, 1, d, side, best_value, 0);
        search_state.last_iteration_score = search_state.root_best_score;
      }
      NodeReport(st.node_count);
    }

    search_state.time_up += TimeIsUp(st, 1);
    if (search_state.time_up) {
      search_state.search_aborted = true;
      break;
    }
    const int p = ReadClock(0) - cpu_start;
    if (p > 100) search_state.nodes_per_second = static_cast<int>(static_cast<uint64_t>(st.node_count) * 100 / static_cast<uint64_t>(p));
    if (i >= 2 && (line_min > kMateThreshold || line_max < -kMateThreshold)) break;
    ApplyHostRequests();
    if (search_settings.depth_limit && i >= search_settings.depth_limit) break;
    if (search_state.time_up || search_state.search_aborted) break;
    if (library.thinking &&
        ReadClock(clock_settings.clock_kind) - search_state.search_start >= search_state.target_time)
      break;

    const int wanted = Lines() < j ? Lines() : j;
    OrderPositions(st, 0, j, wanted, [](int x) { return static_cast<int64_t>(line_scores[x]); });
    OrderPositions(st, wanted, j, j, [&st](int x) { return static_cast<int64_t>(st.root_move_nodes[x]); });
  }
  search_state.search_end = ReadClock(clock_settings.clock_kind);
  return search_state.last_iteration_score;
}

}  // namespace tolvak::englib
