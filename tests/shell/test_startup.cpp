// Start-up bookkeeping: log numbering, file names, game move records, new games.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/search_display.h"
#include "board/board.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace tolvak {
namespace {

// Gives each test a directory of its own and puts back the global file state afterwards. A test
// may leave log_file and game_move_file open: TearDown closes them before it deletes the
// directory.
class ScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so this must be a writable array, not a pointer to a
    // literal.
    char tmpl[] = "/tmp/tolvak_startup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::memcpy(saved_log_path_, open_files.log_path, sizeof saved_log_path_);
  }
  void TearDown() override {
    if (open_files.log_file) std::fclose(open_files.log_file);
    if (open_files.game_move_file) std::fclose(open_files.game_move_file);
    open_files.log_file = nullptr;
    open_files.game_move_file = nullptr;
    std::memcpy(open_files.log_path, saved_log_path_, sizeof saved_log_path_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void Touch(const std::string& name, const std::string& content = "x") {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& name) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "rb");
    // An empty file gives "" instead, so a comparison with "" also proves that the file exists.
    if (!f) return "<missing>";
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  }
  std::string dir_;
  char saved_log_path_[128];
};

TEST_F(ScratchDir, FreeLogNumber) {
  EXPECT_EQ(FindFreeLogNumber(dir_.c_str()), 1);
  for (int n = 1; n <= 5; n++) Touch("log.00" + std::to_string(n));
  EXPECT_EQ(FindFreeLogNumber(dir_.c_str()), 6);
  Touch("log.007");  // a gap: the first free number counts
  EXPECT_EQ(FindFreeLogNumber(dir_.c_str()), 6);
  // log.299 takes seven characters and the terminator, exactly 8.
  char name[8];
  for (int n = 6; n < 300; n++) {
    std::snprintf(name, sizeof name, "log.%03d", n);
    Touch(name);
  }
  EXPECT_EQ(FindFreeLogNumber(dir_.c_str()), 300);
}

TEST(NumberedName, FitsOrRefuses) {
  char out[64];
  EXPECT_TRUE(BuildNumberedName(out, sizeof out, ".", "log", 7));
  EXPECT_STREQ(out, "./log.007");
  EXPECT_TRUE(BuildNumberedName(out, sizeof out, "dir", "game", 123));
  EXPECT_STREQ(out, "dir/game.123");
  // 54 letters, a slash and the 8 characters of game.299 make 63, which with the terminator fills
  // the 64 bytes exactly. One more letter is refused rather than cut.
  const std::string dir54(54, 'd');
  EXPECT_TRUE(BuildNumberedName(out, sizeof out, dir54.c_str(), "game", 299));
  const std::string dir55(55, 'd');
  EXPECT_FALSE(BuildNumberedName(out, sizeof out, dir55.c_str(), "game", 299));
}

TEST_F(ScratchDir, GameMoveRecordsSitAtTheirHalfMove) {
  // A record is ten bytes: the move right-aligned in nine, then a newline. Colour and number give
  // its place, ((number - 1) * 2, plus 1 for Black) * 10, so Black's 2nd move lies at (2 + 1) * 10
  // = 30.
  open_files.game_move_file = std::fopen((dir_ + "/game.001").c_str(), "wb+");
  ASSERT_NE(open_files.game_move_file, nullptr);
  RecordGameMove(kWhite, 1, "e4");
  RecordGameMove(kBlack, 1, "e5");
  RecordGameMove(kWhite, 2, "Nf3");
  RecordGameMove(kBlack, 2, "Nc6");
  RecordGameMove(kWhite, 3, "Bb5");
  RecordGameMove(kBlack, 3, "a6");
  // The file is read through a second stream while the first is still open, so the records must
  // already have been flushed.
  std::string s = Read("game.001");
  ASSERT_EQ(s.size(), 60u);
  EXPECT_EQ(s.substr(40, 10), "      Bb5\n");  // White's 3rd at byte 40
  EXPECT_EQ(s.substr(50, 10), "       a6\n");  // Black's 3rd at byte 50
  EXPECT_EQ(s.substr(0, 10), "       e4\n");
  // A take-back and a different move overwrite the record in place.
  RecordGameMove(kBlack, 2, "d6");
  s = Read("game.001");
  EXPECT_EQ(s.size(), 60u);
  EXPECT_EQ(s.substr(30, 10), "       d6\n");
  // An over-long text is cut rather than shifting the records after it.
  RecordGameMove(kWhite, 1, "abcdefghijklmnop");
  s = Read("game.001");
  EXPECT_EQ(s.size(), 60u);
  EXPECT_EQ(s.substr(0, 10), "abcdefghi\n");
}

TEST_F(ScratchDir, NewGameMovesOnWithoutOverwritingAnExistingLog) {
  InitializeTables();
  std::snprintf(open_files.log_path, sizeof open_files.log_path, "%s", dir_.c_str());
  Touch("log.002", "older log");
  open_files.log_file = std::fopen((dir_ + "/log.001").c_str(), "wb+");
  open_files.game_move_file = std::fopen((dir_ + "/game.001").c_str(), "wb+");
  open_files.log_number = 1;
  // BeginNewGame(true) remembers these two as the settings of the start. They are then changed to
  // 7 and 5, and BeginNewGame(false) has to bring 3 and 2 back.
  play_settings.learning_flags = 3;
  whisper_level = 2;
  BeginNewGame(true);
  play_settings.learning_flags = 7;
  whisper_level = 5;
  game_record.side_to_move = kBlack;
  game_record.move_number = 17;
  std::snprintf(search_state.last_line_text, sizeof search_state.last_line_text, "%s", " e4 e5 Nf3");
  BeginNewGame(false);
  EXPECT_EQ(search_state.last_line_text[0], '\0');  // nothing of the old game is kibitzed
  // Number 2 is taken by the older log, so the game after log 1 gets 3, for its log and its move
  // file alike.
  EXPECT_EQ(open_files.log_number, 3);
  EXPECT_EQ(Read("log.002"), "older log");
  EXPECT_EQ(Read("log.003"), "");
  EXPECT_EQ(Read("game.003"), "");
  EXPECT_EQ(play_settings.learning_flags, 3);  // the settings of the start are restored
  EXPECT_EQ(whisper_level, 2);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(clock_settings.my_time_left, clock_settings.tc_time);
  // Without a log the number stays and that game file starts afresh.
  std::fclose(open_files.log_file);
  // fclose leaves the pointer as it was. Null stands for "no log" and keeps TearDown from closing
  // the file a second time.
  open_files.log_file = nullptr;
  Touch("game.003", "stale");
  BeginNewGame(false);
  EXPECT_EQ(open_files.log_number, 3);
  EXPECT_EQ(Read("game.003"), "");
  play_settings.learning_flags = 7;
  whisper_level = 0;
}

// A new game greets a chess server and a front end, each in its own form (both when
// both modes are on), and hands the finished game to book learning once more when
// the program has left its book and book learning is on.
TEST_F(ScratchDir, NewGameGreetsAndTeachesTheBookOnce) {
  InitializeTables();
  std::snprintf(open_files.log_path, sizeof open_files.log_path, "%s", dir_.c_str());
  // Static, so that the lambda can reach them without a capture; the assignment below resets the
  // count if the test is repeated in one run.
  static int learned = 0;
  static int learned_depth = -1;
  learned = 0;
  game_loop_state.learning.learn_book = [](int, int, int depth) {
    learned++;
    learned_depth = depth;
  };
  struct Case {
    bool ics, xboard;
    int flags, moves_out_of_book;
    const char* greeting;
    int learned;
  };
  // Learning takes both the lowest bit of flags and a move out of book: 7 with 0 moves and 6 with
  // 3 moves give no call, 1 with 1 move gives one.
  const Case cases[] = {
      {false, false, 7, 3, "", 1},
      {true, false, 7, 0, "*whisper Hello from Tolvak v15.20 !\n", 0},
      {false, true, 6, 3, "kibitz Hello from Tolvak v15.20!\n", 0},
      {true, true, 1, 1, "*whisper Hello from Tolvak v15.20 !\nkibitz Hello from Tolvak v15.20!\n", 1},
  };
  for (const Case& c : cases) {
    game_state.ics_mode = c.ics;
    game_state.xboard_mode = c.xboard;
    play_settings.learning_flags = c.flags;
    // Makes this row's flags the remembered settings; otherwise BeginNewGame(false) below would
    // restore those of an earlier row. The move count and learned are set after this call, so that
    // it cannot disturb them.
    BeginNewGame(true);
    game_record.moves_since_book = c.moves_out_of_book;
    learned = 0;
    testing::internal::CaptureStdout();
    BeginNewGame(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.greeting) << c.ics << c.xboard;
    EXPECT_EQ(learned, c.learned) << c.flags << " " << c.moves_out_of_book;
    // Without a call learned_depth still holds its value from an earlier row.
    if (c.learned) {
      EXPECT_EQ(learned_depth, 0);
    }
    EXPECT_EQ(game_record.moves_since_book, 0);
  }
  game_state.ics_mode = game_state.xboard_mode = false;
  game_loop_state.learning.learn_book = nullptr;
  play_settings.learning_flags = 7;
  // Remembers 7 as the starting flags in place of the last row's 1, for tests that begin a new
  // game later.
  BeginNewGame(true);
}

}  // namespace
}  // namespace tolvak
