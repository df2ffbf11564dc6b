// Replays the PGN fuzz corpus through the fuzz target's own function, so that every
// input once found interesting keeps running under the normal (and sanitizer) builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define TOLVAK_FUZZ_REPLAY
#include "../../fuzz/fuzz_pgn.cpp"

namespace tolvak {
namespace {

TEST(PgnFuzzCorpus, EveryCorpusFileRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(TOLVAK_TEST_DATA) / ".." / "fuzz" / "corpus" / "pgn";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(FuzzPgnInput(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

// The corpus game is legal throughout: replayed, it must end with the position after
// its last move, which a broken reader or a skipped token would not reach.
TEST(PgnFuzzCorpus, LegalGameIsReplayedToTheEnd) {
  const char text[] = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {play 45%} 4. Ba4 Nf6 5. O-O Be7 1-0\n";
  FuzzPgnInput(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  EXPECT_EQ(move_number, 6);
  EXPECT_EQ(side_to_move, kWhite);
  EXPECT_EQ(search_state.pos.board[G1], KING);
  EXPECT_EQ(search_state.pos.board[F1], ROOK);
  EXPECT_EQ(search_state.pos.board[E7], -BISHOP);
  EXPECT_EQ(search_state.pos.board[A4], BISHOP);
}

}  // namespace
}  // namespace tolvak
