// The probe the search calls at every eligible node: one copy of the board into the
// kit, one index computation, one byte through the file cache. No allocation.
#include "egtb/tb_probe.h"

#include "egtb/tb_files.h"
#include "epd/epd_engine.h"

namespace tolvak {

const int* tb_probe_move_number = nullptr;

int TablebaseProbe(SearchState& st, int ply, int side, int* score) {
  *score = 0;
  if (ply < 0 || ply >= kPlyStates) return 0;
  KitSetFromEngine(st.pos, st.ply_state[ply], side, tb_probe_move_number ? *tb_probe_move_number : 1);
  const int value = ProbeTablebase();
  if (value == kTbNoScore) return 0;
  *score = value;
  return 1;
}

}  // namespace tolvak
