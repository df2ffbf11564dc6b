// libFuzzer entry: the EPD decoder.
#include "epd_fuzz.h"

#ifndef TOLVAK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return tolvak::FuzzEpdDecode(data, size); }
#endif
