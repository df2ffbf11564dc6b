// The working state of one search: the search record (position, ply stack, killers,
// history, counters, the evaluation's scratch), the root's bookkeeping, the clock of this
// search, and the tables and listener it was handed. The search writes nothing else, so
// any number of workers can search side by side, each with its own tables (or sharing a
// transposition table between the workers of one search).
#pragma once
#include <atomic>
#include <cstdint>

#include "board/search_state.h"
#include "search/limits.h"
#include "search/time_control.h"

namespace tolvak {

struct TransTable;
class SearchListener;

struct SearchWorker : SearchState {
  SearchWorker();
  SearchWorker(TransTable& trans, PawnTable& pawns);
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  TransTable* table;
  SearchListener* listener;
  const SearchLimits* limits;

  // --- the root ---
  int root_low = 0;
  int root_high = 0;
  int root_best_score = 0;
  int last_iteration_score = 0;
  int current_iteration = 0;
  bool root_failed_high = false;
  bool root_failed_low = false;
  int root_move_index = 0;  // position in the root list of the move being searched
  bool easy_move = false;
  bool root_tb_draw = false;
  bool root_tb_permitted = false;
  bool tablebases = false;  // the listener can probe tablebases
  int tb_limit = 5;         // men at which the tablebases are asked (0 at a drawn root)
  int correct_iterations = 0;  // consecutive iterations whose first move was a solution
  bool book_move_played = false;  // the last search returned a book move
  int root_white_pieces = 0;
  int root_white_pawns = 0;
  int root_black_pieces = 0;
  int root_black_pawns = 0;

  // --- stopping ---
  bool search_aborted = false;
  int time_up = 0;
  int nodes_until_check = 10000;
  int check_interval = 10000;
  // While helper threads search with the main worker: the deepest iteration any thread
  // completed. The main worker breaks off an iteration already completed
  // (iteration_superseded) and takes that result; null with one thread.
  const std::atomic<int>* completed_elsewhere = nullptr;
  bool iteration_superseded = false;

  // --- the clock of this search (hundredths of a second) ---
  SearchClock clock = {};
  int search_start = 0;
  int wall_start = 0;
  int cpu_used = 0;
  int search_end = 0;
  int target_time = 100;
  int absolute_limit = 100;
  int next_display_time = 1500;  // next 15-second progress line
  int nodes_per_second = 10000;
  int cpu_percent = 100;
  int white_used_percent = 0;  // share of each side's table this search stored into
  int black_used_percent = 0;

  // --- the strong profile's own ordering state (the classic search never reads it) ---
  int16_t strong_history[2][4096] = {};  // by side to move and from + 64 * to
  Move counter_moves[2][4096] = {};      // the reply that refuted a move, by that move
  int32_t strong_keys[MOVE_LIST_SIZE] = {};  // picker keys beside move_list
  int static_eval[MAX_PLIES + 2] = {};

  // --- what the reports keep ---
  char last_line_text[512] = "";
  int last_change_depth = 0;
  int last_reported_score = 0;
};

// The program's own worker: the game the console (or the engine library) plays, with
// the program's tables and the console's listener. Callers with searches of their own
// make workers of their own.
extern SearchWorker search_state;

}  // namespace tolvak
