#include "board/search_state.h"

namespace tolvak {


int side_to_move = kWhite;
int move_number = 1;
int last_mate_score = 0;
int moves_since_book = 0;
char start_position_text[256];
bool output_long = false;
bool auto232_mode = false;

bool xboard_mode = false;
bool ics_mode = false;
bool analyze_mode = false;
bool thinking = false;
bool pondering = false;

int program_plays_white = 0;
Move last_opponent_move = 0;
int last_search_score = 0;
int predicted_count = 0;

Move kept_moves[ROOT_LIST_SIZE];
int kept_move_count = 0;

}  // namespace tolvak
