// The test host's library: it exports the engine's callback Func3 and keeps every call
// with a copy of the record as it was at the time of the call.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

struct Marvik32Call {
  uint32_t code;
  uint32_t word16;  // Func3's second argument
  uint32_t word8;   // Func3's third argument
  const void* record;
  const uint8_t* bytes;  // the record's first `size` bytes at the time of the call
  size_t size;
};

int Func3(uint32_t code, uint32_t word16, uint32_t word8, void* record);

// Forgets every recorded call.
void Marvik32Reset();
// How many bytes of `record` each call copies (records not described: none).
void Marvik32Describe(const void* record, size_t size);
size_t Marvik32Count();
// False when `index` is out of range.
bool Marvik32Get(size_t index, Marvik32Call* call);
// Runs after each recorded call, on the engine's thread (null: none).
void Marvik32OnCall(void (*action)(uint32_t code, void* record, void* user), void* user);
}
