// The console's search listener (its text, its one-at-a-time probing) with a stand-in
// tablebase probe behind it, whose answers a test chooses.
#pragma once
#include "board/search_state.h"
#include "shell/search_display.h"

namespace tolvak {

template <int (*Probe)(SearchState& st, int ply, int side, int* score)>
class StandInTablebaseListener final : public ConsoleSearchListener {
 public:
  bool HasTablebases() override { return true; }

 protected:
  bool LookUpTablebase(SearchWorker& st, int ply, int side, int* score) override {
    return Probe(st, ply, side, score) != 0;
  }
};

}  // namespace tolvak
