// Make and unmake entry points (the work is in make_inline.h) and the game-level
// root move with its repetition list.
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/make_inline.h"
#include "board/output.h"

namespace tolvak {

void ReportCapturedKing(int ply, Move m) {
  PrintMessage(kMsgGeneral, "captured a king\n");
  PrintMessage(kMsgGeneral, "piece=%d,from=%d,to=%d,captured=%d\n", MovePiece(m), MoveFrom(m), MoveTo(m),
               MoveCaptured(m));
  PrintMessage(kMsgGeneral, "ply=%d\n", ply);
  ShowBoardForDiagnostics(true);
}

void DoMove(SearchState& st, int ply, Move m, int side) {
  if (side == kWhite) {
    DoMoveT<kWhite>(st, ply, m);
  } else {
    DoMoveT<kBlack>(st, ply, m);
  }
}

void UndoMove(SearchState& st, int ply, Move m, int side) {
  if (side == kWhite) {
    UndoMoveT<kWhite>(st, ply, m);
  } else {
    UndoMoveT<kBlack>(st, ply, m);
  }
}

void AppendRepetition(SearchState& st, int side, uint64_t key) {
  int& count = st.rep_count[side];
  if (count >= kRepetitionListSize) {
    // A full list drops its oldest signature: the newest ones decide repetitions.
    std::memmove(&st.rep_list[side][0], &st.rep_list[side][1], sizeof(uint64_t) * (kRepetitionListSize - 1));
    count = kRepetitionListSize - 1;
  }
  st.rep_list[side][count++] = key;
}

void DoRootMove(SearchState& st, Move m, int side) {
  DoMove(st, 0, m, side);
  PlyState& ps = st.ply_state[1];
  if (ps.reversible_plies == 0) st.rep_count[0] = st.rep_count[1] = 0;
  if (ps.castle_white < 0) ps.castle_white = 0;
  if (ps.castle_black < 0) ps.castle_black = 0;
  st.ply_state[0] = ps;
  AppendRepetition(st, side ^ 1, st.pos.hash_key);
}

}  // namespace tolvak
