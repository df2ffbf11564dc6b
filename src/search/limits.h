// Everything that bounds or shapes one search, built by the caller and passed by const
// reference: the search keeps no limits of its own between searches.
#pragma once
#include "board/types.h"

namespace tolvak {

// Who is searching. They differ in the time rules and in what is reported at the end.
enum class SearchKind {
  kMove,        // the program's move, analysis, a test position, a fixed-depth run
  kPonderPick,  // the short search that picks a move to ponder on: a tenth of the time
  kAnnotate,    // the annotator's searches (never stopped early on a single legal move)
  kHelper,      // a helper thread's search: no clock, it ends when the main search does
};

constexpr int kMaxSolutionMoves = 10;

// The search profile: classic is the program's original search; strong adds the pruning
// and reductions that reach deeper in the same time.
enum class SearchStyle : uint8_t { kClassic, kStrong };

struct SearchLimits {
  SearchKind kind = SearchKind::kMove;
  SearchStyle style = SearchStyle::kClassic;
  int depth = 0;  // the last iteration; 0 = until time, a mate or input ends the search
  // No clock: the search ends by depth alone (as if both sides had years left).
  // Otherwise the game clock and the time settings bound it.
  bool untimed = false;
  // Hundredths of a second per move instead of the clock's own setting ("st"); -1 = the clock's.
  int move_time = -1;
  // The caller prepared the root move list (book and annotator searches).
  bool root_list_ready = false;
  // The book's search among its own moves: a tenth of the time, never asks the book.
  bool among_book_moves = false;
  // A root with a single move searched ends after its fourth iteration (not in the
  // annotator's searches, nor when the caller needs every depth of it).
  bool stop_on_single_move = true;
  // Analysis: no clock stops it, input is polled often, scores are reported from White's view.
  bool analyze = false;
  // The interface keeps the clock and calls the flag at once (xboard, a chess server): a
  // fixed time per move keeps a margin in hand.
  bool interface_clock = false;
  // The side the program plays (1 White): a root without moves is scored for it.
  int program_plays_white = 0;
  // The game's last search score: the first window of a search that starts deeper than
  // one ply is centred on it.
  int previous_score = 0;
  // The opponent's last move, for the easy-move test of a recapture; 0 = none known.
  Move opponent_move = 0;
  // A mate found after the first iteration ends the search when it is better than this
  // one (the game's last mate score); kInfinity: never.
  int known_mate = 0;
  // The caller set the worker's target and absolute limit itself: no allocation from the
  // clock, and the polling interval stays the caller's until the listener sets it.
  bool time_set = false;
  // An iteration's line that ended at an exact table hit goes on with the table's moves.
  bool extend_lines = true;
  // Root moves searched: 0 all; > 0 only this move; < 0 all but the negated move.
  int root_move_filter = 0;
  // A test position's solutions: the search stops after early_exit consecutive iterations
  // whose first move is one of them (or, with avoid_moves, none of them).
  Move solution_moves[kMaxSolutionMoves] = {};
  int solution_count = 0;
  bool avoid_moves = false;
  int early_exit = 99;
  // Root moves with an exact score in every iteration (the line list, for a host that
  // shows the best N lines: the classic profile over every root move, with no book,
  // solutions or root-move filter); 0 = the normal search for one best line.
  int lines = 0;
};

// The limits of a search that nothing bounds but time and input (what a worker holds
// outside a search).
const SearchLimits& NoLimits();

}  // namespace tolvak
