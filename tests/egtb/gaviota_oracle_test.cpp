// The generated KQK, KRK and KPK tables against an independent set of distance-to-mate
// tables (Debian's gaviotatb data, read with libgaviotatb), position by position.
// Both count mate distances; the other set counts plies, ours moves.
#include "tb_test_util.h"

#ifdef TOLVAK_HAVE_GAVIOTA
extern "C" {
#include <gtb-probe.h>
}
#endif

namespace tolvak {
namespace {

#ifdef TOLVAK_HAVE_GAVIOTA

constexpr const char* kGaviotaDir = "/usr/share/gaviotatb/gtb4";

// The library is opened once for the whole suite, while each test generates our tables afresh into
// its own scratch directory and points the engine there. The static members carry the library's
// state from suite setup to every test.
class GaviotaOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Looks for one known table before touching the library. Without it paths_ stays null and
    // ready_ false, so tests skip and suite teardown has nothing to release.
    FILE* f = std::fopen((std::string(kGaviotaDir) + "/kqk.gtb.cp4").c_str(), "rb");
    if (f == nullptr) return;
    std::fclose(f);
    paths_ = tbpaths_init();
    paths_ = tbpaths_add(paths_, kGaviotaDir);
    tb_init(0, tb_CP4, paths_);
    tbcache_init(8 * 1024 * 1024, 0);
    // Bit 0 of the availability mask means that at least some three-piece tables were found.
    ready_ = tb_is_initialized() != 0 && (tb_availability() & 1) != 0;
  }
  static void TearDownTestSuite() {
    if (paths_ == nullptr) return;
    tbcache_done();
    tb_done();
    paths_ = tbpaths_done(paths_);
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "gaviotatb tables not found in " << kGaviotaDir;
    KitStartup();
    dir_ = ScratchDir("gtb");
    ASSERT_TRUE(GenerateInto(dir_, {"KQK", "KRK", "KPK"}));
    SetTablebasePath(dir_.c_str());
  }
  void TearDown() override {
    // Teardown runs even after SetUp has skipped, when no tables or directory were made.
    if (!ready_) return;
    CloseTablebaseFiles();
    ReleaseGeneratedTables();
    KitShutdown();
    SetTablebasePath("./TB");
    RemoveDir(dir_);
  }
  static const char** paths_;
  static bool ready_;
  std::string dir_;
};

const char** GaviotaOracle::paths_ = nullptr;
bool GaviotaOracle::ready_ = false;

// Translates the kit's piece type to the library's code; whatever is not listed becomes a king.
unsigned char GaviotaPiece(int type) {
  switch (type) {
    case kKitPawn: return tb_PAWN;
    case kKitKnight: return tb_KNIGHT;
    case kKitBishop: return tb_BISHOP;
    case kKitRook: return tb_ROOK;
    case kKitQueen: return tb_QUEEN;
    default: return tb_KING;
  }
}

TEST_F(GaviotaOracle, EveryPositionAgrees) {
  struct Case {
    int extra;  // White's man besides the king
  } cases[] = {{WQ}, {WR}, {WP}};
  for (const Case& c : cases) {
    long compared = 0, mates = 0;
    for (int wk = 0; wk < 64; ++wk)
      for (int x = 0; x < 64; ++x)
        for (int bk = 0; bk < 64; ++bk) {
          // Distinct squares leave 64 * 63 * 62 = 249984 placements, each tried with both sides to
          // move.
          if (wk == x || wk == bk || x == bk) continue;
          int16_t board[64];
          for (auto& b : board) b = kKitEmpty;
          board[wk] = WK;
          board[x] = static_cast<int16_t>(c.extra);
          board[bk] = BK;
          for (int active = 0; active < 2; ++active) {
            KitSetPosition(board, active, 0, -1, 0, 1);
            if (!KitPositionLegal()) continue;
            // Square numbers go to the library unchanged, so both sides must number the board
            // alike. Each list ends with its terminator.
            unsigned ws[3] = {static_cast<unsigned>(wk), static_cast<unsigned>(x), tb_NOSQUARE};
            unsigned bs[2] = {static_cast<unsigned>(bk), tb_NOSQUARE};
            unsigned char wp[3] = {tb_KING, GaviotaPiece(KitCodeType(c.extra)), tb_NOPIECE};
            unsigned char bp[2] = {tb_KING, tb_NOPIECE};
            unsigned info = 0, plies = 0;
            // The hard probe may read from disk when the cache misses; zero means no answer.
            int ok = tb_probe_hard(active == kKitWhite ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE,
                                   tb_NOCASTLE, ws, bs, wp, bp, &info, &plies);
            ASSERT_TRUE(ok) << KitText();
            int expected;  // our score for the side to move
            if (info == tb_DRAW) {
              expected = 0;
            } else {
              // True also when Black mates with Black to move, as both comparisons are then false.
              bool mover_wins = (info == tb_WMATE) == (active == kKitWhite);
              // Plies to mate: odd for the winner to move, even for the loser.
              int moves = mover_wins ? static_cast<int>(plies + 1) / 2 : static_cast<int>(plies) / 2;
              // Mate in 3 plies is 2 moves and scores 32764; being mated in 2 plies is 1 move and
              // scores -32765. Already mated gives -32767.
              expected = mover_wins ? 32768 - 2 * moves : 2 * moves - 32767;
              ++mates;
            }
            ASSERT_EQ(ProbeTablebase(), expected) << KitText() << " info " << info << " plies " << plies;
            ++compared;
          }
        }
    // These floors keep the test from passing on a loop that skipped nearly everything or met
    // mostly draws.
    EXPECT_GT(compared, 100000);
    EXPECT_GT(mates, compared / 4);
  }
}

#else

TEST(GaviotaOracle, EveryPositionAgrees) {
  GTEST_SKIP() << "libgaviotatb-dev is not installed; install gaviotatb and libgaviotatb-dev to run";
}

#endif

}  // namespace
}  // namespace tolvak
