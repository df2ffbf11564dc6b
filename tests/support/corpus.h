// Replays a fuzz corpus folder (fuzz/corpus/<name>) through a fuzz body in the normal
// test run, so that every input once found interesting keeps running.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tolvak {

// Calls body(bytes, size) for each file of the corpus; returns the number of files run.
template <typename Body>
int ReplayCorpus(const char* name, Body body) {
  const std::filesystem::path dir = std::filesystem::path(TOLVAK_TEST_DATA) / ".." / "fuzz" / "corpus" / name;
  EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  if (!std::filesystem::is_directory(dir)) return 0;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    body(bytes.data(), bytes.size());
    ++files;
  }
  return files;
}

}  // namespace tolvak
