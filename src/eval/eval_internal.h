// What every evaluation file shares: the search record (the root side, the draw value
// and the evaluation's own set-up are in it).
#pragma once
#include "board/search_state.h"
