// Replays the PGN fuzz corpus through the fuzz target's own function, so that every
// input once found interesting keeps running under the normal (and sanitizer) builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define TOLVAK_FUZZ_REPLAY
#include "../../fuzz/fuzz_pgn.cpp"
#include "support/corpus.h"
#include "search/worker.h"

namespace tolvak {
namespace {

TEST(PgnFuzzCorpus, EveryCorpusFileRunsCleanly) {
  const int files = ReplayCorpus("pgn", [](const uint8_t* data, size_t size) {
    EXPECT_EQ(FuzzPgnInput(data, size), 0);
  });
  EXPECT_GT(files, 0);
}

// The corpus game is legal throughout: replayed, it must end with the position after
// its last move, which a broken reader or a skipped token would not reach.
TEST(PgnFuzzCorpus, LegalGameIsReplayedToTheEnd) {
  const char text[] = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {play 45%} 4. Ba4 Nf6 5. O-O Be7 1-0\n";
  FuzzPgnInput(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  EXPECT_EQ(game_record.move_number, 6);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(search_state.pos.board[G1], KING);
  EXPECT_EQ(search_state.pos.board[F1], ROOK);
  EXPECT_EQ(search_state.pos.board[E7], -BISHOP);
  EXPECT_EQ(search_state.pos.board[A4], BISHOP);
}

}  // namespace
}  // namespace tolvak
