// Replays corpus files through both EPD fuzz bodies without libFuzzer, so the
// targets also build and run with any compiler: epd_replay FILE...
#include <cstdio>
#include <vector>

#include "epd_fuzz.h"

int main(int argc, char** argv) {
  int ran = 0;
  for (int i = 1; i < argc; ++i) {
    FILE* f = std::fopen(argv[i], "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "cannot open %s\n", argv[i]);
      return 1;
    }
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    tolvak::FuzzEpdDecode(bytes.data(), bytes.size());
    tolvak::FuzzKitSan(bytes.data(), bytes.size());
    ++ran;
  }
  std::printf("%d inputs replayed\n", ran);
  return 0;
}
