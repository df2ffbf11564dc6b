// Numeric command arguments: a word that is no number is refused with the command's
// usage line and changes nothing; the numbers front ends send read as they always
// did; numbers out of range are held to what the clock arithmetic takes, and said so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/draw_offers.h"
#include "shell/search_display.h"
#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"

#include "support/run_line.h"

namespace tolvak {
namespace {

// Checks numeric arguments at two levels: the three word readers on their own, then whole command
// lines passed through RunLine, whose return code and output are compared along with the global
// settings they write. The fixture puts those globals back to a known control before and after
// each of its tests, since commands change state shared by the whole process. Settings takes a
// snapshot that shows whether a refused line changed anything, and Allocate turns the current
// settings into a time budget, so limits are judged by what the search would get.
TEST(NumericArgs, WholeWordsOnly) {
  struct Case {
    const char* word;
    // The three readers differ: the integer and decimal ones take a sign, only the decimal one
    // takes a point, and only the clock one takes colons, but no sign.
    bool as_int, as_decimal, as_clock;
  };
  const Case cases[] = {
      {"12", true, true, true},     {"-3", true, true, false},    {"+7", true, true, false},
      {"1.5", false, true, false},  {".5", false, true, false},   {"3.", false, true, false},
      {"2:30", false, false, true}, {"1:00:00", false, false, true}, {"abc", false, false, false},
      {"", false, false, false},    {"-", false, false, false},   {".", false, false, false},
      {"12abc", false, false, false}, {"5m", false, false, false}, {"1x30", false, false, false},
      {"1.5.2", false, false, false}, {"--1", false, false, false}, {":30", false, false, false},
  };
  for (const Case& c : cases) {
    // -99 is the value of no word in the table, so a reader that writes before it refuses would be
    // noticed.
    int i = -99, t = -99;
    double d = -99;
    EXPECT_EQ(ReadIntArg(c.word, &i), c.as_int) << c.word;
    EXPECT_EQ(ReadDecimalArg(c.word, &d), c.as_decimal) << c.word;
    EXPECT_EQ(ReadClockArg(c.word, &t), c.as_clock) << c.word;
    // A refused word leaves the value alone.
    if (!c.as_int) {
      EXPECT_EQ(i, -99) << c.word;
    }
    if (!c.as_decimal) {
      EXPECT_EQ(d, -99) << c.word;
    }
    if (!c.as_clock) {
      EXPECT_EQ(t, -99) << c.word;
    }
  }
  int i = 0, t = 0;
  double d = 0;
  ASSERT_TRUE(ReadIntArg("99999999999", &i));
  EXPECT_EQ(i, 2147483647);  // saturated, as ParseInt reads it
  ASSERT_TRUE(ReadDecimalArg("-2.25", &d));
  // Exact comparison is fine here, as -2.25 has an exact binary form.
  EXPECT_EQ(d, -2.25);
  ASSERT_TRUE(ReadClockArg("2:30", &t));
  // Minutes and seconds are folded into seconds: 2 * 60 + 30.
  EXPECT_EQ(t, 150);
}

class CommandArguments : public testing::Test {
 protected:
  // Runs once, before the first SetUp, which already loads a position and runs commands.
  static void SetUpTestSuite() {
    InitializeTables();
    InstallConsole();
  }
  void SetUp() override {
    ResetToStartPosition(search_state);
    game_state.thinking = game_state.pondering = false;
    // The mode decides how "time" is read: as hundredths left on the clock under xboard, as a
    // description of the controls otherwise.
    game_state.xboard_mode = game_state.ics_mode = false;
    open_files.log_file = nullptr;
    // 60 moves in 30 minutes is the baseline that the operator test calculates with.
    RunLine("level 60 30 0");
    // Zero switches the fixed time per move off, so the allocation works from the control again.
    RunLine("st 0");
    RunLine("sd 0");
    clock_settings.operator_time = 0;
  }
  // Setting up once more on the way out keeps changed clocks and limits from reaching later tests.
  void TearDown() override { SetUp(); }
};

// Every setting a numeric command of the interpreter writes.
std::vector<int64_t> Settings() {
  // All values are widened to int64_t, which holds both the int settings and the unsigned entry
  // counts, so two snapshots compare in one step. A setting a new command writes has to be added
  // here, or the refusal test cannot see it change.
  return {clock_settings.time_mode,
          clock_settings.tc_moves,
          clock_settings.tc_time,
          clock_settings.tc_secondary_moves,
          clock_settings.tc_secondary_time,
          clock_settings.moves_to_control,
          clock_settings.my_time_left,
          clock_settings.opponent_time_left,
          clock_settings.increment,
          clock_settings.operator_time,
          clock_settings.surplus_threshold,
          clock_settings.usage_percent,
          clock_settings.fixed_move_time,
          search_settings.depth_limit,
          search_settings.tb_limit_setting,
          search_settings.noise_level,
          search_settings.trace_depth,
          draw_score,
          search_settings.check_extension,
          search_settings.one_reply_extension,
          main_trans_table.entries,
          main_pawn_table.entries,
          resign_threshold,
          kibitz_level,
          whisper_level,
          ics_channel,
          game_loop_state.program_rating,
          game_loop_state.opponent_rating,
          game_loop_state.auto232_delay,
          game_record.move_number,
          clock_settings.clock_kind};
}

TEST_F(CommandArguments, AWordThatIsNoNumberChangesNothing) {
  struct Case {
    const char* line;
    const char* usage;
    // Needed because "time" has two forms with different usage lines, one for each mode.
    bool xboard;
  };
  // Several rows put the bad word last, as in "level 40 5 x": the valid words before it must not
  // be stored either, so a command has to read all its arguments before it writes. Some usage
  // lines name another spelling than the one typed, for example "tb" for "egtb". "st -5" is a
  // number, but a negative one is refused in the same way.
  const Case cases[] = {
      {"level abc def ghi", "usage:  level <nmoves> <stime> <inc>\n", false},
      {"level 40 5 x", "usage:  level <nmoves> <stime> <inc>\n", false},
      {"level 40 2:3x 0", "usage:  level <nmoves> <stime> <inc>\n", false},
      {"sd abc", "usage:  sd <depth>\n", false},
      {"depth abc", "usage:  depth <n>\n", false},
      {"time abc/def", "usage:  time cpu|elapsed|<controls>\n", false},
      {"time 40/30/x/60", "usage:  time cpu|elapsed|<controls>\n", false},
      {"time 40/30/20/60/x", "usage:  time cpu|elapsed|<controls>\n", false},
      {"time abc", "usage:  time <hundredths>\n", true},
      {"otim abc", "usage:  otime <time(unit=.01 secs))>\n", true},
      {"st abc", "usage:  st <time>\n", false},
      {"st -5", "usage:  st <time>\n", false},
      {"egtb abc", "usage:  tb <n>\n", false},
      {"resign abc", "usage:  resign [<pawns>]\n", false},
      {"settc 20 abc 5", "usage:  settc <moves> <ctime> <otime>\n", false},
      {"clock 10 abc", "usage:  clock [<ctime> [<otime>]]\n", false},
      {"clock 1x30", "usage:  clock [<ctime> [<otime>]]\n", false},
      {"timeleft 1000 abc", "usage:  timeleft <wtime> <btime>\n", false},
      {"operator abc", "usage:  operator <seconds>\n", false},
      {"surplus abc", "usage:  surplus [<minutes>]\n", false},
      {"usage abc", "usage:  usage <percentage>\n", false},
      {"ext/incheck=abc", "usage:  ext/name=n\n", false},
      {"drawscore abc", "usage:  drawscore <n>\n", false},
      {"noise abc", "usage:  noise <n>\n", false},
      {"trace abc", "usage:  trace <depth>\n", false},
      {"hash abc", "usage:  hash <n>[K|M]\n", false},
      {"hashp 1.5M", "usage:  hashp <n>[K|M]\n", false},
      {"kibitz abc", "usage:  kibitz <level>\n", false},
      {"whisper abc", "usage:  whisper <level>\n", false},
      {"channel abc", "usage:  channel <n> [title]\n", false},
      {"rating 2000 abc", "usage:  rating <tolvak> <opponent>\n", false},
      {"delay abc", "usage:  delay <n>\n", false},
      {"mn abc", "usage:  mn <move_number>\n", false},
      {"reset abc", "usage:  reset <movenumber>\n", false},
      {"perft abc", "usage:  perftest <depth>\n", false},
      {"test suite.txt 3x", "usage:  test <filename> [exitcnt]\n", false},
      {"bench 5x", "usage:  bench [depth]   (depth 1 to 30)\n", false},
  };
  for (const Case& c : cases) {
    game_state.xboard_mode = c.xboard;
    // Taken anew for each row, so a change is reported against the line that caused it and not
    // against all rows after it.
    const std::vector<int64_t> before = Settings();
    const Result r = RunLine(c.line);
    game_state.xboard_mode = false;
    EXPECT_EQ(r.code, 1) << c.line;
    // Compared whole: a refused command prints its usage line and nothing else.
    EXPECT_EQ(r.out, c.usage) << c.line;
    EXPECT_EQ(Settings(), before) << c.line;
  }
}

TEST_F(CommandArguments, FrontEndNumbersReadAsBefore) {
  struct Case {
    const char* line;
    // Points at the global the line should write and is read only after the command has run. The
    // same line may appear in several rows, each looking at another variable.
    int* variable;
    int expected;
  };
  // Times are kept in hundredths of a second. "level" takes minutes, or minutes and seconds: 5
  // gives 5 * 60 * 100 = 30000, 2:30 gives 15000 and 0.5 gives 3000. Its increment is in seconds,
  // so 1.5 gives 150. Under xboard "time" and "otim" are already in hundredths and are stored as
  // they come, even below zero.
  const Case cases[] = {
      {"level 40 5 0", &clock_settings.tc_time, 30000},
      {"level 40 5 0", &clock_settings.tc_moves, 40},
      {"level 0 2:30 1.5", &clock_settings.tc_time, 15000},
      {"level 0 2:30 1.5", &clock_settings.increment, 150},
      {"level 0 2:30 1.5", &clock_settings.time_mode, 1},
      {"level 0 0.5 0", &clock_settings.tc_time, 3000},
      {"time 12345", &clock_settings.my_time_left, 12345},
      {"time -50", &clock_settings.my_time_left, -50},
      {"otim 6789", &clock_settings.opponent_time_left, 6789},
      {"st 10", &clock_settings.fixed_move_time, 1000},
      {"sd 8", &search_settings.depth_limit, 8},
      {"time 40/120/20/60/5", &clock_settings.increment, 500},
      {"time 40/120/20/60/5", &clock_settings.tc_secondary_time, 360000},
      {"time sd/30", &clock_settings.tc_time, 180000},
  };
  for (const Case& c : cases) {
    // The mode is picked by the start of the line, so "time 40/..." and "time sd/30" run in
    // console mode. A new xboard row such as "time 2000" would match none of these prefixes and
    // need one of its own.
    game_state.xboard_mode = std::strncmp(c.line, "time 1", 6) == 0 ||
                             std::strncmp(c.line, "time -", 6) == 0 || std::strncmp(c.line, "otim", 4) == 0;
    RunLine(c.line);
    game_state.xboard_mode = false;
    EXPECT_EQ(*c.variable, c.expected) << c.line;
  }
}

// The budget the allocation gives the next move: what the limits set here lead to.
void Allocate() {
  // Catches whatever the allocation prints and throws it away. GoogleTest allows one capture of
  // standard output at a time, so a caller must have closed its own first.
  testing::internal::CaptureStdout();
  AllocateTime(search_state, SettingsLimits(SearchKind::kMove), ConsoleListener());
  testing::internal::GetCapturedStdout();
}

TEST_F(CommandArguments, HugeCommandLineControlStillLeavesTimeToThink) {
  testing::internal::CaptureStdout();
  // Both words are too large for an int; they must end at the limits and not wrap to something
  // small or negative.
  EXPECT_TRUE(SetCommandLineControl("99999999999", "99999999999"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "time control limited to 100000 moves in 100000 minutes.\n");
  EXPECT_EQ(clock_settings.tc_moves, 100000);
  // 100000 minutes * 60 * 100 is 600 million hundredths, which still fits a 32-bit int.
  EXPECT_EQ(clock_settings.tc_time, 600000000);
  // Set by hand so that the allocation spreads the time over the whole control. That averages
  // 600000000 / 100000 = 6000 hundredths a move, far above the 100 asked for below.
  clock_settings.moves_to_control = clock_settings.tc_moves;
  Allocate();
  EXPECT_GE(search_state.target_time, 100) << "at least a second per move";

  testing::internal::CaptureStdout();
  EXPECT_TRUE(SetCommandLineControl("40", "5"));
  // A control within the limits is taken silently; text appears only when something was cut down
  // or refused.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(clock_settings.tc_time, 30000);

  testing::internal::CaptureStdout();
  // The first word is valid and only the second is not, yet the pair is refused as one and the
  // earlier 30000 stays.
  EXPECT_FALSE(SetCommandLineControl("40", "5x"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR \"40 5x\" is no time control (<moves> <minutes>)\n");
  EXPECT_EQ(clock_settings.tc_time, 30000);
}

TEST_F(CommandArguments, FixedTimeBelowTheClockStepIsTheShortestStepNotNone) {
  struct Case {
    const char* line;
    int expected;
    const char* reply;
  };
  // 0.001 seconds is a tenth of a hundredth and would be cut to 0, which means no fixed time at
  // all, so it is raised to 1. Only a plain 0 switches the setting off. The last two rows stand on
  // either side of the upper limit: 100000.5 is reduced with a message, 100000 is taken without
  // one.
  const Case cases[] = {
      {"st 0.001", 1, "0.001 seconds is below the clock's resolution: using 0.01.\nsearch time set to 0.01.\n"},
      {"st 0", 0, "search time set to 0.00.\n"},
      {"st 99999999", 10000000, "search time limited to 100000 seconds.\nsearch time set to 100000.00.\n"},
      {"st 100000.5", 10000000, "search time limited to 100000 seconds.\nsearch time set to 100000.00.\n"},
      {"st 100000", 10000000, "search time set to 100000.00.\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(clock_settings.fixed_move_time, c.expected) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
  }
  // The loop ended with 100000 seconds set, so the shortest step is entered again before the
  // budget is worked out.
  RunLine("st 0.001");
  Allocate();
  EXPECT_EQ(search_state.target_time, 1);
  // With a fixed time the target and the hard limit are the same value.
  EXPECT_EQ(search_state.absolute_limit, 1);
}

TEST_F(CommandArguments, OperatorTimeLeavesTheSearchABudget) {
  // 60 moves in 30 minutes: 30 seconds a move, so at most 15 for the operator.
  Result r = RunLine("operator 100");
  // 180000 hundredths over 60 moves is 3000 a move, and half of that is 1500.
  EXPECT_EQ(clock_settings.operator_time, 1500);
  EXPECT_EQ(r.out,
            "operator time limited to 15 seconds (half the average time per move).\n"
            "reserving 15 seconds per move for operator overhead.\n");
  Allocate();
  // If the operator's share could use up the whole average, nothing would be left for thinking.
  EXPECT_GT(search_state.target_time, 0);
  EXPECT_GT(search_state.absolute_limit, 0);
  r = RunLine("operator 10");
  // Below the cap the value is taken as given, and the line about the limit is not printed.
  EXPECT_EQ(clock_settings.operator_time, 1000);
  EXPECT_EQ(r.out, "reserving 10 seconds per move for operator overhead.\n");
}

TEST_F(CommandArguments, TableSizesSayWhatWasTakenAndWhy) {
  struct Case {
    const char* line;
    // Points at the live entry count, so a refused size shows up as the count left by the row
    // before.
    uint32_t* entries;
    uint32_t expected;
    const char* reply;
  };
  // The second sentence appears only when the size asked for is not used in full: 8388608 / 96 =
  // 87381, rounded down to 65536, while 6M fits exactly and needs no explanation. The pawn table
  // counts 20 bytes an entry, so 2097152 / 20 = 104857 also becomes 65536. One byte is less than
  // an entry, and the smallest table is made all the same.
  const Case cases[] = {
      {"hash 8M", &main_trans_table.entries, 65536,
       "hash table memory = 6M bytes.\nhash table holds 65536 entries of 96 bytes = 6291456 bytes: the largest "
       "power of two of entries that fits in 8388608 bytes.\n"},
      {"hash 6M", &main_trans_table.entries, 65536, "hash table memory = 6M bytes.\n"},
      {"hash 1000", &main_trans_table.entries, 65536, "ERROR.  Minimum hash table size is 64K bytes.\n"},
      {"hashp 1", &main_pawn_table.entries, 1,
       "pawn hash table memory = 0K bytes.\npawn hash table holds 1 entry of 20 bytes = 20 bytes: the smallest "
       "table.\n"},
      {"hashp 20", &main_pawn_table.entries, 1, "pawn hash table memory = 0K bytes.\n"},
      // 131072 entries are 2.5M bytes: the whole-megabyte form would say 2M.
      {"hashp 2560K", &main_pawn_table.entries, 131072, "pawn hash table memory = 2.5M bytes.\n"},
      {"hashp 2M", &main_pawn_table.entries, 65536,
       "pawn hash table memory = 1.2M bytes.\npawn hash table holds 65536 entries of 20 bytes = 1310720 bytes: "
       "the largest power of two of entries that fits in 2097152 bytes.\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(*c.entries, c.expected) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
  }
  // The fixture's SetUp runs no sizing command, so the usual sizes are restored here for the tests
  // that follow.
  RunLine("hash 6M");
  RunLine("hashp 640K");
}

TEST_F(CommandArguments, APathLongerThanItsSettingIsRefusedWhole) {
  // The argument table keeps 127 characters of a word: a longer path must not pass as
  // one cut to that length.
  open_files.startup_files_opened = false;
  // Room for the longest accepted path, 127 characters, and its closing zero.
  char saved[128];
  std::memcpy(saved, open_files.tb_path, sizeof saved);
  struct Case {
    size_t length;
    bool taken;
  };
  // The longest path that fits, the first that does not, and one far beyond the limit.
  for (const Case& c : {Case{127, true}, Case{128, false}, Case{300, false}}) {
    // Written again for each row, because the accepted path of the first row would otherwise still
    // be there when the refusals are checked.
    std::snprintf(open_files.tb_path, sizeof open_files.tb_path, "./TB");
    // The slash counts towards the length, hence one letter fewer.
    const std::string dir = "/" + std::string(c.length - 1, 't');
    const Result r = RunLine("tbpath=" + dir);
    if (c.taken) {
      EXPECT_EQ(open_files.tb_path, dir) << c.length;
      EXPECT_EQ(r.out, "") << c.length;
    } else {
      EXPECT_STREQ(open_files.tb_path, "./TB") << c.length;
      // Finding the text at position 0 means the output starts with it; the rest of the line,
      // where the path goes on, is left unchecked.
      EXPECT_EQ(r.out.rfind("ERROR:  path too long (at most 127 characters) [/ttt", 0), 0u) << r.out;
    }
  }
  // The fixture's SetUp does not set this path itself, so the test puts it back.
  std::memcpy(open_files.tb_path, saved, sizeof saved);
}

}  // namespace
}  // namespace tolvak
