// Replays the interpreter fuzz corpus through the fuzz target's own function, so that
// every input once found interesting keeps running under the normal and sanitizer builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define TOLVAK_FUZZ_REPLAY
#include "../../fuzz/fuzz_shell.cpp"
#include "search/search.h"

namespace tolvak {
namespace {

TEST(ShellFuzzCorpus, EveryCorpusFileRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(TOLVAK_TEST_DATA) / ".." / "fuzz" / "corpus" / "shell";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    testing::internal::CaptureStdout();
    EXPECT_EQ(FuzzShellInput(bytes.data(), bytes.size()), 0);
    testing::internal::GetCapturedStdout();
    ++files;
  }
  EXPECT_GT(files, 0);
  InitializeTables();
}

// The driver does what the main loop does: commands run, other lines are moves, and
// the lines that would end the program are passed over.
TEST(ShellFuzzCorpus, DriverRunsCommandsAndMakesMoves) {
  const std::string text = "sd 6\nquit\ne4\nend\ne5\nNf3\nbogus move\n";
  testing::internal::CaptureStdout();
  FuzzShellInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(depth_limit, 6);
  EXPECT_EQ(side_to_move, kBlack);
  EXPECT_EQ(move_number, 2);
  EXPECT_EQ(search_state.pos.board[F3], KNIGHT);
  EXPECT_EQ(search_state.pos.board[E5], -PAWN);
  EXPECT_NE(out.find("search depth set to 6."), std::string::npos);
  depth_limit = 0;
}

}  // namespace
}  // namespace tolvak
