// The engine library's state and its drivers: the host's records, the flags other
// threads set, the reports, and the two search drivers run by Eng9.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/search_state.h"
#include "board/types.h"
#include "search/worker.h"
#include "engine_lib/encoding.h"
#include "tolvak_eng.h"  // the entry points and the host's callback Func3, as hosts see them

namespace tolvak::englib {

constexpr uint32_t kCodeLine = 340;
constexpr uint32_t kCodeStart = 341;
constexpr uint32_t kCodeMove = 342;
constexpr uint32_t kCodeNodes = 343;
constexpr uint32_t kCodeDepth = 344;

struct HostRecords {
  uint8_t* line = nullptr;
  uint8_t* move = nullptr;
  uint8_t* depth = nullptr;
  uint8_t* node = nullptr;
  uint8_t* memory = nullptr;
};

struct LibraryState {
  std::atomic<int> initialised{0};
  std::atomic<int> searching{0};
  // Set by Eng3 and Eng10 on any thread; the search thread turns them into the core's
  // search_aborted, pondering and thinking at its next poll.
  std::atomic<bool> stop_request{false};
  std::atomic<bool> ponder_hit{false};
  // The search thread's own: a search on the host's time, the program's own move.
  bool pondering = false;
  bool thinking = false;
  HostRecords records;
  bool options_changed = false;
  bool defaults_applied = false;
  bool tables_clean = true;
  int lines_wanted = 1;
  int64_t start_tick = 0;  // milliseconds
};
extern LibraryState library;

// --- reports (each suppressed while the search is stopped, except the start report) ---
bool Stopped();
int64_t TickMilliseconds();
int ElapsedSeconds();
void SendReport(uint32_t code, uint8_t* record);
bool ProgressReportsOpen();  // the depth report's iteration field is above 5
void DepthReport(int iteration);
void MoveReport(Move move, int position, int count);
void NodeReport(uint32_t nodes);
void ReportMainLine(const Move* moves, int count, int score);
// A request the engine will not search from: the start report, then a line report with
// no moves and no score (no score flag, kind 0), so the host can tell it from a score of 0.
void RefuseRequest();
// Turns pending Eng3/Eng10 requests into the core's flags; on the search thread only.
void ApplyHostRequests();

// --- the drivers ---
int SearchFromRequest(const uint8_t* req);  // Eng9
void SetUpNewGame();                        // the initial position and a fresh game state
int ThinkIteratively(int side);            // the single-line driver
int ThinkLines(int side);                  // the line-list search, with the line table as its listener
void EmptyLineTable();
// What both drivers' listeners do: an iteration begins (the host's requests, a single
// legal move ends the search after iteration 4 unless pondering, the depth report; false
// ends it), and a root without moves is reported.
bool StartHostIteration(SearchWorker& st, int iteration);
void ReportNoLegalMoves(SearchWorker& st);
// The weakest and strongest scores of the lines in the last line-list report.
extern int line_min;
extern int line_max;

// --- options ---
void ApplyOptions();
void ResetOptions();
uint8_t* OptionBlock();
int TakeOptions(const uint8_t* block);

}  // namespace tolvak::englib
