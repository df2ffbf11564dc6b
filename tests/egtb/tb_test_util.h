// Shared helpers of the tablebase tests: a scratch directory with generated tables.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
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

struct Dtm {
  int kind;  // 0 draw, 1 win, 2 loss, 3 no information
  int plies;
  bool operator==(const Dtm& o) const { return kind == o.kind && plies == o.plies; }
};

inline Dtm FromByte(int b) {
  if (b == 0) return {0, 0};
  if (b >= 1 && b <= 126) return {1, 2 * (127 - b) - 1};
  if (b >= -126 && b <= -1) return {2, 2 * (126 + b)};
  return {3, 0};
}

// The value the moves of the kit position imply.
inline Dtm FromMoves(Dtm (*lookup)()) {
  EPDGeneratePL();
  KitMove* list = KitCurrentList();
  int n = kit.list_count;
  bool any = false, draw = false;
  int best_win = 0, worst_loss = -1;
  for (int i = 0; i < n; ++i) {
    EPDExecute(&list[i]);
    if (!(list[i].flags & kMoveIllegal)) {
      any = true;
      Dtm c = lookup();
      if (c.kind == 2 && (!best_win || c.plies + 1 < best_win)) best_win = c.plies + 1;
      if (c.kind == 1) worst_loss = std::max(worst_loss, c.plies + 1);
      if (c.kind == 0) draw = true;
      if (c.kind == 3) {
        UndoKitMove();
        return {3, -1};
      }
    }
    UndoKitMove();
  }
  if (!any) return KitInCheck() ? Dtm{2, 0} : Dtm{0, 0};
  if (best_win) return {1, best_win};
  if (draw) return {0, 0};
  return {2, worst_loss};
}

// Reads the kit position through the probe: files, cache and the score encoding.
inline Dtm Probed() {
  int s = ProbeTablebase();
  if (s == kTbNoScore) return {3, 0};
  if (s == 0) return {0, 0};
  if (s > 0) return FromByte((s - 32514) / 2);
  return FromByte((s + 32515) / 2);
}

// Checks n random legal positions of the men (codes) through the probe: each has a value
// and it is the one its moves imply. Returns how many are won or lost.
inline long CheckSampledPositions(const std::vector<int>& men, int n, unsigned seed) {
  std::mt19937 rng(seed);
  int checked = 0;
  long decided = 0;
  while (checked < n) {
    int16_t board[64];
    for (auto& b : board) b = kKitEmpty;
    for (int code : men) {
      int s;
      do s = static_cast<int>(rng() % 64);
      while (board[s] != kKitEmpty);
      board[s] = static_cast<int16_t>(code);
    }
    KitSetPosition(board, static_cast<int>(rng() % 2), 0, -1, 0, 1);
    if (!KitPositionLegal()) continue;
    ++checked;
    Dtm stored = Probed();
    if (stored.kind == 3) {
      ADD_FAILURE() << "no value for " << KitText();
      return decided;
    }
    Dtm implied = FromMoves(Probed);
    if (!(stored == implied)) {
      ADD_FAILURE() << KitText() << ": stored " << stored.kind << "/" << stored.plies << ", the moves give "
                    << implied.kind << "/" << implied.plies;
      return decided;
    }
    if (stored.kind != 0) ++decided;
  }
  return decided;
}

constexpr int WK = 5, WQ = 4, WR = 3, WB = 2, WN = 1, WP = 0;
constexpr int BK = 11, BQ = 10, BR = 9, BB = 8, BN = 7, BP = 6;

}  // namespace tolvak
