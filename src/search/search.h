// The search: iterative deepening driver, root search, interior search, quiescence,
// move selection, killer/history upkeep and the search output. One thread, one
// SearchState (search_state), global settings below; nothing allocates during a search.
#pragma once
#include <cstdint>

#include "board/search_state.h"
#include "board/types.h"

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

// --- global search variables ---
extern int root_side;
extern int root_low;
extern int root_high;
extern int root_best_score;
extern int last_iteration_score;
extern int current_iteration;
extern bool root_failed_high;
extern bool root_failed_low;
extern bool search_aborted;
extern int time_up;
extern int nodes_until_check;
extern int check_interval;
extern bool easy_move;
extern bool root_tb_draw;
extern int root_move_index;  // position in the root list of the move being searched
extern int check_extension;
extern int one_reply_extension;
extern int recapture_extension;
extern int pawn_push_extension;
extern int threat_extension;
extern int singular_extension;
extern int tb_limit_setting;
extern int tb_limit;
extern int trace_depth;
extern int noise_level;
extern int root_move_filter;  // 0 all; > 0 only this move; < 0 all but the negated move

// --- driver settings and results ---
extern int depth_limit;  // "sd"; 0 = none
constexpr int kMaxSolutionMoves = 10;
extern Move solution_moves[kMaxSolutionMoves];
extern int solution_count;
extern bool avoid_moves;
extern int early_exit;
extern int correct_iterations;  // consecutive iterations whose first move was a solution
extern int search_start;
extern int wall_start;
extern int cpu_used;
extern int search_end;
extern int nodes_per_second;
extern int cpu_percent;
extern int root_white_pieces;
extern int root_white_pawns;
extern int root_black_pieces;
extern int root_black_pawns;
extern bool book_move_played;  // the last ThinkIteratively returned a book move

// Who is searching: the short search that picks a move to ponder, the book's search
// among book moves, the annotator. They change the one-move and time rules.
extern bool puzzling;
extern bool book_search_active;
extern bool annotate_mode;

// --- output settings and state ---
extern bool post;
extern int kibitz_level;
extern int whisper_level;
extern int ics_channel;        // 0 = none
extern char ics_channel_title[128];
extern char last_line_text[512];
extern int last_change_depth;
extern int last_reported_score;

// --- routines ---
// Moves and their keys sorted together, descending; equal keys keep their order.
void SortMovesByKey(Move* moves, int32_t* keys, int count);
void RecordGoodMove(SearchState& st, int ply, int depth, int side, Move move);
void EndLine(SearchState& st, int ply, int source);
void BackUpLine(SearchState& st, int ply);

int ThinkIteratively(int side, int search_kind, int root_list_ready);
// Pieces of the driver that the engine library's own drivers share: the previous line
// stored in the table before an iteration, and the root moves after the first sorted
// by the nodes their searches took.
void InstallPreviousLine(SearchState& st, int side);
void ReorderRootList(SearchState& st);
// What a driver adds to the root searches of one iteration: a report after each root
// search (its value and the window's lower end it had), and one after a fail low.
// Either may be null.
struct WindowReports {
  void (*searched)(SearchState& st, int value, int alpha);
  void (*failed_low)(SearchState& st, int side);
};
// The root searches of one iteration within the aspiration window [root_low, root_high]:
// after a fail high only the move that failed high is searched again with the window
// open above; after a fail low every move again with the window open below. Returns
// the last root search's value (0 when time or input ended the iteration first).
int SearchIterationInWindow(SearchState& st, int side, const WindowReports& reports);
void PrepareRootMoves(int side);
int HangingValue(const SearchState& st, int square, int side);
// Makes a root move at ply 1 with its extensions settled (the root's passed-pawn
// push, then check, with their flags and counters); returns the depth change, one
// ply less the extensions.
int MakeRootMove(SearchState& st, Move move, int side);
int SearchRoot(SearchState& st, int alpha, int beta, int side, int depth);
void ReportRootChange(SearchState& st, int value, int beta);
int Search(SearchState& st, int alpha, int beta, int side, int depth, int ply, int do_null);
int quiesce(SearchState& st, int alpha, int beta, int side, int ply);

// Extension and tablebase conditions shared by the root and the interior search.
bool PassedPawnPushQualifies(const SearchState& st, Move move, int side, bool at_root);
bool EnPassantForbidsProbe(const SearchState& st, int ply);

int SelectMove(SearchState& st, int ply, int side);
int SelectEvasion(SearchState& st, int ply, int side);
int SelectRootMove(SearchState& st, int side);
int RootMoveCount(const SearchState& st);

// --- output ---
void ShowVariation(int kind, int side, int elapsed, int score, PV& line);
void TraceNode(SearchState& st, int ply, int depth, int side, int alpha, int beta, const char* tag,
               int phase);
void ReportToServer(int kind, int depth, int elapsed, int score, uint32_t nodes, int extra,
                    const char* text);
void PrintSearchStatistics();

// A fixed-depth search of a FEN position (placement, side, castling, en passant) with
// fresh tables, cleared history and killers, no clock and every display option off, for
// the bench signature and "bench"-style runners. The position stays set up afterwards and
// the settings it touched are restored. Returns false for a FEN the set-up refuses.
struct FixedDepthResult {
  uint32_t nodes;
  Move move;
  int score;
};
bool RunFixedDepthSearch(const char* fen, int depth, FixedDepthResult* result);

}  // namespace tolvak
