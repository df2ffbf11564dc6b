// Helpers shared by the board tests: set-up from FEN text, the perft reference
// file, and a captured message sink.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "search/worker.h"

namespace tolvak::testing {

inline void InitOnce() {
  static bool done = false;
  if (!done) {
    InitializeTables();
    done = true;
  }
}

// Loads "placement side castling ep ..." the way the setboard command does; false when
// the set-up was refused.
inline bool SetUp(const std::string& fen) {
  InitOnce();
  std::vector<std::string> words;
  std::istringstream in(fen);
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  while (args.size() < 4) args.push_back("");
  return LoadFen(search_state, static_cast<int>(words.size()), args.data(), false);
}

inline const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

struct PerftRow {
  std::string name, fen;
  int depth;
  uint64_t leaves, cumulative;
};

inline std::vector<PerftRow> ReadPerftFile() {
  std::vector<PerftRow> rows;
  std::ifstream in(std::string(TOLVAK_TEST_DATA) + "/data/perft.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    PerftRow r;
    std::string depth, leaves, cumulative;
    std::getline(fields, r.name, '\t');
    std::getline(fields, r.fen, '\t');
    std::getline(fields, depth, '\t');
    std::getline(fields, leaves, '\t');
    std::getline(fields, cumulative, '\t');
    r.depth = std::stoi(depth);
    r.leaves = std::stoull(leaves);
    r.cumulative = std::stoull(cumulative);
    rows.push_back(r);
  }
  return rows;
}

// Collects every message (and nothing reaches the console) while alive.
struct MessageCapture {
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static void Sink(int, const char* t) { Text() += t; }
  MessageCapture() {
    Text().clear();
    SetMessageSink(Sink);
  }
  ~MessageCapture() { SetMessageSink(nullptr); }
};

inline int SideToMoveOfFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side;
  in >> placement >> side;
  return side == "b" ? kBlack : kWhite;
}

}  // namespace tolvak::testing
