// Defaults for the game state that the main loop keeps and the search reads. The shell
// defines the real variables (src/shell/game_state.cpp); these weak definitions only
// stand in when the core is linked without it (its tests, the engine library).
#include "search/search.h"

namespace tolvak {

[[gnu::weak]] int program_plays_white = 0;
[[gnu::weak]] Move last_opponent_move = 0;
[[gnu::weak]] int last_search_score = 0;
[[gnu::weak]] int predicted_count = 0;

}  // namespace tolvak
