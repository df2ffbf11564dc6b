// The command interpreter: matching, table order, return codes, refusal during a
// search, and the settings commands through whole command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "shell/search_display.h"
#include "support/run_line.h"

namespace tolvak {
namespace {

// The settings under test are process-wide variables, so one test could leak into the next. SetUp
// puts back the position, the side to move, the mode flags and the display mask before each test.
// Clock, search and book settings and the table sizes are not touched here, so a test that changes
// those ends with commands or assignments that put usual values back.
class Interpreter : public testing::Test {
 protected:
  // Runs once, before the first test of the fixture. What these two calls prepare is shared by the
  // whole suite, while SetUp handles what has to be fresh for each test.
  static void SetUpTestSuite() {
    InitializeTables();
    InstallConsole();
  }
  void SetUp() override {
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_state.thinking = game_state.pondering = false;
    game_state.xboard_mode = game_state.ics_mode = game_state.analyze_mode = false;
    // 4095 has its twelve low bits set, so every option that DisplayOptions switches starts on.
    // Tests that compare printed replies rely on this, since replies disappear once bit 128 is
    // cleared.
    display_option_mask = 4095;
    game_state.epd_commands_enabled = false;
    open_files.log_file = nullptr;
  }
  void TearDown() override {
    game_state.thinking = game_state.pondering = false;
    game_state.xboard_mode = game_state.ics_mode = false;
    // The EPD test installs its own recognizer in this global. Putting back one that accepts
    // nothing keeps it from claiming lines in a later test that enables EPD commands.
    epd_command_recognizer = [](const char*) { return false; };
  }
};

// The typed word must be a non-empty, case-sensitive prefix of the command, the full word
// included. "hashp" fails against "hash" because it is longer, and "e4" fails against "easy" at
// the second letter.
TEST(WordMatches, PrefixRule) {
  struct Case {
    const char* typed;
    const char* command;
    bool match;
  };
  const Case cases[] = {
      {"display", "display", true}, {"d", "display", true},  {"disp", "display", true},
      {"displayx", "display", false}, {"D", "display", false}, {"", "display", false},
      {"hashp", "hash", false},       {"has", "hash", true},     {"e4", "easy", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WordMatches(c.typed, c.command), c.match) << c.typed << " " << c.command;
}

// Pins the order of the command table through its abbreviations. "h" selects "history" although
// "hard", "hash" and "help" also begin with it, "ha" selects "hard" before "hash", and "has" is
// the first form that reaches "hash". Moving or inserting a table entry can change what a short
// form runs, and a row here then fails.
TEST(MatchCommandWord, AbbreviationsSelectTheFirstCommandInTableOrder) {
  struct Case {
    const char* typed;
    const char* word;  // nullptr: no command
  };
  // The nullptr rows include prefixes that are refused for being too short: "ed", "pos" and "dep"
  // select nothing, while "edi" selects "edit", and "post" and "depth" match in full. Case counts
  // as well, so "D" finds "DR" and not "display".
  const Case cases[] = {
      {"d", "display"},   {"e", "easy"},       {"t", "title"},     {"r", "random"},    {"re", "reset"},
      {"m", "move"},      {"mo", "move"},      {"f", "flip"},      {"s", "savegame"},  {"ha", "hard"},
      {"has", "hash"},    {"hashp", "hashp"},  {"he", "help"},     {"hi", "history"},  {"h", "history"},
      {"in", "input"},    {"inf", "info"},     {"lev", "level"},   {"li", "list"},     {"lo", "load"},
      {"log", "log"},     {"mod", "mode"},     {"no", "noise"},    {"rat", "rating"},  {"rea", "read"},
      {"reada", "reada"}, {"resi", "resign"},  {"resu", "result"}, {"se", "search"},   {"set", "settc"},
      {"setb", "setboard"}, {"ti", "title"},   {"tim", "time"},    {"bo", "bogus"},    {"whi", "whisper"},
      {"whit", "white"},  {"u", "usage"},      {"D", "DR"},        {"ed", nullptr},    {"edi", "edit"},
      {"books", "books"}, {"book", "book"},    {"bookw", "bookw"}, {"boo", "bookpath"}, {"pos", nullptr},
      {"post", "post"},   {"nopost", "nopost"}, {"q", "quit"},     {"?", "?"},         {".", "."},
      {"per", "perf"},    {"perft", "perft"},  {"SP", "SP"},       {"S", "SR"},        {"A", "AN"},
      {"x", "xboard"},    {"w", "whisper"},    {"win", "winboard"}, {"dep", nullptr},  {"depth", "depth"},
      {"e4", nullptr},    {"Nf3", nullptr},    {"O-O", nullptr},   {"tbp", "tbpath"},  {"ex", "exit"},
  };
  for (const Case& c : cases) {
    const char* got = MatchCommandWord(c.typed);
    if (c.word == nullptr) {
      // The message is built only when the check fails, and then got points to a real word, so
      // printing it is fine.
      EXPECT_EQ(got, nullptr) << c.typed << " selected " << got;
    } else {
      // ASSERT ends the test at the first word that selects nothing, whereas the EXPECT checks let
      // the remaining rows run.
      ASSERT_NE(got, nullptr) << c.typed;
      EXPECT_STREQ(got, c.word) << c.typed;
    }
  }
}

// Code 1 means the line has been dealt with. The last line holds only separators: semicolon,
// equals sign and slash count like blanks, which is also why "hash=2m" and "time 60/30/sd/30"
// split into words in the tests below.
TEST_F(Interpreter, EmptyAndBlankLinesAreDone) {
  for (const char* line : {"", "   ", " \t ;; == //"}) {
    const Result r = RunLine(line);
    EXPECT_EQ(r.code, 1) << "[" << line << "]";
    EXPECT_EQ(r.out, "");
  }
}

// Code 0 hands the line back as not being a command, which leaves the caller free to try it as a
// move. "be" and "nopo" show that a cut-off command word can be handed back in the same way.
TEST_F(Interpreter, MovesAndUnknownWordsAreNotCommands) {
  for (const char* line : {"e4", "Nf3", "O-O", "d4", "exd5", "xyz", "ed", "pos", "dep", "nopo", "be"}) {
    EXPECT_EQ(RunLine(line).code, 0) << line;
  }
}

// An abbreviation runs the first command of the table that begins with it; the
// reply tells which one ran.
TEST_F(Interpreter, AbbreviationsFollowTheTableOrder) {
  struct Case {
    const char* typed;
    const char* reply;
  };
  // The words are run with no argument, or with a bad one such as "x", so that the reply
  // identifies the command. The rows are run in order and do change settings: "e" turns pondering
  // off and "ha" turns it on again.
  const Case cases[] = {
      {"e", "pondering disabled.\n"},
      {"ha", "pondering enabled.\n"},
      {"has", "hash table memory = "},
      {"hashp", "pawn hash table memory = "},
      {"inf", "Tolvak version 15.20\n"},
      {"in", "usage:  input <filename>\n"},
      {"im", "usage:  import <filename> [clear]\n"},
      {"import=", "usage:  import <filename> [clear]\n"},
      {"lev", "usage:  level <nmoves> <stime> <inc>\n"},
      {"no", "usage:  noise <n>\n"},
      {"se", "usage:  search <move>\n"},
      {"set", "usage:  settc <moves> <ctime> <otime>\n"},
      {"u", "usage:  usage <percentage>\n"},
      {"sd", "usage:  sd <depth>\n"},
      {"depth", "usage:  depth <n>\n"},
      {"draws", "usage:  drawscore <n>\n"},
      {"eg", "usage:  tb <n>\n"},
      {"ex", "\n"},  // "exit" before "ext"
      {"ext", "usage:  ext/name=n\n"},
      {"ti", ""},    // "title" before "time"
      {"tim x", "usage:  time cpu|elapsed|<controls>\n"},
      {"timel", "usage:  timeleft <wtime> <btime>\n"},
      {"o", "usage:  operator <seconds>\n"},
      {"ot", "usage:  otime <time(unit=.01 secs))>\n"},
      {"st", "usage:  st <time>\n"},
      {"sh", "usage:  show book\n"},
      {"tr", "usage:  trace <depth>\n"},
      {"ponder", "usage:  ponder off|on|<move>\n"},
      {"mod x", "usage:  mode normal|tournament\nnormal mode.\n"},
      {"log", "usage:  log on|off|n [filename]\n"},
      {"ansi", "usage:  ansi on|off\n"},
      {"al", "usage:  alarm on|off\n"},
      {"bat", "usage:  batch on|off\n"},
      {"bookw", "frequency (freq)..............1.00\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.typed);
    EXPECT_EQ(r.code, 1) << c.typed;
    // A silent command needs a check of its own, because the prefix test below would accept any
    // output for an empty reply.
    if (c.reply[0] == '\0') {
      EXPECT_EQ(r.out, "") << c.typed;
    } else {
      // rfind with position 0 can match only at the start of the string, so this tests for a
      // prefix. A row therefore needs to give just the beginning of a long reply.
      EXPECT_EQ(r.out.rfind(c.reply, 0), 0u) << c.typed << " printed [" << r.out << "]";
    }
  }
}

TEST_F(Interpreter, ExactWordsMustBeTypedInFull) {
  // "books" reaches its command although "book" is tested first; "bookw" likewise.
  EXPECT_EQ(RunLine("books").code, 1);
  EXPECT_EQ(RunLine("boo").code, 1);  // a prefix of "bookpath", the next "boo..." word
  EXPECT_EQ(RunLine("book").code, 1);
  // From here to "dela" the words are refused because they are incomplete. "und", for example, is
  // "undo" without its last letter, and "undo" itself is accepted as a command in
  // RefusedWhileSearching.
  EXPECT_EQ(RunLine("hin").code, 0);
  EXPECT_EQ(RunLine("und").code, 0);
  EXPECT_EQ(RunLine("remov").code, 0);
  EXPECT_EQ(RunLine("fla").code, 0);
  EXPECT_EQ(RunLine("dela").code, 0);
  EXPECT_EQ(RunLine("D").code, 1);  // only "DR" begins with it: auto232
}

// Outside xboard mode these words give 0, as if they were unknown, although the table does match
// them: "r" selects "random" in the MatchCommandWord test. The same words give 1 once the flag is
// set.
TEST_F(Interpreter, XboardOnlyWords) {
  EXPECT_EQ(RunLine(".").code, 0);
  EXPECT_EQ(RunLine("beep").code, 0);
  EXPECT_EQ(RunLine("r").code, 0);  // "random"
  game_state.xboard_mode = true;
  const Result dot = RunLine(".");
  EXPECT_EQ(dot.code, 1);
  // No search is running, because SetUp cleared the thinking flag, so the status line holds only
  // zeros.
  EXPECT_EQ(dot.out, "stat01: 0 0 0 0 0\n");
  EXPECT_EQ(RunLine("beep").code, 1);
  EXPECT_EQ(RunLine("r").code, 1);
  EXPECT_EQ(RunLine("bogus").code, 1);
}

// Code 2 means the command was recognised but refused because a search is running. Besides the
// code, the test checks that a refused "hash" had no effect, by comparing the table's entry count
// before and after.
TEST_F(Interpreter, RefusedWhileSearching) {
  // Starts from a small table, so that an "8M" request that slipped through would show up as a
  // different entry count.
  ResizeTable(64 * 1024);
  const uint32_t entries = main_trans_table.entries;
  game_state.thinking = true;
  struct Case {
    const char* line;
    int code;
  };
  const Case cases[] = {
      {"hash 8M", 2}, {"hashp 1M", 2}, {"input x", 2}, {"ponder on", 2}, {"go", 2},
      {"move", 2},    {"settc 1 2 3", 2}, {"search e4", 2}, {"time 60 30", 2}, {"display pawn", 2},
      {"perft 3", 2}, {"undo", 2},      {"setboard 8/8/8/8/8/8/8/8 w", 2}, {"white", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLine(c.line).code, c.code) << c.line;
  EXPECT_EQ(main_trans_table.entries, entries);
  // Not every setting is locked during a search: the depth limit is accepted and takes effect at
  // once.
  EXPECT_EQ(RunLine("sd 5").code, 1);
  EXPECT_EQ(search_settings.depth_limit, 5);
  // The clock updates of an interface are taken during a search.
  game_state.xboard_mode = true;
  // In xboard mode "time" with one number is a clock update in hundredths of a second, so 5000 is
  // 50 seconds. Outside that mode "time 60 30" sets a time control, and it was refused above.
  EXPECT_EQ(RunLine("time 5000").code, 1);
  EXPECT_EQ(clock_settings.my_time_left, 5000);
  game_state.xboard_mode = false;
  game_state.thinking = false;
  // Pondering blocks a resize just as thinking does. The thinking flag is cleared first so that
  // this check depends on the pondering flag alone.
  game_state.pondering = true;
  EXPECT_EQ(RunLine("hash 8M").code, 2);
  EXPECT_EQ(main_trans_table.entries, entries);
}

TEST_F(Interpreter, EpdRecognizerComesFirstOnlyWhenEnabled) {
  // A lambda without captures can reach a local variable only if it is static. A static keeps its
  // value when the test is repeated in one process, hence the separate assignment below.
  static int executed = 0;
  executed = 0;
  epd_command_recognizer = [](const char* line) { return std::strncmp(line, "epd", 3) == 0; };
  epd_command_executor = [](const char*) { executed++; };
  // The recognizer would accept this line, but with EPD commands disabled it has no say, and
  // "epdfoo" matches no table entry either, so the result is 0.
  EXPECT_EQ(RunLine("epdfoo").code, 0);
  EXPECT_EQ(executed, 0);
  game_state.epd_commands_enabled = true;
  EXPECT_EQ(RunLine("epdfoo").code, 1);
  EXPECT_EQ(executed, 1);
  game_state.thinking = true;
  // A recognised EPD line is refused during a search like a table command: the code is 2 and the
  // executor is not called, so the count stays at 1.
  EXPECT_EQ(RunLine("epdfoo").code, 2);
  EXPECT_EQ(executed, 1);
}

TEST_F(Interpreter, DisplayOptions) {
  struct Case {
    const char* line;
    // The whole mask as it must stand after the line, so a row also fails if the command disturbs
    // another option's bit. For "display nomovenum" that is 4095 - 64 = 4031.
    int mask_after;
    const char* reply;
  };
  // Each row that switches an option off is followed by one that switches it on, which returns the
  // mask to 4095 before the next pair. "display n" shows that a bare "n" already selects the
  // negative form of the first option, time.
  const Case cases[] = {
      {"display nogeneral", 4095 & ~128, ""},  // general replies vanish with the option
      {"display general", 4095, "display informational messages.\n"},
      {"display n", 4095 & ~1, "don't display time for moves played in game.\n"},
      {"display time", 4095, "display time for moves played in game.\n"},
      {"display nomovenum", 4095 & ~64, "don't display move numbers in variations.\n"},
      {"display move", 4095, "display move numbers in variations.\n"},  // movenum before moves
      {"display nomoves", 4095 & ~32, "don't display ply-1 moves as they are searched.\n"},
      {"display moves", 4095, "display ply-1 moves as they are searched.\n"},
      {"display nost", 4095 & ~8, "don't display statistics at end of each search.\n"},
      {"display stats", 4095, "display statistics at end of each search.\n"},
      {"display bogusword", 4095, ""},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(r.code, 1) << c.line;
    EXPECT_EQ(display_option_mask, c.mask_after) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
  }
  // With two options switched off, the report must leave out their lines, which shows that
  // "display *" lists only the options in force.
  RunLine("display nochanges");
  RunLine("display noextstats");
  EXPECT_EQ(RunLine("display *").out,
            "display time for moves\n"
            "display variation at end of iteration.\n"
            "display basic search stats.\n"
            "display ply-1 moves as they are searched.\n"
            "display move numbers in variations.\n"
            "display general messages.\n");
  display_option_mask = 4095;
}

TEST_F(Interpreter, HashSizes) {
  struct Case {
    const char* line;
    uint32_t* entries;
    // The table uses 96 bytes per entry and the count is rounded down to a power of two. "hash 1M"
    // has room for 10922 entries, gets 8192, and reports 8192 * 96 bytes = 768K. "hash 3M" fits
    // 32768 entries exactly and reports 3M. The pawn table uses 20 bytes per entry, so 131072
    // entries take 2560K.
    uint32_t expected;
    const char* reply;
  };
  const Case cases[] = {
      {"hash 64K", &main_trans_table.entries, 512, "hash table memory = 48K bytes.\n"},
      {"hash 96k", &main_trans_table.entries, 1024, "hash table memory = 96K bytes.\n"},
      {"hash 3M", &main_trans_table.entries, 32768, "hash table memory = 3M bytes.\n"},
      {"hash 1M", &main_trans_table.entries, 8192, "hash table memory = 768K bytes.\n"},
      {"hash=2m", &main_trans_table.entries, 16384, "hash table memory = 1.5M bytes.\n"},
      {"hashp 2560K", &main_pawn_table.entries, 131072, "pawn hash table memory = "},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(*c.entries, c.expected) << c.line;
    EXPECT_NE(r.out.find(c.reply), std::string::npos) << c.line << " printed [" << r.out << "]";
  }
  // The reports of "hash", "hashp" and "info" read the sizes now in force.
  EXPECT_EQ(RunLine("hashp").out, "pawn hash table memory = 2.5M bytes.\n");
  const std::string info = RunLine("info").out;
  // The text searched for also ends the wording of the pawn table's line, but that line reports
  // 2.5M, so only the main table's line can satisfy this check.
  EXPECT_NE(info.find("hash table memory = 1.5M bytes.\n"), std::string::npos) << info;
  EXPECT_NE(info.find("pawn hash table memory = 2.5M bytes.\n"), std::string::npos) << info;
  // Too small a table is refused and the size stays.
  const Result small = RunLine("hash 1000");
  // 16384 entries is what "hash=2m" left above. The refused size must not shrink or clear the
  // table on its way to the error.
  EXPECT_EQ(main_trans_table.entries, 16384u);
  EXPECT_NE(small.out.find("Minimum hash table size is 64K bytes"), std::string::npos);
  // SetUp does not resize the tables, so the test leaves them at the same sizes that
  // ArbitraryLinesNeverCrash sets when it ends.
  RunLine("hash 6M");
  RunLine("hashp 640K");
}

TEST_F(Interpreter, TimeControls) {
  // Times are typed in minutes and stored in hundredths of a second: 30 * 60 * 100 = 180000. "sd"
  // in the second control makes it cover the rest of the game, which is stored as mode 2 with 0
  // secondary moves.
  Result r = RunLine("time 60/30/sd/30");
  EXPECT_EQ(clock_settings.time_mode, 2);
  EXPECT_EQ(clock_settings.tc_moves, 60);
  EXPECT_EQ(clock_settings.tc_time, 180000);
  EXPECT_EQ(clock_settings.tc_secondary_moves, 0);
  EXPECT_EQ(clock_settings.tc_secondary_time, 180000);
  EXPECT_EQ(clock_settings.my_time_left, 180000);
  EXPECT_EQ(clock_settings.surplus_threshold, 30000);
  EXPECT_EQ(r.out, "60 moves/30 minutes primary time control\ngame/30 minutes secondary time control\n");

  // With a move count in both controls the mode is 0. The fifth number is the increment in
  // seconds, so 5 becomes 500 hundredths.
  r = RunLine("time 40 120 20 60 5");
  EXPECT_EQ(clock_settings.time_mode, 0);
  EXPECT_EQ(clock_settings.tc_moves, 40);
  EXPECT_EQ(clock_settings.tc_time, 720000);
  EXPECT_EQ(clock_settings.tc_secondary_moves, 20);
  EXPECT_EQ(clock_settings.tc_secondary_time, 360000);
  EXPECT_EQ(clock_settings.increment, 500);
  EXPECT_EQ(r.out,
            "40 moves/120 minutes primary time control\n20 moves/60 minutes secondary time control\n"
            "increment 5 seconds.\n");

  // A single sudden-death control is mode 1, and 1000 moves stand for the whole game. No time is
  // given here, and the reply shows 30 minutes.
  r = RunLine("time sd");
  EXPECT_EQ(clock_settings.time_mode, 1);
  EXPECT_EQ(clock_settings.tc_moves, 1000);
  EXPECT_EQ(r.out, " game/30 minutes primary time control\n");

  EXPECT_EQ(RunLine("time cpu").out, "using cpu time\n");
  EXPECT_EQ(clock_settings.clock_kind, 0);
  // Elapsed time is selected last, so later tests run with that clock.
  EXPECT_EQ(RunLine("time elapsed").out, "using elapsed time\n");
  EXPECT_EQ(clock_settings.clock_kind, 1);
}

TEST_F(Interpreter, Level) {
  struct Case {
    const char* line;
    int mode, moves, time, inc;
    // Tells whether whisper_level survives the command or is cleared to 0. Two rows bracket the
    // limit for a five-minute game: an increment of 3 seconds keeps the level and 4 seconds clears
    // it.
    bool whisper_stays;
    const char* reply;
  };
  // A move count of 0 means a sudden-death game, stored as mode 1 with 1000 moves. The time is in
  // minutes, or minutes and seconds with a colon, so "0:30" is 30 seconds, or 3000 hundredths. The
  // increment is in seconds and may have a fraction: 0.5 becomes 50.
  const Case cases[] = {
      {"level 0 5 3", 1, 1000, 30000, 300, true,
       " game/5 minutes primary time control\nincrement 3 seconds.\n"},
      {"level 0 1 0", 1, 1000, 6000, 0, false, " game/1 minutes primary time control\n"},
      {"level 40 5 0", 0, 40, 30000, 0, true,
       "40 moves/5 minutes primary time control\n40 moves/5 minutes secondary time control\n"},
      {"level 40 0:30 0", 0, 40, 3000, 0, false,
       "40 moves/0:30 minutes primary time control\n40 moves/0:30 minutes secondary time control\n"},
      {"level 0 2 0.5", 1, 1000, 12000, 50, true,
       " game/2 minutes primary time control\nincrement 0.50 seconds.\n"},
      {"level 0 10 0", 1, 1000, 60000, 0, false, " game/10 minutes primary time control\n"},
      {"level 0 5 4", 1, 1000, 30000, 400, false,
       " game/5 minutes primary time control\nincrement 4 seconds.\n"},
  };
  for (const Case& c : cases) {
    // Set again for every row, because a row that clears the level would otherwise hide what the
    // next one does.
    whisper_level = 3;
    const Result r = RunLine(c.line);
    EXPECT_EQ(clock_settings.time_mode, c.mode) << c.line;
    EXPECT_EQ(clock_settings.tc_moves, c.moves) << c.line;
    EXPECT_EQ(clock_settings.tc_time, c.time) << c.line;
    EXPECT_EQ(clock_settings.my_time_left, c.time) << c.line;
    EXPECT_EQ(clock_settings.opponent_time_left, c.time) << c.line;
    EXPECT_EQ(clock_settings.moves_to_control, c.moves) << c.line;
    EXPECT_EQ(clock_settings.increment, c.inc) << c.line;
    EXPECT_EQ(whisper_level, c.whisper_stays ? 3 : 0) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
  }
  whisper_level = 0;
}

TEST_F(Interpreter, ClockCommands) {
  // A reserve left by another test could trigger the warnings checked further down, so it is
  // cleared before the first clock command.
  clock_settings.operator_time = 0;
  Result r = RunLine("clock 1:30");
  // "clock" reads a colon as hours and minutes, unlike "level", which reads minutes and seconds.
  // "1:30" is therefore 90 minutes, at 6000 hundredths each.
  EXPECT_EQ(clock_settings.my_time_left, 90 * 6000);
  // A time with a stray character is refused whole: neither clock changes.
  const int opponent_before = clock_settings.opponent_time_left;
  r = RunLine("clock 1x30 45");
  EXPECT_EQ(clock_settings.my_time_left, 90 * 6000);
  EXPECT_EQ(clock_settings.opponent_time_left, opponent_before);
  EXPECT_EQ(r.out, "usage:  clock [<ctime> [<otime>]]\n");

  // An operator reserve not below the clock is reset, with the three warnings.
  clock_settings.operator_time = 100000;
  r = RunLine("clock 1");
  EXPECT_EQ(clock_settings.operator_time, 0);
  EXPECT_EQ(r.out.rfind("ERROR:  remaining time less than operator time\n"
                        "ERROR:  resetting operator time to 0:00.\n"
                        "ERROR:  use \"operator n\" command to correct after time control\n",
                        0),
            0u)
      << r.out;

  // The arguments are moves to the next control, then the program's and the opponent's time in
  // minutes: 10 gives 60000 and 5 gives 30000.
  r = RunLine("settc 20 10 5");
  EXPECT_EQ(clock_settings.moves_to_control, 20);
  EXPECT_EQ(clock_settings.my_time_left, 60000);
  EXPECT_EQ(clock_settings.opponent_time_left, 30000);
  EXPECT_EQ(r.out,
            "time remaining:  10:00 (tolvak).\ntime remaining:   5:00 (opponent).\n"
            "20 moves to next time control (Tolvak)\n");

  // "timeleft" takes White's clock first and Black's second. Which of them becomes my_time_left
  // depends on the side the program plays, so the same line must give swapped results for the two
  // settings.
  game_state.program_plays_white = 1;
  RunLine("timeleft 1000 2000");
  EXPECT_EQ(clock_settings.my_time_left, 1000);
  EXPECT_EQ(clock_settings.opponent_time_left, 2000);
  game_state.program_plays_white = 0;
  RunLine("timeleft 1000 2000");
  EXPECT_EQ(clock_settings.my_time_left, 2000);
  EXPECT_EQ(clock_settings.opponent_time_left, 1000);

  // "otime" takes hundredths of a second, as its usage line says, so the number is stored
  // unscaled, unlike the minutes given to "clock" and "settc".
  RunLine("otime 777");
  EXPECT_EQ(clock_settings.opponent_time_left, 777);
  // The reserve is held below half the time per move of the control (30 s here).
  RunLine("level 60 30 0");
  EXPECT_EQ(RunLine("operator 5").out, "reserving 5 seconds per move for operator overhead.\n");
  EXPECT_EQ(clock_settings.operator_time, 500);
  clock_settings.operator_time = 0;
  // Absurd clocks are clamped, never overflowed.
  RunLine("clock 99999999999999");
  // Asks only for a positive value, so the exact limit can change without breaking the test.
  EXPECT_GT(clock_settings.my_time_left, 0);
  RunLine("settc 3 180000 1");
}

TEST_F(Interpreter, SearchSettings) {
  struct Case {
    const char* line;
    int* variable;
    int expected;
    const char* reply;
  };
  // "st" stores seconds as hundredths and drops further digits, so 1.255 becomes 125. 1.05 has no
  // exact binary form, and its row would reveal a lost hundredth as 104. "usage" is limited to 50
  // percent either way, and "surplus" takes minutes, so 2 becomes 12000. The "learn" value is a
  // set of bits, of which 2 is position learning.
  const Case cases[] = {
      {"st 2.5", &clock_settings.fixed_move_time, 250, "search time set to 2.50.\n"},
      {"st 0.05", &clock_settings.fixed_move_time, 5, "search time set to 0.05.\n"},
      {"st 1.05", &clock_settings.fixed_move_time, 105, "search time set to 1.05.\n"},
      {"st 1.5", &clock_settings.fixed_move_time, 150, "search time set to 1.50.\n"},
      {"st 1.255", &clock_settings.fixed_move_time, 125, "search time set to 1.25.\n"},
      {"st 7", &clock_settings.fixed_move_time, 700, "search time set to 7.00.\n"},
      {"sd 7", &search_settings.depth_limit, 7, "search depth set to 7.\n"},
      {"depth 9", &search_settings.depth_limit, 9, "search depth set to 9.\n"},
      {"usage 80", &clock_settings.usage_percent, 50,
       "time usage up front set to 50 percent increase/(-)decrease.\n"},
      {"usage -80", &clock_settings.usage_percent, -50,
       "time usage up front set to -50 percent increase/(-)decrease.\n"},
      {"surplus 2", &clock_settings.surplus_threshold, 12000, "time surplus set to   2:00.\n"},
      {"drawscore 25", &draw_score, 25, "draw score set to    0.25 pawns.\n"},
      {"noise 500", &search_settings.noise_level, 500, "noise level set to 500.\n"},
      {"trace 3", &search_settings.trace_depth, 3, "trace=3\n"},
      {"egtb 3", &search_settings.tb_limit_setting, 0, "egtb value must be 0, 4 or 5 *only*\n"},
      {"egtb 4", &search_settings.tb_limit_setting, 4, ""},
      {"learn 2", &play_settings.learning_flags, 2,
       "book learning disabled\nresult learning disabled\nposition learning enabled\n"},
      {"easy", &ponder_enabled, 0, "pondering disabled.\n"},
      {"ponder on", &ponder_enabled, 1, "pondering enabled.\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(r.code, 1) << c.line;
    EXPECT_EQ(*c.variable, c.expected) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
  }
  // SetUp leaves these settings alone, so they are put back here. "learn 7" sets all three
  // learning bits again.
  RunLine("st 0");
  RunLine("sd 0");
  RunLine("usage 0");
  RunLine("drawscore 0");
  RunLine("noise 10000");
  RunLine("trace 0");
  RunLine("egtb 5");
  RunLine("learn 7");
}

TEST_F(Interpreter, Extensions) {
  const Result r = RunLine("ext/onerep=0.5");
  // Extensions are stored in sixtieths of a ply: 0.5 becomes 30, 0.25 becomes 15 and a full ply is
  // 60.
  EXPECT_EQ(search_settings.one_reply_extension, 30);
  EXPECT_NE(r.out.find("one-reply extension..................0.50\n"), std::string::npos) << r.out;
  // The reply lists the other extensions too, so one that was not named must still show its own
  // value.
  EXPECT_NE(r.out.find(" in-check extension..................1.00\n"), std::string::npos) << r.out;
  RunLine("ext incheck 7");  // clamped to one ply
  EXPECT_EQ(search_settings.check_extension, 60);
  // Extension names may be shortened: "re" has to reach the recapture extension and not the
  // one-reply extension set above.
  RunLine("ext/re=0.25");
  EXPECT_EQ(search_settings.recapture_extension, 15);
  RunLine("ext/onerep=0.75");
  RunLine("ext/re=0.75");
  EXPECT_EQ(search_settings.one_reply_extension, 45);
  EXPECT_EQ(search_settings.recapture_extension, 45);
}

TEST_F(Interpreter, PonderAndSearchMoves) {
  // The move is read in the current position. SetUp placed the start position with White to move,
  // so "e4" must resolve to the pawn move from e2.
  RunLine("ponder e4");
  EXPECT_EQ(MoveFrom(game_state.ponder_move), E2);
  EXPECT_EQ(MoveTo(game_state.ponder_move), E4);
  RunLine("search e5");  // not White's: taken for Black
  EXPECT_EQ(MoveTo(static_cast<Move>(search_settings.root_move_filter)), E5);
  // Neither side can play this move from the start position. The filter must end at 0, so the "e5"
  // accepted just before does not stay in force after a failed command.
  const Result bad = RunLine("search Qh5");
  EXPECT_EQ(search_settings.root_move_filter, 0);
  EXPECT_NE(bad.out.find("illegal move.\n"), std::string::npos);
  game_state.ponder_move = 0;
}

TEST_F(Interpreter, ModesAndBookSettings) {
  Result r = RunLine("mode tournament");
  EXPECT_EQ(clock_settings.tournament_mode, 1);
  EXPECT_TRUE(computer_opponent);
  EXPECT_EQ(r.out,
            "use 'settc' command if a game is restarted after tolvak\nhas been terminated for any reason.\n"
            "tournament mode.\n");
  EXPECT_EQ(RunLine("mode").out, "tournament mode.\n");
  EXPECT_EQ(RunLine("mode normal").out, "normal mode.\n");
  EXPECT_EQ(clock_settings.tournament_mode, 0);
  // "mode tournament" also set this flag. It is cleared directly, so the next test does not depend
  // on "mode normal" doing it.
  computer_opponent = false;

  RunLine("bookw freq 0.5");
  RunLine("bookw eval 0.25");
  // An unknown weight name must change nothing. The learning weight, which no line here names, is
  // checked below at 0.3.
  RunLine("bookw nonsense 9");
  EXPECT_FLOAT_EQ(play_settings.weight_frequency, 0.5f);
  EXPECT_FLOAT_EQ(play_settings.weight_evaluation, 0.25f);
  EXPECT_FLOAT_EQ(play_settings.weight_learning, 0.3f);
  EXPECT_EQ(RunLine("bookw").out,
            "frequency (freq)..............0.50\nstatic evaluation (eval)......0.25\n"
            "learning (learn)..............0.30\n");
  // AbbreviationsFollowTheTableOrder expects the "bookw" report to begin with a frequency of 1.00,
  // so the weights have to be put back.
  play_settings.weight_frequency = 1.0f;
  play_settings.weight_evaluation = 0.1f;

  // "show book" is a toggle. Running it twice checks both replies and ends with the statistics off
  // again.
  EXPECT_EQ(RunLine("show book").out, "show book statistics\n");
  EXPECT_EQ(RunLine("show book").out, "don't show book statistics\n");
  EXPECT_EQ(RunLine("show other").out, "");
}

TEST_F(Interpreter, PathCommands) {
  // The path commands are accepted only until the startup files have been opened. Clearing the
  // flag recreates the moment when command-line options are read.
  open_files.startup_files_opened = false;
  char saved[128];
  std::memcpy(saved, open_files.book_path, sizeof saved);
  // The slashes inside the path must survive, although a slash separates words in other commands.
  EXPECT_EQ(RunLine("bookpath=/tmp/some/dir").code, 1);
  EXPECT_STREQ(open_files.book_path, "/tmp/some/dir");
  RunLine("bookp=/elsewhere");  // an abbreviation does nothing
  EXPECT_STREQ(open_files.book_path, "/tmp/some/dir");
  EXPECT_EQ(RunLine("logpath").out, "usage:  bookpath|logpath|tbpath <path>\n");
  // 60 characters plus the eight of "/log.NNN" and the closing zero byte make 69, more than the 64
  // bytes available. The longest directory name that fits has 55 characters.
  const std::string long_dir(60, 'd');
  RunLine("logpath=" + long_dir);
  EXPECT_STREQ(open_files.log_path, ".");  // a name that cannot hold "/log.NNN" in 64 bytes is refused
  // Once the flag is set the command prints an error and the old path stays in use.
  open_files.startup_files_opened = true;
  EXPECT_EQ(RunLine("tbpath=/x").out, "ERROR -- this must be used on command line only\n");
  EXPECT_STREQ(open_files.tb_path, "./TB");
  open_files.startup_files_opened = false;
  std::memcpy(open_files.book_path, saved, sizeof saved);
}

// "on"/"off" set the switch; "batch" and "alarm" answer anything else with their usage,
// "ansi" only a missing word, and a wrong word leaves every switch as it was.
TEST_F(Interpreter, BatchAnsiAlarm) {
  struct Case {
    const char* line;
    bool batch, ansi;
    int alarm;
    const char* reply;
  };
  // The rows build on each other, and each one checks all three switches, so a command that
  // touched a neighbour's switch would be caught. The last rows leave batch off, highlighting on
  // and the alarm on.
  const Case cases[] = {
      {"batch on", true, true, 7, ""},
      {"batch x", true, true, 7, "usage:  batch on|off\n"},
      {"batch", true, true, 7, "usage:  batch on|off\n"},
      {"batch off", false, true, 7, ""},
      {"ansi off", false, false, 7, ""},
      {"ansi", false, false, 7, "usage:  ansi on|off\n"},
      {"ansi x", false, false, 7, ""},
      {"ansi ON", false, false, 7, ""},
      {"ansi on", false, true, 7, ""},
      {"alarm off", false, true, 0, ""},
      {"alarm x", false, true, 0, "usage:  alarm on|off\n"},
      {"alarm", false, true, 0, "usage:  alarm on|off\n"},
      {"alarm on", false, true, 7, ""},
  };
  for (const Case& c : cases) {
    const Result r = RunLine(c.line);
    EXPECT_EQ(r.code, 1) << c.line;
    EXPECT_EQ(r.out, c.reply) << c.line;
    EXPECT_EQ(batch_mode, c.batch) << c.line;
    EXPECT_EQ(ansi_highlighting, c.ansi) << c.line;
    EXPECT_EQ(alarm_character, c.alarm) << c.line;
  }
}

TEST_F(Interpreter, InputFileErrors) {
  EXPECT_EQ(RunLine("input /nonexistent/file").out, "file does not exist.\n");
  EXPECT_TRUE(InputIsConsole());
  // On Linux a directory can be opened for reading, so a successful open does not prove there is a
  // file to read. The directory needs its own refusal, and input must stay with the console.
  const Result dir = RunLine("input /tmp");
  EXPECT_NE(dir.out.find("is a directory"), std::string::npos);
  EXPECT_TRUE(InputIsConsole());
}

// Feeds "tt" three answers through a pipe: 500 hundredths, an empty line and -1, which ends it.
// Two rounds are booked, so 40 moves to the control become 38 and the move number rises by 2.
// After the first round each side has 30000 - 500 = 29500 hundredths, which prints in hours and
// minutes as 0:04.
TEST_F(Interpreter, ClockTestBooksTheTimeForBothSides) {
  RunLine("level 40 5 0");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string typed = "500\n\n-1\n";
  // The few bytes fit in the pipe's buffer, so the write finishes although nobody is reading yet.
  // Closing the write end afterwards lets a reader that asks for more see the end of input instead
  // of waiting forever.
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  ResetInputForTest(fds[0]);
  const int number = game_record.move_number;
  const Result r = RunLine("tt");
  // The empty answer books the target of the second round.
  EXPECT_EQ(clock_settings.moves_to_control, 38);
  EXPECT_EQ(clock_settings.my_time_left, clock_settings.opponent_time_left);
  // The second deduction is the target the program worked out for itself, so only an upper bound
  // is checked and not an exact clock.
  EXPECT_LT(clock_settings.my_time_left, 30000 - 500);
  EXPECT_EQ(game_record.move_number, number + 2);
  EXPECT_NE(r.out.find("time used? time remaining   0:04 (Tolvak)    0:04 (opponent).\n"
                       "39 moves to next time control (Tolvak)\n"),
            std::string::npos)
      << r.out;
  // Each round shows the allocation it made, the last one (answered -1) too.
  size_t rounds = 0;
  for (size_t at = r.out.find("time limit "); at != std::string::npos; at = r.out.find("time limit ", at + 1)) ++rounds;
  EXPECT_EQ(rounds, 3u) << r.out;
  // Input must be taken off the pipe again, or later tests would read from it. The move number is
  // put back by hand because SetUp does not assign it directly.
  UseStandardInput();
  game_record.move_number = number;
  RunLine("level 60 30 0");
}

TEST_F(Interpreter, ArbitraryLinesNeverCrash) {
  // Long, odd and binary lines through every first word of the table: whatever they
  // do, the interpreter returns one of its codes.
  // ("hash" and "log n file" are left out: huge tables and stray files.)
  const char* words[] = {"level",   "time",     "st",    "sd",    "clock",   "settc",     "ext",
                         "otime",   "timeleft", "operator", "usage", "surplus", "egtb",     "learn",
                         "bookw",   "display",  "mode",  "noise", "trace",   "drawscore", "ponder",
                         "search",  "show",     "batch", "ansi",  "alarm",   "echo",      "title"};
  // 600 digits overflow every built-in integer type and make the line far longer than a normal
  // command.
  const std::string long_arg(600, '9');
  for (const char* w : words) {
    // The tails are an empty one, the overlong number, a large negative number with stray colons,
    // control and non-ASCII bytes, and more arguments than a command takes. The space after \xfe
    // matters: without it the 5 would be read as part of the escape.
    for (const std::string& tail : {std::string(""), std::string(" ") + long_arg, std::string(" -99999999999 :: 1:2:3:4"),
                                    std::string(" \x01\x7f\xff\xfe 5"), std::string(" 1 2 3 4 5 6 7 8 9")}) {
      // Nothing is reset between lines, so each of the 140 combinations also runs on whatever
      // settings the earlier ones left behind.
      const Result r = RunLine(std::string(w) + tail);
      EXPECT_TRUE(r.code == 1 || r.code == 0 || r.code == 2) << w << tail.substr(0, 20);
    }
  }
  // The loop leaves extreme values in the shared settings, so usual table sizes, time control,
  // search limits, learning bits and display mask are put back for the tests that follow.
  RunLine("hash 6M");
  RunLine("hashp 640K");
  RunLine("level 60 30 0");
  RunLine("st 0");
  RunLine("sd 0");
  RunLine("learn 7");
  display_option_mask = 4095;
  clock_settings.operator_time = 0;
}

}  // namespace
}  // namespace tolvak
