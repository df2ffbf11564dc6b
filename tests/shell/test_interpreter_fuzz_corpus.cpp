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
#include "support/corpus.h"

namespace tolvak {
namespace {

TEST(ShellFuzzCorpus, EveryCorpusFileRunsCleanly) {
  const int files = ReplayCorpus("shell", [](const uint8_t* data, size_t size) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FuzzShellInput(data, size), 0);
    testing::internal::GetCapturedStdout();
  });
  EXPECT_GT(files, 0);
  InitializeTables();
}

// The epd commands are installed as at start-up: they see the driver's game.
TEST(ShellFuzzCorpus, DriverReachesTheEpdCommands) {
  const std::string text = "e4\nepdshow\nepdcomm pipe\n";
  testing::internal::CaptureStdout();
  FuzzShellInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"), std::string::npos) << out;
  EXPECT_EQ(out.find("Duplex"), std::string::npos) << out;  // the referee link is passed over
}

// The driver does what the main loop does: commands run, other lines are moves, and
// the lines that would end the program are passed over.
TEST(ShellFuzzCorpus, DriverRunsCommandsAndMakesMoves) {
  const std::string text = "sd 6\nquit\ne4\nend\ne5\nNf3\nbogus move\n";
  testing::internal::CaptureStdout();
  FuzzShellInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(search_settings.depth_limit, 6);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(game_record.move_number, 2);
  EXPECT_EQ(search_state.pos.board[F3], KNIGHT);
  EXPECT_EQ(search_state.pos.board[E5], -PAWN);
  EXPECT_NE(out.find("search depth set to 6."), std::string::npos);
  search_settings.depth_limit = 0;
}

}  // namespace
}  // namespace tolvak
