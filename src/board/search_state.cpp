#include "board/search_state.h"

namespace tolvak {

GameRecord game_record;

}  // namespace tolvak
