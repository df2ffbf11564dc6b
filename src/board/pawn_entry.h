// The pawn-structure record: cached in the pawn hash table under pawn_hash_key and
// copied into the SearchState as the current pawn record.
#pragma once
#include <cstdint>

namespace tolvak {

struct PawnHashEntry {
  uint32_t key;
  int16_t score;  // White's view
  uint8_t black_passer_supported;
  uint8_t black_weak_count;
  uint8_t black_weak_files;    // bit 7 - f for file f
  uint8_t black_passed_files;  // bit 7 - f for file f
  uint8_t black_kingside_shelter;
  uint8_t black_queenside_shelter;
  uint8_t white_passer_supported;
  uint8_t white_weak_count;
  uint8_t white_weak_files;
  uint8_t white_passed_files;
  uint8_t white_kingside_shelter;
  uint8_t white_queenside_shelter;
  uint8_t outside_passer_flags;  // 1 White has an outside passer, 2 Black has one
};

// A pawn-structure table: a power-of-two number of entries (none when it could not be
// allocated). The search allocates and sizes it; the evaluation only looks up slots.
struct PawnTable {
  PawnHashEntry* slots = nullptr;
  uint32_t entries = 0;
  uint32_t mask = 0;
  // The slot for this key, or nullptr when the table has no entries.
  PawnHashEntry* Slot(uint32_t pawn_hash_key) const {
    return entries ? &slots[pawn_hash_key & mask] : nullptr;
  }
};

// The slot of the program's own pawn table for this key (see main_pawn_table).
PawnHashEntry* PawnTableSlot(uint32_t pawn_hash_key);

}  // namespace tolvak
