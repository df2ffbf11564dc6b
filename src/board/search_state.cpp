#include "board/search_state.h"

namespace tolvak {

int side_to_move = kWhite;
int move_number = 1;
int last_mate_score = 0;
int moves_since_book = 0;
char start_position_text[256];
bool output_long = false;
bool auto232_mode = false;

Move kept_moves[ROOT_LIST_SIZE];
int kept_move_count = 0;

}  // namespace tolvak
