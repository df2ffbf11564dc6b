// Whole-file writing: the old file survives every failed write, a device is written
// directly, and a successful write replaces the file with its mode and its link kept.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/whole_file.h"

namespace tolvak {
namespace {

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/whole_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const char* name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The names in the folder, sorted: a temporary file left behind shows here.
  std::string Listing() const {
    std::string out;
    FILE* ls = popen(("ls -A '" + dir_ + "'").c_str(), "r");
    for (int c; (c = std::fgetc(ls)) != EOF;) out += static_cast<char>(c);
    pclose(ls);
    return out;
  }
  static bool Save(const std::string& path, const std::string& text, int* error = nullptr) {
    WholeFileWriter w;
    if (!BeginWholeFile(w, path.c_str())) {
      if (error) *error = w.error;
      return false;
    }
    std::fputs(text.c_str(), w.file);
    const bool ok = FinishWholeFile(w);
    if (error) *error = w.error;
    return ok;
  }

  std::string dir_;
};

TEST_F(WholeFileTest, ReplacesAFileKeepingItsModeAndLink) {
  const std::string game = Path("game.pgn");
  EXPECT_TRUE(Save(game, "first\n"));
  EXPECT_EQ(Read(game), "first\n");
  chmod(game.c_str(), 0640);
  EXPECT_TRUE(Save(game, "second\n"));
  EXPECT_EQ(Read(game), "second\n");
  struct stat info;
  ASSERT_EQ(stat(game.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // Written through a link, the link stays and the file it names is replaced.
  const std::string link = Path("link.pgn");
  ASSERT_EQ(symlink("game.pgn", link.c_str()), 0);
  EXPECT_TRUE(Save(link, "third\n"));
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Read(game), "third\n");
  EXPECT_EQ(Listing(), "game.pgn\nlink.pgn\n");
}

TEST_F(WholeFileTest, RefusedTargetsChangeNothing) {
  int error = 0;
  EXPECT_FALSE(Save(dir_, "text", &error)) << "a directory";
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(Save(Path("missing/file.pgn"), "text", &error)) << "a folder that does not exist";
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(Listing(), "");
}

TEST_F(WholeFileTest, ADeviceIsWrittenDirectlyAndItsFailureReported) {
  int error = 0;
  EXPECT_FALSE(Save("/dev/full", "text\n", &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_TRUE(Save("/dev/null", "text\n", &error));
  EXPECT_EQ(error, 0);
}

// A file size limit fails the write part-way, as a full disk does: the old file must
// stand untouched and no temporary file may be left. Run in a child, which alone gets
// the limit.
TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFile) {
  const std::string game = Path("game.pgn");
  const std::string old_text(3000, 'o');
  Write(game, old_text);
  const struct {
    rlim_t limit;
    size_t size;
  } cases[] = {{0, 10}, {1024, 5000}, {4096, 100000}};
  for (const auto& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      int error = 0;
      const bool saved = Save(game, std::string(c.size, 'n'), &error);
      _exit(saved ? 1 : error != 0 ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "limit " << c.limit << ": status " << status << " (1: reported as saved, 2: no error given)";
    EXPECT_EQ(Read(game), old_text) << "limit " << c.limit;
    EXPECT_EQ(Listing(), "game.pgn\n") << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace tolvak
