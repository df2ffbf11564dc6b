// The search's global variables and the small routines that keep killers, history and
// the principal-variation records.
#include <cstdint>

#include "search/search.h"

namespace tolvak {

int root_side = kWhite;
int root_low = -kInfinity;
int root_high = kInfinity;
int root_best_score = 0;
int last_iteration_score = 0;
int current_iteration = 0;
bool root_failed_high = false;
bool root_failed_low = false;
bool search_aborted = false;
int time_up = 0;
int nodes_until_check = 10000;
int check_interval = 10000;
bool easy_move = false;
bool root_tb_draw = false;
int root_move_index = 0;
int check_extension = 60;
int one_reply_extension = 45;
int recapture_extension = 45;
int pawn_push_extension = 45;
int threat_extension = 45;
int singular_extension = 45;
int tb_limit_setting = 5;
int tb_limit = 5;
int trace_depth = 0;
int noise_level = 10000;
int root_move_filter = 0;

int depth_limit = 0;
Move solution_moves[kMaxSolutionMoves];
int solution_count = 0;
bool avoid_moves = false;
int early_exit = 99;
int correct_iterations = 0;
int search_start = 0;
int wall_start = 0;
int cpu_used = 0;
int search_end = 0;
int nodes_per_second = 10000;
int cpu_percent = 100;
int root_white_pieces = 0;
int root_white_pawns = 0;
int root_black_pieces = 0;
int root_black_pawns = 0;
bool book_move_played = false;

bool puzzling = false;
bool book_search_active = false;
bool annotate_mode = false;

bool post = false;
int kibitz_level = 0;
int whisper_level = 0;
int ics_channel = 0;
char ics_channel_title[128] = "";
char last_line_text[512] = "";
int last_change_depth = 0;
int last_reported_score = 0;

void RecordGoodMove(SearchState& st, int ply, int depth, int side, Move move) {
  if (MoveCaptured(move) || MovePromote(move)) return;
  // Saturates: a long endgame search adds enough to a busy entry to pass the 32-bit
  // range, and a wrapped entry would put the best quiet moves last.
  int32_t& entry = history[side][move & 4095];
  const int64_t sum = static_cast<int64_t>(entry) + static_cast<int64_t>(depth) * depth;
  entry = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  if (st.first_killer[ply] != move) {
    st.second_killer[ply] = st.first_killer[ply];
    st.first_killer[ply] = move;
  }
}

void EndLine(SearchState& st, int ply, int source) {
  PV& parent = st.pv[ply - 1];
  parent.path[ply - 1] = st.ply_move[ply - 1];
  parent.path_length = static_cast<uint8_t>(ply - 1);
  parent.path_source = static_cast<uint8_t>(source);
  parent.path_depth = static_cast<uint8_t>(current_iteration);
}

void BackUpLine(SearchState& st, int ply) {
  const PV& line = st.pv[ply];
  PV& parent = st.pv[ply - 1];
  for (int i = ply; i <= line.path_length && i < MAX_PLIES; ++i) parent.path[i] = line.path[i];
  parent.path_source = line.path_source;
  parent.path_length = line.path_length;
  parent.path_depth = line.path_depth;
  parent.path[ply - 1] = st.ply_move[ply - 1];
}

}  // namespace tolvak
