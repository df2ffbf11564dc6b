// A line that ended at an exact table hit continues with the table's moves, and the
// listener that shows and serves nothing.
#include "board/board.h"
#include "search/hash.h"
#include "search/search.h"

namespace tolvak {

namespace {

class Quiet final : public SearchListener {};

}  // namespace

void ExtendLineFromTable(SearchWorker& st, int side, PV& line) {
  if (line.path_source != 1) return;
  int s = side;
  int made = 0;
  for (int ply = 1; ply <= line.path_length && ply < kPlyCutoff; ++ply) {
    DoMove(st, ply, line.path[ply], s);
    ++made;
    s = Flip(s);
  }
  for (int ply = made + 1; ply < kPlyCutoff; ++ply) {
    int alpha = -kInfinity;
    int beta = kInfinity;
    int threat = 0;
    TableProbe(st, ply, 0, s, &alpha, &beta, &threat);
    const Move m = st.table_move[ply];
    if (!m || !IsLegalMove(st, ply, s, m)) break;
    bool repeated = false;
    for (int i = 1; i < ply; ++i)
      if (line.path[i] == m) repeated = true;
    if (repeated) break;
    line.path[ply] = m;
    line.path_length = static_cast<uint8_t>(ply);
    DoMove(st, ply, m, s);
    ++made;
    s = Flip(s);
  }
  for (int ply = made; ply >= 1; --ply) {
    s = Flip(s);
    UndoMove(st, ply, line.path[ply], s);
  }
}

SearchListener& QuietListener() {
  static Quiet quiet;
  return quiet;
}

}  // namespace tolvak
