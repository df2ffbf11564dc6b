// The evaluation's working state kept inside the SearchState: plain data, so that every
// search record carries its own and two searches never share any.
#pragma once
#include <cstdint>

#include "board/pawn_entry.h"

namespace tolvak {

struct EvalScratch {
  PawnHashEntry pawn_record;  // the current pawn record
  // Written by ScorePosition before the terms that read them, within one call.
  uint64_t all_pawns;      // white and black pawns
  int32_t white_danger;    // king-safety counters (0 when a side is below weight 15)
  int32_t black_danger;
  int32_t white_king_eff;  // king squares as the tropism terms see them
  int32_t black_king_eff;

  // The lazy-exit margin: the largest positional score the piece terms have added. Set-up
  // (new game, FEN, editor, bench and test positions) puts it back to 100.
  int lazy_margin = 100;
  // The value of a draw for the side the search is for (DrawValue of that side), taken
  // before the search and again after input during it; the evaluation's drawn endings use it.
  int draw_value = 0;
  // The pawn table this record probes; the search hands its own in.
  PawnTable* pawn_table = nullptr;

  // The once-per-search set-up (PrepareEvaluation). Phase flags: exactly one is set.
  int32_t opening_phase = 1;
  int32_t middlegame_phase = 0;
  int32_t endgame_phase = 0;
  int phase_code = 0;  // 1, 2, 3 after the first PrepareEvaluation, 0 before
  // Per-file pawn advance weights of the current phase, a-file first.
  int32_t file_weight[8] = {};
  // Pawn piece-square tables of the current phase; Black's is the vertical mirror.
  int32_t pawn_table_white[64] = {};
  int32_t pawn_table_black[64] = {};
  // The set-up of the previous PrepareEvaluation, to notice a change of it; phase code 0
  // (before the first one) matches no set-up.
  int remembered_root_side = 0;
  int remembered_phase_code = 0;
  int32_t remembered_phases[3] = {};
};

}  // namespace tolvak
