// Evaluation scratch fields kept inside the SearchState.
#pragma once
#include <cstdint>

#include "search/pawn_entry.h"

namespace tolvak {

struct EvalScratch {
  PawnHashEntry pawn_record;  // the current pawn record
};

}  // namespace tolvak
