// Each front end's input reaches a running search through the listener the front end
// passes to it: the console's move while pondering, the analysis's command line, the
// protocol's "stop". Nothing is installed for the search to find; a search given a
// listener that serves no input leaves the same line unread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "board/board.h"
#include "board/output.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "shell/search_display.h"
#include "shell/uci_search.h"
#include "support/run_line.h"

namespace tolvak {
namespace {

// Console input from a real pipe standing in for standard input, polled as for a front
// end (xboard mode) unless a test says otherwise.
class SearchInput : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTables();
    InstallConsole();
  }
  void SetUp() override {
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
    game_state.thinking = game_state.pondering = game_state.analyze_mode = false;
    game_state.xboard_mode = true;
    display_option_mask = 4095;
    search_settings.depth_limit = 0;
    ponder_hit = false;
    input_pending_for_main_loop = false;
    ASSERT_EQ(pipe(fds), 0);
    saved_stdin = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ResetInputForTest(STDIN_FILENO);
  }
  void TearDown() override {
    ResetInputForTest(STDIN_FILENO);
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    close(fds[0]);
    close(fds[1]);
    game_state.thinking = game_state.pondering = game_state.analyze_mode = false;
    game_state.xboard_mode = false;
    game_state.ponder_move = 0;
    game_record.kept_move_count = 0;
    search_settings.depth_limit = 0;
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
  }
  void Write(const std::string& lines) {
    ASSERT_EQ(write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }

  // As the game loop ponders after 1. e4 on the predicted 1... e5: Black's replies kept
  // for the input parser, the predicted move made, White's search on Black's time.
  std::string PonderOnE5(SearchListener& listener) {
    SearchWorker& st = search_state;
    DoRootMove(st, ParseMove(st, "e4", 0, kWhite, true), kWhite);
    game_record.side_to_move = kBlack;
    Move* end = GenCaptures(st, 0, kBlack, st.move_list);
    end = GenNonCaptures(st, 0, kBlack, end);
    game_record.kept_move_count = 0;
    for (Move* m = st.move_list; m < end; ++m) game_record.kept_moves[game_record.kept_move_count++] = *m;
    const Move predicted = ParseMove(st, "e5", 0, kBlack, true);
    EXPECT_NE(predicted, 0u);
    game_state.ponder_move = predicted;
    DoMove(st, 0, predicted, kBlack);
    game_state.pondering = true;
    search_settings.depth_limit = 6;  // the search ends by itself if no input reaches it
    testing::internal::CaptureStdout();
    Think(st, kWhite, SettingsLimits(SearchKind::kMove), listener);
    const std::string out = testing::internal::GetCapturedStdout();
    UndoMove(st, 0, predicted, kBlack);
    return out;
  }

  int fds[2] = {-1, -1};
  int saved_stdin = -1;
};

TEST_F(SearchInput, ThePredictedMoveReachesThePonderSearchThroughTheConsoleListener) {
  Write("e5\n");
  const std::string out = PonderOnE5(ConsoleListener());
  EXPECT_TRUE(ponder_hit);
  EXPECT_TRUE(game_state.thinking) << "the ponder search became the program's own";
  EXPECT_FALSE(game_state.pondering);
  EXPECT_NE(out.find("predicted move made.\n"), std::string::npos) << out;
  EXPECT_FALSE(PollInput()) << "the line was taken";
  EXPECT_NE(search_state.pv[0].path_length, 0) << "the search went on to a line of its own";
}

TEST_F(SearchInput, AListenerWithoutInputLeavesTheLineForLater) {
  Write("e5\n");
  const std::string out = PonderOnE5(QuietListener());
  EXPECT_FALSE(ponder_hit);
  EXPECT_TRUE(game_state.pondering);
  EXPECT_EQ(out.find("predicted move made."), std::string::npos);
  EXPECT_EQ(search_state.current_iteration, 6) << "the search ran to its depth";
  char line[kLineSize];
  ASSERT_EQ(ReadInputLine(false, line), 1);
  EXPECT_STREQ(line, "e5");
}

// Console input from a pipe waits for the end of a search, except in the analysis: its
// listener reads it once two iterations are done. The line read there ends the search
// and is echoed; the mode's loop then runs it (here "sd 4"), and "exit" ends the mode.
TEST_F(SearchInput, AnalysisLinesEndTheAnalysisSearchThroughItsListener) {
  game_state.xboard_mode = false;
  search_settings.depth_limit = 11;  // seconds of search, which the first line cuts short
  Write("sd 4\nexit\n");
  const Result r = RunLine("analyze");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Analyze Mode"), std::string::npos);
  // The echo of a line read during the search; the loop's own reading prints it bare,
  // after its prompt.
  EXPECT_NE(r.out.find("White(1): sd 4\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("analyze.White(1): sd 4"), std::string::npos) << r.out;
  EXPECT_EQ(search_settings.depth_limit, 4) << "the loop ran the line";
  EXPECT_NE(r.out.find("analyze complete.\n"), std::string::npos);
  EXPECT_FALSE(game_state.analyze_mode);
  EXPECT_FALSE(PollInput()) << "both lines were taken";
}

// The UCI input source: "stop" on the third poll; counts the calls.
int uci_polls = 0;
int uci_takes = 0;
bool UciWaiting() { return ++uci_polls >= 3; }
UciInput UciTakeStop() {
  ++uci_takes;
  return UciInput::kStop;
}

TEST_F(SearchInput, UciStopEndsTheSearchThroughTheUciListener) {
  game_state.xboard_mode = false;
  uci_polls = uci_takes = 0;
  UciGo go;
  go.movetime = 20000;  // a search that never hears the stop still ends, its time up
  testing::internal::CaptureStdout();
  const UciThinkResult r = UciThink(go, UciSearchSettings{}, {UciWaiting, UciTakeStop});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(uci_takes, 1) << "the stop was taken, once";
  EXPECT_EQ(search_state.time_up, 0) << "the move time did not end it";
  EXPECT_TRUE(IsLegalMove(search_state, 0, kWhite, r.best)) << out;
  EXPECT_NE(out.find("info "), std::string::npos) << out;
}

}  // namespace
}  // namespace tolvak
