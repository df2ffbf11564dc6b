// In-memory books from PGN text (the built-in repertoire), and the conversion of a
// Polyglot book into this program's book.bin format.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "board/board.h"
#include "book/polyglot.h"

namespace tolvak {

extern const char* const kRepertoirePgn;

namespace {

bool IsResult(const char* t) {
  return !std::strcmp(t, "1-0") || !std::strcmp(t, "0-1") || !std::strcmp(t, "1/2-1/2") || !std::strcmp(t, "*");
}

void StartPosition(SearchState& st) {
  const char* start[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-"};
  LoadFen(st, 4, start, false);
}

}  // namespace

int BuildBookFromPgn(const char* text, PolyglotBook* book) {
  std::unique_ptr<SearchState> st(new SearchState());
  StartPosition(*st);
  std::map<std::pair<uint64_t, uint16_t>, uint32_t> weights;
  int ply = 0, errors = 0;
  bool skipping = false;  // the rest of a game after a move that could not be read
  auto new_game = [&]() {
    if (ply > 0 || skipping) StartPosition(*st);
    ply = 0;
    skipping = false;
  };
  const char* p = text;
  while (*p) {
    // Tag lines start a game; comments and escaped lines ("%" first) are skipped.
    if (*p == '%' && (p == text || p[-1] == '\n')) {
      while (*p && *p != '\n') ++p;
      continue;
    }
    if (*p == '[') {
      new_game();
      while (*p && *p != '\n') ++p;
      continue;
    }
    if (*p == '{') {
      while (*p && *p != '}') ++p;
      if (*p) ++p;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    char token[32];
    size_t n = 0;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != '{' && *p != '[') {
      if (n + 1 < sizeof token) token[n++] = *p;
      ++p;
    }
    token[n] = '\0';
    if (IsResult(token)) {
      new_game();
      continue;
    }
    // A move number ("12." or "12...") before the move, or on its own.
    const char* move = token;
    while (std::isdigit(static_cast<unsigned char>(*move))) ++move;
    if (move != token && *move == '.') {
      while (*move == '.') ++move;
    } else {
      move = token;
    }
    if (!*move || skipping) continue;
    const int side = ply % 2 == 0 ? kWhite : kBlack;
    const Move m = ply < kPlyStates - 2 ? ParseMove(*st, move, ply, side, true) : 0;
    if (!m) {
      ++errors;
      skipping = true;
      continue;
    }
    uint32_t& w = weights[{PolyglotKey(*st, ply, side), MoveToPolyglot(m)}];
    if (w < 0xFFFF) ++w;
    DoMove(*st, ply, m, side);
    ++ply;
  }
  book->entries.clear();
  for (const auto& [k, w] : weights)
    book->entries.push_back({k.first, k.second, static_cast<uint16_t>(w), 0});
  return errors;
}

const PolyglotBook& BuiltInBook() {
  static PolyglotBook book;
  static bool built = false;
  if (!built) {
    BuildBookFromPgn(kRepertoirePgn, &book);
    std::snprintf(book.origin, sizeof book.origin, "the built-in opening book");
    built = true;
  }
  return book;
}

long ConvertPolyglotBook(const PolyglotBook& book, const char* output, long* positions) {
  std::vector<BookRecord> records;
  long visited = 0;
  WalkPolyglotBook(book, kPlyStates - 2, [&](const PolyglotVisit& v) {
    ++visited;
    for (int i = 0; i < v.cluster->count; ++i) records.push_back(v.cluster->records[i]);
  });
  *positions = visited;
  std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) { return a.key < b.key; });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const BookRecord& a, const BookRecord& b) { return a.key == b.key; }),
                records.end());
  // Index, then one cluster per slot in slot order (the records are sorted by key, and
  // the slot is the key's top bits), then the version word.
  std::vector<unsigned char> bytes(kBookIndexBytes, 0xFF);
  unsigned char word[4];
  for (size_t i = 0; i < records.size();) {
    const int slot = BookSlot(records[i].key);
    size_t j = i;
    while (j < records.size() && BookSlot(records[j].key) == slot) ++j;
    EncodeWord(static_cast<uint32_t>(bytes.size()), &bytes[4 * static_cast<size_t>(slot)]);
    EncodeWord(static_cast<uint32_t>(j - i), word);
    bytes.insert(bytes.end(), word, word + 4);
    for (; i < j; ++i) {
      unsigned char r[kBookRecordBytes];
      EncodeBookRecord(records[i], r);
      bytes.insert(bytes.end(), r, r + kBookRecordBytes);
    }
  }
  EncodeWord(static_cast<uint32_t>(kBookVersionWord), word);
  bytes.insert(bytes.end(), word, word + 4);
  FILE* f = std::fopen(output, "wb");
  if (!f) return -1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) return -1;
  return static_cast<long>(records.size());
}

}  // namespace tolvak
