// The generator's five-man path for real: KRNKR (168 million positions a side, about
// 1.7 GB while it is made) with every hardware thread, then sampled positions checked
// against their moves through the probe. Minutes of work, so labelled slow.
#include <thread>

#include "tb_test_util.h"

namespace tolvak {
namespace {

TEST(TbFiveMenSlow, GeneratedKrnkrAgreesWithItsMoves) {
  KitStartup();
  const std::string dir = ScratchDir("tb5");
  ASSERT_FALSE(dir.empty());
  SetTbGenThreads(static_cast<int>(std::thread::hardware_concurrency()));
  TbGenStats stats{};
  char error[256];
  const bool made = GenerateTablebase("KRNKR", dir.c_str(), nullptr, &stats, error, sizeof error);
  SetTbGenThreads(1);
  ReleaseGeneratedTables();
  EXPECT_TRUE(made) << error;
  if (made) {
    EXPECT_EQ(stats.positions, 10L * 64 * 64 * 64 * 64);
    // Rook and knight against rook is mostly drawn, yet many positions are decided:
    // by a capture of the lone rook, a fork, or a mate against the edge.
    EXPECT_GT(stats.wins[0], stats.positions / 20);
    EXPECT_GT(stats.losses[1], 0);
    SetTablebasePath(dir.c_str());
    const long decided = CheckSampledPositions({WK, WR, WN, BK, BR}, 20000, 3);
    EXPECT_GT(decided, 20000 / 20);
    CloseTablebaseFiles();
  }
  KitShutdown();
  SetTablebasePath("./TB");
  RemoveDir(dir);
}

}  // namespace
}  // namespace tolvak
