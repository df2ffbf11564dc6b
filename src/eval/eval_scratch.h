// Evaluation scratch fields kept inside the SearchState.
#pragma once
#include <cstdint>

#include "search/pawn_entry.h"

namespace tolvak {

struct EvalScratch {
  PawnHashEntry pawn_record;  // the current pawn record
  // Written by ScorePosition before the terms that read them, within one call.
  uint64_t all_pawns;      // white and black pawns
  int32_t white_danger;    // king-safety counters (0 when a side is below weight 15)
  int32_t black_danger;
  int32_t white_king_eff;  // king squares as the tropism terms see them
  int32_t black_king_eff;
};

}  // namespace tolvak
