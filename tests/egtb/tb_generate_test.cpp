// Generated tables checked position by position with the kit's own move generator:
// every value must follow from the values after each legal move (a mate distance is
// one more than the best reply's), which pins the table down completely.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "tb_test_util.h"

namespace tolvak {
namespace {

// The stored value of the kit position, read from the tables held in memory.
Dtm Held() {
  int id, colour;
  long index;
  if (!TablebaseLocate(kit.position.board, kit.position.active, &id, &colour, &index)) return {3, 0};
  const std::vector<int8_t>* t = GeneratedTable(id, colour);
  if (t == nullptr) return {3, 0};
  return FromByte((*t)[static_cast<size_t>(index)]);
}

// Calls f for every legal placement of the men (codes) with either side to move.
template <typename F>
void ForEveryPosition(const std::vector<int>& codes, F&& f) {
  int sq[4] = {0, 0, 0, 0};
  const int n = static_cast<int>(codes.size());
  long total = 1;
  for (int i = 0; i < n; ++i) total *= 64;
  for (long k = 0; k < total; ++k) {
    long x = k;
    bool clash = false;
    int16_t board[64];
    for (auto& b : board) b = kKitEmpty;
    for (int i = 0; i < n; ++i) {
      sq[i] = static_cast<int>(x % 64);
      x /= 64;
      if (board[sq[i]] != kKitEmpty) clash = true;
      board[sq[i]] = static_cast<int16_t>(codes[static_cast<size_t>(i)]);
    }
    if (clash) continue;
    for (int active = 0; active < 2; ++active) {
      KitSetPosition(board, active, 0, -1, 0, 1);
      if (KitPositionLegal()) f();
    }
  }
}

class TbGenerate : public ::testing::Test {
 protected:
  void SetUp() override {
    KitStartup();
    dir_ = ScratchDir("gen");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    ReleaseGeneratedTables();
    KitShutdown();
    SetTablebasePath("./TB");
    RemoveDir(dir_);
  }
  std::string dir_;
};

TEST_F(TbGenerate, ThreeMenTablesAreConsistentEverywhere) {
  ASSERT_TRUE(GenerateInto(dir_, {"KQK", "KRK", "KPK", "KBK", "KNK"}));
  struct Case {
    std::vector<int> men;
    int longest_moves;  // the longest mate, in moves
  } cases[] = {{{WK, WQ, BK}, 10}, {{WK, WR, BK}, 16}, {{WK, WP, BK}, 28}, {{WK, WB, BK}, 0}, {{WK, WN, BK}, 0}};
  for (const Case& c : cases) {
    long checked = 0, wins = 0;
    int longest = 0;
    ForEveryPosition(c.men, [&] {
      Dtm stored = Held();
      ASSERT_NE(stored.kind, 3) << KitText();
      Dtm implied = FromMoves(Held);
      ASSERT_EQ(stored, implied) << "at " << KitText() << " stored " << stored.kind << "/" << stored.plies
                                 << " implied " << implied.kind << "/" << implied.plies;
      if (stored.kind == 1) ++wins;
      longest = std::max(longest, (stored.plies + 1) / 2);
      ++checked;
    });
    EXPECT_GT(checked, 100000);
    EXPECT_EQ(longest, c.longest_moves);
    if (c.longest_moves) {
      EXPECT_GT(wins, checked / 4);
    }
  }
}

TEST_F(TbGenerate, ProbeAgreesWithSymmetricAndColourReversedImages) {
  ASSERT_TRUE(GenerateInto(dir_, {"KPK", "KRK"}));
  SetTablebasePath(dir_.c_str());
  std::mt19937 rng(7);
  for (const std::vector<int>& men : {std::vector<int>{WK, WP, BK}, std::vector<int>{WK, WR, BK},
                                      std::vector<int>{BK, BP, WK}, std::vector<int>{BK, BR, WK}}) {
    int checked = 0;
    while (checked < 3000) {
      int16_t board[64];
      for (auto& b : board) b = kKitEmpty;
      int sq[3];
      for (int i = 0; i < 3; ++i) {
        do sq[i] = static_cast<int>(rng() % 64);
        while (board[sq[i]] != kKitEmpty);
        board[sq[i]] = static_cast<int16_t>(men[static_cast<size_t>(i)]);
      }
      int active = static_cast<int>(rng() % 2);
      KitSetPosition(board, active, 0, -1, 0, 1);
      if (!KitPositionLegal()) continue;
      ++checked;
      Dtm v = Probed();
      ASSERT_NE(v.kind, 3);
      ASSERT_EQ(v, Held());
      // The colour-reversed image: men mirrored top to bottom, colours and turn exchanged.
      int16_t flipped[64];
      for (int s = 0; s < 64; ++s) {
        int c = board[s ^ 56];
        flipped[s] = static_cast<int16_t>(c == kKitEmpty ? c : (c < 6 ? c + 6 : c - 6));
      }
      KitSetPosition(flipped, active ^ 1, 0, -1, 0, 1);
      ASSERT_EQ(Probed(), v);
      // The file mirror holds for every table; the others only without pawns.
      int16_t mirrored[64];
      for (int s = 0; s < 64; ++s) mirrored[s] = board[s ^ 7];
      KitSetPosition(mirrored, active, 0, -1, 0, 1);
      ASSERT_EQ(Probed(), v);
      bool pawns = men[1] == WP || men[1] == BP;
      if (!pawns) {
        for (int s = 0; s < 64; ++s) mirrored[s] = board[((s & 7) << 3) | (s >> 3)];
        KitSetPosition(mirrored, active, 0, -1, 0, 1);
        ASSERT_EQ(Probed(), v);
        for (int s = 0; s < 64; ++s) mirrored[s] = board[s ^ 56];
        KitSetPosition(mirrored, active, 0, -1, 0, 1);
        ASSERT_EQ(Probed(), v);
      }
    }
  }
  CloseTablebaseFiles();
}

// Four men: the tables agree with their moves at sampled positions, and the longest
// mates are the known 33 (KBNK), 35 (KQKR) and 19 (KBBK, two men of one kind) moves.
// One test per table, so that a parallel run spreads them over the processors.
struct FourMenCase {
  const char* name;
  std::vector<int> men;
  int longest_moves;
};
void PrintTo(const FourMenCase& c, std::ostream* out) { *out << c.name; }

class TbGenerateFourMen : public TbGenerate, public ::testing::WithParamInterface<FourMenCase> {};

TEST_P(TbGenerateFourMen, TableAgreesWithItsMoves) {
  const FourMenCase& c = GetParam();
  TbGenStats stats{};
  char error[256];
  ASSERT_TRUE(GenerateTablebase(c.name, dir_.c_str(), nullptr, &stats, error, sizeof error)) << error;
  EXPECT_EQ((stats.longest_plies + 1) / 2, c.longest_moves) << c.name;
  EXPECT_EQ(stats.positions, tb_descriptors[FindTablebaseByName(c.name)].size);
  SetTablebasePath(dir_.c_str());
  const int checked = 20000;
  const long decided = CheckSampledPositions(c.men, checked, 11);
  EXPECT_GT(decided, checked / 3) << c.name;  // same-coloured bishops draw
  CloseTablebaseFiles();
}

INSTANTIATE_TEST_SUITE_P(Tables, TbGenerateFourMen,
                         ::testing::Values(FourMenCase{"KBNK", {WK, WB, WN, BK}, 33},
                                           FourMenCase{"KQKR", {WK, WQ, BK, BR}, 35},
                                           FourMenCase{"KBBK", {WK, WB, WB, BK}, 19}),
                         [](const ::testing::TestParamInfo<FourMenCase>& p) { return std::string(p.param.name); });

TEST_F(TbGenerate, RefusesWhatItCannotMake) {
  char error[256];
  EXPECT_FALSE(GenerateTablebase("KXK", dir_.c_str(), nullptr, nullptr, error, sizeof error));
  EXPECT_STREQ(error, "unknown tablebase name: KXK");
  EXPECT_FALSE(GenerateTablebase("KRPPKR", dir_.c_str(), nullptr, nullptr, error, sizeof error));
  EXPECT_STREQ(error, "unknown tablebase name: KRPPKR");
  EXPECT_FALSE(GenerateTablebase("KQK", (dir_ + "/absent").c_str(), nullptr, nullptr, error, sizeof error));
  EXPECT_NE(std::string(error).find("cannot create"), std::string::npos) << error;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The workers share the passes over a table; whatever order they settle positions in,
// the files are the same bytes as with one thread (KPK with its promotions, KRKN
// without pawns, KBBK with two men of one kind), dependencies included.
TEST_F(TbGenerate, ThreadsWriteTheSameFiles) {
  const std::string one = dir_ + "/one", many = dir_ + "/many";
  ASSERT_EQ(mkdir(one.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(many.c_str(), 0755), 0);
  SetTbGenThreads(1);
  ASSERT_TRUE(GenerateInto(one, {"KPK", "KRKN", "KBBK"}));
  ReleaseGeneratedTables();
  SetTbGenThreads(4);
  EXPECT_EQ(TbGenThreads(), 4);
  const bool made = GenerateInto(many, {"KPK", "KRKN", "KBBK"});
  SetTbGenThreads(1);
  ASSERT_TRUE(made);
  const std::vector<std::string> names = DirEntries(one);
  EXPECT_EQ(names, DirEntries(many));
  EXPECT_EQ(names.size(), 2u * 8);  // the three and KK, KNK, KBK, KRK, KQK they lead into
  for (const std::string& n : names) {
    const std::string a = FileBytes(one + "/" + n), b = FileBytes(many + "/" + n);
    EXPECT_FALSE(a.empty()) << n;
    EXPECT_TRUE(a == b) << n << " differs between 1 and 4 threads";
  }
}

// A file-size limit stops the second table halfway: the call fails with the reason,
// and neither a part of it nor a temporary file is left; the first table is whole.
TEST_F(TbGenerate, FailedWriteLeavesNoPartialTable) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{50000, 50000};  // KQK's 40960 bytes fit, KPK's 131072 do not
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    char error[256];
    if (!GenerateTablebase("KQK", dir_.c_str(), nullptr, nullptr, error, sizeof error)) _exit(4);
    if (GenerateTablebase("KPK", dir_.c_str(), nullptr, nullptr, error, sizeof error)) _exit(5);
    const std::string want = "cannot write " + dir_ + "/KPK.tbw: File too large";
    _exit(want == error ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> names = DirEntries(dir_);
  // KPK's dependencies were written before it, each whole.
  EXPECT_EQ(names, (std::vector<std::string>{"KBK.tbb", "KBK.tbw", "KK.tbb", "KK.tbw", "KNK.tbb", "KNK.tbw",
                                              "KQK.tbb", "KQK.tbw", "KRK.tbb", "KRK.tbw"}));
  EXPECT_EQ(FileBytes(dir_ + "/KQK.tbw").size(), 40960u);
  EXPECT_EQ(FileBytes(dir_ + "/KQK.tbb").size(), 40960u);
}

}  // namespace
}  // namespace tolvak
