// Replays the fuzzer's seed corpus (and anything it found and we kept) through
// the same function the fuzz target runs, in the normal test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/fuzz_board_body.h"

namespace tolvak {
namespace {

TEST(FuzzCorpus, EveryFileKeepsTheInvariants) {
  const std::filesystem::path dir = std::filesystem::path(TOLVAK_TEST_DATA) / ".." / "fuzz" / "corpus" / "board";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::testing::internal::CaptureStdout();
    const int errors = fuzz::RunBoardInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors, 0) << entry.path() << " (invariant at fuzz_board_body.h line " << fuzz::failed_line << ")";
    ++files;
  }
  EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace tolvak
