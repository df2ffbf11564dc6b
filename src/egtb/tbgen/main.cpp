// tolvak-tbgen: writes the tablebase files the program probes, by retrograde analysis.
//   tolvak-tbgen [-d DIR] [-j N] NAME...    NAME is a distribution (KQK, KRPKR, ...),
//   all3, all4 or all5r
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "egtb/tb_files.h"
#include "egtb/tb_generate.h"
#include "epd/epd_kit.h"

namespace {

void Usage() {
  std::printf("usage:  tolvak-tbgen [-d DIR] [-j N] NAME...\n"
              "  NAME: a distribution of up to five men (KQK, KRKP, KBNK, KRPKR, ...), or the sets\n"
              "        all3, all4 and all5r (the five-man tables with a rook on each side)\n"
              "  DIR: where NAME.tbw and NAME.tbb are written (default ./TB)\n"
              "  N: worker threads (default: the machine's hardware threads)\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tolvak;
  std::string dir = "./TB";
  std::vector<std::string> names;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (threads < 1) threads = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-d") == 0) {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "-j") == 0) {
      char* end = nullptr;
      long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
      if (i + 1 >= argc || end == argv[i + 1] || *end != 0 || n < 1 || n > kTbGenMaxThreads) {
        std::fprintf(stderr, "tolvak-tbgen: -j takes a number of threads from 1 to %d\n", kTbGenMaxThreads);
        return 2;
      }
      threads = static_cast<int>(n);
      ++i;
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
  SetTbGenThreads(threads);
  // A file-size limit then fails the write (and the table is cleaned up) instead of
  // killing the program halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> expanded;
  for (const std::string& n : names) {
    if (n == "all3" || n == "all4") {
      int men = n == "all3" ? 3 : 4;
      for (int id = 0; id < kTablebaseCount; ++id)
        if (tb_descriptors[id].men == men) expanded.emplace_back(tb_descriptors[id].name);
    } else if (n == "all5r") {
      // The five-man tables the search probes: a rook on each side.
      for (int id = 0; id < kTablebaseCount; ++id) {
        const TablebaseDescriptor& d = tb_descriptors[id];
        if (d.men == 5 && d.type_count[0][kKitRook] > 0 && d.type_count[1][kKitRook] > 0)
          expanded.emplace_back(d.name);
      }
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
