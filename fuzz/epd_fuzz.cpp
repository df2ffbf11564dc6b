// Fuzz bodies for the EPD decoder and the kit's SAN readers. A failed invariant aborts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "epd/epd_kit.h"
#include "epd_fuzz.h"

namespace tolvak {

namespace {

// The fuzz bodies run many times in one process; the static's initialiser calls KitStartup the
// first time only.
void StartKitOnce() {
  static const bool started = [] {
    KitStartup();
    return true;
  }();
  (void)started;
}

// Needs a position already loaded. Comparing addresses demands that the strict reader return the
// very list entry that was written, so two moves sharing one text would abort.
void CheckSanRoundTrip() {
  GenerateKitMoves();
  char san[kSanMax + 1];
  for (int i = 0; i < kit.list_count; ++i) {
    const KitMove& m = KitCurrentList()[i];
    if (DecodeSan(KitMoveToSan(m, san), true) != &m) std::abort();
  }
}

}  // namespace

int FuzzEpdDecode(const uint8_t* data, size_t size) {
  StartKitOnce();
  std::string text(reinterpret_cast<const char*>(data), size);  // the decoder stops at a NUL
  EpdRecord* r = DecodeEpdRecord(text.c_str());
  if (r == nullptr) return 0;
  // The input may spell a record differently from the encoder, so the first encoding is the text
  // that must repeat.
  char* once = EPDEncode(r);
  EpdRecord* again = DecodeEpdRecord(once);
  if (again == nullptr) std::abort();
  char* twice = EPDEncode(again);
  if (std::strcmp(once, twice) != 0) std::abort();
  KitLoadFromRecord(r);
  if (KitPositionLegal()) CheckSanRoundTrip();
  EPDMemoryFree(once);
  EPDMemoryFree(twice);
  EPDFreeRecord(again);
  EPDFreeRecord(r);
  return 0;
}

int FuzzKitSan(const uint8_t* data, size_t size) {
  StartKitOnce();
  // In the fifth position, queens on a3, a1 and c1 all reach b2; the a1 queen shares a file with
  // one and a rank with the other, so its SAN needs the whole square.
  static constexpr const char* kPositions[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
      "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -",
      "7k/8/6K1/8/8/8/8/R7 w - -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "rnbqkbnr/ppp1p1pp/8/8/3pPp2/8/PPPP1PPP/RNBQKBNR b KQkq e3",
  };
  if (size == 0) return 0;
  EpdRecord* r = DecodeEpdRecord(kPositions[data[0] % (sizeof kPositions / sizeof kPositions[0])]);
  if (r == nullptr) std::abort();
  KitLoadFromRecord(r);
  EPDFreeRecord(r);
  GenerateKitMoves();
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (bool strict : {true, false}) {
    const KitMove* m = DecodeSan(text.c_str(), strict);
    if (m == nullptr) continue;
    // Checked before m is dereferenced: an accepted move must be an entry of the current list.
    if (m < KitCurrentList() || m >= KitCurrentList() + kit.list_count) std::abort();
    char san[kSanMax + 1];
    if (DecodeSan(KitMoveToSan(*m, san), true) != m) std::abort();
    // The strict reader may accept only the exact text KitMoveToSan writes; the flexible one may
    // take other spellings.
    if (strict && std::strcmp(san, text.c_str()) != 0) std::abort();
  }
  return 0;
}

}  // namespace tolvak
