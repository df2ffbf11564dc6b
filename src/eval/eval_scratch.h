// Evaluation scratch fields kept inside the SearchState.
#pragma once
#include <cstdint>

namespace tolvak {

struct EvalScratch {
  int32_t unused;
};

}  // namespace tolvak
