// tolvak-tbgen: writes the tablebase files the program probes, by retrograde analysis.
//   tolvak-tbgen [-d DIR] NAME...    NAME is a distribution (KQK, KRKP, ...), all3 or all4
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "egtb/tb_files.h"
#include "egtb/tb_generate.h"

namespace {

void Usage() {
  std::printf("usage:  tolvak-tbgen [-d DIR] NAME...\n"
              "  NAME: a distribution of up to four men (KQK, KRKP, KBNK, ...), or all3, all4\n"
              "  DIR: where NAME.tbw and NAME.tbb are written (default ./TB)\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tolvak;
  std::string dir = "./TB";
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-d") == 0) {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      Usage();
      return 0;
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (names.empty()) {
    Usage();
    return 2;
  }
  InitTablebaseIds();
  std::vector<std::string> expanded;
  for (const std::string& n : names) {
    if (n == "all3" || n == "all4") {
      int men = n == "all3" ? 3 : 4;
      for (int id = 0; id < kTablebaseCount; ++id)
        if (tb_descriptors[id].men == men) expanded.emplace_back(tb_descriptors[id].name);
    } else {
      expanded.push_back(n);
    }
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    if (mkdir(dir.c_str(), 0777) != 0) {
      std::fprintf(stderr, "tolvak-tbgen: cannot create the directory %s\n", dir.c_str());
      return 1;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tolvak-tbgen: %s is not a directory\n", dir.c_str());
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  char error[256];
  for (const std::string& n : expanded) {
    // A table made earlier in this run (as a dependency or by name) is not made again.
    int id = FindTablebaseByName(n.c_str());
    if (id >= 0 && GeneratedTable(id, 0) != nullptr) continue;
    if (!GenerateTablebase(n.c_str(), dir.c_str(), stdout, nullptr, error, sizeof error)) {
      std::fprintf(stderr, "tolvak-tbgen: %s\n", error);
      return 1;
    }
    std::fflush(stdout);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("done in %.2f s\n", seconds);
  return 0;
}
