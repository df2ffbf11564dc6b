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
};

extern SearchHooks search_hooks;

}  // namespace tolvak
