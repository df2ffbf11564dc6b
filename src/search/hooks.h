// The seam between the search and the program around it. The console program installs
// its input polling, opening book, position learning and tablebase probe here; the
// engine library installs its own host-facing hooks. Every hook defaults to "nothing".
#pragma once
#include "board/types.h"

namespace tolvak {

struct SearchState;
struct SearchWorker;

struct SearchHooks {
  // Non-zero when an input line may be waiting (polled every check_interval nodes).
  int (*input_available)() = nullptr;
  // Takes the waiting line and acts on it (Search calls it; may set search_aborted).
  void (*handle_input)(SearchWorker& st, int ply) = nullptr;
  // Book move for the root, 0 when out of book.
  Move (*choose_book_move)(SearchWorker& st, int side, int root_list_ready) = nullptr;
  // Loads learned positions into the transposition table before a search.
  void (*load_learned_positions)(SearchWorker& st, int side) = nullptr;
  // Tablebase probe: 1 with *score set (side-to-move view) when the position is known.
  int (*tablebase_probe)(SearchState& st, int ply, int side, int* score) = nullptr;
  // The program resigned: result "0-1" or "1-0" for the game record and result learning.
  void (*record_resignation)(const char* result) = nullptr;

  // --- Engine library reports to its host; null in the console program ---
  // SelectRootMove handed out the root move at position `index` (from 0) of `count`.
  void (*root_move_selected)(SearchWorker& st, int index, int count) = nullptr;
  // SearchRoot made the root move of ply 1 and settled its check extension.
  void (*root_move_made)(SearchWorker& st) = nullptr;
  // ReportRootChange took a new best root line: the record of ply 1 holds it, value is its
  // score and beta the window's upper bound (value >= beta: a fail high).
  void (*root_line_changed)(SearchWorker& st, int value, int beta) = nullptr;
};

extern SearchHooks search_hooks;

}  // namespace tolvak
