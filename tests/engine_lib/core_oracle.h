// Checks made with the board code of the core linked into the test itself (a separate
// copy from the library's): legality of reported lines, move counts, forced mates by
// brute force, and the console program's own fixed-depth search.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "engine_lib/encoding.h"
#include "eval/eval.h"
#include "search/search.h"

namespace tolvak::englib::testing_host {

inline void DiscardText(int, const char*) {}

// The tables are built on the first call only, while the message sink is set on every call, so
// output stays discarded even if the sink was replaced in between.
inline void PrepareCore() {
  static bool ready = false;
  if (!ready) {
    InitializeTables();
    MirrorPieceTables();
    ready = true;
  }
  SetMessageSink(DiscardText);
}

// Cuts a copy of the FEN into at most eight words, because strtok writes into the text it splits.
// Returns false when the core counts an error in the position.
inline bool LoadCorePosition(const char* fen) {
  PrepareCore();
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", fen);
  const char* words[8];
  int n = 0;
  for (char* p = std::strtok(buffer, " "); p && n < 8; p = std::strtok(nullptr, " ")) words[n++] = p;
  LoadFen(search_state, n, words, false);
  // The helpers below make their first move at ply 1, so the state loaded at ply 0 has to stand
  // there too.
  search_state.ply_state[1] = search_state.ply_state[0];
  return CountPositionErrors(search_state, 0) == 0;
}

// Generates captures, appends the other moves behind them, and keeps a move if the mover's king is
// not in check once it is made. Each trial is undone, so the position is unchanged on return.
inline std::vector<Move> LegalAt(int ply, int side) {
  SearchWorker& st = search_state;
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, ply, side, list);
  end = GenNonCaptures(st, ply, side, end);
  std::vector<Move> out;
  for (Move* p = list; p < end; ++p) {
    DoMove(st, ply, *p, side);
    if (!InCheck(st, side)) out.push_back(*p);
    UndoMove(st, ply, *p, side);
  }
  return out;
}

// Compares in the host's encoding; 0 means that no legal move matches.
inline Move MatchHostMove(const HostMove& h, int ply, int side) {
  for (Move m : LegalAt(ply, side)) {
    const HostMove e = HostMoveFromEngine(m);
    if (SameHostMove(e, h)) return m;
  }
  return 0;
}

// Every move of the line is legal in turn from the position.
inline bool LineIsLegal(const char* fen, const std::vector<HostMove>& moves) {
  if (!LoadCorePosition(fen)) return false;
  int side = game_record.side_to_move;
  std::vector<Move> made;
  bool legal = true;
  // Move i is made at ply i + 1; moves that would reach kPlyCutoff are left unchecked and do not
  // make the line illegal.
  for (size_t i = 0; i < moves.size() && i + 1 < static_cast<size_t>(kPlyCutoff); ++i) {
    const int ply = static_cast<int>(i) + 1;
    const Move m = MatchHostMove(moves[i], ply, side);
    if (!m) {
      legal = false;
      break;
    }
    DoMove(search_state, ply, m, side);
    made.push_back(m);
    side = Flip(side);
  }
  // Undoing runs backwards from the last move made, and the side flips first because it stands at
  // the next mover.
  for (size_t i = made.size(); i-- > 0;) {
    side = Flip(side);
    UndoMove(search_state, static_cast<int>(i) + 1, made[i], side);
  }
  return legal;
}

inline int LegalMoveCount(const char* fen) {
  if (!LoadCorePosition(fen)) return -1;
  return static_cast<int>(LegalAt(1, game_record.side_to_move).size());
}

// The side to move at `ply` mates within n of its moves, whatever the defence.
inline bool MatesWithin(int n, int ply, int side) {
  SearchWorker& st = search_state;
  for (Move m : LegalAt(ply, side)) {
    DoMove(st, ply, m, side);
    const std::vector<Move> replies = LegalAt(ply + 1, Flip(side));
    bool forced;
    if (replies.empty()) {
      // With no reply left, check means mate; without check it is stalemate, which does not count.
      forced = InCheck(st, Flip(side)) != 0;
    } else if (n <= 1) {
      forced = false;
    } else {
      forced = true;
      for (Move r : replies) {
        DoMove(st, ply + 1, r, Flip(side));
        const bool mates = MatesWithin(n - 1, ply + 2, side);
        UndoMove(st, ply + 1, r, Flip(side));
        if (!mates) {
          forced = false;
          break;
        }
      }
    }
    UndoMove(st, ply, m, side);
    if (forced) return true;
  }
  return false;
}

// The first move mates within exactly n moves (and not sooner).
inline int MateLengthAfter(const char* fen, const HostMove& first, int max_moves) {
  if (!LoadCorePosition(fen)) return -1;
  SearchWorker& st = search_state;
  const int side = game_record.side_to_move;
  const Move m = MatchHostMove(first, 1, side);
  if (!m) return -1;
  DoMove(st, 1, m, side);
  int length = 0;
  const std::vector<Move> replies = LegalAt(2, Flip(side));
  if (replies.empty()) {
    length = InCheck(st, Flip(side)) ? 1 : 0;
  } else {
    // MatesWithin counts the moves after the first one, hence n + 1: if every reply allows mate in
    // 1, the length is 2. Since n grows from 1, the first hit is the shortest; the result stays 0
    // if no mate is found within max_moves.
    for (int n = 1; n < max_moves && !length; ++n) {
      bool all = true;
      for (Move r : replies) {
        DoMove(st, 2, r, Flip(side));
        const bool mates = MatesWithin(n, 3, side);
        UndoMove(st, 2, r, Flip(side));
        if (!mates) {
          all = false;
          break;
        }
      }
      if (all) length = n + 1;
    }
  }
  UndoMove(st, 1, m, side);
  return length;
}

}  // namespace tolvak::englib::testing_host
