// Fuzz bodies for the EPD kit, shared by the libFuzzer entries and the replay driver.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvak {

// Arbitrary bytes as one EPD line: a decoded record must encode to a text that
// decodes back to the same text; a legal position's SAN must read back to its move.
int FuzzEpdDecode(const uint8_t* data, size_t size);
// First byte picks a position, the rest is move text for both SAN readers.
int FuzzKitSan(const uint8_t* data, size_t size);

}  // namespace tolvak
