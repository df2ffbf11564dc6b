// Searching on several threads: the program's worker (search_state) searches as ever,
// and helper workers search the same root on threads of their own, sharing its
// transposition table (each with its own pawn table, history and killers). The helpers
// only fill the table; the program plays the main worker's move. Helpers and their
// threads are made when the number is set, never during a search; between searches they
// wait on a condition variable. Only the program's own worker has helpers: the engine
// library and every other caller search on one thread.
#pragma once
#include <cstdint>

namespace tolvak {

struct SearchWorker;

// The machine's hardware threads (at least 1).
int HardwareThreads();
// Threads for the program's searches, the main one included: n is clamped to
// 1..HardwareThreads(); returns what was taken. Not during a search.
int SetSearchThreads(int n);
int SearchThreads();
// The helpers' pawn tables take the program's pawn-table size again (after "hashp").
void ResizeHelperPawnTables();

// The driver's side: helpers start on the main worker's root (its list, window and line
// as they stand before the first iteration) and stop when it is done. Both do nothing
// for any worker but the program's own, or with one thread. StopHelpers waits for every
// helper and returns the nodes they searched.
void StartHelpers(SearchWorker& main, int side, int first_iteration);
uint32_t StopHelpers(SearchWorker& main);
// The main worker's side of the threads' schedule. ShareIteration: it completed
// `iteration` with `value` (its line in pv[0]) and goes on to the next.
// TakeDeeperIteration: an iteration deeper than `beyond` another thread completed, if
// any, its line put in main.pv[0] and its value in *value; returns its depth (0: none).
void ShareIteration(SearchWorker& main, int iteration, int value);
int TakeDeeperIteration(SearchWorker& main, int beyond, int* value);
// Nodes of the search so far, the helpers' as last counted (every few thousand nodes).
uint32_t SearchNodes(const SearchWorker& main);

}  // namespace tolvak
