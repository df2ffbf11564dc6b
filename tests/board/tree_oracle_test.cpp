// The strongest oracle there is: at every node of small perft trees, every
// generated move passes MoveIsPseudoLegal, make leaves a position that
// CountPositionErrors accepts and that a rebuild from the board array does not
// change, unmake restores the Position byte for byte, the evasion generator
// yields exactly the legal moves when in check, and SAN text (short and long)
// parses back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "board/legal_moves.h"
#include "board/perft.h"
#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

// The placement, side and en passant square of a failing node, for the message.
std::string Fen(const SearchState& st, int ply, int side) {
  std::string text;
  for (int rank = 7; rank >= 0; --rank) {
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = st.pos.board[SquareOf(rank, file)];
      if (!code) {
        ++gap;
        continue;
      }
      if (gap) text += static_cast<char>('0' + gap);
      gap = 0;
      const char letter = " pnkxbrq"[code < 0 ? -code : code];
      text += code > 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
    if (gap) text += static_cast<char>('0' + gap);
    if (rank) text += '/';
  }
  text += side == kWhite ? " w" : " b";
  if (const int ep = st.ply_state[ply].ep_square) text += " ep=" + std::to_string(ep);
  return text;
}

struct Walk {
  SearchWorker& st = search_state;
  bool san = false;
  uint64_t nodes = 0, evasion_nodes = 0;
  int failures = 0;

  void Fail(const std::string& what) {
    if (++failures <= 5) ADD_FAILURE() << what;
  }

  void Node(int ply, int depth, int side) {
    ++nodes;
    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(st, ply, side, list);
    Move* captures_end = end;
    end = GenNonCaptures(st, ply, side, end);
    std::set<Move> unique(list, end);
    if (unique.size() != static_cast<size_t>(end - list)) Fail("a move generated twice");
    for (Move* it = list; it < captures_end; ++it) {
      if (!MoveCaptured(*it) && MovePromote(*it) != QUEEN) Fail("non-capture among captures");
    }
    for (Move* it = captures_end; it < end; ++it) {
      if (MoveCaptured(*it) && (MovePromote(*it) == 0 || MovePromote(*it) == QUEEN)) Fail("capture among non-captures");
    }

    Position before;
    std::memcpy(&before, &st.pos, sizeof before);
    const PlyState state_before = st.ply_state[ply];
    std::vector<Move> legal;
    for (Move* it = list; it < end; ++it) {
      const Move m = *it;
      if (MoveIsPseudoLegal(st, ply, side, m) != 1) Fail("generated move refused by MoveIsPseudoLegal");
      DoMove(st, ply, m, side);
      if (CountPositionErrors(st, ply + 1) != 0) Fail("inconsistent after DoMove");
      Position rebuilt;
      std::memcpy(&rebuilt, &st.pos, sizeof rebuilt);
      {
        // A rebuild from the board array and the new PlyState must change nothing.
        SearchState& s = st;
        Position saved;
        std::memcpy(&saved, &s.pos, sizeof saved);
        PlyState entry = s.ply_state[ply + 1];
        RebuildBitboards(s, entry);
        if (std::memcmp(&saved, &s.pos, sizeof saved) != 0) Fail("rebuild after DoMove differs");
        std::memcpy(&s.pos, &saved, sizeof saved);
      }
      const bool is_legal = !InCheck(st, side);
      if (is_legal) {
        legal.push_back(m);
        if (depth > 1) Node(ply + 1, depth - 1, side ^ 1);
      }
      UndoMove(st, ply, m, side);
      if (std::memcmp(&before, &st.pos, sizeof before) != 0) Fail("UndoMove did not restore the position");
      if (std::memcmp(&state_before, &st.ply_state[ply], sizeof state_before) != 0) Fail("PlyState changed");
    }

    {
      // The legal generator, which makes no move, must give exactly the moves that
      // survive make and the check test, and its count form the same number.
      Move own[kMaxGeneratedMoves];
      std::vector<Move> generated(own, GenLegalMoves(st, ply, side, own)), sorted_legal = legal;
      std::sort(generated.begin(), generated.end());
      std::sort(sorted_legal.begin(), sorted_legal.end());
      if (generated != sorted_legal) Fail("legal generator differs from make and test: " + Fen(st, ply, side));
      if (CountLegalMoves(st, ply, side) != static_cast<int>(legal.size())) Fail("legal count differs");
      if (std::memcmp(&before, &st.pos, sizeof before) != 0) Fail("legal generator changed the position");
    }
    if (InCheck(st, side)) {
      ++evasion_nodes;
      Move ev[kMaxGeneratedMoves];
      Move* ev_end = GenEvasions(st, ply, side, ev);
      std::vector<Move> evasions(ev, ev_end), sorted_legal = legal;
      std::sort(evasions.begin(), evasions.end());
      std::sort(sorted_legal.begin(), sorted_legal.end());
      if (evasions != sorted_legal) Fail("evasions differ from the legal moves");
    }
    if (san && ply < 4) {
      for (Move m : legal) {
        // MoveToSan and ParseMove work on the scratch plies; the tree is far below.
        // Both the short form and the long one ("output long") must read back.
        for (bool long_form : {false, true}) {
          game_record.output_long = long_form;
          std::string text = MoveToSan(st, m, ply, side);
          game_record.output_long = false;
          if (ParseMove(st, text.c_str(), ply, side, true) != m) Fail("SAN does not parse back: " + text);
        }
        if (IsLegalMove(st, ply, side, m) != 1) Fail("IsLegalMove refuses a legal move");
      }
      if (std::memcmp(&before, &st.pos, sizeof before) != 0) Fail("notation changed the position");
    }
  }
};

struct OracleCase {
  const char* fen;
  int depth;
};

const OracleCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 4},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1P/PPPBBPpP/R3K2R w KQkq -", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", 3},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 3},
    {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3", 4},     // en passant that answers a check
    {"8/8/8/K2pP2q/8/8/8/7k w - d6", 4},        // en passant pinned along the rank
    {"4k3/1P6/8/8/8/8/6p1/4K3 w - -", 4},      // promotions both ways
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 3},   // castling both sides
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -", 3},  // castling through and into attacked squares
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - -", 4},            // a double step that allows en passant on a pinned rank
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - -", 4},          // en passant by a pawn pinned on a diagonal
    {"8/5k2/8/2Pp4/2B5/1K6/8/8 w - d6", 4},         // en passant that uncovers a check
    {"4k3/4r3/8/3Q4/8/5n2/8/4K3 w - -", 4},          // double check: only the king moves
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -", 3},     // promotions with and without capture
};

TEST(TreeOracle, EveryNodeOfSmallTrees) {
  uint64_t evasion_nodes = 0;
  for (const OracleCase& c : kCases) {
    testing::SetUp(c.fen);
    Walk w;
    w.san = true;
    search_state.ply_state[1] = search_state.ply_state[0];
    w.Node(1, c.depth, game_record.side_to_move);
    EXPECT_EQ(w.failures, 0) << c.fen;
    EXPECT_GT(w.nodes, 100u) << c.fen;
    evasion_nodes += w.evasion_nodes;
  }
  // The evasion comparison must really have run.
  EXPECT_GT(evasion_nodes, 1000u);
}

}  // namespace
}  // namespace tolvak
