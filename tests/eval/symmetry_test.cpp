// Oracles that need no hand-worked values: a position and its colour mirror score the
// same for the mirrored side and root side, and the cached pawn record never changes a
// score. Checked on fixed positions and on every position of seeded random games.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace tolvak {
namespace {

using evaltest::LoadAndPrepare;
using evaltest::Mirror;

constexpr int kFull = 99999;

// Opposite-coloured bishops halve by an arithmetic shift, which rounds towards minus
// infinity: a score and its mirror may then differ by one.
int Tolerance(const Position& pos) {
  auto dark = [](Bitboard b) {
    for (int s = 0; s < 64; ++s) {
      if (b & (uint64_t{1} << (63 - s))) return ((s >> 3) + (s & 7)) % 2 == 0;
    }
    return false;
  };
  const bool opposite = pos.white_pieces <= 8 && pos.black_pieces <= 8 &&
                        __builtin_popcountll(pos.w_bishop) == 1 &&
                        __builtin_popcountll(pos.b_bishop) == 1 && dark(pos.w_bishop) != dark(pos.b_bishop);
  return opposite ? 1 : 0;
}

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - -",
    "r4rk1/1ppq1ppp/p1np1n2/4p3/2B1P1b1/2NP1N2/PPPQ1PPP/R4RK1 w - -",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 b - -",
    "4r1k1/1p3pp1/p1p4p/8/3P4/P1P3P1/5P1P/4R1K1 w - -",
    "r2qk2r/Bpp2ppp/8/8/8/8/PPP2PPP/R2QK2R w KQkq -",
    "8/5k2/3p4/1p1Pp3/pP2Pp2/P4P2/8/6K1 w - -",
    "8/1p4kp/p5p1/8/8/P5P1/1P4KP/8 b - -",
    "8/8/4k3/8/2P5/8/5K2/8 w - -",
    "6k1/5p2/6p1/8/7P/8/5PK1/3r4 w - -",
    "8/8/8/4k3/8/8/8/R3K3 w - -",
    "8/8/8/8/3k4/8/8/1NB1K3 w - -",
    "8/P7/8/8/8/8/7p/k6K w - -",
    "4k3/5b2/3p4/8/4P3/2B5/3P4/4K3 w - -",
    "8/8/3k4/8/8/2K5/3P4/8 b - -",
};

TEST(Symmetry, MirrorPositionsScoreTheSame) {
  for (const char* fen : kPositions) {
    const std::string mirror = Mirror(fen);
    for (int root : {kWhite, kBlack}) {
      for (int side : {kWhite, kBlack}) {
        LoadAndPrepare(fen, root);
        const int v = ScorePosition(search_state, 1, side, -kFull, kFull);
        const int tolerance = Tolerance(search_state.pos);
        LoadAndPrepare(mirror, Flip(root));
        const int m = ScorePosition(search_state, 1, Flip(side), -kFull, kFull);
        EXPECT_LE(std::abs(v - m), tolerance) << fen << " | " << mirror << " side " << side << " root " << root;
      }
    }
  }
}

TEST(Symmetry, OpeningPhasePositionsScoreTheSame) {
  const char* openings[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
      "rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq -",
      "rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
  };
  for (const char* fen : openings) {
    const std::string mirror = Mirror(fen);
    for (int root : {kWhite, kBlack}) {
      evaltest::Load(fen);
      SetGamePhase(search_state, 1);
      evaltest::Prepare(root);
      ASSERT_EQ(search_state.eval.opening_phase, 1) << fen;
      const int v = ScorePosition(search_state, 1, kWhite, -kFull, kFull);
      evaltest::Load(mirror);
      SetGamePhase(search_state, 1);
      evaltest::Prepare(Flip(root));
      const int m = ScorePosition(search_state, 1, kBlack, -kFull, kFull);
      EXPECT_EQ(v, m) << fen << " root " << root;
    }
  }
}

// The colour mirror of the game position, built on the board directly.
void MirrorGamePosition(SearchState& st) {
  int8_t board[64];
  for (int s = 0; s < 64; ++s) board[s ^ 56] = static_cast<int8_t>(-st.pos.board[s]);
  std::memcpy(st.pos.board, board, sizeof board);
  PlyState& ps = st.ply_state[0];
  std::swap(ps.castle_white, ps.castle_black);
  if (ps.ep_square) ps.ep_square = static_cast<uint8_t>(ps.ep_square ^ 56);
  RebuildBitboards(st, ps);
  st.ply_state[1] = ps;
}

// Two rules are not colour-symmetric by design: Black's backward test also looks at a
// pawn stopped by its own pawn, and a race between two runners with Black to move
// counts Black's moves one lower (which shows in the size of the winning score).
bool SymmetryExempt(const Position& pos) {
  if ((pos.w_pawn & (pos.w_pawn << 8)) || (pos.b_pawn & (pos.b_pawn << 8))) return true;
  return pos.white_pieces == 0 && pos.black_pieces == 0 && pos.w_pawn && pos.b_pawn;
}

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

int ScoreFresh(SearchState& st, int ply, int side) {
  std::memset(&st.eval.pawn_record, 0, sizeof st.eval.pawn_record);
  if (PawnHashEntry* slot = PawnTableSlot(st.pos.pawn_hash_key)) slot->key = 0;
  return ScorePosition(st, ply, side, -kFull, kFull);
}

TEST(Symmetry, RandomGamesKeepCacheAndMirrorConsistent) {
  const char* starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - -",
      "4r1k1/1p3pp1/p1p4p/8/3P4/P1P3P1/5P1P/4R1K1 w - -",
  };
  SearchWorker& st = search_state;
  int positions = 0, mirrored = 0;
  uint32_t seed = 12345;
  for (const char* fen : starts) {
    for (int game = 0; game < 6; ++game) {
      LoadAndPrepare(fen, kWhite);
      int side = game_record.side_to_move;
      for (int ply = 0; ply < 60; ++ply) {
        Move moves[kMaxGeneratedMoves];
        Move* end = GenCaptures(st, 1, side, moves);
        end = GenNonCaptures(st, 1, side, end);
        Move legal[kMaxGeneratedMoves];
        int n = 0;
        // Every child, as the search reaches it: the score with whatever record the
        // state holds equals the score computed from nothing.
        for (Move* m = moves; m < end; ++m) {
          DoMove(st, 1, *m, side);
          if (!InCheck(st, side)) {
            legal[n++] = *m;
            const int cached = ScorePosition(st, 2, Flip(side), -kFull, kFull);
            ASSERT_EQ(cached, ScoreFresh(st, 2, Flip(side))) << fen << " game " << game << " ply " << ply;
            ++positions;
          }
          UndoMove(st, 1, *m, side);
        }
        if (n == 0) break;
        // The game position and its mirror, for both roots.
        if (!SymmetryExempt(st.pos)) {
          for (int root : {kWhite, kBlack}) {
            search_state.root_side = root;
            const int v = ScoreFresh(st, 1, side);
            MirrorGamePosition(st);
            search_state.root_side = Flip(root);
            const int m = ScoreFresh(st, 1, Flip(side));
            MirrorGamePosition(st);
            ASSERT_LE(std::abs(v - m), Tolerance(st.pos)) << fen << " game " << game << " ply " << ply << " root " << root;
          }
          search_state.root_side = kWhite;
          ++mirrored;
        }
        DoRootMove(st, legal[NextRandom(seed) % n], side);
        st.ply_state[1] = st.ply_state[0];
        side = Flip(side);
      }
    }
  }
  EXPECT_GT(positions, 10000);
  EXPECT_GT(mirrored, 300);
}

}  // namespace
}  // namespace tolvak
