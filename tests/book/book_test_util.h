// Helpers of the book tests: a scratch directory to work in (book creation writes its
// run files and the book into the current directory), an independent reader of a whole
// book file, and the book keys of a game replayed move by move.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "shell/commands.h"
#include "shell/game_state.h"

namespace tolvak {

inline std::string ReadBytes(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  std::fclose(f);
  return s;
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Works inside a fresh directory and leaves the book handles as it found them (closed).
class BookScratch : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }
  void SetUp() override {
    char tmpl[] = "/tmp/tolvak_book_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::memcpy(saved_book_path_, open_files.book_path, sizeof saved_book_path_);
    std::snprintf(open_files.book_path, sizeof open_files.book_path, "%s", dir_.c_str());
    saved_mask_ = display_option_mask;
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
  }
  void TearDown() override {
    FILE** files[] = {&open_files.book_file,     &open_files.books_file,          &open_files.book_learn_file,
                      &open_files.position_file, &open_files.position_learn_file, &open_files.game_move_file};
    for (FILE** f : files) {
      if (*f) std::fclose(*f);
      *f = nullptr;
    }
    display_option_mask = saved_mask_;
    std::memcpy(open_files.book_path, saved_book_path_, sizeof open_files.book_path);
    ASSERT_EQ(chdir(old_cwd_), 0);
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs CreateBook on a PGN text with the given arguments after the file name.
  std::string Create(const std::string& pgn, const std::vector<std::string>& rest, const char* out = "book.bin",
                     const BookCreateLimits& limits = kDefaultCreateLimits) {
    WriteBytes("games.pgn", pgn);
    return CreateFrom("games.pgn", rest, out, limits);
  }
  std::string CreateFrom(const std::string& file, const std::vector<std::string>& rest, const char* out = "book.bin",
                         const BookCreateLimits& limits = kDefaultCreateLimits) {
    std::vector<std::string> words = {"create", file};
    words.insert(words.end(), rest.begin(), rest.end());
    std::vector<const char*> ptrs;
    for (const std::string& w : words) ptrs.push_back(w.c_str());
    testing::internal::CaptureStdout();
    CreateBook(search_state, out, static_cast<int>(ptrs.size()), ptrs.data(), limits);
    return testing::internal::GetCapturedStdout();
  }

  std::string dir_;
  char old_cwd_[PATH_MAX];
  char saved_book_path_[128];
  int saved_mask_ = 0;
};

inline uint32_t Word(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

struct ParsedRecord {
  uint32_t status;
  float learn;
};

// Reads a whole book file without the program's reader and checks its structure: every
// index entry points at a cluster in the file, clusters hold records of their own slot in
// ascending key order and tile the file between the index and the version word.
struct ParsedBook {
  bool ok = false;
  std::string error;
  int32_t version = 0;
  int clusters = 0;
  std::map<uint64_t, ParsedRecord> records;
};

inline ParsedBook ParseBook(const std::string& b) {
  ParsedBook p;
  if (b.size() < static_cast<size_t>(kBookIndexBytes) + 4) {
    p.error = "file too short";
    return p;
  }
  p.version = static_cast<int32_t>(Word(b, b.size() - 4));
  std::map<uint32_t, int> starts;  // cluster offset -> slot
  for (int slot = 0; slot < kBookIndexEntries; ++slot) {
    const int32_t o = static_cast<int32_t>(Word(b, 4 * static_cast<size_t>(slot)));
    if (o == -1) continue;
    if (o < kBookIndexBytes || static_cast<size_t>(o) + 4 > b.size() - 4) {
      p.error = "index entry out of the file";
      return p;
    }
    starts[static_cast<uint32_t>(o)] = slot;
  }
  size_t at = kBookIndexBytes;
  for (const auto& [offset, slot] : starts) {
    if (offset != at) {
      p.error = "clusters do not follow each other";
      return p;
    }
    const int32_t n = static_cast<int32_t>(Word(b, at));
    at += 4;
    uint64_t previous = 0;
    for (int i = 0; i < n; ++i) {
      if (at + 16 > b.size() - 4) {
        p.error = "cluster runs past the end";
        return p;
      }
      const uint64_t key = Word(b, at) | (static_cast<uint64_t>(Word(b, at + 4)) << 32);
      ParsedRecord r;
      r.status = Word(b, at + 8);
      const uint32_t bits = Word(b, at + 12);
      std::memcpy(&r.learn, &bits, 4);
      if (BookSlot(key) != slot) {
        p.error = "record in the wrong slot";
        return p;
      }
      if (i > 0 && key <= previous) {
        p.error = "records not in ascending key order";
        return p;
      }
      previous = key;
      if (p.records.count(key)) {
        p.error = "key stored twice";
        return p;
      }
      p.records[key] = r;
      at += 16;
    }
    ++p.clusters;
  }
  if (at != b.size() - 4) {
    p.error = "bytes between the last cluster and the version word";
    return p;
  }
  p.ok = true;
  return p;
}

// The book keys of a game given as SAN moves from the start position, with the side
// that made each move; replayed on the search board, which is reset afterwards.
struct KeyedMove {
  uint64_t key;
  int side;
};
inline std::vector<KeyedMove> GameKeys(const std::vector<std::string>& sans) {
  SearchWorker& st = search_state;
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(st);
  std::vector<KeyedMove> out;
  int side = kWhite;
  for (const std::string& san : sans) {
    const Move m = ParseMove(st, san.c_str(), 0, side, true);
    EXPECT_NE(m, 0u) << san;
    if (!m) break;
    const uint64_t before = st.pos.hash_key;
    DoRootMove(st, m, side);
    out.push_back({BookKeyFromHashes(before, st.pos.hash_key, side), side});
    side = Flip(side);
  }
  ResetToStartPosition(st);
  return out;
}

}  // namespace tolvak
