// Thinking on the opponent's time, and the input that arrives while any search runs.
// One thread: the search polls for input every check_interval nodes and hands each
// waiting line to the listener's HandleInput: the console's is HandleInputDuringSearch.
#pragma once
#include "board/search_state.h"
#include "board/types.h"
#include "search/worker.h"

namespace tolvak {

extern int ponder_enabled;               // "ponder on|off", "easy"/"hard"; on at start
extern bool ponder_hit;                  // the opponent played the predicted move
extern bool input_pending_for_main_loop;  // a line that ended the search waits in the buffer
extern char hint_text[16];               // SAN of the move being pondered, "none" if none

// side: the opponent, whose move is predicted. 0 no pondering; 1 the predicted move
// was played and the search went on as the program's own (its result stands); 2 the
// ponder search ended by itself; 3 it was ended by a line still in command_line_buffer.
int ThinkOnOpponentTime(int side);

// Takes every line waiting and acts on it without disturbing the search, or ends it.
void HandleInputDuringSearch(SearchWorker& st, int ply);

// The "." report during a search: a front end's stat01 line, or time, nodes and the
// search path at the console.
void ShowSearchState(SearchState& st, int ply);

// Pongs owed for pings that arrived while the program was thinking on its own time:
// the protocol wants them after the move. The main loop sends them after announcing.
void SendDeferredPongs();

}  // namespace tolvak
