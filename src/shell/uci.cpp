// The UCI protocol side: its own line reader (UCI lines outgrow a console line), the
// handshake and option table, "position" with its checks, "go" and its arguments, and
// the rule of exactly one "bestmove" per "go". The search is reached only through the
// adapter of uci_search.h.
#include "shell/uci.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/uci_search.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/worker.h"

namespace tolvak {

namespace {

bool uci_mode = false;  // the handshake was answered

constexpr const char* kAuthor = "The Tolvak developers";
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr size_t kMaxLineBytes = 1 << 20;  // a longer line is dropped, not kept growing
// Counts whole lines, not bytes; DuringSearch drops a further line with an info message once this
// many wait.
constexpr size_t kMaxQueued = 64;

using Words = std::vector<std::string>;

// Cuts at white space of any length, so "go  depth 5\r" gives three words and a blank line gives
// none. The original spacing is lost, which is why SetOption has to join words again.
Words Split(const std::string& line) {
  Words words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // Trailing blanks leave i equal to start at the end of the line; without the test they would
    // add an empty last word.
    if (i > start) words.emplace_back(line, start, i - start);
  }
  return words;
}

void Info(const std::string& text) { UciInfoString(text.c_str()); }

// --- input ---

std::string pending;
// Set once by FillOnce and not cleared again. Complete lines still in pending are handed out
// first, so commands sent just before the end of input are still run.
bool input_ended = false;
// True from the moment an overlong line is cleared until its newline turns up; whatever arrives in
// between is the tail of that line and must not be taken for a command.
bool dropping_long_line = false;
std::deque<std::string> queued;  // lines that came during a search, run after it

// The zero timeout makes this a pure test that does not wait. A closed pipe also counts as
// readable, and the read that follows then finds the end of input.
bool Readable() {
  pollfd p{};
  p.fd = STDIN_FILENO;
  p.events = POLLIN;
  return poll(&p, 1, 0) > 0;
}

// Makes one successful read, which blocks when nothing has arrived; a caller that must not wait
// asks Readable first. A read broken off by a signal is repeated, not taken for the end.
void FillOnce() {
  char buffer[8192];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  // Zero is the end of the file and a negative count is a real error; both end the input for good.
  if (n <= 0) {
    input_ended = true;
    return;
  }
  pending.append(buffer, static_cast<size_t>(n));
}

// The next line; when wait is false only one already complete. False at the end of
// input (a last line without its newline still counts) or when none is ready.
bool NextLine(std::string* line, bool wait) {
  // The order of the steps matters: lines already buffered go out first, then the length limit is
  // applied, then the end of input, and only then is more read. Each read returns to the top,
  // since one chunk may hold several lines or only part of one.
  for (;;) {
    const size_t newline = pending.find('\n');
    if (newline != std::string::npos) {
      const bool dropped = dropping_long_line;
      dropping_long_line = false;
      // When a long line is being dropped, the text up to this newline is only its tail, so it is
      // erased without being handed out and the search goes on with the next line.
      if (!dropped) line->assign(pending, 0, newline);
      pending.erase(0, newline + 1);
      if (dropped) continue;
      // Accepts lines ended by CR LF.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    if (pending.size() > kMaxLineBytes) {
      pending.clear();
      dropping_long_line = true;
      Info("input line longer than 1 MB ignored");
    }
    if (input_ended) {
      if (pending.empty() || dropping_long_line) return false;
      // The swap leaves the caller's old text in pending, so pending must be cleared or that text
      // would come back as another line.
      line->swap(pending);
      pending.clear();
      return true;
    }
    // Tested before every read when the caller must not wait, because FillOnce would otherwise
    // block and hold up a running search.
    if (!wait && !Readable()) return false;
    FillOnce();
  }
}

// A partial line in pending does not count by itself. The end of input does count, because
// TakeInput has to be called to turn it into a quit.
bool InputWaiting() { return pending.find('\n') != std::string::npos || input_ended || Readable(); }

// --- options ---

UciSearchSettings settings;
// Only stored and reported back by the handshake; whether a given search ponders is decided by the
// word "ponder" in its go command.
bool ponder_option = false;
bool debug_on = false;

enum class OptionType { kSpin, kCheck, kButton, kString, kCombo };

// One row serves both the handshake, which prints it, and SetOption, which checks the value
// against it before calling set. For a combo, min and max bound the index of the choice; buttons
// and strings do not use them.
struct Option {
  const char* name;
  OptionType type;
  int min;
  int max;
  int (*value)();                    // spin and check: the current value, for the handshake
  // v is already checked and within min..max for spin, check and combo, and 0 for button and
  // string. text is the value as sent, so for a clamped spin it may differ from v.
  void (*set)(int v, const std::string& text);
};

// Fills the value column of buttons and strings, whose rows are printed without calling it.
int Zero() { return 0; }

const Option kOptions[] = {
    {"Hash", OptionType::kSpin, 1, 1024, UciHashMegabytes, [](int v, const std::string&) { UciSetHash(v); }},
    {"Threads", OptionType::kSpin, 1, 1024, SearchThreads,
     [](int v, const std::string&) { SetSearchThreads(v); }},
    {"Clear Hash", OptionType::kButton, 0, 0, Zero, [](int, const std::string&) { UciClearHash(); }},
    {"Ponder", OptionType::kCheck, 0, 1, [] { return ponder_option ? 1 : 0; },
     [](int v, const std::string&) { ponder_option = v != 0; }},
    {"OwnBook", OptionType::kCheck, 0, 1, [] { return settings.own_book ? 1 : 0; },
     [](int v, const std::string&) { settings.own_book = v != 0; }},
    {"MultiPV", OptionType::kSpin, 1, 64, [] { return settings.multipv; },
     [](int v, const std::string&) { settings.multipv = v; }},
    {"TablebasePath", OptionType::kString, 0, 0, Zero,
     [](int, const std::string& text) { UciSetTablebasePath(text == "<empty>" ? "" : text.c_str()); }},
    {"TablebaseMen", OptionType::kSpin, 0, 5, UciTablebaseMen,
     [](int v, const std::string&) {
       // The probe knows the tables of four and five men; fewer means none.
       if (v > 0 && v < 4) {
         Info("TablebaseMen " + std::to_string(v) + " taken as 0: tables are probed from 4 men up");
         v = 0;
       }
       UciSetTablebaseMen(v);
     }},
    {"DrawScore", OptionType::kSpin, -1000, 1000, UciDrawScore,
     [](int v, const std::string&) { UciSetDrawScore(v); }},
    {"Move Overhead", OptionType::kSpin, 0, 5000, [] { return settings.move_overhead; },
     [](int v, const std::string&) { settings.move_overhead = v; }},
    // A combo's value is the index of its choice in kStyleNames.
    {"Style", OptionType::kCombo, 0, 1,
     [] { return search_settings.search_style == SearchStyle::kStrong ? 1 : 0; },
     [](int v, const std::string&) {
       search_settings.search_style = v == 1 ? SearchStyle::kStrong : SearchStyle::kClassic;
       strong_features = kStrongAll;
     }},
};

// The choices of the one combo option, Style, in the order of their values.
const char* const kStyleNames[] = {"classic", "strong"};

// Ignores case, so "hash" finds "Hash". The casts are needed because tolower is undefined for
// negative char values.
bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A whole decimal number (sign allowed) into *v, saturated to the int range.
bool WholeNumber(const std::string& text, long long* v) {
  // On any failure *v is left as it was. Empty text, a lone sign and trailing characters, as in
  // "12x", all fail.
  if (text.empty()) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  long long n = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // Digits stop counting once n reaches 2^40, so the product cannot overflow, yet the remaining
    // ones are still checked. Fourteen nines give 9999999999999, the value after thirteen. The
    // result can exceed an int, so SetOption and Number clamp it before narrowing.
    if (n < (1LL << 40)) n = n * 10 + (text[i] - '0');
  }
  *v = text[0] == '-' ? -n : n;
  return true;
}

// The defaults printed are the values in force at this moment, read through the table, so a second
// "uci" after a setoption shows the changed ones.
void Handshake() {
  std::printf("id name Tolvak %s\n", kVersion);
  std::printf("id author %s\n", kAuthor);
  for (const Option& o : kOptions) {
    switch (o.type) {
      case OptionType::kSpin:
        std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.value(), o.min, o.max);
        break;
      case OptionType::kCheck:
        std::printf("option name %s type check default %s\n", o.name, o.value() ? "true" : "false");
        break;
      case OptionType::kButton:
        std::printf("option name %s type button\n", o.name);
        break;
      case OptionType::kString:
        std::printf("option name %s type string default %s\n", o.name,
                    open_files.tb_path[0] ? open_files.tb_path : "<empty>");
        break;
      case OptionType::kCombo:
        std::printf("option name %s type combo default %s var %s var %s\n", o.name, kStyleNames[o.value()],
                    kStyleNames[0], kStyleNames[1]);
        break;
    }
  }
  std::printf("uciok\n");
  // Output to a pipe is buffered; without the flush the GUI could wait for uciok indefinitely.
  std::fflush(stdout);
}

// "setoption name <id> [value <x>]": names may hold blanks, string values too.
void SetOption(const std::string& line) {
  const Words words = Split(line);
  size_t i = 0;
  while (i < words.size() && words[i] != "name") ++i;
  std::string name, value;
  bool has_value = false;
  // Starts after the word "name". If that word is absent, i is already past the end, the name
  // stays empty and no option matches. "setoption name Move Overhead value 30" gives the name
  // "Move Overhead" and the value "30".
  for (++i; i < words.size(); ++i) {
    // Only the first "value" separates; a later one belongs to the value itself.
    if (words[i] == "value" && !has_value) {
      has_value = true;
      continue;
    }
    std::string& part = has_value ? value : name;
    // Words are joined by one blank, so a run of blanks inside a string value shrinks to one.
    if (!part.empty()) part += ' ';
    part += words[i];
  }
  for (const Option& o : kOptions) {
    if (!SameName(name, o.name)) continue;
    switch (o.type) {
      case OptionType::kButton:
        o.set(0, value);
        return;
      case OptionType::kString:
        o.set(0, value);
        return;
      case OptionType::kCombo:
        for (int choice = o.min; choice <= o.max; ++choice) {
          if (SameName(value, kStyleNames[choice])) {
            o.set(choice, value);
            return;
          }
        }
        Info(std::string(o.name) + " takes classic or strong, not \"" + value + "\": unchanged");
        return;
      case OptionType::kCheck:
        if (SameName(value, "true") || SameName(value, "false")) {
          o.set(SameName(value, "true") ? 1 : 0, value);
        } else {
          Info(std::string(o.name) + " takes true or false, not \"" + value + "\": unchanged");
        }
        return;
      case OptionType::kSpin: {
        long long v = 0;
        if (!WholeNumber(value, &v)) {
          Info(std::string(o.name) + " takes a number, not \"" + value + "\": unchanged");
          return;
        }
        // A number out of range is moved to the nearer limit and still set: Hash 4096 becomes
        // 1024. Text that is no number, by contrast, leaves the option unchanged.
        if (v < o.min || v > o.max) {
          const long long clamped = v < o.min ? o.min : o.max;
          Info(std::string(o.name) + " " + value + " is outside " + std::to_string(o.min) + ".." +
               std::to_string(o.max) + ", set to " + std::to_string(clamped));
          v = clamped;
        }
        o.set(static_cast<int>(v), value);
        return;
      }
    }
  }
  // Unknown options are ignored, as UCI asks; with "debug on" the GUI hears of it.
  if (debug_on) Info("no option named \"" + name + "\"");
}

// --- positions ---

// The legal move of the game position whose UCI text is `text`, or 0.
Move ParseUciMove(const std::string& text) {
  // Four characters for a plain move such as e2e4, five with a promotion letter as in e7e8q.
  if (text.size() < 4 || text.size() > 5) return 0;
  SearchState& st = search_state;
  const int side = game_record.side_to_move;
  Move list[kMaxGeneratedMoves];
  // The second generator appends where the first stopped, so list holds captures and then quiet
  // moves.
  Move* end = GenCaptures(st, 0, side, list);
  end = GenNonCaptures(st, 0, side, end);
  for (Move* m = list; m < end; ++m) {
    if (text != UciMoveText(*m)) continue;
    // The generated moves may leave the own king in check, so the match is made, tested and taken
    // back. The undo must come before the return, or the game position would stay changed.
    DoMove(st, 0, *m, side);
    const bool legal = !InCheck(st, side);
    UndoMove(st, 0, *m, side);
    return legal ? *m : 0;
  }
  return 0;
}

}  // namespace

// Returns an empty string for a usable FEN, otherwise the reason as part of a sentence. board is
// filled as a side effect, and SetUp relies on that; after a fault it may be only partly filled.
std::string FenFault(const std::vector<std::string>& fen, int8_t* board) {
  if (fen.size() < 2) return "it needs at least the placement and the side to move";
  std::memset(board, 0, 64);
  // A FEN lists the eighth rank first, so rank runs from 7 down to 0 while file counts up from 0.
  int rank = 7, file = 0;
  for (const char c : fen[0]) {
    if (c == '/') {
      if (file != 8) return "rank " + std::to_string(rank + 1) + " does not hold 8 squares";
      if (--rank < 0) return "more than 8 ranks";
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return "rank " + std::to_string(rank + 1) + " holds more than 8 squares";
    } else {
      const int code = PieceFromLetter(c);
      if (!code) return std::string("no man is written '") + c + "'";
      // Must precede the store: a ninth man on a rank would otherwise be written outside it.
      if (file >= 8) return "rank " + std::to_string(rank + 1) + " holds more than 8 squares";
      board[SquareOf(rank, file++)] = static_cast<int8_t>(code);
    }
  }
  // Catches a placement that ends early: "8/8" stops with rank at 6, and a last rank of "7" with
  // file at 7.
  if (rank != 0 || file != 8) return "the placement does not fill 8 ranks of 8 squares";
  if (fen[1] != "w" && fen[1] != "b") return "the side to move must be w or b";
  // Runs only on a fully placed board. Newlines at the end of its text are cut below so that the
  // message stays on one info line.
  if (const char* fault = PlacementFault(board)) {
    std::string text = fault;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  if (fen.size() > 2 && fen[2] != "-") {
    struct Right {
      char letter;
      int king, rook;
      int8_t code;
    };
    // code is the sign of the side: 1 for White, -1 for Black. Multiplied by KING or ROOK it gives
    // the man that must stand on the square.
    static const Right kRights[] = {{'K', E1, H1, 1}, {'Q', E1, A1, 1}, {'k', E8, H8, -1}, {'q', E8, A8, -1}};
    for (const char c : fen[2]) {
      const Right* right = nullptr;
      for (const Right& r : kRights)
        if (r.letter == c) right = &r;
      if (!right) return std::string("castling rights are written with KQkq, not '") + c + "'";
      if (board[right->king] != right->code * KING || board[right->rook] != right->code * ROOK)
        return std::string("castling right ") + c + " without king and rook at home";
    }
  }
  if (fen.size() > 3 && fen[3] != "-") {
    const std::string& ep = fen[3];
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6'))
      return "the en-passant square \"" + ep + "\" is no square of the third or sixth rank";
  }
  // Fields after the second are optional; each is checked only if present, so a FEN of placement
  // and side alone passes.
  long long n = 0;
  if (fen.size() > 4 && (!WholeNumber(fen[4], &n) || n < 0)) return "the half-move clock is no number";
  if (fen.size() > 5 && (!WholeNumber(fen[5], &n) || n < 1)) return "the move number is no number from 1 up";
  if (fen.size() > 6) return "it has more than 6 fields";
  return "";
}

namespace {

// The position last set up: its FEN and the moves made from it.
Words current_fen = Split(kStartFen);
// Holds only moves really made, since SetPosition cuts the list at an illegal one. It can
// therefore be replayed in full to get back to the last position.
Words current_moves;

// Sets up fen (already checked) and makes the moves; false when the set-up refused
// the position after all (the side not to move in check). *made: the moves made; an
// illegal move stops there.
bool SetUp(const Words& fen, const Words& moves, size_t* made) {
  SearchState& st = search_state;
  int8_t board[64];
  // Called for the board it fills, not for its verdict, which the caller already has.
  FenFault(fen, board);
  const char* fields[4];
  // Missing castling and en-passant fields are passed as "-", so LoadFen gets four fields even for
  // a short FEN.
  for (int i = 0; i < 4; ++i) fields[i] = i < static_cast<int>(fen.size()) ? fen[i].c_str() : "-";
  LoadFen(st, 4, fields, false);
  const int side = fen[1] == "w" ? kWhite : kBlack;
  // A refusal shows as a board or side to move that differs from what the FEN asked for, so both
  // are compared after loading.
  if (std::memcmp(board, st.pos.board, sizeof board) != 0 || game_record.side_to_move != side) return false;
  long long n = 0;
  // Capped before the narrowing to eight bits: a clock of 300 would otherwise wrap to 44, while
  // 100 half-moves already fill the fifty-move rule.
  if (fen.size() > 4 && WholeNumber(fen[4], &n)) st.ply_state[0].reversible_plies = static_cast<uint8_t>(n > 100 ? 100 : n);
  game_record.move_number =
      fen.size() > 5 && WholeNumber(fen[5], &n) ? static_cast<int>(n > 6000 ? 6000 : n) : 1;
  game_state.last_opponent_move = 0;
  *made = 0;
  for (const std::string& text : moves) {
    // Each text is matched against the position reached so far, so the earlier moves must already
    // have been made.
    const Move m = ParseUciMove(text);
    if (!m) break;
    DoRootMove(st, m, game_record.side_to_move);
    game_state.last_opponent_move = m;
    game_record.side_to_move = Flip(game_record.side_to_move);
    // The number goes up after Black's move, when White is to move again.
    if (game_record.side_to_move == kWhite) ++game_record.move_number;
    ++*made;
  }
  return true;
}

// Expects "position" itself as words[0]. The FEN is checked before the game is touched, and
// current_fen and current_moves are replaced only at the end, so a refused position can be undone
// by setting up the old one.
void SetPosition(const Words& words) {
  size_t i = 1;
  Words fen;
  if (i < words.size() && words[i] == "startpos") {
    fen = Split(kStartFen);
    ++i;
  } else if (i < words.size() && words[i] == "fen") {
    for (++i; i < words.size() && words[i] != "moves"; ++i) fen.push_back(words[i]);
  } else {
    Info("position needs startpos or fen: position unchanged");
    return;
  }
  Words moves;
  if (i < words.size() && words[i] == "moves") moves.assign(words.begin() + static_cast<long>(i) + 1, words.end());

  int8_t board[64];
  const std::string fault = FenFault(fen, board);
  if (!fault.empty()) {
    Info("bad FEN (" + fault + "): position unchanged");
    return;
  }
  // A position that continues the last one keeps what the game taught so far.
  const bool continues = fen == current_fen && moves.size() >= current_moves.size() &&
                         std::equal(current_moves.begin(), current_moves.end(), moves.begin());
  // Read before SetUp and written back afterwards if the new list extends the old one: after "e2e4
  // e7e5", the list "e2e4 e7e5 g1f3" continues the game, while a shorter list, as after a
  // takeback, does not.
  const int mate_score = game_record.last_mate_score;
  const int since_book = game_record.moves_since_book;
  size_t made = 0;
  if (!SetUp(fen, moves, &made)) {
    Info("FEN refused by the set-up: position unchanged");
    size_t again = 0;
    SetUp(current_fen, current_moves, &again);
    return;
  }
  // made counts the moves played, so it is also the index of the first one that failed.
  if (made < moves.size()) {
    Info("illegal move " + moves[made] + " (move " + std::to_string(made + 1) +
         " of the list): the moves from there are not made");
    // Keeps the stored list equal to the moves on the board; the next continuation test and a
    // possible replay depend on that.
    moves.resize(made);
  }
  if (continues) {
    game_record.last_mate_score = mate_score;
    game_record.moves_since_book = since_book;
  } else {
    UciForgetGame(false);
  }
  current_fen = fen;
  current_moves = moves;
}

// --- searching ---

bool stop_seen = false;
// Like stop_seen, set by DuringSearch and cleared by Go before each search, so that Go can tell
// afterwards why the search ended.
bool ponderhit_seen = false;

[[noreturn]] void Quit() {
  // Nothing of this run is a game to learn from.
  game_record.moves_since_book = 0;
  // Leaves through the console's own "end" command, which is handed over in the shared command
  // buffer. The exit below makes sure that control does not come back.
  std::snprintf(command_line_buffer, kLineSize, "end");
  ExecuteCommand(search_state.pos);
  std::exit(0);
}

// The first word a command line is known by: UCI skips unknown words before it.
size_t CommandIndex(const Words& words) {
  static const char* const kCommands[] = {"uci",      "isready", "ucinewgame", "position", "go",    "stop",
                                          "ponderhit", "setoption", "debug",   "quit",     "register"};
  for (size_t i = 0; i < words.size(); ++i)
    for (const char* c : kCommands)
      if (words[i] == c) return i;
  return words.size();
}

void Debug(const Words& words, size_t at) {
  if (at + 1 < words.size() && (words[at + 1] == "on" || words[at + 1] == "off")) {
    debug_on = words[at + 1] == "on";
    UciSetDebug(debug_on);
  }
}

// A line during a search: answered at once, acted on by the search, or kept for later.
UciInput DuringSearch(const std::string& line) {
  // Used both by TakeInput while the search runs and by Go while it holds back a result. It only
  // reports a quit; acting on it is left to those callers.
  Words words = Split(line);
  const size_t at = CommandIndex(words);
  if (at == words.size()) return UciInput::kContinue;
  const std::string& command = words[at];
  if (command == "isready") {
    std::printf("readyok\n");
    std::fflush(stdout);
    return UciInput::kContinue;
  }
  if (command == "stop") {
    stop_seen = true;
    return UciInput::kStop;
  }
  if (command == "ponderhit") {
    ponderhit_seen = true;
    return UciInput::kPonderHit;
  }
  if (command == "quit") return UciInput::kQuit;
  if (command == "debug") {
    Debug(words, at);
    return UciInput::kContinue;
  }
  // The whole line is kept, not its words, because UciLoop later runs it through Execute like a
  // fresh one.
  if (queued.size() < kMaxQueued) queued.push_back(line);
  else Info("too many lines during the search: " + command + " dropped");
  return UciInput::kContinue;
}

// Lets TakeInput, which is called from inside the search, ask for a quit that Go carries out only
// after UciThink has returned.
bool quit_seen = false;

// Takes every complete line that is ready and returns the strongest action, relying on the
// UciInput values rising with their urgency. An "isready" followed by "stop" gives kStop. Nothing
// is read after a quit.
UciInput TakeInput() {
  UciInput strongest = UciInput::kContinue;
  std::string line;
  while (NextLine(&line, false)) {
    const UciInput action = DuringSearch(line);
    if (action == UciInput::kQuit) quit_seen = true;
    if (action > strongest) strongest = action;
    if (action == UciInput::kQuit) break;
  }
  // The end of input outranks a stop, since nobody is left to read a move.
  if (input_ended) {
    quit_seen = true;
    strongest = UciInput::kQuit;
  }
  return strongest;
}

// A missing, malformed or negative argument counts as 0, and large ones are capped at 2^30, so the
// result always fits an int.
int Number(const Words& words, size_t i) {
  long long v = 0;
  if (i >= words.size() || !WholeNumber(words[i], &v)) return 0;
  if (v < 0) return 0;
  return v > (1 << 30) ? (1 << 30) : static_cast<int>(v);
}

void Go(const Words& words, size_t at) {
  UciGo go;
  // Each keyword with an argument moves i past it, so the argument is not read as a keyword.
  // Unknown words are skipped.
  for (size_t i = at + 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "infinite") go.infinite = true;
    else if (w == "ponder") go.ponder = true;
    else if (w == "wtime") go.wtime = Number(words, ++i);
    else if (w == "btime") go.btime = Number(words, ++i);
    else if (w == "winc") go.winc = Number(words, ++i);
    else if (w == "binc") go.binc = Number(words, ++i);
    else if (w == "movestogo") go.movestogo = Number(words, ++i);
    else if (w == "depth") go.depth = Number(words, ++i);
    else if (w == "mate") go.mate = Number(words, ++i);
    else if (w == "movetime") go.movetime = Number(words, ++i);
    else if (w == "nodes") {
      long long v = 0;
      if (i + 1 < words.size() && WholeNumber(words[i + 1], &v) && v > 0) go.nodes = static_cast<uint64_t>(v);
      ++i;
    } else if (w == "searchmoves") {
      // The moves run to the next word that is no legal move.
      while (i + 1 < words.size()) {
        const Move m = ParseUciMove(words[i + 1]);
        if (!m) break;
        // Moves beyond the array's size are still consumed but not stored, so they are not
        // mistaken for keywords.
        if (go.searchmove_count < kUciMaxSearchMoves) go.searchmoves[go.searchmove_count++] = m;
        ++i;
      }
    }
  }
  // Cleared before the search starts; a stop left over from an earlier one would release an
  // infinite search at once.
  stop_seen = ponderhit_seen = quit_seen = false;
  const UciThinkResult result = UciThink(go, settings, {InputWaiting, TakeInput});
  if (quit_seen) Quit();
  // An infinite or ponder search that ended by itself still waits for its stop (or
  // the ponder hit that makes its result the move).
  const bool released = stop_seen || (go.ponder && !go.infinite && ponderhit_seen);
  // UCI does not allow a bestmove for these searches before the stop or ponder hit. If that came
  // during the search, the result is printed directly.
  if ((go.infinite || go.ponder) && !released) {
    std::string line;
    for (;;) {
      // Blocks until a line comes. Other commands are answered or queued by DuringSearch, and the
      // end of input quits without a bestmove.
      if (!NextLine(&line, true)) Quit();
      const UciInput action = DuringSearch(line);
      if (action == UciInput::kQuit) Quit();
      if (action == UciInput::kStop) break;
      // With "infinite" given as well, a ponder hit does not release the result; only a stop does.
      if (action == UciInput::kPonderHit && go.ponder && !go.infinite) break;
    }
  }
  // 0000 is the UCI null move, printed when the search has no move, so that the go still gets its
  // one answer.
  std::printf("bestmove %s", result.best ? UciMoveText(result.best) : "0000");
  if (result.ponder) std::printf(" ponder %s", UciMoveText(result.ponder));
  std::printf("\n");
  std::fflush(stdout);
}

void Execute(const std::string& line) {
  const Words words = Split(line);
  const size_t at = CommandIndex(words);
  if (at == words.size()) return;
  const std::string& command = words[at];
  if (command == "uci") {
    Handshake();
  } else if (command == "isready") {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (command == "ucinewgame") {
    size_t made = 0;
    // The stored position is reset along with the board, so a following "position startpos" counts
    // as continuing this new game.
    current_fen = Split(kStartFen);
    current_moves.clear();
    SetUp(current_fen, current_moves, &made);
    UciForgetGame(true);
  } else if (command == "position") {
    // Unknown words before the command are cut off, because SetPosition counts from "position" as
    // word 0.
    SetPosition(Words(words.begin() + static_cast<long>(at), words.end()));
  } else if (command == "go") {
    Go(words, at);
  } else if (command == "setoption") {
    SetOption(line);
  } else if (command == "debug") {
    Debug(words, at);
  } else if (command == "quit") {
    Quit();
  }
  // "stop" and "ponderhit" without a search, and "register", need nothing.
}

[[noreturn]] void UciLoop() {
  std::string line;
  for (;;) {
    // Queued lines arrived before anything still in pending or unread, so taking them first keeps
    // the GUI's order.
    if (!queued.empty()) {
      line = queued.front();
      queued.pop_front();
    } else if (!NextLine(&line, true)) {
      Quit();
    }
    Execute(line);
  }
}

}  // namespace

// Does not return, because UciLoop ends only through Quit. A later "uci" line is answered by
// Execute with the handshake alone.
int CommandUci(Position&) {
  if (!uci_mode) {
    // The console prompt (if one was printed) ends here, before the first UCI line.
    if (!game_state.xboard_mode && !game_state.ics_mode) std::printf("\n");
    uci_mode = true;
    UciInstallOutput();
    char raw[2 * kLineSize];
    const int n = TakePendingInput(raw, sizeof raw);
    // Input already held by the console reader goes into pending before the first read here;
    // otherwise commands sent together with "uci" would be lost.
    pending.assign(raw, static_cast<size_t>(n));
    size_t made = 0;
    // Puts the start position on the board, so a "go" without any "position" before it has
    // something to search.
    SetUp(current_fen, current_moves, &made);
  }
  Handshake();
  UciLoop();
}

}  // namespace tolvak
