// A game of the program against itself at a small fixed depth: every search must give a
// legal move, leave the position exactly as it found it, and the game must end by the
// rules (mate, stalemate, repetition, fifty moves or bare minors) or run its course.
#include <gtest/gtest.h>

#include "shell/game_state.h"
#include "shell/search_display.h"
#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

TEST(SelfPlay, FortyMovesAtDepthFiveStayLegalAndConsistent) {
  PrepareEngine();
  SearchWorker& st = search_state;
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  ClearAllTables();
  const int saved[] = {clock_settings.time_mode, clock_settings.my_time_left};
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = 1 << 30;
  search_settings.depth_limit = 5;
  int plies = 0;
  for (; plies < 80; ++plies) {
    st.ply_state[1] = st.ply_state[0];
    const Position before = st.pos;
    Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener()).score;
    ASSERT_EQ(std::memcmp(&before, &st.pos, sizeof before), 0) << "ply " << plies;
    ASSERT_EQ(CountPositionErrors(st, 0), 0) << "ply " << plies;
    if (st.pv[0].path_length == 0) break;  // mate or stalemate
    const Move m = st.pv[0].path[1];
    ASSERT_TRUE(IsLegalMove(st, 1, game_record.side_to_move, m)) << "ply " << plies;
    // The next search continues the line, as the game loop keeps it.
    search_state.last_line = st.pv[0];
    DoRootMove(st, m, game_record.side_to_move);
    game_record.side_to_move = Flip(game_record.side_to_move);
    if (game_record.side_to_move == kWhite) ++game_record.move_number;
    for (auto& table : search_state.history)
      for (int32_t& h : table) h >>= 8;
    if (search_state.last_line.path_length >= 2) {
      for (int i = 1; i + 1 <= search_state.last_line.path_length; ++i) search_state.last_line.path[i] = search_state.last_line.path[i + 1];
      search_state.last_line.path_length = static_cast<uint8_t>(search_state.last_line.path_length - 1);
      search_state.last_line.path_depth = search_state.last_line.path_depth > 1 ? static_cast<uint8_t>(search_state.last_line.path_depth - 1) : 0;
      if (search_state.last_line.path_depth > search_state.last_line.path_length) search_state.last_line.path_depth = search_state.last_line.path_length;
    } else {
      search_state.last_line.path_length = search_state.last_line.path_depth = 0;
    }
    game_state.last_search_score = -search_state.last_iteration_score;
    if (GameRepetitionState(st, game_record.side_to_move)) break;
  }
  EXPECT_GT(plies, 10);
  search_settings.depth_limit = 0;
  clock_settings.time_mode = saved[0];
  clock_settings.my_time_left = saved[1];
  search_state.last_line.path_length = search_state.last_line.path_depth = 0;
  game_state.last_search_score = 0;
  game_record.move_number = 1;
}

}  // namespace
}  // namespace tolvak
