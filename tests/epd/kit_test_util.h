// Shared helpers of the kit tests.
#pragma once
#include <string>

#include "epd/epd_kit.h"

namespace tolvak {

// Loads the first four fields of a FEN or EPD text into the kit and generates the
// legal moves; false when the text does not decode.
inline bool LoadKit(const std::string& text) {
  std::string fields;
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) return false;
    size_t end = text.find(' ', start);
    fields += (i ? " " : "") + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    pos = end == std::string::npos ? text.size() : end;
  }
  EpdRecord* r = DecodeEpdRecord(fields.c_str());
  if (r == nullptr) return false;
  KitLoadFromRecord(r);
  EPDFreeRecord(r);
  GenerateKitMoves();
  return true;
}

inline std::string San(const KitMove& m) {
  char buf[kSanMax + 1];
  return KitMoveToSan(m, buf);
}

inline std::string KitEncoded() {
  char* t = EncodeKitPosition();
  std::string s = t;
  EPDMemoryFree(t);
  return s;
}

}  // namespace tolvak
