// The chess-server and front-end commands through whole command lines, and the input
// handling during a search fed through a real pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/draw_offers.h"
#include "shell/search_display.h"
#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/time_control.h"
#include "search/worker.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/ponder.h"

#include "support/run_line.h"

namespace tolvak {
namespace {

// Runs chess-server and front-end commands and checks their return code, their exact text and the
// globals they change. FrontEnd tests pass whole lines to RunLine as if the program were idle, or
// set game_state.thinking to get the answers given during a search. DuringSearch instead puts a
// pipe in place of the input, writes lines to it and calls HandleInputDuringSearch, then looks at
// the flags that abort the search or hand a line to the main loop. Modes, player lists and clock
// settings are global, so SetUp clears them and a test puts back what SetUp does not cover.
class FrontEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTables();
    InstallConsole();
  }
  void SetUp() override {
    game_record.start_position_text[0] = '\0';  // a set-up position would otherwise be the start
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
    game_state.thinking = game_state.pondering = search_settings.puzzling = false;
    game_state.xboard_mode = game_state.ics_mode = game_state.analyze_mode = false;
    display_option_mask = 4095;
    open_files.log_file = nullptr;
    clock_settings.tournament_mode = 0;
    // The lists outlive a test. Names left over would change how "name" treats an opponent and how
    // many entries fit before a list is full.
    for (const char* list : {"GM", "S", "IM", "C", "AK"}) RunLine(std::string("list ") + list + " clear");
  }
  void TearDown() override {
    game_state.thinking = game_state.pondering = false;
    game_state.xboard_mode = game_state.ics_mode = false;
    display_option_mask = 4095;
  }
};

TEST_F(FrontEnd, XboardGreetsOnceAndHidesTheConsoleClasses) {
  const Result first = RunLine("xboard");
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.out, "\nkibitz Hello from Tolvak v15.20! (1 cpus)\ntellics set 1 Tolvak v15.20 (1 cpus)\n");
  EXPECT_TRUE(game_state.xboard_mode);
  // SetUp turned on all eight low bits; the command clears seven of them and leaves bit 6, value
  // 64.
  EXPECT_EQ(display_option_mask & 255, 64) << "only movenum stays among the options";
  // The second word finds xboard mode already on, so the greeting is not sent again.
  EXPECT_EQ(RunLine("winboard").out, "");
}

TEST_F(FrontEnd, ProtoverDeclaresTheFeaturesOnOneLine) {
  const Result r = RunLine("protover 2");
  // A code of 1 means that the word was recognised and handled, while 0 means that it is not a
  // command.
  EXPECT_EQ(r.code, 1);
  for (const char* f : {" ping=1", " setboard=1", " usermove=0", " time=1", " draw=1", " sigint=0", " sigterm=0",
                        " analyze=1", " colors=1", " myname=\"Tolvak 15.20\""})
    EXPECT_NE(r.out.find(f), std::string::npos) << f;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("feature ", 0), 0u);
  // " done=1" and its newline are exactly eight characters. It has to come last, since it tells
  // the front end that the feature list is complete.
  EXPECT_EQ(r.out.substr(r.out.size() - 8), " done=1\n");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  for (const char* line : {"accepted ping", "rejected nps", "accepted"}) {
    const Result a = RunLine(line);
    EXPECT_EQ(a.code, 1) << line;
    EXPECT_EQ(a.out, "") << line;
  }
  EXPECT_EQ(RunLine("accept ping").code, 0) << "protocol words are exact";
}

TEST_F(FrontEnd, PingAnswersAtOnceUnlessTheProgramIsThinking) {
  EXPECT_EQ(RunLine("ping 12").out, "pong 12\n");
  // A pong tells the front end that everything sent before the ping has been dealt with, so while
  // the program thinks the answers are held back and later sent in the order of the pings.
  game_state.thinking = true;
  EXPECT_EQ(RunLine("ping 13").out, "");
  EXPECT_EQ(RunLine("ping 14").out, "");
  game_state.thinking = false;
  // SendDeferredPongs is called directly and not through RunLine, so the test has to capture its
  // output itself.
  testing::internal::CaptureStdout();
  SendDeferredPongs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pong 13\npong 14\n");
  game_state.pondering = true;  // pondering does not count: answer at once
  EXPECT_EQ(RunLine("ping 15").out, "pong 15\n");
  game_state.pondering = false;
  EXPECT_EQ(RunLine("ping").out, "usage:  ping <n>\n");
}

TEST_F(FrontEnd, OpponentRecognitionByList) {
  RunLine("list GM +kasparov");
  // The GM step lowers the threshold to 6 but never raises it: 9 becomes 6, and the 3 set further
  // down stays 3. The name matches the list whatever its case.
  resign_threshold = 9;
  RunLine("name Kasparov");
  EXPECT_EQ(resign_threshold, 6);
  EXPECT_TRUE(play_settings.accept_draws);
  resign_threshold = 3;
  RunLine("name kasparov");
  EXPECT_EQ(resign_threshold, 3) << "a lower threshold stays";
  // On the GM and the special list: the GM settings, then the special ones.
  RunLine("list S +kasparov");
  // Both values are set to the opposite of what is expected, so the checks below can pass only if
  // the GM step and the special step really ran.
  play_settings.accept_draws = false;
  king_safety_switch = 1;
  const Result r = RunLine("name KASPAROV");
  EXPECT_EQ(play_settings.book_width, 4);
  EXPECT_TRUE(play_settings.accept_draws) << "set by the GM step, kept by the special step";
  EXPECT_EQ(king_safety_switch, 0);
  EXPECT_NE(r.out.find("Tolvak 15.20 vs KASPAROV\n"), std::string::npos);
  EXPECT_NE(r.out.find("playing a GM!\n"), std::string::npos);
  EXPECT_NE(r.out.find("playing a special player!\n"), std::string::npos);
  king_safety_switch = 1;
  // Tournament mode stops after the names are set.
  clock_settings.tournament_mode = 1;
  // A GM opponent would set the width to 4, so a 5 that survives shows that the list settings were
  // skipped.
  play_settings.book_width = 5;
  RunLine("name kasparov");
  EXPECT_EQ(play_settings.book_width, 5);
}

TEST_F(FrontEnd, ListRepliesAndLimits) {
  EXPECT_EQ(RunLine("list GM +x").out, "x added to GM list.\n");
  EXPECT_EQ(RunLine("list GM +x").out, "Warning: x is already in GM list.\n");
  EXPECT_EQ(RunLine("list GM").out, "GM List:\nx\n");
  EXPECT_EQ(RunLine("list GM -x").out, "x removed from GM list.\n");
  // Removing a name that is not there is silent, whereas adding one twice gives a warning.
  EXPECT_EQ(RunLine("list GM -x").out, "");
  EXPECT_EQ(RunLine("list GM x").out, "error, name must be preceeded by +/- flag.\n");
  EXPECT_EQ(RunLine("list XY").out, "");
  // Fills the list to exactly 64 entries, n0 to n63. The next name is refused, and removing n0
  // makes room for it again.
  for (int i = 0; i < 64; ++i) RunLine("list AK +n" + std::to_string(i));
  EXPECT_EQ(RunLine("list AK +extra").out, "ERROR!  AK list is full at 64 entries\n");
  RunLine("list AK -n0");
  EXPECT_EQ(RunLine("list AK +extra").out, "extra added to auto kibitz list.\n");
  // Names are kept to 19 characters.
  RunLine("list C +abcdefghijklmnopqrstuvwxyz");
  // The 26 letters are cut after s, the nineteenth.
  EXPECT_EQ(RunLine("list C").out, "computer list:\nabcdefghijklmnopqrs\n");
}

TEST_F(FrontEnd, SettingWordsAndTheirUsage) {
  struct Case {
    const char* line;
    const char* out;
  };
  // The order matters, because a row can show what an earlier one set: "output medium" reports the
  // long format chosen just before it, and "flag maybe" leaves the flag on.
  const Case cases[] = {
      {"output long", "output moves in long algebraic format\n"},
      {"output medium", "usage:  output long|short\noutput moves in long algebraic format\n"},
      {"output short", "output moves in short algebraic format\n"},
      {"output", "usage:  output long|short\n"},
      {"flag on", "end game on time forfeits\n"},
      {"flag maybe", "end game on time forfeits\n"},
      {"flag off", "ignore time forfeits\n"},
      {"flag", "usage:  flag on|off\n"},
      {"fla on", ""},  // exact word: not a command
      {"kibitz", "usage:  kibitz <level>\n"},
      {"whisper", "usage:  whisper <level>\n"},
      {"rating 2400", "usage:  rating <tolvak> <opponent>\n"},
      {"delay 250", "auto232 delay value set to 250 ms.\n"},
      {"wild 5", "sorry, only wild7 implemented at present\n"},
      {"wild", "usage:  wild <value>\n"},
      {"channel", "usage:  channel <n> [title]\n"},
      {"computer", "playing a computer!\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLine(c.line).out, c.out) << c.line;
  EXPECT_EQ(clock_settings.usage_percent, 0);
  EXPECT_TRUE(computer_opponent);
  RunLine("kibitz 3");
  EXPECT_EQ(kibitz_level, 3);
  RunLine("channel 7 tolvakchat");
  EXPECT_EQ(ics_channel, 7);
  EXPECT_STREQ(ics_channel_title, "tolvakchat");
  // A title keeps up to 127 characters; a longer one is cut, never overrun.
  const std::string long_title(127, 't');
  RunLine(("channel 7 " + long_title).c_str());
  EXPECT_EQ(std::string(ics_channel_title), long_title);
  RunLine(("channel 7 " + long_title + "uv").c_str());
  EXPECT_EQ(std::string(ics_channel_title), long_title);
  RunLine("channel 7 tolvakchat");
  // Cleared first, so that the 20 checked below must come from the rating command, given here an
  // opponent rated 200 points higher.
  draw_score = 0;
  RunLine("rating 2400 2600");
  EXPECT_EQ(draw_score, 20);
  EXPECT_EQ(RunLine("post").code, 1);
  EXPECT_TRUE(post);
  EXPECT_EQ(RunLine("pos").code, 0);
  RunLine("nopost");
  EXPECT_FALSE(post);
  // The same word gives -1 when the program is idle and 2 while it is thinking, so the caller can
  // tell the two situations apart.
  EXPECT_EQ(RunLine("SP").code, -1);
  game_state.thinking = true;
  EXPECT_EQ(RunLine("SP").code, 2);
}

TEST_F(FrontEnd, WildSevenSetsItsPosition) {
  RunLine("wild 7");
  const Position& p = search_state.pos;
  EXPECT_EQ(p.board[E8], -KING);
  EXPECT_EQ(p.board[D1], KING);
  EXPECT_EQ(CountSquares(p.w_pawn), 3);
  EXPECT_EQ(CountSquares(p.b_pawn), 3);
  // Two kings and six pawns: TotalPieces counts the kings and pawns as well.
  EXPECT_EQ(p.TotalPieces, 8);
}

TEST_F(FrontEnd, DeadDrawMaterialIsWhatNoSideCanEverMate) {
  struct Case {
    const char* fen;
    bool dead;
  };
  // A lone minor piece cannot mate, nor can bishops that all stand on one colour.
  // Opposite-coloured bishops, two knights, or a knight against a bishop can still mate if the
  // other side helps, so those are not dead.
  const Case cases[] = {
      {"8/8/4k3/8/8/3K4/8/8 w", true},        {"8/8/4k3/8/8/3K4/8/6N1 w", true},
      {"8/8/4k3/8/8/3K4/8/5B2 w", true},      {"8/8/2b1k3/8/8/3K4/8/5B2 w", true},   // c6 and f1: both light
      {"8/8/3bk3/8/8/3K4/8/5B2 w", false},    // d6 dark, f1 light
      {"8/8/4k3/8/8/3K4/8/5NN1 w", false},    // two knights can mate with help
      {"8/8/2n1k3/8/8/3K4/8/5B2 w", false},   {"8/8/4k3/8/8/3K4/4P3/8 w", false},
      {"8/8/4k3/8/8/3K4/8/4R3 w", false},
  };
  for (const Case& c : cases) {
    RunLine(std::string("setboard ") + c.fen);
    EXPECT_EQ(DeadDrawMaterial(search_state.pos), c.dead) << c.fen;
  }
}

TEST_F(FrontEnd, Auto232WritesEachMoveInItsColumn) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  game_record.auto232_mode = true;
  game_loop_state.auto232_file = out;
  // No pause between moves, so the test does not wait for the delay.
  game_loop_state.auto232_delay = 0;
  // White's moves start with a space and Black's with a tab and a space, which puts them in two
  // columns. A promotion adds "/Q", and castling is written as the king's own move, e1-g1.
  Auto232Output(MakeMove(E2, E4, PAWN), kWhite);
  Auto232Output(MakeMove(E7, E8, PAWN, 0, QUEEN), kBlack);
  Auto232Output(MakeMove(E1, G1, KING), kWhite);
  // Mode and file pointer are cleared before the file is closed, so that no later move is written
  // to a closed stream.
  game_record.auto232_mode = false;
  game_loop_state.auto232_file = nullptr;
  // A stream opened for reading and writing must be repositioned between the two; this also goes
  // back to the first move.
  std::rewind(out);
  char text[64] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(text, n), " e2-e4\n\t e7-e8/Q\n e1-g1\n");
}

// Lines arrive through a real pipe while a "search" is in progress; each case checks
// the flags the search and the main loop act on.
class DuringSearch : public FrontEnd {
 protected:
  int fds[2] = {-1, -1};
  void SetUp() override {
    // Must run first, because it switches xboard_mode off and the pipe is polled only with that
    // mode on.
    FrontEnd::SetUp();
    ASSERT_EQ(pipe(fds), 0);
    ResetInputForTest(fds[0]);
    game_state.xboard_mode = true;  // a pipe is polled only for a front end
    display_option_mask = 4095;
    search_state.search_aborted = false;
    search_state.time_up = 0;
    ponder_hit = false;
    input_pending_for_main_loop = false;
    search_state.search_start = ReadClock(clock_settings.clock_kind);
  }
  void TearDown() override {
    // Input goes back to the standard descriptor before the pipe is closed, so the reader is never
    // left with a closed one.
    ResetInputForTest(STDIN_FILENO);
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    FrontEnd::TearDown();
  }
  // The lines are in the pipe before the handler is called, so one call can work through several
  // of them. They are short enough for the pipe's buffer, so the write does not block with nobody
  // reading. Returns what the handler printed.
  std::string Feed(const std::string& lines) {
    EXPECT_EQ(write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    testing::internal::CaptureStdout();
    HandleInputDuringSearch(search_state, 3);
    return testing::internal::GetCapturedStdout();
  }
  // Pondering on 1... e5 after 1. e4: the replies of Black at the ponder root.
  void PonderOnE5() {
    search_state.ply_state[1] = search_state.ply_state[0];
    DoRootMove(search_state, ParseMove(search_state, "e4", 0, kWhite, true), kWhite);
    game_record.side_to_move = kBlack;
    Move* end = GenCaptures(search_state, 0, kBlack, search_state.move_list);
    end = GenNonCaptures(search_state, 0, kBlack, end);
    // Copies Black's complete move list into the game record, so that it is there while the
    // worker's own list is in use.
    game_record.kept_move_count = 0;
    for (Move* m = search_state.move_list; m < end; ++m) game_record.kept_moves[game_record.kept_move_count++] = *m;
    game_state.ponder_move = ParseMove(search_state, "e5", 0, kBlack, true);
    // ParseMove gives 0 when no move fits the text. A failed assertion leaves only this helper and
    // not the test that called it.
    ASSERT_NE(game_state.ponder_move, 0u);
    game_state.pondering = true;
  }
};

TEST_F(DuringSearch, PredictedMoveTurnsPonderingIntoThinking) {
  PonderOnE5();
  const std::string out = Feed("e5\n");
  // The running search is kept and simply changes its status: it is not aborted, and thinking
  // replaces pondering.
  EXPECT_TRUE(ponder_hit);
  EXPECT_FALSE(search_state.search_aborted);
  EXPECT_TRUE(game_state.thinking);
  EXPECT_FALSE(game_state.pondering);
  EXPECT_NE(out.find("predicted move made.\n"), std::string::npos);
}

TEST_F(DuringSearch, AnotherMoveEndsPonderingAndStaysInTheBuffer) {
  PonderOnE5();
  Feed("d7d5\n");
  EXPECT_TRUE(search_state.search_aborted);
  EXPECT_FALSE(ponder_hit);
  // The line is kept without its newline for the main loop, which still has to play the move.
  EXPECT_STREQ(command_line_buffer, "d7d5");
}

TEST_F(DuringSearch, IllegalMoveWhilePonderingIsRefusedAndPonderingGoesOn) {
  PonderOnE5();
  // The refused move must not stop the reading: the ping behind it is handled in the same call
  // and, as pondering does not hold pongs back, answered at once.
  const std::string out = Feed("e7e4\nping 4\n");
  EXPECT_NE(out.find("Illegal move: e7e4\n"), std::string::npos);
  EXPECT_NE(out.find("pong 4\n"), std::string::npos);
  EXPECT_FALSE(search_state.search_aborted);
}

TEST_F(DuringSearch, CommandsAreRunRefusedOrEndTheSearch) {
  game_state.thinking = true;
  std::string out = Feed("\n");
  EXPECT_NE(out.find("ok.\n"), std::string::npos);
  // One command is refused and the next one carried out, and neither ends the search.
  out = Feed("hash 8M\nsd 5\n");
  EXPECT_NE(out.find("command not legal now.\n"), std::string::npos);
  EXPECT_FALSE(search_state.search_aborted);
  EXPECT_EQ(search_settings.depth_limit, 5);
  // SetUp does not reset the depth limit, so it is removed here or later tests would run with a
  // depth of 5.
  search_settings.depth_limit = 0;
  out = Feed(".\n");
  EXPECT_EQ(out.rfind("stat01: ", 0), 0u);
  EXPECT_FALSE(search_state.search_aborted);
  out = Feed("?\nping 8\n");
  EXPECT_TRUE(search_state.search_aborted);
  // "?" sets time_up as well as search_aborted, so the search ends as if its time had run out and
  // the main loop has no line left to handle.
  EXPECT_EQ(search_state.time_up, 1);
  EXPECT_FALSE(input_pending_for_main_loop);
  // Reading goes on after a move-now: the ping is taken, its pong owed until the move.
  EXPECT_EQ(out.find("pong 8"), std::string::npos);
  EXPECT_NE(out.find("White(1): ping 8\n"), std::string::npos) << out;
  game_state.thinking = false;
  testing::internal::CaptureStdout();
  SendDeferredPongs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pong 8\n");
}

TEST_F(DuringSearch, MoveNowOnlyOnTheProgramsOwnTime) {
  struct Case {
    const char* what;
    bool pondering, thinking, analysing;
    bool stops;
  };
  const Case cases[] = {
      {"own search", false, true, false, true},
      {"pondering", true, false, false, false},
      // The analysis input hook presents the analysis search as a protected one.
      {"analysis", false, true, true, false},
  };
  // The flags are cleared for each row, since a stop in the first row would otherwise show up in
  // the rows that expect none.
  for (const Case& c : cases) {
    search_state.search_aborted = false;
    search_state.time_up = 0;
    game_state.pondering = c.pondering;
    game_state.thinking = c.thinking;
    game_state.analyze_mode = c.analysing;
    Feed("?\n");
    EXPECT_EQ(search_state.search_aborted, c.stops) << c.what;
    EXPECT_EQ(search_state.time_up, c.stops ? 1 : 0) << c.what;
    EXPECT_FALSE(input_pending_for_main_loop) << c.what;
  }
  game_state.analyze_mode = false;
}

// A line typed during a search is echoed for the side to move in the game; for Black
// one below the move number the search runs with (pondering on Black's move runs with
// the next move number).
TEST_F(DuringSearch, EchoOfATypedLine) {
  struct Case {
    int side, number;
    bool pondering;
    const char* echo;
  };
  const Case cases[] = {
      {kWhite, 5, false, "White(5): ping 3\n"},
      {kBlack, 5, false, "Black(4): ping 3\n"},
      {kBlack, 2, true, "Black(1): ping 3\n"},
      {kWhite, 7, true, "White(7): ping 3\n"},
  };
  for (const Case& c : cases) {
    game_record.side_to_move = c.side;
    game_record.move_number = c.number;
    game_state.pondering = c.pondering;
    game_state.thinking = !c.pondering;
    const std::string out = Feed("ping 3\n");
    EXPECT_NE(out.find(c.echo), std::string::npos) << c.echo << " in " << out;
    // In the rows that think, the pong is still owed. It is sent and thrown away here so that it
    // cannot turn up in another row's or test's output.
    game_state.thinking = false;
    testing::internal::CaptureStdout();
    SendDeferredPongs();
    testing::internal::GetCapturedStdout();
  }
  // "." is not echoed.
  game_state.pondering = false;
  game_state.thinking = true;
  game_record.side_to_move = kWhite;
  const std::string out = Feed(".\n");
  EXPECT_EQ(out.find("White("), std::string::npos) << out;
  game_record.move_number = 1;
}

// "mn" during a search sets the move number within the range the command allows.
TEST_F(DuringSearch, MoveNumberSetWhileSearching) {
  game_state.thinking = true;
  const struct {
    const char* line;
    // The number is limited to 1 to 6000: the largest 32-bit value becomes 6000, and 0 and -5
    // become 1.
    int number;
  } cases[] = {{"mn 17\n", 17}, {"mn 2147483647\n", 6000}, {"mn 0\n", 1}, {"mn -5\n", 1}};
  for (const auto& c : cases) {
    const std::string out = Feed(c.line);
    EXPECT_EQ(game_record.move_number, c.number) << c.line;
    EXPECT_NE(out.find("move number set to " + std::to_string(c.number) + "\n"), std::string::npos) << out;
    EXPECT_FALSE(search_state.search_aborted) << c.line;
  }
  game_record.move_number = 1;
}

TEST_F(DuringSearch, NewAndRefusedCommandsGoToTheMainLoop) {
  struct Case {
    const char* line;
    bool ponder;
  };
  // "new" is tried while thinking and the others while pondering. All of them abort the search and
  // mark input as pending, so that the main loop carries them out.
  for (const Case c : {Case{"new\n", false}, Case{"force\n", true}, Case{"undo\n", true}, Case{"go\n", true}}) {
    search_state.search_aborted = false;
    input_pending_for_main_loop = false;
    game_state.thinking = !c.ponder;
    game_state.pondering = c.ponder;
    Feed(c.line);
    EXPECT_TRUE(search_state.search_aborted) << c.line;
    EXPECT_TRUE(input_pending_for_main_loop) << c.line;
    // The commands may leave these flags set, and neither SetUp nor TearDown clears them, so each
    // pass does it.
    game_state.new_game_requested = false;
    game_state.force_mode = false;
  }
}

TEST_F(DuringSearch, TheShortSearchForAPonderMoveEndsAtAnyInput) {
  // Neither thinking nor pondering is set, so puzzling alone makes the handler abort, even for an
  // ordinary move.
  search_settings.puzzling = true;
  Feed("e4\n");
  EXPECT_TRUE(search_state.search_aborted);
  search_settings.puzzling = false;
}

}  // namespace
}  // namespace tolvak
