// Shared helpers of the search tests: set-up from FEN, a capturing message sink, and a
// brute-force mate finder that uses the board code alone (an oracle independent of the
// search).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/search_display.h"

namespace tolvak::testing_support {

inline std::string& CapturedMessages() {
  static std::string text;
  return text;
}
inline void CaptureSink(int, const char* text) { CapturedMessages() += text; }

// Tables once per test binary; every test starts from quiet output and default settings.
inline void PrepareEngine() {
  static bool ready = false;
  if (!ready) {
    InitializeTables();
    MirrorPieceTables();
    ready = true;
  }
  SetMessageSink(CaptureSink);
  CapturedMessages().clear();
  // Searches run outside Think (Search, quiesce, the time allocation) report to the
  // worker's listener: the console's, so that the tests see its text.
  search_state.listener = &ConsoleListener();
  // Everything but the progress lines and move numbers, which tests ask for themselves.
  display_option_mask = 4095 & ~(kMsgMoves | kMsgMoveNum);
  search_settings.noise_level = 10000;
  search_settings.trace_depth = 0;
  search_settings.depth_limit = 0;
  computer_opponent = true;
  draw_score = 0;
  search_settings.root_move_filter = 0;
  search_settings.solution_count = 0;
  search_settings.search_style = SearchStyle::kClassic;
  strong_features = kStrongAll;
}

// The profiles a search test runs in, with their names for the test names.
inline constexpr SearchStyle kBothStyles[] = {SearchStyle::kClassic, SearchStyle::kStrong};
inline std::string StyleName(SearchStyle style) { return style == SearchStyle::kStrong ? "strong" : "classic"; }

// Loads a FEN (placement, side, castling, en passant) as "setboard" would.
inline void LoadPosition(const char* fen) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", fen);
  const char* words[8];
  int n = 0;
  for (char* p = std::strtok(buffer, " "); p && n < 8; p = std::strtok(nullptr, " ")) words[n++] = p;
  LoadFen(search_state, n, words, false);
  search_state.ply_state[1] = search_state.ply_state[0];
}

inline std::vector<Move> LegalMoves(SearchState& st, int ply, int side) {
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, ply, side, list);
  end = GenNonCaptures(st, ply, side, end);
  std::vector<Move> legal;
  for (Move* p = list; p < end; ++p) {
    DoMove(st, ply, *p, side);
    if (!InCheck(st, side)) legal.push_back(*p);
    UndoMove(st, ply, *p, side);
  }
  return legal;
}

inline bool IsCheckmate(SearchState& st, int ply, int side) {
  return InCheck(st, side) && LegalMoves(st, ply, side).empty();
}

// True when `side` can force mate within `moves` moves (AND/OR search over legal moves).
inline bool CanMateIn(SearchState& st, int ply, int side, int moves) {
  for (const Move m : LegalMoves(st, ply, side)) {
    DoMove(st, ply, m, side);
    bool forced = true;
    const std::vector<Move> replies = LegalMoves(st, ply + 1, Flip(side));
    if (replies.empty()) {
      forced = InCheck(st, Flip(side)) != 0;
    } else if (moves <= 1) {
      forced = false;
    } else {
      for (const Move r : replies) {
        DoMove(st, ply + 1, r, Flip(side));
        const bool mates = CanMateIn(st, ply + 2, side, moves - 1);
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

// Plays the root line on the board and reports whether it ends with the side to move
// checkmated; the moves are taken back.
inline bool LineEndsInMate(SearchState& st, int side) {
  const PV line = st.pv[0];
  int s = side;
  int made = 0;
  bool all_legal = true;
  for (int ply = 1; ply <= line.path_length; ++ply) {
    if (!IsLegalMove(st, ply, s, line.path[ply])) {
      all_legal = false;
      break;
    }
    DoMove(st, ply, line.path[ply], s);
    ++made;
    s = Flip(s);
  }
  const bool mate = all_legal && IsCheckmate(st, made + 1, s);
  for (int ply = made; ply >= 1; --ply) {
    s = Flip(s);
    UndoMove(st, ply, line.path[ply], s);
  }
  return mate;
}

inline std::string Coordinates(Move m) {
  if (!m) return "none";
  std::string s;
  s += static_cast<char>('a' + File(MoveFrom(m)));
  s += static_cast<char>('1' + Rank(MoveFrom(m)));
  s += static_cast<char>('a' + File(MoveTo(m)));
  s += static_cast<char>('1' + Rank(MoveTo(m)));
  return s;
}

}  // namespace tolvak::testing_support
