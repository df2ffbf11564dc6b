// What a search tells its caller and asks it. Every call has a default that does nothing
// (or answers "no"), so a caller overrides only what it shows or serves. The search calls
// the questions rarely (input every check_interval nodes, the tablebase at small
// material) and the reports once per root change or iteration, never per node.
#pragma once
#include "board/types.h"

namespace tolvak {

struct SearchWorker;
struct PV;

class SearchListener {
 public:
  virtual ~SearchListener() = default;

  // --- questions ---
  // An input line may be waiting; HandleInput then takes it and may end the search
  // (worker.search_aborted) or turn a ponder search into the real one.
  virtual bool InputWaiting() { return false; }
  virtual void HandleInput(SearchWorker&, int /*ply*/) {}
  // Book move for the root, 0 when out of book.
  virtual Move BookMove(SearchWorker&, int /*side*/, bool /*root_list_ready*/) { return 0; }
  // Learned positions go into the worker's table before the iterations.
  virtual void LoadLearnedPositions(SearchWorker&, int /*side*/) {}
  // Whether ProbeTablebase can ever answer; asked once at the start of a search.
  virtual bool HasTablebases() { return false; }
  // True with *score set (side-to-move view) when the position is known.
  virtual bool ProbeTablebase(SearchWorker&, int /*ply*/, int /*side*/, int* /*score*/) { return false; }

  // The search runs on the opponent's time (until the predicted move comes: a ponder hit
  // turns it into the program's own); the program's own move is being searched.
  virtual bool Pondering() { return false; }
  virtual bool Thinking() { return false; }

  // The search is set up (clocks, counters, the evaluation) and about to start.
  virtual void SearchStarting(SearchWorker&) {}
  // The iteration is about to start; false ends the search before it.
  virtual bool IterationStarting(SearchWorker&, int /*iteration*/) { return true; }
  // The polling interval (nodes) for the next iteration; `standard` is the search's own.
  virtual int CheckInterval(SearchWorker&, int standard) { return standard; }

  // --- reports ---
  // A root search of the iteration returned `value`; alpha was its window's lower end.
  virtual void RootSearched(SearchWorker&, int /*value*/, int /*alpha*/) {}
  // The iteration's searches are done; its stop conditions come next.
  virtual void IterationDone(SearchWorker&) {}
  // The root is out of moves (mated or stalemated); worker.root_best_score holds the value.
  virtual void NoLegalMoves(SearchWorker&) {}
  // The iterations start at this depth.
  virtual void IterationsStarting(SearchWorker&, int /*first_iteration*/) {}
  // A line to show: kind 5 an iteration's result, 6 a new best root move within one.
  virtual void NewBestLine(SearchWorker&, int /*kind*/, int /*side*/, int /*elapsed*/, int /*score*/, PV&) {}
  // The root move `move` failed high with `value` (its line is not known yet).
  virtual void FailHigh(SearchWorker&, Move /*move*/, int /*side*/, int /*elapsed*/, int /*value*/) {}
  // The iteration failed low; the first root move is searched again with the window open.
  virtual void FailLow(SearchWorker&, int /*side*/) {}
  // The root move at `index` (from 0) of `count` is handed out, then made at ply 1.
  virtual void RootMoveStarted(SearchWorker&, int /*index*/, int /*count*/) {}
  virtual void RootMoveMade(SearchWorker&) {}
  // A new best root line was taken (the record of ply 1 holds it); value >= beta: a fail high.
  virtual void RootLineChanged(SearchWorker&, int /*value*/, int /*beta*/) {}
  // The book gave the root move; no search follows.
  virtual void BookMovePlayed(SearchWorker&, Move /*move*/, int /*side*/) {}
  // The time the search may take: its target and absolute limit, and the surplus on a
  // conventional clock (not in sudden death).
  virtual void TimeAllocated(SearchWorker&, bool /*sudden_death*/, int /*surplus*/, int /*target*/, int /*limit*/) {}
  // The elapsed time passed another progress mark while the search runs.
  virtual void Progress(SearchWorker&, int /*elapsed*/) {}
  // The search ended normally (not by input, not a ponder pick): its statistics.
  virtual void SearchDone(SearchWorker&) {}
  // A change of evaluation set-up cleared the scores of the worker's table.
  virtual void TableScoresCleared(SearchWorker&) {}
  // The tablebases call the root a draw: the search goes on without them for a swindle.
  virtual void DrawnAtRoot(SearchWorker&) {}
  // The remembered line's move at `ply` is not legal there; the line is cut before it.
  virtual void BogusLineMove(SearchWorker&, int /*ply*/, Move /*move*/) {}
  // The table's move for `ply` is not a legal move there; the node goes on without it.
  virtual void BadTableMove(SearchWorker&, int /*ply*/) {}
  // The move picker at `ply` met a phase code it does not know (a fault: it hands out no
  // more moves there); evasions tells which picker.
  virtual void BadSelectionPhase(SearchWorker&, int /*ply*/, int /*phase*/, bool /*evasions*/) {}
  // The evaluation's set-up entered another game phase (2 the middle game, 3 the ending).
  virtual void PhaseEntered(SearchWorker&, int /*phase*/) {}
  // The program is behind on the clock by more than `factor`: the target was divided by `divisor`.
  virtual void BehindOnTime(SearchWorker&, double /*factor*/, int /*divisor*/) {}
  // Trace reports (only when the trace depth asks for them): an iteration begins, the
  // root list is ordered (its first `count` moves by their sort keys), a node at `ply`
  // had no legal move to search.
  virtual void TraceIteration(SearchWorker&, int /*iteration*/) {}
  virtual void TraceRootList(SearchWorker&, int /*side*/, const Move* /*moves*/, int /*count*/) {}
  virtual void TraceNoMoves(SearchWorker&, int /*ply*/) {}
  // Trace: a repetition at `ply` ended the node with the draw score.
  virtual void TraceRepetition(SearchWorker&, int /*ply*/) {}
  // A trace line of a node (only when the trace depth asks for it).
  virtual void TraceNode(SearchWorker&, int /*ply*/, int /*depth*/, int /*side*/, int /*alpha*/, int /*beta*/,
                         const char* /*tag*/, int /*phase*/) {}

  // --- the line list (SearchLimits::lines) ---
  // The caller keeps the list it shows; the search asks it for the weakest and strongest
  // score listed now: the root moves beyond the first `lines` are tried with a null window
  // at the weakest, and a listed mate either way ends the search from the second
  // iteration. False: nothing listed, every root move is searched for its exact score.
  virtual bool ListedScores(SearchWorker&, int* /*weakest*/, int* /*strongest*/) { return false; }
  // A root move's line (ply 1 on) with its exact score at `iteration`.
  virtual void LineFound(SearchWorker&, const PV&, int /*score*/, int /*iteration*/) {}
  // The root move searched last is taken back.
  virtual void RootMoveDone(SearchWorker&) {}
  // The caller asked for the end of the search and the search's next input poll would
  // take it: nothing found from now on is reported or kept.
  virtual bool StopRequested() { return false; }
};

// A listener that shows nothing and serves nothing: bench runs, tests, the second
// search of a test that runs two at once.
SearchListener& QuietListener();

}  // namespace tolvak
