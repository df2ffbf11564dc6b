// One fuzz input run through the board code. Input: a first line handed to
// LoadFen (split like the setboard command's words), a second line handed to
// ParseMove, and the remaining bytes choosing moves to play and Move words to
// test. Returns the number of broken invariants (0 when everything held).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/output.h"

namespace tolvak::fuzz {

inline void Quiet(int, const char*) {}

// The source line of the last broken invariant, for the report of a failing input.
inline int failed_line = 0;

inline int RunBoardInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    InitializeTables();
    ready = true;
  }
  SetMessageSink(Quiet);
  // The board's own record (static: it is large); the fuzzer links the board alone.
  static SearchState record;
  SearchState& st = record;
  game_record.start_position_text[0] = 0;
  int errors = 0;

  // Lines of the input (the text may hold any byte, NUL included).
  size_t pos = 0;
  auto next_line = [&](std::vector<char>& out) {
    out.clear();
    while (pos < size && data[pos] != '\n') out.push_back(static_cast<char>(data[pos++]));
    if (pos < size) ++pos;
    out.push_back(0);
  };
  std::vector<char> fen, move_text;
  next_line(fen);
  next_line(move_text);

  // The setboard command's word split.
  std::vector<const char*> words;
  for (char* t = fen.data(); *t;) {
    while (*t && std::strchr(" \t;=", *t)) *t++ = 0;
    if (!*t) break;
    words.push_back(t);
    while (*t && !std::strchr(" \t;=", *t)) ++t;
  }
  const int nwords = static_cast<int>(words.size());
  while (words.size() < 4) words.push_back("");
  LoadFen(st, nwords, words.data(), false);
  if (CountPositionErrors(st, 0) != 0) { ++errors; failed_line = __LINE__; }
  // Every set-up that stands has one king per colour and the side not to move safe.
  if (KingAttacked(st.pos, game_record.side_to_move ^ 1)) {
    ++errors;
    failed_line = __LINE__;
  }

  Position before;
  std::memcpy(&before, &st.pos, sizeof before);
  const int side = game_record.side_to_move;
  ParseMove(st, move_text.data(), 0, side, false);
  if (std::memcmp(&before, &st.pos, sizeof before) != 0) { ++errors; failed_line = __LINE__; }

  // Play up to eight legal moves chosen by the remaining bytes, checking as the game does.
  for (int played = 0; played < 8 && pos < size; ++played) {
    const int mover = game_record.side_to_move;
    st.ply_state[1] = st.ply_state[0];
    Move list[kMaxGeneratedMoves];
    Move* end = GenNonCaptures(st, 1, mover, GenCaptures(st, 1, mover, list));
    std::vector<Move> legal;
    for (Move* it = list; it < end; ++it) {
      if (MoveIsPseudoLegal(st, 1, mover, *it) != 1) { ++errors; failed_line = __LINE__; }
      DoMove(st, 1, *it, mover);
      if (!KingAttacked(st.pos, mover)) legal.push_back(*it);
      UndoMove(st, 1, *it, mover);
    }
    if (std::memcmp(&before, &st.pos, sizeof before) != 0) { ++errors; failed_line = __LINE__; }
    if (KingAttacked(st.pos, mover)) {
      Move ev[kMaxGeneratedMoves];
      std::vector<Move> evasions(ev, GenEvasions(st, 1, mover, ev)), sorted = legal;
      std::sort(evasions.begin(), evasions.end());
      std::sort(sorted.begin(), sorted.end());
      if (evasions != sorted) { ++errors; failed_line = __LINE__; }
    }
    // Arbitrary Move words: pseudo-legal exactly when generated.
    while (pos + 4 <= size && data[pos] == 'W') {
      Move m = 0;
      std::memcpy(&m, data + pos + 1, 3);
      pos += 4;
      const bool generated = std::find(list, end, m) != end;
      if (MoveIsPseudoLegal(st, 0, mover, m) != (generated ? 1 : 0)) { ++errors; failed_line = __LINE__; }
    }
    if (legal.empty() || pos >= size) break;
    const Move m = legal[data[pos++] % legal.size()];
    // The notation round trip, then the move as the game makes it.
    const char* san = MoveToSan(st, m, 0, mover);
    if (ParseMove(st, san, 0, mover, true) != m) { ++errors; failed_line = __LINE__; }
    // Other readers ignore the check sign when they tell moves apart: the text must
    // name the move without it too.
    char unsigned_san[32];
    std::strncpy(unsigned_san, san, sizeof unsigned_san - 1);
    unsigned_san[sizeof unsigned_san - 1] = 0;
    if (char* sign = std::strpbrk(unsigned_san, "+#")) *sign = 0;
    if (ParseMove(st, unsigned_san, 0, mover, true) != m) { ++errors; failed_line = __LINE__; }
    if (std::memcmp(&before, &st.pos, sizeof before) != 0) { ++errors; failed_line = __LINE__; }
    for (int to = 0; to < 64; to += 9) ExchangeScore(st, MoveFrom(m), to, mover);
    DoRootMove(st, m, mover);
    game_record.side_to_move ^= 1;
    if (CountPositionErrors(st, 0) != 0) { ++errors; failed_line = __LINE__; }
    std::memcpy(&before, &st.pos, sizeof before);
  }
  SetMessageSink(nullptr);
  return errors;
}

}  // namespace tolvak::fuzz
