// Shared helpers of the tablebase tests: a scratch directory with generated tables.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "egtb/tb_files.h"
#include "egtb/tb_generate.h"
#include "epd/epd_kit.h"

namespace tolvak {

// A fresh directory under the test temporary folder.
inline std::string ScratchDir(const std::string& tag) {
  std::string base = ::testing::TempDir();
  if (!base.empty() && base.back() != '/') base += '/';
  std::string tmpl = base + "tolvak_" + tag + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

inline void RemoveDir(const std::string& dir) {
  if (dir.empty()) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
}

// Generates the named tables into dir; fails the test on error.
inline bool GenerateInto(const std::string& dir, std::initializer_list<const char*> names) {
  char error[256];
  for (const char* n : names)
    if (!GenerateTablebase(n, dir.c_str(), nullptr, nullptr, error, sizeof error)) {
      ADD_FAILURE() << "generating " << n << ": " << error;
      return false;
    }
  return true;
}

// Sets the kit position from man codes and squares.
inline void SetKit(std::initializer_list<std::pair<int, int>> men, int active) {
  int16_t board[64];
  for (auto& b : board) b = kKitEmpty;
  for (auto [code, sq] : men) board[sq] = static_cast<int16_t>(code);
  KitSetPosition(board, active, 0, -1, 0, 1);
}

inline std::string KitText() {
  char* t = EncodeKitPosition();
  std::string s = t;
  EPDMemoryFree(t);
  return s;
}

constexpr int WK = 5, WQ = 4, WR = 3, WB = 2, WN = 1, WP = 0;
constexpr int BK = 11, BQ = 10, BR = 9, BB = 8, BN = 7, BP = 6;

}  // namespace tolvak
