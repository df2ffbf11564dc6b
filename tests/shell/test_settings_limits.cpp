// The limits the console hands a search carry the game's state: the search reads no run
// mode or game variable of the shell's itself.
#include <gtest/gtest.h>

#include "search/search.h"
#include "shell/game_state.h"

namespace tolvak {
namespace {

TEST(SettingsLimitsTest, CarryTheRunModeAndTheGame) {
  // Row one has both front-end flags off, row two sets xboard and row three ics, so
  // interface_clock is seen false for neither and true for each alone. Depth, score and move
  // differ from row to row, so a value left from the row before would not match.
  const struct {
    bool xboard, ics, analyze;
    int plays_white, last_score, depth;
    Move opponent;
  } cases[] = {
      {false, false, false, 0, 0, 0, 0},
      {true, false, false, 1, 35, 7, MakeMove(E7, E5, PAWN)},
      {false, true, true, 0, -120, 3, MakeMove(G8, F6, KNIGHT)},
  };
  for (const auto& c : cases) {
    game_state.xboard_mode = c.xboard;
    game_state.ics_mode = c.ics;
    game_state.analyze_mode = c.analyze;
    game_state.program_plays_white = c.plays_white;
    game_state.last_search_score = c.last_score;
    game_state.last_opponent_move = c.opponent;
    search_settings.depth_limit = c.depth;
    const SearchLimits l = SettingsLimits(SearchKind::kAnnotate);
    EXPECT_EQ(l.kind, SearchKind::kAnnotate);
    EXPECT_EQ(l.interface_clock, c.xboard || c.ics);
    EXPECT_EQ(l.analyze, c.analyze);
    EXPECT_EQ(l.program_plays_white, c.plays_white);
    EXPECT_EQ(l.previous_score, c.last_score);
    EXPECT_EQ(l.opponent_move, c.opponent);
    EXPECT_EQ(l.depth, c.depth);
  }
  // These globals outlive the test. Left alone, they would start later tests of the same program
  // in ics and analyze mode with a depth of 3.
  game_state.xboard_mode = game_state.ics_mode = game_state.analyze_mode = false;
  game_state.program_plays_white = game_state.last_search_score = search_settings.depth_limit = 0;
  game_state.last_opponent_move = 0;
}

}  // namespace
}  // namespace tolvak
