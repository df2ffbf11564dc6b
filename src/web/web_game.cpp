// The web page's game on the program's board: set-up from FEN, moves in coordinates,
// PGN in and out, and the position's legal moves with their SAN.
#include "web/web_game.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/legal_moves.h"
#include "board/search_state.h"
#include "search/worker.h"
#include "shell/uci.h"
#include "shell/uci_search.h"

namespace tolvak {

namespace {

// Holds a game as a start FEN plus a list of described moves, and replays it on the global
// search_state and game_record when a position is needed. Even the const methods therefore
// overwrite the shared board, and nothing here locks it, so calls must come from the thread that
// owns it. Text from outside is tried on the board first, and the stored game changes after it has
// been accepted. Moves are matched against the generated legal list, so what gets stored is the
// generator's own encoding.
constexpr size_t kMaxPgnBytes = 1 << 20;
constexpr int kMaxGameMoves = 1000;  // half-moves; more is no game a page shows

// Splits at runs of white space; an empty or blank text gives no words. The unsigned char casts
// matter because isspace is undefined for negative values.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Trailing blanks bring the loop here with i equal to start, which must not add an empty word.
    if (i > start) words.emplace_back(text, start, i - start);
  }
  return words;
}

// The number field of a FEN (half-move clock or move number), `fallback` when absent.
int FenNumber(const std::vector<std::string>& fen, size_t field, int fallback) {
  if (fen.size() <= field) return fallback;
  const long n = std::strtol(fen[field].c_str(), nullptr, 10);
  // The clamp is done while the value is still a long, so the cast to int cannot overflow. Text
  // without digits reads as 0, "-3" gives 0 and "9999" gives 6000.
  return n < 0 ? 0 : n > 6000 ? 6000 : static_cast<int>(n);
}

// Sets the FEN up; false when the set-up refuses it after all (the side not to move
// in check) or it is not the position written.
bool LoadFields(const std::vector<std::string>& fen) {
  // Receives the placement as FenFault reads it, to be compared below with what LoadFen really set
  // up.
  int8_t board[64];
  if (!FenFault(fen, board).empty()) return false;
  const char* fields[4];
  // Missing fields become "-". The pointers reach into the strings of fen, which must stay
  // unchanged until LoadFen returns.
  for (size_t i = 0; i < 4; ++i) fields[i] = i < fen.size() ? fen[i].c_str() : "-";
  SearchState& st = search_state;
  if (!LoadFen(st, 4, fields, false)) return false;
  const int side = fen[1] == "w" ? kWhite : kBlack;
  if (std::memcmp(board, st.pos.board, sizeof board) != 0 || game_record.side_to_move != side) return false;
  const int clock = FenNumber(fen, 4, 0);
  // The cap keeps the count within eight bits: an uncapped 300 would wrap to 44.
  st.ply_state[0].reversible_plies = static_cast<uint8_t>(clock > 100 ? 100 : clock);
  game_record.move_number = FenNumber(fen, 5, 1) < 1 ? 1 : FenNumber(fen, 5, 1);
  return true;
}

// Expects a legal move of the side to move. The move number rises when White comes to move, that
// is after Black's half-move.
void MakeMove(const WebMove& m) {
  DoRootMove(search_state, m.move, game_record.side_to_move);
  game_record.side_to_move = Flip(game_record.side_to_move);
  if (game_record.side_to_move == kWhite) ++game_record.move_number;
}

// Must run before the move is made, because the SAN is worked out from the board and side to move
// as they stand.
WebMove Describe(Move m) {
  WebMove w;
  w.move = m;
  w.san = MoveToSan(search_state, m, 0, game_record.side_to_move);
  w.uci = UciMoveText(m);
  return w;
}

// The legal move of the board's side to move written `text` (SAN or coordinates), or 0.
Move FindMove(const std::string& text) {
  if (text.empty() || text.size() > 16) return 0;
  Move list[kMaxGeneratedMoves];
  // Both exact passes and the final check use this one list, so a move that is not legal on the
  // current board cannot be returned.
  Move* end = GenLegalMoves(search_state, 0, game_record.side_to_move, list);
  for (Move* m = list; m < end; ++m)
    if (text == UciMoveText(*m)) return *m;
  // SAN without its check sign and annotation marks; castling with zeros too.
  std::string san = text;
  while (!san.empty() && std::strchr("+#!?", san.back())) san.pop_back();
  if (san == "0-0") san = "O-O";
  if (san == "0-0-0") san = "O-O-O";
  for (Move* m = list; m < end; ++m) {
    // The check sign is dropped on this side as well, so "Nf3" and "Nf3+" both match whether or
    // not the writer marked the check.
    std::string candidate = MoveToSan(search_state, *m, 0, game_record.side_to_move);
    while (!candidate.empty() && (candidate.back() == '+' || candidate.back() == '#')) candidate.pop_back();
    if (candidate == san) return *m;
  }
  // Readers write SAN loosely (extra disambiguation, "e8Q", "Pe4"): the program's own reader.
  const Move m = ParseMove(search_state, san.c_str(), 0, game_record.side_to_move, true);
  // The reader's result counts only if the legal list holds the same move under kMoveMask, and the
  // list's entry is returned. A zero from the reader matches nothing.
  for (Move* p = list; p < end; ++p)
    if ((*p & kMoveMask) == (m & kMoveMask) && m) return *p;
  return 0;
}

// Indexed by the absolute piece code; the sign gives the colour. Code 5 is 'B' and -5 becomes 'b'
// in ShownFen.
const char kPieceLetters[] = " PNKxBRQ";

// The PGN text's first game: tags and main line, comments, variations and NAGs passed over.
struct PgnReader {
  // A reference, not a copy: the text must outlive the reader.
  const std::string& text;
  size_t i = 0;

  bool AtEnd() const { return i >= text.size(); }
  char Peek() const { return text[i]; }

  // Skips to past the matching closing character of an opened comment or variation;
  // false when the text ends first.
  bool SkipComment() {
    // Comments do not nest, so the first closing brace ends one. It works with i on the opening
    // brace or just past it.
    const size_t close = text.find('}', i);
    if (close == std::string::npos) return false;
    i = close + 1;
    return true;
  }
  // Expects i just past the opening parenthesis, hence the starting depth of 1. For "(a (b) c)"
  // the depth goes 1, 2, 1, 0. Brace comments are skipped whole, so a parenthesis inside one is
  // not counted.
  bool SkipVariation() {
    int depth = 1;
    while (i < text.size() && depth > 0) {
      const char c = text[i++];
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == '{' && !SkipComment()) return false;
    }
    return depth == 0;
  }
  void SkipLine() {
    const size_t end = text.find('\n', i);
    i = end == std::string::npos ? text.size() : end + 1;
  }
};

bool IsResult(const std::string& token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

}  // namespace

std::string QuoteJson(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Replays from the start each time, so the result does not depend on what the board held before.
// Ply 0 is the start position, and a ply past the end stops after the last move.
void WebGame::SetUpAt(int ply) const {
  LoadFields(Words(start_fen));
  for (int i = 0; i < ply && i < static_cast<int>(moves.size()); ++i) MakeMove(moves[static_cast<size_t>(i)]);
}

std::string WebGame::SetFen(const std::string& fen) {
  const std::vector<std::string> fields = Words(fen);
  if (fields.empty()) return "bad FEN: it is empty";
  int8_t board[64];
  const std::string fault = FenFault(fields, board);
  if (!fault.empty()) return "bad FEN: " + fault;
  if (!LoadFields(fields)) {
    // The failed attempt has already touched the shared board, so the shown position is set up
    // again; the stored game has not changed yet.
    SetUpShown();
    return "bad FEN: the side not to move is in check";
  }
  std::string joined;
  // Rejoining with single blanks lets Pgn compare start_fen with kWebStartFen without stray white
  // space making a difference.
  for (const std::string& w : fields) joined += (joined.empty() ? "" : " ") + w;
  start_fen = joined;
  moves.clear();
  variations.clear();
  cursor = 0;
  return "";
}

std::string WebGame::Play(const std::string& uci) {
  SetUpShown();
  const Move m = uci.size() >= 4 && uci.size() <= 5 ? FindMove(uci) : 0;
  // FindMove also takes SAN, so the text must equal the move's coordinates: "Nbd2" may find a
  // move, but its coordinate text differs and it is refused.
  if (!m || uci != UciMoveText(m)) return "illegal move: \"" + uci.substr(0, 16) + "\" is no legal move here";
  if (cursor >= kMaxGameMoves) return "illegal move: the game is too long";
  // A move played from an earlier point replaces what followed: with the cursor at 3 of 10
  // half-moves, the last seven are dropped. The refusals come first, so a rejected move loses
  // nothing.
  moves.resize(static_cast<size_t>(cursor));
  variations.clear();
  // Stored but not made on the board; a later set-up replays it.
  moves.push_back(Describe(m));
  ++cursor;
  return "";
}

// Valid from 0, the start, to the number of moves, after the last one. Moves beyond the cursor are
// kept.
std::string WebGame::Goto(int ply) {
  if (ply < 0 || ply > static_cast<int>(moves.size()))
    return "no such half-move: " + std::to_string(ply) + " (the game has " + std::to_string(moves.size()) + ")";
  cursor = ply;
  return "";
}

std::string WebGame::LoadPgn(const std::string& text) {
  if (text.size() > kMaxPgnBytes) return "bad PGN: more than a megabyte";
  // Everything is read into this separate game and copied over at the end, so a bad PGN leaves the
  // current game's fields as they were.
  WebGame game;
  PgnReader r{text};
  bool in_moves = false;
  bool have_fen = false;
  std::string fen_tag;
  int count = 0;
  // Runs once, at the first move-text token or after the loop if there was none. Waiting until
  // then means the FEN tag may stand anywhere among the tags. The start position must be on the
  // board before FindMove reads it.
  auto move_text_starts = [&]() -> std::string {
    in_moves = true;
    if (have_fen) {
      const std::string fault = game.SetFen(fen_tag);
      // SetFen's faults begin with "bad FEN: ", which is cut off here in favour of the PGN
      // wording.
      if (!fault.empty()) return "bad PGN: FEN tag: " + fault.substr(std::strlen("bad FEN: "));
    }
    game.SetUpAt(0);
    return "";
  };
  while (!r.AtEnd()) {
    const char c = r.Peek();
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++r.i;
    } else if (c == '[') {
      if (in_moves) break;  // the next game's tags
      const size_t close = r.text.find(']', r.i);
      if (close == std::string::npos) return "bad PGN: a tag is not closed with ]";
      const std::string tag = r.text.substr(r.i + 1, close - r.i - 1);
      r.i = close + 1;
      const size_t q1 = tag.find('"'), q2 = tag.rfind('"');
      // Equal positions mean a single quote mark, which encloses no value.
      if (q1 == std::string::npos || q2 == q1) return "bad PGN: the tag [" + tag.substr(0, 40) + "] has no quoted value";
      std::string name = tag.substr(0, q1);
      while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
      std::string value;
      for (size_t k = q1 + 1; k < q2; ++k) {
        // A backslash makes the next character literal, undoing the escaping Pgn writes. One
        // directly before the closing quote is kept as it is.
        if (tag[k] == '\\' && k + 1 < q2) ++k;
        value += tag[k];
      }
      if (name == "FEN") {
        have_fen = true;
        fen_tag = value;
      } else if (name == "White") {
        game.white = value;
      } else if (name == "Black") {
        game.black = value;
      }
    } else if (c == '{') {
      if (!r.SkipComment()) return "bad PGN: a comment is not closed with }";
    } else if (c == ';' || (c == '%' && (r.i == 0 || r.text[r.i - 1] == '\n'))) {
      r.SkipLine();
    } else if (c == '(') {
      ++r.i;
      if (!r.SkipVariation()) return "bad PGN: a variation is not closed with )";
    } else if (c == ')' || c == '}' || c == ']') {
      return std::string("bad PGN: a stray '") + c + "'";
    } else {
      const size_t start = r.i;
      while (!r.AtEnd() && !std::isspace(static_cast<unsigned char>(r.Peek())) && !std::strchr("{}()[];", r.Peek())) ++r.i;
      std::string token = r.text.substr(start, r.i - start);
      if (!in_moves) {
        const std::string fault = move_text_starts();
        if (!fault.empty()) return fault;
      }
      // The first result ends the reading, so later games in the text are ignored.
      if (IsResult(token)) break;
      if (token[0] == '$') continue;
      size_t k = 0;
      while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
      // "12.e4" leaves "e4" and "3...Nf6" leaves "Nf6", while "12." leaves nothing and is passed
      // over below. Castling written "0-0" also starts with a digit, but no dot follows, so it
      // stays whole.
      if (k > 0 && k < token.size() && token[k] == '.') {
        while (k < token.size() && token[k] == '.') ++k;
        token = token.substr(k);
      } else if (k == token.size()) {
        continue;  // a move number without its dot
      }
      if (token.empty() || token.find_first_not_of('.') == std::string::npos) continue;
      if (count >= kMaxGameMoves) return "bad PGN: more than " + std::to_string(kMaxGameMoves) + " half-moves";
      const Move m = FindMove(token);
      if (!m) {
        std::string shown;
        for (const char ch : token.substr(0, 24)) shown += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
        // Built before SetUpShown, which replaces the move number and side that the message
        // quotes.
        const std::string reason = "bad PGN: \"" + shown + "\" is no legal move at move " +
                                   std::to_string(game_record.move_number) +
                                   (game_record.side_to_move == kWhite ? "" : "...");
        SetUpShown();
        return reason;
      }
      // Described first and made second, so the SAN belongs to the position before the move and
      // the next token is read in the position after it.
      game.moves.push_back(Describe(m));
      MakeMove(game.moves.back());
      ++count;
    }
  }
  if (!in_moves) {
    // Tags with a FEN but no moves are still accepted, as a game standing at that position.
    if (!have_fen) {
      SetUpShown();
      return "bad PGN: it holds no game";
    }
    const std::string fault = move_text_starts();
    if (!fault.empty()) return fault;
  }
  game.cursor = 0;
  *this = game;
  return "";
}

std::string WebGame::ShownFen() const {
  SetUpShown();
  const SearchState& st = search_state;
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = st.pos.board[SquareOf(rank, file)];
      if (!code) {
        ++empty;
        continue;
      }
      // A run of empty squares is written when a piece or the end of the rank closes it: a lone
      // black king on the e-file gives "4k3".
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      const char letter = kPieceLetters[code > 0 ? code : -code];
      fen += code > 0 ? letter : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  const PlyState& ps = st.ply_state[0];
  fen += game_record.side_to_move == kWhite ? " w " : " b ";
  std::string castling;
  // Bit 1 is the king's side and bit 2 the queen's, so 3 gives "KQ". The test for a positive value
  // is needed because a negative number has these bits set too, as -1 does.
  if (ps.castle_white > 0 && (ps.castle_white & 1)) castling += 'K';
  if (ps.castle_white > 0 && (ps.castle_white & 2)) castling += 'Q';
  if (ps.castle_black > 0 && (ps.castle_black & 1)) castling += 'k';
  if (ps.castle_black > 0 && (ps.castle_black & 2)) castling += 'q';
  fen += castling.empty() ? "-" : castling;
  if (ps.ep_square) {
    fen += ' ';
    fen += static_cast<char>('a' + File(ps.ep_square));
    fen += static_cast<char>('1' + Rank(ps.ep_square));
  } else {
    fen += " -";
  }
  return fen + " " + std::to_string(ps.reversible_plies) + " " + std::to_string(game_record.move_number);
}

std::vector<WebMove> WebGame::LegalMoves() const {
  SetUpShown();
  Move list[kMaxGeneratedMoves];
  Move* end = GenLegalMoves(search_state, 0, game_record.side_to_move, list);
  std::vector<WebMove> out;
  for (Move* m = list; m < end; ++m) out.push_back(Describe(*m));
  return out;
}

// Judged after the last move, not at the cursor, and the board is left there. Only a side without
// a legal move ends the game here: in check it has lost, otherwise it is stalemate. In other
// positions the result is "*".
std::string WebGame::Result() const {
  SetUpAt(static_cast<int>(moves.size()));
  Move list[kMaxGeneratedMoves];
  if (GenLegalMoves(search_state, 0, game_record.side_to_move, list) != list) return "*";
  if (!InCheck(search_state, game_record.side_to_move)) return "1/2-1/2";
  return game_record.side_to_move == kWhite ? "0-1" : "1-0";
}

std::string WebGame::Pgn() const {
  const std::string result = Result();
  auto tag = [](const char* name, const std::string& value) {
    std::string escaped;
    for (const char c : value) {
      // Line breaks are dropped so that a name cannot split its tag over two lines.
      if (c == '"' || c == '\\') escaped += '\\';
      if (c != '\n' && c != '\r') escaped += c;
    }
    return std::string("[") + name + " \"" + escaped + "\"]\n";
  };
  std::string out = tag("Event", "Tolvak web game") + tag("Site", "127.0.0.1") + tag("Date", "????.??.??") +
                    tag("Round", "-") + tag("White", white) + tag("Black", black) + tag("Result", result);
  if (start_fen != kWebStartFen) out += tag("SetUp", "1") + tag("FEN", start_fen);
  out += "\n";
  const std::vector<std::string> fen = Words(start_fen);
  int number = FenNumber(fen, 5, 1) < 1 ? 1 : FenNumber(fen, 5, 1);
  int side = fen.size() > 1 && fen[1] == "b" ? kBlack : kWhite;
  std::string line;
  auto add = [&](const std::string& word) {
    // The 1 is the joining blank, so a line holds at most 79 characters unless a single word is
    // longer. A move number and its SAN are added as one word and stay together.
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  };
  for (size_t i = 0; i < moves.size(); ++i) {
    // Black's moves carry a number only when Black begins the game, as in "5... Nf6".
    if (side == kWhite) add(std::to_string(number) + ". " + moves[i].san);
    else add(i == 0 ? std::to_string(number) + "... " + moves[i].san : moves[i].san);
    if (side == kBlack) ++number;
    side = Flip(side);
  }
  add(result);
  // The add helper writes a line out only when the next word does not fit, so the last one is
  // still pending here.
  return out + line + "\n";
}

}  // namespace tolvak
