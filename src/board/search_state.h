// The one record of per-search data, and the few game-wide variables that position
// set-up resets. Plain data: every board, search and evaluation routine takes a
// SearchState& and the ply and side as integers.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "board/eval_scratch.h"

namespace tolvak {

constexpr int PLY_UNITS = 60;
constexpr int MAX_PLIES = 65;
constexpr int kPlyCutoff = 63;        // nodes at ply 64 or deeper return beta at once
constexpr int MATE_SCORE = 32768;
constexpr int kMateThreshold = 32668;  // |score| above this is a mate score
constexpr int kRootMatedScore = -32767;
constexpr int kInfinity = 32769;
constexpr int MOVE_LIST_SIZE = 5120;
constexpr int ROOT_LIST_SIZE = 256;
constexpr int kScratchPly = 65;        // legality tests and the notation code work here
constexpr int kPlyStates = 67;         // plies 0..66
constexpr int kRepetitionListSize = 128;

// Values by piece code (code 4 does not occur); the same for both colours.
inline constexpr int piece_values[8] = {0, 100, 300, 40000, 0, 300, 500, 900};

struct NextStatus {
  int32_t phase;
  int32_t remaining;
  Move* next;
};

struct PV {
  Move path[MAX_PLIES];
  uint8_t path_source;  // 0 search, 1 exact table hit, 2 tablebase hit
  uint8_t path_length;  // index of the last move; p - 1 in the record of ply p = empty
  uint8_t path_depth;
};

struct SearchState {
  Position pos;
  NextStatus next_status[MAX_PLIES];
  uint64_t save_hash_key[kPlyStates];
  // Game and search signatures for the repetition rule, one list per side to move.
  uint64_t rep_list[2][kRepetitionListSize];
  int rep_count[2];
  PlyState ply_state[kPlyStates];
  uint32_t save_pawn_hash_key[kPlyStates];
  Move ply_move[kPlyStates];
  Move table_move[MAX_PLIES];
  Move* list_end[MAX_PLIES + 2];
  PV pv[MAX_PLIES];
  uint32_t node_count;
  uint32_t fail_highs;
  uint32_t first_move_fail_highs;
  // The eleven counters from eval_count to one_reply_ext_count are cleared together.
  uint32_t eval_count;
  uint32_t hash_probes;
  uint32_t hash_hits;
  uint32_t pawn_probes;
  uint32_t pawn_hits;
  uint32_t tb_probes;
  uint32_t tb_hits;
  uint32_t check_ext_count;
  uint32_t recapture_ext_count;
  uint32_t pawn_push_ext_count;
  uint32_t one_reply_ext_count;
  Move first_killer[MAX_PLIES];
  Move second_killer[MAX_PLIES];
  Move move_list[MOVE_LIST_SIZE];
  int32_t sort_keys[ROOT_LIST_SIZE];
  uint32_t root_move_nodes[ROOT_LIST_SIZE];
  uint8_t ply_in_check[MAX_PLIES + 2];
  uint8_t extension_flags[MAX_PLIES + 2];
  uint8_t ply_phase[MAX_PLIES];
  uint8_t root_move_searched[ROOT_LIST_SIZE];
  EvalScratch eval;
  // History tables, one per side to move, indexed by from + 64 * to.
  int32_t history[2][4096];
  int root_side;         // the side the search is for
  int game_phase;        // opening / middle game / end game, see eval; set-up writes it
  PV last_line;          // root line of the last search, where the next one starts
};

// Game-wide values that set-up (LoadFen, ResetToStartPosition) touches.
struct GameRecord {
  int side_to_move = kWhite;  // 1 White, 0 Black, in the game position
  int move_number = 1;
  int last_mate_score = 0;
  int moves_since_book = 0;
  char start_position_text[256] = {};  // "savepos *" start position; empty = normal
  bool output_long = false;            // "output long": MoveToSan gives the long form
  bool auto232_mode = false;           // coordinate promotions always become queens
  // Legal replies prepared by pondering; ParseMove may take them instead of generating.
  Move kept_moves[ROOT_LIST_SIZE] = {};
  int kept_move_count = 0;
};
extern GameRecord game_record;

}  // namespace tolvak
