// The search: iterative deepening driver, root search, interior search, quiescence,
// move selection and killer/history upkeep. Every routine works on the SearchWorker it is
// given and reads only settings besides; nothing allocates during a search.
#pragma once
#include <cstdint>

#include "board/search_state.h"
#include "board/types.h"
#include "search/limits.h"
#include "search/listener.h"
#include "search/worker.h"

namespace tolvak {

// Move-selection phase codes (next_status[ply].phase and the code returned per move).
constexpr int PHASE_NONE = 0;
constexpr int PHASE_TABLE_MOVE = 1;
constexpr int PHASE_GEN_CAPTURES = 2;
constexpr int PHASE_GOOD_CAPTURES = 3;
constexpr int PHASE_KILLER_A = 4;
constexpr int PHASE_KILLER_B = 5;
constexpr int PHASE_GEN_QUIET = 6;
constexpr int PHASE_ORDER_EVASIONS = 7;
constexpr int PHASE_HISTORY_FIRST = 8;
constexpr int PHASE_HISTORY_MORE = 9;
constexpr int PHASE_REST = 10;
constexpr int PHASE_ROOT = 11;

// extension_flags bits of a ply.
constexpr uint8_t kExtCheck = 1;
constexpr uint8_t kExtRecapture = 2;
constexpr uint8_t kExtPawnPush = 4;
constexpr uint8_t kExtOneReply = 8;

// --- settings (what the user typed; the search reads them, never writes them) ---
struct SearchSettings {
  int check_extension = 60;
  int one_reply_extension = 45;
  int recapture_extension = 45;
  int pawn_push_extension = 45;
  int threat_extension = 45;
  int singular_extension = 45;
  int tb_limit_setting = 5;
  int trace_depth = 0;
  int noise_level = 10000;
  // "style": the profile SettingsLimits gives every search of the program's own.
  SearchStyle search_style = SearchStyle::kClassic;
  // The console's "sd", "mn" and test-suite settings; a caller copies them into SearchLimits.
  int depth_limit = 0;
  int root_move_filter = 0;
  Move solution_moves[kMaxSolutionMoves] = {};
  int solution_count = 0;
  bool avoid_moves = false;
  int early_exit = 99;
  // The console is picking a move to ponder: no search within the pick (the book's
  // included) ends with its statistics.
  bool puzzling = false;
};
extern SearchSettings search_settings;

// The strong profile's techniques, one bit each, for measuring them one at a time.
constexpr int kStrongReverseFutility = 1;
constexpr int kStrongRazoring = 2;
constexpr int kStrongNullDepth = 4;
constexpr int kStrongNullVerify = 8;
constexpr int kStrongIir = 16;
constexpr int kStrongCounter = 32;
constexpr int kStrongLateMovePruning = 64;
constexpr int kStrongFutility = 128;
constexpr int kStrongSeePruning = 256;
constexpr int kStrongCheckExtension = 512;
constexpr int kStrongLmr = 1024;
constexpr int kStrongAll = 2047;
extern int strong_features;

// --- routines ---
// Moves and their keys sorted together, descending; equal keys keep their order.
void SortMovesByKey(Move* moves, int32_t* keys, int count);
void RecordGoodMove(SearchWorker& st, int ply, int depth, int side, Move move);
void EndLine(SearchWorker& st, int ply, int source);
void BackUpLine(SearchWorker& st, int ply);

// What one search gives back; the worker keeps the rest (the line in pv[0], the
// counters, the clock).
struct SearchResult {
  int score;
  Move move;        // first move of the line, 0 when there is none
  uint32_t nodes;
  bool book_move;   // the book gave the move, nothing was searched
};

// The one driver: iterative deepening on the worker's position for `side` to move,
// within the limits, telling and asking the listener. The worker's tables and its
// remembered line (last_line) carry over from the previous search of the same worker.
SearchResult Think(SearchWorker& worker, int side, const SearchLimits& limits, SearchListener& listener);
// Think's search when limits.lines > 0 (line_list.cpp): every iteration searches the
// first `lines` root moves with the full window, the others with a null window at the
// listener's weakest listed score (again with the full window when one beats it), and
// reorders the root list by those scores. The lines go to the listener (LineFound); the
// best exact line of the newest iteration with one is left in pv[0] and its score returned.
int IterateLines(SearchWorker& worker, int side);

// Pieces of the driver that the engine library's own drivers share: the worker made
// ready for the iterations (clocks, counters, the limits and listener, the evaluation's
// set-up), the previous line stored in the table before an iteration, and the root moves
// after the first sorted by the nodes their searches took.
void BeginSearch(SearchWorker& st, int side, const SearchLimits& limits, SearchListener& listener);
void InstallPreviousLine(SearchWorker& st, int side);
void ReorderRootList(SearchWorker& st);
// The evaluation's set-up for a search for `side`; a changed set-up clears the scores of
// the worker's table (unless test_run_flag), which the listener is told.
void PrepareSearchEvaluation(SearchWorker& st, int side, SearchListener& listener);
// The same, told to the worker's own listener.
void PrepareSearchEvaluation(SearchWorker& st, int side);
// The worker's draw value taken again from the game settings and the clock.
void RefreshDrawValue(SearchWorker& st);
// What a driver adds to the root searches of one iteration: a report after each root
// search (its value and the window's lower end it had), and one after a fail low.
// Either may be null.
struct WindowReports {
  void (*searched)(SearchWorker& st, int value, int alpha);
  void (*failed_low)(SearchWorker& st, int side);
};
// The root searches of one iteration within the aspiration window [root_low, root_high]:
// after a fail high only the move that failed high is searched again with the window
// open above; after a fail low every move again with the window open below. Returns
// the last root search's value (0 when time or input ended the iteration first).
int SearchIterationInWindow(SearchWorker& st, int side, const WindowReports& reports);
void PrepareRootMoves(SearchWorker& st, int side);
// The start of a root search once its root list is ready: the table's age moves on, the
// clocks start, the counters clear, and the root side and material are taken.
void StartRootSearch(SearchWorker& st, int side);
// The root's ply-1 set-up the interior search expects: its signature in the repetition
// list, the check flag, the root phase.
void PrepareRootPly(SearchWorker& st, int side);
// What a helper thread's iterations ask of the threads' common schedule: the next
// iteration to search (0: none), whether an ended iteration means the search's end, and
// a completed iteration to share.
class HelperPlan {
 public:
  virtual ~HelperPlan() = default;
  virtual int NextIteration(SearchWorker& st) = 0;
  virtual bool Stopped() = 0;
  virtual void Completed(SearchWorker& st, int iteration, int value) = 0;
};
// A helper thread's iterations on a worker set up like the main one's before its first,
// at the depths the plan gives, until the plan stops it or the last iteration. An
// iteration its listener breaks off (search_aborted) is dropped and the next begun.
void IterateHelper(SearchWorker& st, int side, HelperPlan& plan);
int HangingValue(const SearchState& st, int square, int side);
// Makes a root move at ply 1 with its extensions settled (the root's passed-pawn
// push, then check, with their flags and counters); returns the depth change, one
// ply less the extensions.
int MakeRootMove(SearchWorker& st, Move move, int side);
int SearchRoot(SearchWorker& st, int alpha, int beta, int side, int depth);
void ReportRootChange(SearchWorker& st, int value, int beta);
int Search(SearchWorker& st, int alpha, int beta, int side, int depth, int ply, int do_null);
int quiesce(SearchWorker& st, int alpha, int beta, int side, int ply);
// The strong profile's interior search and quiescence (search_strong.cpp).
int StrongSearch(SearchWorker& st, int alpha, int beta, int side, int depth, int ply, int do_null);
int StrongQuiesce(SearchWorker& st, int alpha, int beta, int side, int ply);
// The strong profile's history halved, so that a new search leans on it less.
void AgeStrongHistory(SearchWorker& st);

// Extension and tablebase conditions shared by the root and the interior search.
bool PassedPawnPushQualifies(const SearchState& st, Move move, int side, bool at_root);
bool EnPassantForbidsProbe(const SearchState& st, int ply);

int SelectMove(SearchWorker& st, int ply, int side);
int SelectEvasion(SearchWorker& st, int ply, int side);
int SelectRootMove(SearchWorker& st, int side);
int RootMoveCount(const SearchState& st);

// A line that ended at an exact table hit continues with the table's moves (legal, not
// repeating a move of the line), as far as the table knows them.
void ExtendLineFromTable(SearchWorker& st, int side, PV& line);

// A fixed-depth search of a FEN position (placement, side, castling, en passant) on the
// worker, with its tables cleared, history and killers cleared, no clock and nothing
// shown, for the bench signature and "bench"-style runners. The position stays set up on
// the worker afterwards. Returns false for a FEN the set-up refuses.
struct FixedDepthResult {
  uint32_t nodes;
  Move move;
  int score;
};
bool RunFixedDepthSearch(SearchWorker& worker, const char* fen, int depth, FixedDepthResult* result);
// Its two halves: the position set up on the worker with its tables, history, killers and
// remembered line cleared (false for a refused FEN; *side the side to move), and the
// limits of an untimed search to `depth` in the "style" setting's profile.
bool PrepareFixedDepthSearch(SearchWorker& worker, const char* fen, int* side);
SearchLimits FixedDepthLimits(int depth);
// The same on the program's own worker, with every display option off meanwhile.
bool RunFixedDepthSearch(const char* fen, int depth, FixedDepthResult* result);

}  // namespace tolvak
