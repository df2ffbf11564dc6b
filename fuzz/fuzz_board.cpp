// libFuzzer entry: arbitrary bytes to LoadFen, ParseMove and a few moves.
#include <cstdio>

#include "fuzz_board_body.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set-up messages go straight to the console; the fuzzer does not need them.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (tolvak::fuzz::RunBoardInput(data, size) != 0) __builtin_trap();
  return 0;
}
