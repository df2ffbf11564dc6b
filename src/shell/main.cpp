// Entry point of the console program.
#include <cstdio>

#include "board/output.h"

int main() {
  using namespace tolvak;
  PrintMessage(kMsgGeneral, "\nTolvak v%s\n\n", "15.20");
  char line[512];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}
