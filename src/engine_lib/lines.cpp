// The line list's host side: the search (IterateLines) finds the lines, this table keeps
// the best N of them in the host's report, ordered by depth and score, and the report's
// weakest and strongest scores go back to the search.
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

// What the line list tells the host and asks it: the host's requests at every poll, the
// depth, root-move and node reports, and each line found into the table above, whose
// report lines are also what the search's null window and mate stop go by.
class LineListListener final : public SearchListener {
 public:
  void SearchStarting(SearchWorker&) override { ApplyHostRequests(); }
  bool IterationStarting(SearchWorker& st, int iteration) override { return StartHostIteration(st, iteration); }
  void IterationDone(SearchWorker&) override { ApplyHostRequests(); }
  void NoLegalMoves(SearchWorker& st) override { ReportNoLegalMoves(st); }
  bool InputWaiting() override {
    ApplyHostRequests();
    return false;
  }
  bool StopRequested() override { return library.stop_request.load(std::memory_order_relaxed); }
  bool Pondering() override { return library.pondering; }
  bool Thinking() override { return library.thinking; }
  void RootMoveStarted(SearchWorker& st, int index, int count) override { MoveReport(st.ply_move[1], index + 1, count); }
  void FailHigh(SearchWorker& st, Move, int, int, int) override { NodeReport(st.node_count); }
  void RootMoveDone(SearchWorker& st) override { NodeReport(st.node_count); }
  void LineFound(SearchWorker& st, const PV& line, int score, int iteration) override {
    NodeReport(st.node_count);
    StoreLine(line.path + 1, line.path_length, score, iteration);
  }
  bool ListedScores(SearchWorker&, int* weakest, int* strongest) override {
    *weakest = line_min;
    *strongest = line_max;
    return true;
  }
};

}  // namespace

void EmptyLineTable() {
  table_count = 0;
  reported_count = 0;
}

int ThinkLines(int side) {
  static LineListListener listener;
  SearchLimits limits;
  limits.depth = search_settings.depth_limit;
  limits.lines = Lines();
  limits.time_set = true;  // the host's request set the target and the limit
  return Think(search_state, side, limits, listener).score;
}

}  // namespace tolvak::englib
