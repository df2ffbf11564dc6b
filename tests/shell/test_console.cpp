// The console layer: argument splitting, clock texts, the line reader on real pipes,
// and where PrintMessage output goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"

namespace tolvak {
namespace {

// Runs of delimiters count as one break and give no empty words, so " \t;;=//  " splits into 0
// words. The count is both returned and left in nargs, and the words are left in the global args.
TEST(SplitArguments, LimitsAndDelimiters) {
  struct Case {
    std::string line;
    // Each character of this string separates words. "ext/incheck=0.5" gives 3 words when '/' and
    // '=' are in the set and 1 word when they are not.
    const char* delimiters;
    int words;
    const char* first;
    const char* last;
  };
  std::string forty;
  for (int i = 1; i <= 40; i++) forty += "w" + std::to_string(i) + " ";
  const std::string long_word(300, 'x');
  const Case cases[] = {
      {"", " \t;=/", 0, "", ""},
      {" \t;;=//  ", " \t;=/", 0, "", ""},
      {"level 40 0:30 0", " \t;=/", 4, "level", "0"},
      {"ext/incheck=0.5", " \t;=/", 3, "ext", "0.5"},
      {"ext/incheck=0.5", " \t;", 1, "ext/incheck=0.5", "ext/incheck=0.5"},
      {"input=dir/file.txt", " \t=", 2, "input", "dir/file.txt"},
      {forty, " ", 32, "w1", "w32"},  // words 33 to 40 are dropped
      {"a " + long_word + " b", " ", 3, "a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    // The count has to be right before going on, because it is used below as an index into args.
    ASSERT_EQ(SplitArguments(c.line.c_str(), c.delimiters), c.words);
    EXPECT_EQ(nargs, c.words);
    // With no words, args[c.words - 1] would index before the array, so this case checks only that
    // slot 0 is empty.
    if (c.words == 0) {
      EXPECT_STREQ(args[0], "");
      continue;
    }
    EXPECT_STREQ(args[0], c.first);
    EXPECT_STREQ(args[c.words - 1], c.last);
    // Slots after the last word must not keep words of an earlier call. The 40-word case fills 32
    // slots and the case after it has 3 words, so "w4" and later ones must be gone by then.
    for (int i = c.words; i < kMaxArgs; i++) EXPECT_STREQ(args[i], "") << "slot " << i;
  }
  // A 300-character word is cut to the 127 characters a slot holds.
  SplitArguments(("a " + long_word + " b").c_str(), " ");
  EXPECT_EQ(std::strlen(args[1]), 127u);
  EXPECT_EQ(std::string(args[1]), long_word.substr(0, 127));
}

// The blank at index 100 leaves words of 100 and 1899 characters. The first fits its slot whole,
// and the second ends up at the slot limit of 127.
TEST(SplitArguments, LineLongerThanTheBufferIsCut) {
  std::string line(2000, 'y');
  line[100] = ' ';
  EXPECT_EQ(SplitArguments(line.c_str(), " "), 2);
  EXPECT_EQ(std::strlen(args[0]), 100u);
  EXPECT_EQ(std::strlen(args[1]), 127u);
}

// Each colon multiplies the sum so far by 60: "1:30:00" is (1 * 60 + 30) * 60 + 0 = 5400. An empty
// field counts as 0, so "2:" is 120 and ":5" is 5. A wrong character is reported and skipped,
// which makes "1x30" 130. Values too large for an int stop at 2147483647.
TEST(ParseClockTime, Table) {
  struct Case {
    const char* text;
    int value;
    bool complains;
  };
  const Case cases[] = {
      {"30", 30, false},          {"1:30", 90, false},  {"1:30:00", 5400, false},
      {"0:45", 45, false},        {"", 0, false},       {"1x30", 130, true},
      {"2:", 120, false},         {":5", 5, false},     {"99999999999999999999999", 2147483647, false},
      {"9999999:9999999:99", 2147483647, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseClockTime(c.text), c.value);
    const std::string out = testing::internal::GetCapturedStdout();
    // Compares in both directions: a good text that prints the complaint fails just as a bad text
    // that prints none.
    EXPECT_EQ(out.find("illegal character in time, please re-enter\n") != std::string::npos, c.complains) << out;
  }
}

// Parsing stops at the first character that does not belong to the number, and a text without a
// number gives 0. Integers out of range stop at the nearest int limit. The lowest int is written
// as a subtraction because 2147483648 itself does not fit an int.
TEST(ParseNumbers, IntegersAndDecimals) {
  EXPECT_EQ(ParseInt("42"), 42);
  EXPECT_EQ(ParseInt("-7x"), -7);
  EXPECT_EQ(ParseInt("8m"), 8);
  EXPECT_EQ(ParseInt("abc"), 0);
  EXPECT_EQ(ParseInt("123456789012345678901234567890"), 2147483647);
  EXPECT_EQ(ParseInt("-123456789012345678901234567890"), -2147483647 - 1);
  EXPECT_DOUBLE_EQ(ParseDecimal("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(ParseDecimal("2"), 2.0);
  EXPECT_DOUBLE_EQ(ParseDecimal("-1.25"), -1.25);
  EXPECT_DOUBLE_EQ(ParseDecimal(".75"), 0.75);
  EXPECT_DOUBLE_EQ(ParseDecimal("x"), 0.0);
}

// Feeds bytes through a real pipe into the line reader.
class LineReader : public testing::Test {
 protected:
  // Each test gets its own pipe, with the reader on its read end and the test writing to the
  // other.
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    ResetInputForTest(fds_[0]);
  }
  void TearDown() override {
    // CloseWriter sets the descriptor to -1, so it is not closed a second time here, when its
    // number might already belong to another file.
    if (fds_[1] >= 0) close(fds_[1]);
    UseStandardInput();
    ClearPendingInput();
    // The flag is global. PartialLineWaitsForItsNewline sets it, and it would otherwise carry over
    // into later tests.
    game_state.xboard_mode = false;
  }
  void Send(const std::string& bytes) {
    // Reader and writer share one thread, so the bytes must fit into the pipe at once; a write
    // larger than its capacity would block for good.
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    // Closing the only write end is what lets the reader see end of input instead of waiting for
    // more.
    close(fds_[1]);
    fds_[1] = -1;
  }
  std::string Next(int expected_code = 1) {
    char line[kLineSize];
    // The filler shows up in the result if the reader returns without storing a terminated string;
    // at end of input too, the line must come back empty.
    std::memset(line, 'Z', sizeof line);
    EXPECT_EQ(ReadInputLine(true, line), expected_code);
    return line;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(LineReader, CarriageReturnBecomesBlank) {
  Send("new\r\nsd 5\r\n");
  EXPECT_EQ(Next(), "new ");
  EXPECT_EQ(Next(), "sd 5 ");
}

TEST_F(LineReader, TwoLinesInOneReadNeedNoSecondRead) {
  Send("e4\ne5\n");
  EXPECT_EQ(Next(), "e4");
  // Nothing more is written: a second read would block, so this proves the line
  // came out of the pending buffer.
  EXPECT_EQ(Next(), "e5");
}

TEST_F(LineReader, PartialLineWaitsForItsNewline) {
  game_state.xboard_mode = true;  // lets the non-waiting reader poll a pipe
  Send("lev");
  char line[kLineSize];
  // The incomplete text stays with the reader, not in `line`: the call gives 0 and an empty
  // string, and "lev" is joined to "el 40 5 0" on the next call.
  EXPECT_EQ(ReadInputLine(false, line), 0);
  EXPECT_STREQ(line, "");
  Send("el 40 5 0\n");
  EXPECT_EQ(ReadInputLine(false, line), 1);
  EXPECT_STREQ(line, "level 40 5 0");
  EXPECT_EQ(ReadInputLine(false, line), 0);  // nothing waiting: returns at once
}

TEST_F(LineReader, LastLineWithoutNewlineStillCountsAtEndOfInput) {
  Send("first\nquit");
  CloseWriter();
  EXPECT_EQ(Next(), "first");
  EXPECT_EQ(Next(), "quit");
  EXPECT_TRUE(InputIsConsole());  // the ended stream was given up for standard input
}

TEST_F(LineReader, EndOfInputReportsMinusOne) {
  CloseWriter();
  EXPECT_EQ(Next(-1), "");
}

// The first 3000 bytes hold no newline, so the reader must hand out the cut line without waiting
// for one. It then has to remember that it is inside an overlong line and drop everything up to
// the newline, including the 2000 bytes sent later.
TEST_F(LineReader, OverlongLineIsCutAndItsRestDropped) {
  const std::string huge(5000, 'q');
  testing::internal::CaptureStdout();
  Send(huge.substr(0, 3000));
  const std::string first = Next();
  Send(huge.substr(3000) + "\nafter\n");
  const std::string second = Next();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, std::string(kPendingSize - 1, 'q'));
  EXPECT_EQ(second, "after");
  EXPECT_NE(out.find("input line longer than 511 characters"), std::string::npos);
}

// 510 characters and the newline make 511 bytes, the most that is taken without a cut. "next" must
// follow intact, not be dropped as the rest of a long line.
TEST_F(LineReader, LineOfExactlyTheLimitIsKeptWhole) {
  const std::string line(kPendingSize - 2, 'k');  // 510 characters and the newline
  Send(line + "\nnext\n");
  EXPECT_EQ(Next(), line);
  EXPECT_EQ(Next(), "next");
}

TEST_F(LineReader, BinaryGarbageNeverOverrunsAndNulBytesDoNotCutLines) {
  std::string garbage;
  // 37 is odd, so any 256 steps in a row produce each byte value once. The 4096 bytes thus contain
  // 16 NULs and 16 newlines.
  for (int i = 0; i < 4096; i++) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  // The length is given because the constructor would otherwise stop at the NUL. The reader turns
  // that byte into a blank.
  Send(std::string("ab\0cd\n", 6));
  EXPECT_EQ(Next(), "ab cd");
  testing::internal::CaptureStdout();
  Send(garbage);
  // The loop below uses waiting reads and ends only because the closed pipe reports end of input.
  CloseWriter();
  int lines = 0;
  char line[kLineSize];
  while (ReadInputLine(true, line) == 1) {
    EXPECT_LT(std::strlen(line), static_cast<size_t>(kPendingSize));
    lines++;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_GT(lines, 0);
}

// "input" from the console: the file's lines come first, then the console lines that
// had already been read after the command.
TEST(InputFile, ConsoleLinesWaitUntilTheFileEnds) {
  int console[2];
  int file[2];
  ASSERT_EQ(pipe(console), 0);
  ASSERT_EQ(pipe(file), 0);
  // Keeps the real standard input, which is put back at the end for the tests that follow.
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(console[0], STDIN_FILENO), STDIN_FILENO);
  close(console[0]);
  ResetInputForTest(STDIN_FILENO);
  const std::string typed = "input cmds\nsd 3\n";
  ASSERT_EQ(write(console[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const std::string in_file = "st 1\nst 2";
  ASSERT_EQ(write(file[1], in_file.data(), in_file.size()), static_cast<ssize_t>(in_file.size()));
  // The file must end for the reader to deliver "st 2", which has no newline, and to go back to
  // the console.
  close(file[1]);
  char line[kLineSize];
  ASSERT_EQ(ReadInputLine(true, line), 1);
  EXPECT_STREQ(line, "input cmds");
  // "sd 3" may already have been read together with the command, so the switch must set it aside
  // rather than lose it or serve it first.
  SetInputFile(file[0]);
  EXPECT_FALSE(InputIsConsole());
  ASSERT_EQ(ReadInputLine(true, line), 1);
  EXPECT_STREQ(line, "st 1");
  ASSERT_EQ(ReadInputLine(true, line), 1);
  EXPECT_STREQ(line, "st 2");
  EXPECT_TRUE(InputIsConsole());
  ASSERT_EQ(ReadInputLine(true, line), 1);
  EXPECT_STREQ(line, "sd 3");
  close(console[1]);
  EXPECT_EQ(ReadInputLine(true, line), -1);
  ASSERT_EQ(dup2(saved_stdin, STDIN_FILENO), STDIN_FILENO);
  close(saved_stdin);
  ClearPendingInput();
}

class MessageSink : public testing::Test {
 protected:
  void SetUp() override {
    InstallConsole();
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    saved_log_ = open_files.log_file;
    open_files.log_file = log_;
    saved_target_ = search_state.target_time;
    saved_left_ = clock_settings.my_time_left;
  }
  void TearDown() override {
    // The log pointer is put back before the temporary file is closed, so open_files does not keep
    // a closed stream.
    open_files.log_file = saved_log_;
    std::fclose(log_);
    display_option_mask = 4095;
    search_state.target_time = saved_target_;
    clock_settings.my_time_left = saved_left_;
  }
  std::string LogText() {
    std::fflush(log_);
    // Repositioning is required between writing and reading the same stream; it also starts the
    // read at the first byte.
    std::rewind(log_);
    std::string s;
    int c;
    while ((c = std::fgetc(log_)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }
  FILE* log_ = nullptr;
  FILE* saved_log_ = nullptr;
  int saved_target_ = 0;
  int saved_left_ = 0;
};

TEST_F(MessageSink, OptionsOffStillShowAlwaysAndStillLogGeneral) {
  for (const char* word : {"notime", "nochanges", "novariation", "nostats", "noextstats", "nomovenum",
                           "nomoves", "nogeneral"}) {
    std::snprintf(command_line_buffer, kLineSize, "display %s", word);
    testing::internal::CaptureStdout();
    ExecuteCommand(search_state.pos);
    testing::internal::GetCapturedStdout();
  }
  // The eight words clear the low eight bits, and bits 8 to 11 stay set.
  EXPECT_EQ(display_option_mask, 0xF00);
  // Empties the log of what the commands wrote. Flushing first keeps buffered text from arriving
  // after the cut, and rewinding keeps the next write from starting beyond the new end.
  std::fflush(log_);
  ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
  std::rewind(log_);
  search_state.target_time = 100;
  clock_settings.my_time_left = 180000;
  testing::internal::CaptureStdout();
  PrintMessage(kMsgGeneral, "general %d\n", 1);
  PrintMessage(kMsgAlways, "always %d\n", 2);
  PrintMessage(kMsgStats, "stats %d\n", 3);
  // The mask filters the screen only; the log below receives all three classes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "always 2\n");
  EXPECT_EQ(LogText(), "general 1\nalways 2\nstats 3\n");
}

TEST_F(MessageSink, HighlightingCodesStayOutOfTheLog) {
  search_state.target_time = 100;
  testing::internal::CaptureStdout();
  ShellMessageSink(kMsgAlways, "\033[7mWhite(1): e4 \033[0m\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\033[7mWhite(1): e4 \033[0m\n");
  EXPECT_EQ(LogText(), "White(1): e4 \n");
  // Not a terminal here: no codes at all.
  EXPECT_STREQ(HighlightOn(), "");
  EXPECT_STREQ(HighlightOff(), "");
}

// Class general is kept from the log only when the target is below 100 and the time left is at
// most 6000. Either 100 or 6001 alone is enough to log it again, and the screen shows both classes
// in each case.
TEST_F(MessageSink, FastGamesLogOnlyClassAlways) {
  struct Case {
    int target;
    int left;
    bool general_logged;
  };
  const Case cases[] = {{99, 6000, false}, {100, 6000, true}, {99, 6001, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.left);
    std::fflush(log_);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    std::rewind(log_);
    search_state.target_time = c.target;
    clock_settings.my_time_left = c.left;
    testing::internal::CaptureStdout();
    PrintMessage(kMsgGeneral, "g\n");
    PrintMessage(kMsgAlways, "a\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "g\na\n");
    EXPECT_EQ(LogText(), c.general_logged ? "g\na\n" : "a\n");
  }
}

}  // namespace
}  // namespace tolvak
