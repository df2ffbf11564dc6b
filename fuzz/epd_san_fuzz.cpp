// libFuzzer entry: the kit's strict and flexible SAN readers.
#include "epd_fuzz.h"

#ifndef TOLVAK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return tolvak::FuzzKitSan(data, size); }
#endif
