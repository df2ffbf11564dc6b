// What the evaluation takes from the search: the root side, the draw value and the
// invalidation of the transposition table's scores.
#pragma once
#include "board/search_state.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
