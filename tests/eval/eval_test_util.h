// Shared set-up of the evaluation tests: positions from FEN fields, the colour mirror of
// a FEN, and a captured message sink.
#pragma once
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "board/search_state.h"
#include "eval/eval.h"
#include "search/search.h"

namespace tolvak::evaltest {

inline void EnsureTables() {
  static const bool done = [] {
    InitializeTables();
    return true;
  }();
  (void)done;
}

inline std::vector<std::string> Fields(const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> f;
  std::string w;
  while (in >> w) f.push_back(w);
  return f;
}

// Sets up "placement side [castling [ep]]" as "setboard" does; the root PlyState is
// copied to ply 1 as every caller of the search does.
inline void Load(const std::string& fen) {
  EnsureTables();
  std::vector<std::string> f = Fields(fen);
  const char* argv[4] = {"", "", "", ""};
  const int n = static_cast<int>(f.size() < 4 ? f.size() : 4);
  for (int i = 0; i < n; ++i) argv[i] = f[i].c_str();
  LoadFen(search_state, n, argv, false);
  search_state.ply_state[1] = search_state.ply_state[0];
}

// The evaluation's once-per-search set-up for `root`, with the table clears silenced,
// and a stale pawn record thrown away.
inline void Prepare(int root) {
  test_run_flag = 1;
  search_state.root_side = root;
  SetMessageSink([](int, const char*) {});  // phase announcements
  PrepareSearchEvaluation(search_state, root);
  SetMessageSink(nullptr);
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
}

inline void LoadAndPrepare(const std::string& fen, int root) {
  Load(fen);
  Prepare(root);
}

// The colour mirror: ranks reversed, colours and the side to move exchanged.
inline std::string Mirror(const std::string& fen) {
  std::vector<std::string> f = Fields(fen);
  std::vector<std::string> ranks;
  std::string cur;
  for (char c : f[0]) {
    if (c == '/') {
      ranks.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  ranks.push_back(cur);
  std::string placement;
  for (size_t i = ranks.size(); i-- > 0;) {
    for (char c : ranks[i]) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      placement += c;
    }
    if (i) placement += '/';
  }
  std::string out = placement;
  out.push_back(' ');
  out.push_back(f.size() > 1 && f[1] == "w" ? 'b' : 'w');
  if (f.size() > 2) {
    std::string castle;
    for (char c : std::string("KQkq")) {
      const char want = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c - 'A' + 'a');
      if (f[2].find(want) != std::string::npos) castle.push_back(c);
    }
    if (castle.empty()) castle.push_back('-');
    out += ' ';
    out += castle;
  }
  if (f.size() > 3) {
    std::string ep = f[3];
    if (ep.size() == 2) ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    out += ' ';
    out += ep;
  }
  return out;
}

// Collects the text of every message while alive.
class CapturedMessages {
 public:
  CapturedMessages() {
    text().clear();
    SetMessageSink([](int, const char* t) { text() += t; });
  }
  ~CapturedMessages() { SetMessageSink(nullptr); }
  const std::string& str() const { return text(); }
  int Count(const std::string& needle) const {
    int n = 0;
    for (size_t at = text().find(needle); at != std::string::npos; at = text().find(needle, at + 1)) ++n;
    return n;
  }

 private:
  static std::string& text() {
    static std::string t;
    return t;
  }
};

}  // namespace tolvak::evaltest
