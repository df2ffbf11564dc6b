// Commands whose owners have not delivered them yet. Each one is recognised (so the
// interpreter's codes and order are already right) and says it is not available.
// When an owner writes a handler, it moves out of this file into the owner's: a
// weak stand-in here could silently win over a real handler in a static library.
#include <cstdio>

#include "shell/commands.h"

namespace tolvak {

namespace {

int NotAvailableYet() {
  std::printf("command not available yet\n");
  std::fflush(stdout);
  return 1;
}

}  // namespace

int CommandBook(Position&) { return NotAvailableYet(); }
int CommandImport(Position&) {
  // The file name may hold "/": split again without it.
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs < 2) {
    std::printf("usage:  import <filename> [clear]\n");
    std::fflush(stdout);
    return 1;
  }
  return NotAvailableYet();
}

}  // namespace tolvak
