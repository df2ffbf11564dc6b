// Every move of the built-in book, checked by the program's own search: at a fixed
// depth no book move may be more than half a pawn worse than the best move (the best of
// a search of the position and of the book moves' own scores).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "book/polyglot.h"
#include "search/hash.h"
#include "search/search.h"

namespace tolvak {

// The limit is inclusive: a loss of 50 passes and 51 fails.
constexpr int kWorstLoss = 50;  // centipawns

// Builds four fields, placement, side, castling and en passant, and no move counters. The castling
// rights and en passant square come from ply_state[ply], so ply must be the entry that belongs to
// the current board.
inline std::string Fen(const SearchState& st, int ply, int side) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = st.pos.board[8 * rank + file];
      if (!code) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      const char letter = " pnkkbrq"[code < 0 ? -code : code];
      fen += code > 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  const PlyState& ps = st.ply_state[ply];
  fen += side == kWhite ? " w " : " b ";
  std::string castle;
  // Only a positive value grants rights: bit 1 is the king's side and bit 2 the queen's. Zero or a
  // negative value adds no letter.
  if (ps.castle_white > 0 && (ps.castle_white & 1)) castle += 'K';
  if (ps.castle_white > 0 && (ps.castle_white & 2)) castle += 'Q';
  if (ps.castle_black > 0 && (ps.castle_black & 1)) castle += 'k';
  if (ps.castle_black > 0 && (ps.castle_black & 2)) castle += 'q';
  fen += castle.empty() ? "-" : castle;
  fen += ' ';
  if (ps.ep_square) {
    fen += static_cast<char>('a' + File(ps.ep_square));
    fen += static_cast<char>('1' + Rank(ps.ep_square));
  } else {
    fen += '-';
  }
  return fen;
}

// after and san run in parallel: entry i of both belongs to the same book move.
struct BookPosition {
  std::string fen;
  std::vector<std::string> after;  // the position after each book move
  std::vector<std::string> san;
};

inline void CheckBookAtDepth(int depth) {
  InitializeTables();
  ResizeTable(2 * 1024 * 1024);
  SetMessageSink([](int, const char*) {});
  std::vector<BookPosition> positions;
  // The walk only collects positions as text, and the searches start once it has ended, so they do
  // not depend on the walk's state.
  WalkPolyglotBook(BuiltInBook(), kPlyStates - 2, [&](const PolyglotVisit& v) {
    BookPosition p;
    p.fen = Fen(*v.st, v.ply, v.side);
    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(*v.st, v.ply, v.side, list);
    end = GenNonCaptures(*v.st, v.ply, v.side, end);
    for (Move* m = list; m < end; ++m) {
      if (!FindBookRecord(*v.cluster, BookKeyOfMove(*v.st, v.ply, v.side, *m))) continue;
      p.san.push_back(MoveToSan(*v.st, *m, v.ply, v.side));
      DoMove(*v.st, v.ply, *m, v.side);
      // After DoMove the new rights and en passant square are in the next ply's entry and the
      // other side is to move. UndoMove must follow before the next candidate is tried.
      p.after.push_back(Fen(*v.st, v.ply + 1, Flip(v.side)));
      UndoMove(*v.st, v.ply, *m, v.side);
    }
    positions.push_back(p);
  });
  // Without this floor, a walk that found few or no positions would pass with nothing checked.
  ASSERT_GT(positions.size(), 1000u);
  int failures = 0;
  for (const BookPosition& p : positions) {
    FixedDepthResult best{};
    ASSERT_TRUE(RunFixedDepthSearch(p.fen.c_str(), depth, &best)) << p.fen;
    std::vector<int> scores;
    int top = best.score;
    for (const std::string& after : p.after) {
      FixedDepthResult reply{};
      ASSERT_TRUE(RunFixedDepthSearch(after.c_str(), depth - 1, &reply)) << after;
      // The reply is scored for the opponent, so its sign is turned; depth - 1 allows for the book
      // move already made. With a best of 30 and replies of -20 and 40, the moves score 20 and
      // -40, losing 10 and 70, so only the second fails.
      scores.push_back(-reply.score);
      // A book move may outscore the search of the position itself, and then it becomes the
      // standard for the others.
      if (-reply.score > top) top = -reply.score;
    }
    for (size_t i = 0; i < scores.size(); ++i) {
      if (top - scores[i] <= kWorstLoss) continue;
      ++failures;
      ADD_FAILURE() << p.fen << ": " << p.san[i] << " scores " << scores[i] << ", the best " << top;
    }
  }
  SetMessageSink(nullptr);
  std::printf("%zu book positions checked at depth %d, %d moves more than %d worse\n", positions.size(), depth,
              failures, kWorstLoss);
}

}  // namespace tolvak
