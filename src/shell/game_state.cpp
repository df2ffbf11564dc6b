/*
 * Defines the shell's shared state objects and builds a search's limits from the user's search
 * settings, the run mode in game_state and the last mate score in game_record.
 */
#include "shell/game_state.h"

#include "search/search.h"

namespace tolvak {

GameState game_state;
OpenFiles open_files;
PlaySettings play_settings;

SearchLimits SettingsLimits(SearchKind kind) {
  SearchLimits limits;
  limits.kind = kind;
  limits.style = search_settings.search_style;
  limits.depth = search_settings.depth_limit;
  limits.root_move_filter = search_settings.root_move_filter;
  // Cut to kMaxSolutionMoves; the loop below runs to this cut count, not to the user's, so
  // solutions beyond it are left out.
  limits.solution_count =
      search_settings.solution_count < kMaxSolutionMoves ? search_settings.solution_count : kMaxSolutionMoves;
  for (int i = 0; i < limits.solution_count; ++i)
    limits.solution_moves[i] = search_settings.solution_moves[i];
  limits.avoid_moves = search_settings.avoid_moves;
  limits.early_exit = search_settings.early_exit;
  limits.analyze = game_state.analyze_mode;
  limits.interface_clock = game_state.xboard_mode || game_state.ics_mode;
  limits.program_plays_white = game_state.program_plays_white;
  limits.previous_score = game_state.last_search_score;
  limits.opponent_move = game_state.last_opponent_move;
  limits.known_mate = game_record.last_mate_score;
  return limits;
}

}  // namespace tolvak
