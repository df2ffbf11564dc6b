// The "web" command of a build made without the HTTP library: it says what to install.
#include <cstdio>

#include "web/web.h"

namespace tolvak {

int CommandWeb(Position&) {
  std::printf("web: this build has no web page; install the packages pkg-config and libcpp-httplib-dev, "
              "then build again.\n");
  std::fflush(stdout);
  return 1;
}

}  // namespace tolvak
