// "import": replays a learning log (book.lrn or position.lrn form) into this book.bin
// or position.bin, so that what one installation learned another can use. The current
// game is left exactly as it was: the imported lines are played on a borrowed board.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/book_internal.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

// Chooses one of two readers by the first word of the input and feeds its entries back into the
// learning code. A book entry is three header lines, the moves and three numbers in braces; its
// moves are replayed from the start position and handed on with the value and depth. A position
// entry has a set-up line and a line of numbers after its headers and becomes one packed record.
// Both readers stop at an entry that is cut short and keep what they added before it. The entry
// point puts ratings, names and game back afterwards.
constexpr int kHeaderLineSize = 80;  // 79 characters and the end

// One line, cut at 79 characters (the rest is dropped), carriage return as a blank.
bool ReadShortLine(FILE* f, char* line, size_t size) {
  // An int, not a char, so that EOF stays distinct from a byte of 0xFF.
  int c;
  size_t n = 0;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') c = ' ';
    // Keeps one place for the terminator; characters that no longer fit are still consumed, so the
    // next call starts on a new line.
    if (n + 1 < size) line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  // False only if the file ended before a single character: an empty line gives true and an empty
  // string.
  return any;
}

// A header line names White or Black by its tag name.
void TakeName(const char* line) {
  const char* open = std::strchr(line, '"');
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  const char* bracket = std::strchr(line, '[');
  // A line without a bracket or without two quotes is passed over and leaves the names as they
  // are.
  if (!bracket || !close) return;
  char value[kHeaderLineSize];
  // The precision takes just the text between the quotes: with the quotes at 7 and 11 it copies 3
  // characters.
  std::snprintf(value, sizeof value, "%.*s", static_cast<int>(close - open - 1), open + 1);
  // The line decides by the words it holds anywhere, so one line may name both.
  if (std::strstr(line, "White")) SetPgnTag(pgn_tags.white, sizeof pgn_tags.white, value);
  if (std::strstr(line, "Black")) SetPgnTag(pgn_tags.black, sizeof pgn_tags.black, value);
}

// Reads exactly three lines and does not check that they are tags, so an entry with more or fewer
// headers shifts everything after it. False is the normal end of the input.
bool ReadHeaderLines(FILE* f) {
  for (int i = 0; i < 3; ++i) {
    char line[kHeaderLineSize];
    if (!ReadShortLine(f, line, sizeof line)) return false;
    TakeName(line);
  }
  return true;
}

// Compares device and inode, so another path to the open file is recognised. Without an open file
// the answer is false.
bool SameFile(const char* name, FILE* open_file) {
  struct stat a, b;
  return open_file && stat(name, &a) == 0 && fstat(fileno(open_file), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The next word of move text, or '{' (returned as "{") where the numbers begin.
// False at the end of the file.
bool NextMoveWord(FILE* f, char* word, size_t size) {
  int c;
  do {
    c = std::getc(f);
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  if (c == EOF) return false;
  if (c == '{') {
    std::snprintf(word, size, "{");
    return true;
  }
  size_t n = 0;
  while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '{') {
    if (n + 1 < size) word[n++] = static_cast<char>(c);
    c = std::getc(f);
  }
  // Puts the brace back so that the next call reports it: "Nf3{" gives "Nf3" first and then "{".
  if (c == '{') std::ungetc(c, f);
  word[n] = '\0';
  return true;
}

// "%d %d %d}" and the rest of its line.
bool ReadNumbers(FILE* f, int* a, int* b, int* c) {
  char text[128];
  size_t n = 0;
  int ch;
  // Begins just after the opening brace, which NextMoveWord has consumed. The numbers may run over
  // several lines, as only "}" ends them.
  while ((ch = std::getc(f)) != EOF && ch != '}')
    if (n + 1 < sizeof text) text[n++] = static_cast<char>(ch);
  text[n] = '\0';
  if (ch == EOF) return false;
  // Drops what follows the brace up to the line end, so that the next ReadHeaderLines begins on a
  // header.
  while ((ch = std::getc(f)) != EOF && ch != '\n') {
  }
  return std::sscanf(text, "%d %d %d", a, b, c) == 3;
}

// Empties the file, writes the optional first line and leaves the handle open for appending. The
// old handle is closed first, and after a failure the handle is null, not dangling.
bool ReopenEmpty(const char* name, FILE** handle, const char* first_line) {
  if (*handle) std::fclose(*handle);
  *handle = nullptr;
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  if (first_line) std::fputs(first_line, f);
  std::fclose(f);
  *handle = std::fopen(name, "ab");
  return *handle != nullptr;
}

// Needs book.bin open for update, so it refuses while a Polyglot or built-in book serves without a
// book.bin handle. Entries are learned one at a time, so those before an error stay in the book.
void ImportBookLines(SearchState& st, FILE* in, const char* in_name, bool clear) {
  if (!open_files.book_file || !BookFileWritable()) {
    PrintMessage(kMsgAlways, "ERROR.  book.bin is not open for update; nothing imported.\n");
    return;
  }
  char lrn_name[160];
  std::snprintf(lrn_name, sizeof lrn_name, "%s/book.lrn", open_files.book_path);
  // Reading the file that is being appended to would feed the import its own output, and "clear"
  // would empty it before it was read.
  if (SameFile(in_name, open_files.book_learn_file)) {
    PrintMessage(kMsgAlways, "ERROR.  %s is book.lrn itself, which the import appends to; nothing imported.\n",
                 in_name);
    return;
  }
  if (clear) {
    if (!ReopenEmpty(lrn_name, &open_files.book_learn_file, nullptr))
      PrintMessage(kMsgAlways, "unable to open book learning file [%s/book.lrn].\n", open_files.book_path);
    static BookCluster cluster;
    for (int slot = 0; slot < kBookIndexEntries; ++slot) {
      // The shift puts the slot number into the top 15 bits of a key made up for the purpose, so
      // the loop visits clusters by slot without knowing any position. Slots without a readable
      // cluster are skipped.
      if (!ReadBookCluster(open_files.book_file, static_cast<uint64_t>(slot) << 49, &cluster)) continue;
      for (int i = 0; i < cluster.count; ++i) cluster.records[i].learn = 0.0f;
      WriteBookCluster(open_files.book_file, cluster);
    }
  }

  static GameMoves moves;
  int entries = 0;
  // The entries switch learning flags on below, whatever the user chose; the saved value goes back
  // after the loop.
  const int saved_flags = play_settings.learning_flags;
  for (;;) {
    // One dot for ten entries, and a line break with the total at 600, so a full line has 60 dots.
    if (entries % 10 == 0) {
      std::fputs(".", stdout);
      std::fflush(stdout);
    }
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(st);
    moves.count = 0;
    if (!ReadHeaderLines(in)) break;
    int side = kWhite;
    bool complete = false;
    char word[128];
    while (NextMoveWord(in, word, sizeof word)) {
      if (std::strcmp(word, "{") == 0) {
        complete = true;
        break;
      }
      // Castling written with zeros consists only of characters that the loop below strips, so it
      // has to be kept out of it.
      const bool castling = std::strcmp(word, "0-0") == 0 || std::strcmp(word, "0-0-0") == 0;
      const char* text = word;
      if (!castling)
        while (*text && std::strchr("0123456789./-", *text)) ++text;
      if (!*text) continue;  // a move number
      const Move m = ParseMove(st, text, 0, side, true);
      if (!m) {
        PrintMessage(kMsgAlways, "\nERROR.  %s: \"%s\" is no legal move here; import stopped.\n", in_name, text);
        // Leaves complete false, so the test after the loop ends the whole import and this line is
        // not learned.
        break;
      }
      // Moves past kLearnMaxPlies are not recorded but are still played, so the board and side
      // stay right to the end of the line. The text is made before the move is played because it
      // describes a move from the current position.
      if (moves.count < kLearnMaxPlies)
        std::snprintf(moves.text[moves.count++], sizeof moves.text[0], "%s", MoveToSan(st, m, 0, side));
      DoRootMove(st, m, side);
      side = Flip(side);
      game_record.moves_since_book = 0;
    }
    int value, depth, rating;
    if (!complete || !ReadNumbers(in, &value, &depth, &rating)) break;

    game_loop_state.program_rating = rating;
    game_loop_state.opponent_rating = 0;
    // The log has a single value and depth for the line, so all ten entries from index 1 get the
    // same pair.
    for (int i = 1; i <= 10; ++i) {
      book_state.learn_scores[i] = value;
      book_state.learn_depths[i] = depth;
    }
    game_record.moves_since_book = 11;
    // These two values mark an entry that is learned as a game result instead of a score. The sign
    // picks the colour passed on: -99900 gives kWhite, 99900 gives kBlack.
    if (value == 99900 || value == -99900) {
      play_settings.learning_flags |= kLearnResult;
      LearnResultFromMoves(st, moves, value < 0 ? kWhite : kBlack);
    } else {
      play_settings.learning_flags |= kLearnBook;
      // The learned value belongs to the side to move after the line.
      LearnBookFromMoves(st, moves, side, side == kBlack ? -value : value, depth, 1, 1);
    }
    ++entries;
    if (entries % 600 == 0) {
      std::printf(" (%d)\n", entries);
      std::fflush(stdout);
    }
  }
  play_settings.learning_flags = saved_flags;
  PrintMessage(kMsgAlways, "\nadded %d learned book lines to book.bin\n", entries);
}


// The board of a set-up's placement text as the set-up reads it: ranks from the eighth
// down, a "/" ends a rank early, and the "/" after the first rank ends the board.
bool ReadPlacement(const char* text, int8_t board[64]) {
  // Squares skipped by digits or by an early "/" keep this zero and so count as empty.
  std::memset(board, 0, 64);
  int rank = 7, file = 0;
  for (const char* c = text; *c && rank >= 0; ++c) {
    if (*c == '/') {
      --rank;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else {
      const int code = PieceFromLetter(*c);
      // Refuses an unknown letter and a ninth piece on a rank, before the square is computed.
      if (code == 0 || file > 7) return false;
      board[SquareOf(rank, file++)] = static_cast<int8_t>(code);
    }
    // Catches digits that overrun: "7p1" reaches file 8 after the pawn and 9 after the digit, and
    // is refused.
    if (file > 8) return false;
  }
  return true;
}

// Expects five lines for an entry: three headers, the set-up and the numbers. A refused position
// costs only its own entry, while bad numbers or a failed write end the import.
void ImportPositions(SearchState& st, FILE* in, const char* in_name, bool clear) {
  char name[160];
  if (SameFile(in_name, open_files.position_learn_file)) {
    PrintMessage(kMsgAlways,
                 "ERROR.  %s is position.lrn itself, which the import appends to; nothing imported.\n", in_name);
    return;
  }
  char first[kHeaderLineSize];
  // Takes off the heading line, which would otherwise count as the first header of the first
  // entry.
  ReadShortLine(in, first, sizeof first);
  if (clear) {
    if (open_files.position_file) std::fclose(open_files.position_file);
    open_files.position_file = nullptr;
    std::snprintf(name, sizeof name, "%s/position.lrn", open_files.book_path);
    // The emptied log gets its heading back, since ImportLearnFile knows a position log by that
    // first word.
    if (!ReopenEmpty(name, &open_files.position_learn_file, "position\n")) {
      PrintMessage(kMsgAlways, "unable to open position learning file [%s/position.lrn].\n",
                   open_files.book_path);
      return;
    }
    std::snprintf(name, sizeof name, "%s/position.bin", open_files.book_path);
    open_files.position_file = std::fopen(name, "wb+");
    if (!open_files.position_file) {
      PrintMessage(kMsgAlways, "unable to open position learning file [%s/position.bin].\n",
                   open_files.book_path);
      return;
    }
    const unsigned char empty[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::fwrite(empty, 1, sizeof empty, open_files.position_file);
    std::fflush(open_files.position_file);
  }
  if (!open_files.position_file) {
    PrintMessage(kMsgAlways, "ERROR.  position.bin is not open; nothing imported.\n");
    return;
  }

  int added = 0;
  for (;;) {
    if (!ReadHeaderLines(in)) break;
    char line[256];
    if (!ReadShortLine(in, line, sizeof line)) break;
    char* fields[16];
    int n = 0;
    for (char* t = std::strtok(line, " \t"); t && n < 16; t = std::strtok(nullptr, " \t")) fields[n++] = t;
    if (n == 0 || std::strcmp(fields[0], "setboard") != 0)
      PrintMessage(kMsgAlways, "ERROR.  missing setboard command in file.\n");
    char numbers[kHeaderLineSize];
    // Read before the position is judged, so that skipping a refused entry leaves the file at the
    // next header.
    if (!ReadShortLine(in, numbers, sizeof numbers)) break;
    long values[3];
    int got = 0;
    // Braces and commas count as separators, so "{12, 345, 6}" gives 12, 345 and 6.
    for (char* t = std::strtok(numbers, " \t,;{}\n"); t && got < 3; t = std::strtok(nullptr, " \t,;{}\n")) {
      char* end = nullptr;
      values[got] = std::strtol(t, &end, 10);
      if (end == t) break;
      ++got;
    }
    if (got < 3) break;
    // The limits are those of a signed 17-bit, an unsigned 27-bit and an unsigned 16-bit number.
    // Text too large for strtol comes back as the extreme long value and fails here as well.
    if (values[0] < -65536 || values[0] > 65535 || values[1] < 0 || values[1] > 0x7FFFFFF || values[2] < 0 ||
        values[2] > 0xFFFF) {
      PrintMessage(kMsgAlways, "\nERROR.  %s: numbers {%ld %ld %ld} do not fit position.bin; import stopped.\n",
                   in_name, values[0], values[1], values[2]);
      break;
    }
    // The set-up: a refused one (no kings, a pawn on the last rank, ...) leaves the
    // start position instead, which must not be stored in its place.
    int8_t wanted[64];
    const bool readable = n > 1 && ReadPlacement(fields[1], wanted);
    if (readable) LoadFen(st, n - 1, fields + 1, false);
    // Comparing the boards shows whether the set-up took effect, without relying on a result from
    // LoadFen.
    if (!readable || std::memcmp(wanted, st.pos.board, sizeof wanted) != 0) {
      PrintMessage(kMsgAlways, "ERROR.  %s: the position is refused; entry skipped.\n", in_name);
      continue;
    }
    const int score = static_cast<int>(values[0]);
    const uint64_t w = PositionLearnWord(game_record.side_to_move, score, static_cast<Move>(values[1]),
                                         static_cast<int>(values[2]));
    // The record is stored before the log entry is written, so a position that could not be stored
    // is not logged either.
    if (!AppendPositionRecord(w, st.pos.hash_key)) break;
    AppendPositionLearnEntry(st, game_record.side_to_move, score, values[1], static_cast<int>(values[2]));
    ++added;
  }
  int count = 0, last = -1;
  ReadPositionHeader(open_files.position_file, &count, &last);
  PrintMessage(kMsgAlways, "added %d new positions to position.bin\n", added);
  PrintMessage(kMsgAlways, "      %d total positions in position.bin\n", count);
  std::fflush(open_files.position_file);
  if (open_files.position_learn_file) std::fflush(open_files.position_learn_file);
}

}  // namespace

void ImportLearnFile(SearchState& st, int nwords, const char* const* words) {
  if (nwords < 1) {
    std::printf("usage:  import <filename> [clear]\n");
    std::fflush(stdout);
    return;
  }
  char in_name[160];
  std::snprintf(in_name, sizeof in_name, "%s", words[0]);
  const bool clear = nwords > 1 && std::strcmp(words[1], "clear") == 0;

  FILE* in = std::fopen(in_name, "rb");
  struct stat info;
  // Opening a directory for reading can succeed on this platform, so the handle is checked before
  // use.
  if (in && (fstat(fileno(in), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(in);
    in = nullptr;
  }
  if (!in) {
    PrintMessage(kMsgAlways, "unable to open %s for input\n", in_name);
    return;
  }
  char first[32] = "";
  // The width of 31 leaves room for the terminator. An empty file gives an empty word and goes to
  // the book reader, which ends at once if it gets that far.
  if (std::fscanf(in, "%31s", first) != 1) first[0] = '\0';
  // Both readers expect the file from its beginning, including the word just looked at.
  std::rewind(in);

  // General messages are switched off for the import and stay off afterwards, as the
  // "display" settings then show; the settings the entries change (ratings, names) come
  // back afterwards, and so does the game.
  const int saved_ratings[2] = {game_loop_state.program_rating, game_loop_state.opponent_rating};
  char saved_white[sizeof pgn_tags.white], saved_black[sizeof pgn_tags.black];
  std::memcpy(saved_white, pgn_tags.white, sizeof saved_white);
  std::memcpy(saved_black, pgn_tags.black, sizeof saved_black);
  display_option_mask &= ~kMsgGeneral;
  {
    // The inner block ends the guard's life as soon as the reader returns, however it returned,
    // and that brings the game back.
    GameStateGuard guard;
    if (std::strcmp(first, "position") == 0) ImportPositions(st, in, in_name, clear);
    else ImportBookLines(st, in, in_name, clear);
  }
  std::fclose(in);
  game_loop_state.program_rating = saved_ratings[0];
  game_loop_state.opponent_rating = saved_ratings[1];
  std::memcpy(pgn_tags.white, saved_white, sizeof saved_white);
  std::memcpy(pgn_tags.black, saved_black, sizeof saved_black);
}

}  // namespace tolvak
