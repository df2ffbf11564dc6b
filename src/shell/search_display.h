// What the console shows of a search: its listener (lines, fail highs and lows, the
// kibitz/whisper/post lines, statistics, the trace) and the settings of that text.
#pragma once
#include <cstdint>

#include "search/listener.h"
#include "search/search.h"

namespace tolvak {

extern bool post;
extern int kibitz_level;
extern int whisper_level;
extern int ics_channel;  // 0 = none
extern char ics_channel_title[128];

// The listener that shows the search as the console program does (lines, fail highs
// and lows, the kibitz/whisper/post lines, statistics, the trace) and answers its
// questions as the console program does: console input, the opening book, position
// learning and the tablebases. A front end derives from it where it differs.
class ConsoleSearchListener : public SearchListener {
 public:
  bool InputWaiting() override;
  void HandleInput(SearchWorker& st, int ply) override;
  Move BookMove(SearchWorker& st, int side, bool root_list_ready) override;
  void LoadLearnedPositions(SearchWorker& st, int side) override;
  bool HasTablebases() override;
  bool ProbeTablebase(SearchWorker& st, int ply, int side, int* score) override;
  bool Pondering() override;
  bool Thinking() override;
  void NoLegalMoves(SearchWorker& st) override;
  void IterationsStarting(SearchWorker& st, int first_iteration) override;
  void NewBestLine(SearchWorker& st, int kind, int side, int elapsed, int score, PV& line) override;
  void FailHigh(SearchWorker& st, Move move, int side, int elapsed, int value) override;
  void FailLow(SearchWorker& st, int side) override;
  void RootMoveStarted(SearchWorker& st, int index, int count) override;
  void BookMovePlayed(SearchWorker& st, Move move, int side) override;
  void TimeAllocated(SearchWorker& st, bool sudden_death, int surplus, int target, int limit) override;
  void Progress(SearchWorker& st, int elapsed) override;
  void SearchDone(SearchWorker& st) override;
  void TraceNode(SearchWorker& st, int ply, int depth, int side, int alpha, int beta, const char* tag,
                 int phase) override;
  void TableScoresCleared(SearchWorker& st) override;
  void DrawnAtRoot(SearchWorker& st) override;
  void BogusLineMove(SearchWorker& st, int ply, Move move) override;
  void TraceIteration(SearchWorker& st, int iteration) override;
  void TraceRootList(SearchWorker& st, int side, const Move* moves, int count) override;
  void TraceNoMoves(SearchWorker& st, int ply) override;
  void BadTableMove(SearchWorker& st, int ply) override;
  void BadSelectionPhase(SearchWorker& st, int ply, int phase, bool evasions) override;
  void PhaseEntered(SearchWorker& st, int phase) override;
  void BehindOnTime(SearchWorker& st, double factor, int divisor) override;
  void TraceRepetition(SearchWorker& st, int ply) override;

 protected:
  // The tablebase lookup behind ProbeTablebase, which serializes the callers.
  virtual bool LookUpTablebase(SearchWorker& st, int ply, int side, int* score);
};
SearchListener& ConsoleListener();
void ShowVariation(SearchWorker& st, int kind, int side, int elapsed, int score, PV& line);
void TraceNode(SearchWorker& st, int ply, int depth, int side, int alpha, int beta, const char* tag,
               int phase);
void ReportToServer(int kind, int depth, int elapsed, int score, uint32_t nodes, int extra,
                    const char* text);
void PrintSearchStatistics(const SearchWorker& st);

}  // namespace tolvak
