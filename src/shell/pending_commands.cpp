// Commands whose owners have not delivered them yet. Each one is recognised (so the
// interpreter's codes and order are already right) and says it is not available.
// The definitions are weak: an owner's real handler replaces one simply by existing,
// so a handler can land in its own file before this one is trimmed.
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

[[gnu::weak]] int CommandBook(Position&) { return NotAvailableYet(); }
[[gnu::weak]] int CommandImport(Position&) { return NotAvailableYet(); }

}  // namespace tolvak
