// PGN tags, the PGN token reader, and the commands that read and write games and
// positions: "pgn", "read"/"reada", "savegame", "savepos", "setboard", "load".
#include "shell/game_files.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include "board/board.h"
#include "board/output.h"
#include "board/whole_file.h"
#include "search/text_formats.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "search/worker.h"

namespace tolvak {

// The initial values are constant data, so a PGN written at any time has every tag.
PgnTags pgn_tags = {"?", "?", "????.??.??", "?", "unknown", "", "Tolvak 15.20", "", "*"};
int pgn_play_percentage = 0;

namespace {

template <size_t N>
void SetTag(char (&field)[N], const char* value) {
  SetPgnTag(field, N, value);
}

bool IsCastlingText(const char* word) {
  return std::strncmp(word, "0-0", 3) == 0 || std::strncmp(word, "O-O", 3) == 0 ||
         std::strncmp(word, "o-o", 3) == 0;
}

// Skips a move-number prefix ("12.", "12...") as the move readers do.
const char* SkipMoveNumber(const char* word, const char* prefix_chars) {
  if (IsCastlingText(word)) return word;
  while (*word != '\0' && std::strchr(prefix_chars, *word) != nullptr) ++word;
  return word;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// ---- reader state ----
constexpr int kPgnLineSize = 512;
char pgn_line[kPgnLineSize];  // the pending line of move text
int pgn_pos = 0;              // next unread character of pgn_line
bool in_move_text = false;
int line_counter = 0;

// What is left of an overlong physical line for the next read (see ReadLine).
char line_carry[kPgnLineSize];
size_t line_carry_length = 0;

// One line from the file, or from the console input path when the file is stdin
// (the console is read through ReadInputLine so that no stdio buffer steals input
// from the command loop). Cut at the newline; the first carriage return becomes a blank.
// A line longer than the buffer is handed out in pieces broken at a blank, so that move
// text written on one long line (as many databases export it) loses no move and splits
// no word; the rest of an overlong tag line is dropped. A NUL byte ends the line's text.
bool ReadLine(FILE* file, char* line, int size) {
  if (file == stdin) {
    char buffer[kLineSize];
    if (ReadInputLine(true, buffer) <= 0) return false;
    std::snprintf(line, static_cast<size_t>(size), "%s", buffer);
    ++line_counter;
  } else {
    const size_t capacity = static_cast<size_t>(size) - 1;
    size_t n = line_carry_length < capacity ? line_carry_length : capacity;
    std::memcpy(line, line_carry, n);
    const bool continuation = line_carry_length > 0;
    line_carry_length = 0;
    bool got_any = continuation, text_ended = false, dropping = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
      got_any = true;
      if (c == '\n') break;
      if (text_ended || dropping) continue;
      if (c == '\0') {
        text_ended = true;
        continue;
      }
      if (n < capacity) {
        line[n++] = static_cast<char>(c);
        continue;
      }
      size_t start = 0;
      while (start < n && (line[start] == ' ' || line[start] == '\t')) ++start;
      size_t cut = n;
      while (cut > 0 && line[cut - 1] != ' ' && line[cut - 1] != '\t') --cut;
      if ((start < n && line[start] == '[') || cut == 0) {
        // A tag line, or one word filling the whole buffer: the rest is dropped.
        dropping = true;
        continue;
      }
      line_carry_length = n - cut;
      std::memcpy(line_carry, line + cut, line_carry_length);
      line_carry[line_carry_length++] = static_cast<char>(c);
      n = cut;
      break;
    }
    if (!got_any) return false;
    line[n] = '\0';
    if (!continuation) {
      // Files saved by some editors begin with a byte-order mark, which would hide the
      // first tag.
      if (line_counter == 0 && n >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) std::memmove(line, line + 3, n - 2);
      ++line_counter;
    }
  }
  char* cr = std::strchr(line, '\r');
  if (cr != nullptr) *cr = ' ';
  return true;
}

// Takes the next blank-separated word of the pending line; false when the line is used up.
bool NextWord(char* word, size_t size) {
  while (pgn_line[pgn_pos] == ' ' || pgn_line[pgn_pos] == '\t') ++pgn_pos;
  if (pgn_line[pgn_pos] == '\0') return false;
  size_t n = 0;
  while (pgn_line[pgn_pos] != '\0' && pgn_line[pgn_pos] != ' ' && pgn_line[pgn_pos] != '\t') {
    if (n + 1 < size) word[n++] = pgn_line[pgn_pos];
    ++pgn_pos;
  }
  word[n] = '\0';
  return true;
}

void StartMoveLine(const char* line) {
  std::snprintf(pgn_line, sizeof pgn_line, "%s", line);
  pgn_pos = 0;
  in_move_text = true;
}

void DropPendingLine() {
  pgn_line[0] = '\0';
  pgn_pos = 0;
  in_move_text = false;
}

// Mode -1 and a reset drop the pending line together with the unread rest of it.
void DropLineAndCarry() {
  DropPendingLine();
  line_carry_length = 0;
}

// A header line: stores the tag's value; returns 1 to hand the line to the caller,
// or 0 when the line was a FEN tag that has been acted on.
int HandleTagLine(const char* line) {
  std::snprintf(command_line_buffer, kLineSize, "%s", line);
  const char* open = std::strchr(line, '"');
  const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
  if (close == nullptr) return 1;
  char value[kPgnLineSize];
  size_t length = static_cast<size_t>(close - open - 1);
  if (length >= sizeof value) length = sizeof value - 1;
  std::memcpy(value, open + 1, length);
  value[length] = '\0';
  // The exact tag name, so that a tag such as EventDate or an Annotator whose value
  // happens to contain "Site" does not overwrite another tag.
  const char* p = std::strchr(line, '[') + 1;
  while (*p == ' ' || *p == '\t') ++p;
  char name[32];
  size_t n = 0;
  while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '"' && *p != ']' && n + 1 < sizeof name) {
    name[n++] = *p++;
  }
  name[n] = '\0';
  if (std::strcmp(name, "Event") == 0) {
    SetTag(pgn_tags.event, value);
  } else if (std::strcmp(name, "Site") == 0) {
    SetTag(pgn_tags.site, value);
  } else if (std::strcmp(name, "Round") == 0) {
    SetTag(pgn_tags.round, value);
  } else if (std::strcmp(name, "Date") == 0) {
    SetTag(pgn_tags.date, value);
  } else if (std::strcmp(name, "WhiteElo") == 0) {
    SetTag(pgn_tags.white_elo, value);
  } else if (std::strcmp(name, "White") == 0) {
    SetTag(pgn_tags.white, value);
  } else if (std::strcmp(name, "BlackElo") == 0) {
    SetTag(pgn_tags.black_elo, value);
  } else if (std::strcmp(name, "Black") == 0) {
    SetTag(pgn_tags.black, value);
  } else if (std::strcmp(name, "Result") == 0) {
    SetTag(pgn_tags.result, value);
  } else if (std::strcmp(name, "FEN") == 0) {
    std::snprintf(command_line_buffer, kLineSize, "setboard %.500s", value);
    ExecuteCommand(search_state.pos);
    DropPendingLine();
    in_move_text = true;
    return 0;
  }
  return 1;
}

// The number after "play" in a "{... play NN% ...}" comment that directly follows a move.
void ReadPlayPercentage() {
  const char* p = pgn_line + pgn_pos;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '{' || std::strchr(p, '}') == nullptr) return;
  const char* play = std::strstr(p, "play");
  if (play == nullptr) return;
  play += 4;
  while (*play == ' ' || *play == '\t') ++play;
  pgn_play_percentage = std::atoi(play);
}

// Skips a comment or variation that starts with `word`; returns 2 when mode 1 wants the
// move word found at its start, -1 at end of file, 0 to go on reading.
int SkipCommentOrVariation(FILE* file, int mode, char* word, size_t word_size) {
  int comment = 0, variation = 0, bracket = 0;
  const int start_line = line_counter;
  char retained[64] = "";
  for (;;) {
    const size_t length = std::strlen(word);
    size_t consumed = length;
    for (size_t i = 0; i < length; ++i) {
      switch (word[i]) {
        case '{': ++comment; break;
        case '}': if (comment > 0) --comment; break;
        case '(': if (comment == 0) ++variation; break;
        case ')': if (comment == 0 && variation > 0) --variation; break;
        case '[': if (comment == 0) ++bracket; break;
        case ']': if (comment == 0 && bracket > 0) --bracket; break;
        default: continue;
      }
      word[i] = ' ';
      if (comment == 0 && variation == 0 && bracket == 0) {
        consumed = i + 1;
        break;
      }
    }
    // Text glued to the closing bracket ("{good}e5") is move text again: it goes back
    // to the pending line, from which the word was the last one taken.
    if (consumed < length) {
      pgn_pos -= static_cast<int>(length - consumed);
      word[consumed] = '\0';
    }
    if (retained[0] == '\0') {
      char first[64];
      if (std::sscanf(word, "%63s", first) == 1) {
        const char* rest = SkipMoveNumber(first, "0123456789.");
        if (IsLetter(rest[0]) || IsCastlingText(first)) std::snprintf(retained, sizeof retained, "%s", rest);
      }
    }
    if (comment == 0 && variation == 0 && bracket == 0) break;
    while (!NextWord(word, word_size)) {
      if (line_counter - start_line >= 99) break;
      char line[kPgnLineSize];
      if (!ReadLine(file, line, kPgnLineSize)) {
        PrintMessage(kMsgAlways, "ERROR.  file ends inside a comment or variation starting at line %d\n",
                     start_line);
        DropPendingLine();
        return -1;
      }
      StartMoveLine(line);
    }
    if (line_counter - start_line >= 99) {
      PrintMessage(kMsgAlways, "ERROR.  comment spans over 100 lines, starting at line %d\n", start_line);
      break;
    }
  }
  if (mode == 1 && retained[0] != '\0') {
    std::snprintf(command_line_buffer, kLineSize, "%s", retained);
    return 2;
  }
  return 0;
}

// The standard FEN of the game position after the first `records` records, found by
// replaying them; the game position itself is put back afterwards.
bool PositionAfterRecords(int records, char* fen, size_t size) {
  SearchWorker& st = search_state;
  const Position pos = st.pos;
  const PlyState ply0 = st.ply_state[0];
  const int rep_count[2] = {st.rep_count[0], st.rep_count[1]};
  uint64_t rep_list[2][kRepetitionListSize];
  std::memcpy(rep_list, st.rep_list, sizeof rep_list);
  const int side = game_record.side_to_move;
  const int number = game_record.move_number;
  const bool complete = ReplayGame(st, records, false) == records;
  char text[256];
  PositionText(st, game_record.side_to_move, text, sizeof text, true);
  const int fen_side = game_record.side_to_move;
  const int fen_number = game_record.move_number;
  st.pos = pos;
  st.ply_state[0] = ply0;
  st.rep_count[0] = rep_count[0];
  st.rep_count[1] = rep_count[1];
  std::memcpy(st.rep_list, rep_list, sizeof rep_list);
  game_record.side_to_move = side;
  game_record.move_number = number;
  return complete && StartTextToFen(text, fen_side, fen_number, fen, size);
}

// fopen succeeds on a directory on POSIX systems; reading it then fails at once, so a
// directory is treated like a file that does not exist.
FILE* OpenReadableFile(const char* name) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Ends a "savegame" or "savepos": standard output is flushed; a file is kept only when
// all of it was written, and a failure is reported instead of the completion message.
bool FinishSave(FILE* out, WholeFileWriter& writer) {
  if (out == stdout) {
    std::fflush(stdout);
    return true;
  }
  if (FinishWholeFile(writer)) return true;
  PrintMessage(kMsgAlways, "ERROR:  writing %s failed (%s); the file was not saved.\n", writer.target,
               std::strerror(writer.error));
  return false;
}

// The result the final position decides when none was recorded: a side to move with
// no legal move is mated or stalemated. Only the game position is examined, so never
// while a search owns the board.
const char* DecidedResult() {
  if (std::strcmp(pgn_tags.result, "*") != 0 || game_state.thinking || game_state.pondering)
    return pgn_tags.result;
  const int side = game_record.side_to_move;
  if (FirstLegalMove(side) != 0) return pgn_tags.result;
  if (InCheck(search_state, side) == 0) return "1/2-1/2";
  return side == kWhite ? "0-1" : "1-0";
}

}  // namespace

Move FirstLegalMove(int side) {
  SearchState& st = search_state;
  st.ply_state[kScratchPly] = st.ply_state[0];
  Move list[256];
  Move* end = GenCaptures(st, kScratchPly, side, list);
  end = GenNonCaptures(st, kScratchPly, side, end);
  for (Move* m = list; m < end; ++m) {
    DoMove(st, kScratchPly, *m, side);
    const bool legal = InCheck(st, side) == 0;
    UndoMove(st, kScratchPly, *m, side);
    if (legal) return *m;
  }
  return 0;
}

void SetPgnTag(char* field, size_t capacity, const char* value) {
  if (capacity == 0) return;
  std::snprintf(field, capacity, "%s", value != nullptr ? value : "");
}

void ResetPgnTags() {
  SetTag(pgn_tags.event, "?");
  SetTag(pgn_tags.site, "?");
  SetTag(pgn_tags.date, "????.??.??");
  SetTag(pgn_tags.round, "?");
  SetTag(pgn_tags.white, "unknown");
  SetTag(pgn_tags.white_elo, "");
  SetTag(pgn_tags.black, "Tolvak 15.20");
  SetTag(pgn_tags.black_elo, "");
  SetTag(pgn_tags.result, "*");
}

int ReadPGN(FILE* file, int mode) {
  if (file == nullptr) {
    line_counter = 0;
    DropLineAndCarry();
    pgn_play_percentage = 0;
    return 0;
  }
  if (mode == -2) return line_counter;
  if (mode == -1) {
    DropLineAndCarry();
    mode = 0;
  }
  char word[kPgnLineSize];
  for (;;) {
    if (!in_move_text) {
      char line[kPgnLineSize];
      if (!ReadLine(file, line, kPgnLineSize)) return -1;
      char first[kPgnLineSize];
      if (std::sscanf(line, "%511s", first) == 1 && first[0] == '[') {
        if (HandleTagLine(line) == 1) return 1;
        continue;
      }
      StartMoveLine(line);
    }
    if (!NextWord(word, sizeof word)) {
      DropPendingLine();
      continue;
    }
    // A move written against the comment or variation after it ("e4{...}", "Nf3(")
    // is a word of its own; the bracket and what follows go back to the pending line.
    const size_t open = std::strcspn(word, "{(");
    if (word[open] != '\0' && open > 0) {
      pgn_pos -= static_cast<int>(std::strlen(word) - open);
      word[open] = '\0';
    }
    if (word[0] == '{' || word[0] == '(') {
      int r = SkipCommentOrVariation(file, mode, word, sizeof word);
      if (r != 0) return r;
      continue;
    }
    const char* rest = SkipMoveNumber(word, "0123456789.");
    if (IsLetter(rest[0]) || std::strchr(rest, '-') != nullptr) {
      pgn_play_percentage = 0;
      ReadPlayPercentage();
      // Results and castling keep their digits ("1-0", "0-0"); moves lose the number.
      std::snprintf(command_line_buffer, kLineSize, "%s", IsLetter(rest[0]) ? rest : word);
      return 0;
    }
  }
}

int ParseMoveText(SearchState& st, const char* text, int ply, int side) {
  // Castling written with zeros keeps its digits, also after a move number ("12.0-0")
  // and with a check sign ("0-0+").
  const char* rest = text;
  while (*rest >= '0' && *rest <= '9') ++rest;
  if (rest > text && *rest == '.') {
    while (*rest == '.') ++rest;
  } else {
    rest = text;
  }
  if (std::strncmp(rest, "0-0", 3) != 0) {
    rest = text;
    while (*rest != '\0' && std::strchr("0123456789./-", *rest) != nullptr) ++rest;
    if (!IsLetter(rest[0])) return 0;
  }
  if (std::strcmp(rest, "exit") == 0) return -1;
  // Move text in game files often carries an evaluation sign ("Bb5!?", "Qxf7??"); it
  // says nothing about the move, and the move parser would reject it.
  char move[kArgSize];
  std::snprintf(move, sizeof move, "%s", rest);
  size_t length = std::strlen(move);
  while (length > 1 && (move[length - 1] == '!' || move[length - 1] == '?')) move[--length] = '\0';
  return static_cast<int>(ParseMove(st, move, ply, side, true));
}

int ReadNextMove(SearchState& st, FILE* file, int side, bool accept_any) {
  // Words are read as in game text: move numbers, zero castling and evaluation signs
  // the same way.
  char word[128];
  while (std::fscanf(file, "%127s", word) == 1) {
    const int m = ParseMoveText(st, word, 0, side);
    if (m != 0) return m;  // a move, or -1 at "exit"
    if (accept_any) return 0;
  }
  return -1;
}

// ---- position text ----

namespace {

// The set-up text of a board and its ply-0 state.
void BoardText(const int8_t* board, const PlyState& ps, int side, char* text, size_t size, bool ep_separator) {
  static constexpr char kLetters[8] = {' ', 'P', 'N', 'K', ' ', 'B', 'R', 'Q'};
  char out[256];
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < sizeof out) out[n++] = c;
  };
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      int piece = board[SquareOf(rank, file)];
      if (piece == 0 || piece > 7 || piece < -7 || kLetters[piece < 0 ? -piece : piece] == ' ') {
        ++empty;
        continue;
      }
      if (empty > 0) put(static_cast<char>('0' + empty));
      empty = 0;
      char letter = kLetters[piece < 0 ? -piece : piece];
      put(piece < 0 ? static_cast<char>(std::tolower(letter)) : letter);
    }
    put('/');
  }
  put(' ');
  put(side == kWhite ? 'w' : 'b');
  put(' ');
  if (ps.castle_white > 0 && (ps.castle_white & 1)) put('K');
  if (ps.castle_white > 0 && (ps.castle_white & 2)) put('Q');
  if (ps.castle_black > 0 && (ps.castle_black & 1)) put('k');
  if (ps.castle_black > 0 && (ps.castle_black & 2)) put('q');
  if (ps.ep_square != 0 && ps.ep_square < 64) {
    if (ep_separator) put(' ');
    put(static_cast<char>('a' + File(ps.ep_square)));
    put(static_cast<char>('1' + Rank(ps.ep_square)));
  }
  out[n] = '\0';
  std::snprintf(text, size, "%s", out);
}

}  // namespace

void PositionText(const SearchState& st, int side, char* text, size_t size, bool ep_separator) {
  BoardText(st.pos.board, st.ply_state[0], side, text, size, ep_separator);
}

void StoreStartPosition() {
  game_record.start_position_text[0] = '\0';
  // The en-passant square is separated by a blank here too: glued to the castling
  // letters ("KQkqe3") the set-up reader would take it for bad castling letters.
  PositionText(search_state, game_record.side_to_move, game_record.start_position_text,
               sizeof game_record.start_position_text, true);
}

bool StartTextToFen(const char* start_text, int side, int fullmove, char* fen, size_t size) {
  char placement[128] = "", side_word[16] = "", third[32] = "", fourth[32] = "";
  int fields = std::sscanf(start_text, "%127s %15s %31s %31s", placement, side_word, third, fourth);
  if (fields < 1) return false;
  char board[8][9];
  for (auto& row : board) {
    std::memset(row, '1', 8);
    row[8] = '\0';
  }
  int rank = 7, file = 0;
  for (const char* p = placement; *p != '\0' && rank >= 0; ++p) {
    if (*p == '/') {
      --rank;
      file = 0;
    } else if (*p >= '1' && *p <= '8') {
      file += *p - '0';
    } else if (std::strchr("pnbrqkPNBRQK", *p) != nullptr) {
      if (file > 7) return false;
      board[rank][file++] = *p;
    } else {
      break;
    }
    if (file > 8) return false;
  }
  char castling[8] = "";
  char ep[3] = "";
  auto is_square = [](const char* w) { return w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8'; };
  if (fields >= 3) {
    if (is_square(third)) {
      std::snprintf(ep, sizeof ep, "%.2s", third);
    } else {
      size_t n = 0;
      for (const char* c = third; *c != '\0' && n + 1 < sizeof castling; ++c) {
        if (std::strchr("KQkq", *c) != nullptr && std::strchr(castling, *c) == nullptr) castling[n++] = *c;
      }
      castling[n] = '\0';
      if (fields >= 4 && is_square(fourth)) std::snprintf(ep, sizeof ep, "%.2s", fourth);
    }
  }
  char out[128];
  size_t n = 0;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      if (board[r][f] == '1') {
        ++empty;
        continue;
      }
      if (empty > 0) out[n++] = static_cast<char>('0' + empty);
      empty = 0;
      out[n++] = board[r][f];
    }
    if (empty > 0) out[n++] = static_cast<char>('0' + empty);
    if (r > 0) out[n++] = '/';
  }
  out[n] = '\0';
  std::snprintf(fen, size, "%s %c %s %s 0 %d", out, side == kWhite ? 'w' : 'b', castling[0] ? castling : "-",
                ep[0] ? ep : "-", fullmove < 1 ? 1 : fullmove);
  return true;
}

// ---- commands ----

int CommandPgn(Position&) {
  if (nargs < 3) {
    ConsolePrint("usage:  pgn <tag> <value>\n");
    return 1;
  }
  // Multi-word values keep one blank after each word, as typed.
  char joined[kLineSize] = "";
  for (int i = 2; i < nargs; ++i) {
    size_t used = std::strlen(joined);
    std::snprintf(joined + used, sizeof joined - used, "%s ", args[i]);
  }
  const char* tag = args[1];
  if (std::strcmp(tag, "Event") == 0) {
    SetTag(pgn_tags.event, joined);
  } else if (std::strcmp(tag, "Site") == 0) {
    SetTag(pgn_tags.site, joined);
  } else if (std::strcmp(tag, "Round") == 0) {
    SetTag(pgn_tags.round, args[2]);
  } else if (std::strcmp(tag, "White") == 0) {
    SetTag(pgn_tags.white, joined);
  } else if (std::strcmp(tag, "WhiteElo") == 0) {
    SetTag(pgn_tags.white_elo, args[2]);
  } else if (std::strcmp(tag, "Black") == 0) {
    SetTag(pgn_tags.black, joined);
  } else if (std::strcmp(tag, "BlackElo") == 0) {
    SetTag(pgn_tags.black_elo, args[2]);
  }
  return 1;
}

int CommandRead(Position&) {
  SplitArguments(command_line_buffer, " \t=");
  const bool append = std::strcmp(args[0], "reada") == 0;
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  FILE* file = stdin;
  const bool from_file = nargs > 1;
  if (!from_file) {
    ConsolePrint("type \"exit\" to terminate.\n");
  } else {
    file = OpenReadableFile(args[1]);
    if (file == nullptr) {
      ConsolePrint("file %s does not exist.\n", args[1]);
      return 1;
    }
  }
  SearchWorker& st = search_state;
  if (!append) {
    // The other tags stay as set (constant ones come from the rc-file), but the result
    // of the game that was on the board must not reach the one read in its place.
    SetTag(pgn_tags.result, "*");
    // A game read anew starts from the initial position (or from its own FEN tag), not
    // from the set-up of an earlier "setboard".
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(st);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
  }
  ReadPGN(nullptr, 0);
  bool moves_read = false;
  PgnTags game_tags = pgn_tags;
  for (;;) {
    if (!from_file)
      ConsolePrint("read.%s(%d): ", game_record.side_to_move == kWhite ? "White" : "Black",
                   game_record.move_number);
    int kind = ReadPGN(file, 0);
    if (kind == -1) break;
    // Tags after the moves begin the next game of the file: the first game is the one
    // read, with its own tags.
    if (kind == 1 && moves_read) {
      pgn_tags = game_tags;
      break;
    }
    if (kind != 0) continue;
    char token[kLineSize];
    std::snprintf(token, sizeof token, "%s", command_line_buffer);
    // The result ends the game's move text.
    if (std::strcmp(token, "1-0") == 0 || std::strcmp(token, "0-1") == 0 || std::strcmp(token, "1/2-1/2") == 0) {
      SetTag(pgn_tags.result, token);
      break;
    }
    // A game move file holds "pass" for a turn given away by "black"/"white"; replaying
    // it keeps the two sides of a continued game in step.
    if (std::strcmp(token, "pass") == 0) {
      WriteGameRecord(2 * game_record.move_number - game_record.side_to_move - 1, "pass");
      if (game_record.side_to_move == kBlack) ++game_record.move_number;
      game_record.side_to_move = Flip(game_record.side_to_move);
      continue;
    }
    int parsed = ParseMoveText(st, token, 0, game_record.side_to_move);
    if (parsed == -1) break;
    if (parsed == 0) continue;
    Move m = static_cast<Move>(parsed);
    char san[32];
    std::snprintf(san, sizeof san, "%s", MoveToSan(st, m, 0, game_record.side_to_move));
    if (from_file) {
      ConsolePrint("%s ", san);
      if (game_record.side_to_move == kBlack && game_record.move_number % 8 == 0) ConsolePrint("\n");
    }
    WriteGameRecord(2 * game_record.move_number - game_record.side_to_move - 1, san);
    DoRootMove(st, m, game_record.side_to_move);
    if (game_record.side_to_move == kBlack) ++game_record.move_number;
    game_record.side_to_move = Flip(game_record.side_to_move);
    if (!moves_read) game_tags = pgn_tags;
    moves_read = true;
  }
  game_record.moves_since_book = 0;
  if (from_file) {
    ConsolePrint("\n");
    std::fclose(file);
  }
  return 1;
}

int CommandSavegame(Position&) {
  // Split again without "/" so that a file name may include directories.
  SplitArguments(command_line_buffer, " \t;=");
  WholeFileWriter writer;
  FILE* out = stdout;
  if (nargs > 1) {
    if (!BeginWholeFile(writer, args[1])) {
      ConsolePrint("unable to open %s for write.\n", args[1]);
      return 1;
    }
    out = writer.file;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(out, "[Event \"%s\"]\n", pgn_tags.event);
  std::fprintf(out, "[Site \"%s\"]\n", pgn_tags.site);
  std::fprintf(out, "[Date \"%4d.%02d.%02d\"]\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::fprintf(out, "[Round \"%s\"]\n", pgn_tags.round);
  std::fprintf(out, "[White \"%s\"]\n", pgn_tags.white);
  std::fprintf(out, "[WhiteElo \"%s\"]\n", pgn_tags.white_elo);
  std::fprintf(out, "[Black \"%s\"]\n", pgn_tags.black);
  std::fprintf(out, "[BlackElo \"%s\"]\n", pgn_tags.black_elo);
  const char* result = DecidedResult();
  std::fprintf(out, "[Result \"%s\"]\n", result);
  const int count = RecordsToShow();
  char record[32];
  const bool black_first = count > 0 && ReadGameRecord(0, record, sizeof record) && std::strcmp(record, "pass") == 0;
  // A turn given away in mid-game cannot be written as PGN move text; the game is then
  // written from the position after the last such pass, with that position as its FEN.
  int last_pass = 0;
  for (int k = 1; k < count; ++k) {
    if (ReadGameRecord(k, record, sizeof record) && std::strcmp(record, "pass") == 0) last_pass = k;
  }
  int first = black_first ? 1 : 0;
  if (last_pass > 0 && !game_state.thinking && !game_state.pondering) {
    first = last_pass + 1;
    char fen[160];
    if (PositionAfterRecords(first, fen, sizeof fen)) std::fprintf(out, "[FEN \"%s\"]\n[SetUp \"1\"]\n", fen);
  } else if (game_record.start_position_text[0] != '\0') {
    // Other PGN readers want the standard six-field FEN, not the compact set-up text.
    char fen[160];
    if (StartTextToFen(game_record.start_position_text, black_first ? kBlack : kWhite, 1, fen, sizeof fen)) {
      std::fprintf(out, "[FEN \"%s\"]\n[SetUp \"1\"]\n", fen);
    }
  } else if (black_first) {
    std::fprintf(out, "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\"]\n[SetUp \"1\"]\n");
  }
  std::fprintf(out, "\n");
  char line[256];
  line[0] = '\0';
  if (first % 2 == 1) std::snprintf(line, sizeof line, "%d... ", first / 2 + 1);
  for (int k = first; k < count; ++k) {
    // A move number set past the recorded moves ("mn") leaves no records to write.
    if (!ReadGameRecord(k, record, sizeof record)) break;
    size_t used = std::strlen(line);
    if (k % 2 == 0) {
      std::snprintf(line + used, sizeof line - used, "%d. ", k / 2 + 1);
      used = std::strlen(line);
    }
    std::snprintf(line + used, sizeof line - used, "%s ", record);
    if (std::strlen(line) >= 60) {
      std::fprintf(out, "%s\n", line);
      line[0] = '\0';
    }
  }
  if (line[0] != '\0') std::fprintf(out, "%s", line);
  std::fprintf(out, "%s\n", result);
  if (!FinishSave(out, writer)) return 1;
  PrintMessage(kMsgAlways, "PGN save complete.\n");
  return 1;
}

int CommandSavepos(Position&) {
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs > 1 && std::strcmp(args[1], "*") == 0) {
    StoreStartPosition();
    return 1;
  }
  WholeFileWriter writer;
  FILE* out = stdout;
  if (nargs > 1) {
    if (!BeginWholeFile(writer, args[1])) {
      ConsolePrint("unable to open %s for write.\n", args[1]);
      return 1;
    }
    out = writer.file;
  }
  // During a search the board holds a position of the search tree; the game position
  // is the copy kept for display (the ply-0 state is the game's throughout).
  char text[256];
  if (game_state.thinking || game_state.pondering) {
    BoardText(game_state.display_position.board, search_state.ply_state[0], game_record.side_to_move, text,
              sizeof text, true);
  } else {
    PositionText(search_state, game_record.side_to_move, text, sizeof text, true);
  }
  std::fprintf(out, "setboard %s\n", text);
  if (out != stdout) std::fprintf(out, "exit\n");
  if (!FinishSave(out, writer)) return 1;
  PrintMessage(kMsgAlways, "FEN save complete.\n");
  return 1;
}

int CommandSetboard(Position&) {
  SplitArguments(command_line_buffer, " \t;=");
  const char* fields[kMaxArgs];
  int count = 0;
  for (int i = 1; i < nargs && count < 4; ++i) fields[count++] = args[i];
  static const char kEmpty[] = "";
  for (int i = count; i < 4; ++i) fields[i] = kEmpty;
  // A refused set-up leaves the game exactly as it was. The set-up puts the start
  // position on the board when it refuses, so all it touches is kept and put back (the
  // record holds the history, the lazy margin, the phase and the remembered line too).
  static SearchState saved_state;
  saved_state = search_state;
  const int saved_side = game_record.side_to_move, saved_mate = game_record.last_mate_score,
            saved_book = game_record.moves_since_book;
  if (!LoadFen(search_state, count, fields, false)) {
    static_cast<SearchState&>(search_state) = saved_state;
    game_record.side_to_move = saved_side;
    game_record.last_mate_score = saved_mate;
    game_record.moves_since_book = saved_book;
    if (game_state.xboard_mode) PrintMessage(kMsgAlways, "tellusererror Illegal position\n");
    return 1;
  }
  PlyState& ply0 = search_state.ply_state[0];
  game_record.move_number = 1;
  if (game_record.side_to_move == kBlack) {
    // The pass only puts Black to move in the game record: an en-passant capture the
    // set-up gives Black stays (the switch drops it, as after a real turn given away).
    const uint8_t ep_square = ply0.ep_square;
    game_record.side_to_move = kWhite;
    SwitchSides();
    if (ep_square != 0 && ply0.ep_square == 0) {
      SearchWorker& st = search_state;
      ply0.ep_square = ep_square;
      RebuildBitboards(st, ply0);
      st.rep_list[kBlack][0] = st.pos.hash_key;
      st.rep_count[kBlack] = 1;
    }
  }
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  game_state.game_over = false;
  StoreStartPosition();
  return 1;
}

int CommandLoad(Position& pos) {
  SplitArguments(command_line_buffer, " \t=");
  if (nargs < 3) {
    ConsolePrint("usage:  input <filename> title\n");
    return 1;
  }
  char title[kArgSize];
  std::snprintf(title, sizeof title, "%s", args[2]);
  FILE* file = OpenReadableFile(args[1]);
  if (file == nullptr) {
    ConsolePrint("file does not exist.\n");
    return 1;
  }
  char line[129];
  bool found_title = false;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    char* newline = std::strchr(line, '\n');
    if (newline != nullptr) *newline = '\0';
    char* cr = std::strchr(line, '\r');
    if (cr != nullptr) *cr = ' ';
    // The first word as the problem-file lines are split: at blanks, tabs and ";".
    char first[129];
    const size_t start = std::strspn(line, " \t;");
    const size_t length = std::strcspn(line + start, " \t;");
    std::snprintf(first, sizeof first, "%.*s", static_cast<int>(length), line + start);
    if (!found_title) {
      found_title = std::strcmp(first, "title") == 0 && std::strstr(line, title) != nullptr;
      continue;
    }
    if (std::strcmp(first, "setboard") == 0) {
      std::snprintf(command_line_buffer, kLineSize, "%s", line);
      std::fclose(file);
      ExecuteCommand(pos);
      return 1;
    }
  }
  std::fclose(file);
  return 1;
}

}  // namespace tolvak
