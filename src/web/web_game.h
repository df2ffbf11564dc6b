// The game the web page shows: a start position, the moves made from it and the half-move
// on the board. Every routine sets the position up on the program's board
// (search_state), so only the engine thread calls them. Errors come back as text: the
// reason a request is refused ("" when it is accepted).
#pragma once
#include <string>
#include <vector>

#include "board/types.h"

namespace tolvak {

constexpr const char* kWebStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct WebMove {
  Move move = 0;
  std::string san;
  std::string uci;
};

// One line the annotator wrote for the move at `ply` (a variation from the position
// before that move): its comment ("9:+0.35", "suggested 7:-0.10") and its moves in SAN.
struct WebVariation {
  int ply = 0;
  std::string comment;
  std::vector<std::string> san;
  std::string first_uci;  // the first move as coordinates, for the arrow on the board
};

struct WebGame {
  std::string start_fen = kWebStartFen;
  std::vector<WebMove> moves;
  int cursor = 0;  // half-moves made on the board shown (0 .. moves.size())
  std::string white = "?";
  std::string black = "?";
  std::vector<WebVariation> variations;

  // A new game from `fen` (checked first; the game is unchanged when refused).
  std::string SetFen(const std::string& fen);
  // The move in coordinates (e2e4, e7e8q) at the shown position; the moves after the
  // cursor are dropped first.
  std::string Play(const std::string& uci);
  // The first game of a PGN text replaces this one; the cursor goes to its start.
  std::string LoadPgn(const std::string& text);
  // The game as PGN with its tags (FEN and SetUp for a set-up start) and result.
  std::string Pgn() const;
  std::string Goto(int ply);

  // The shown position on the board: the side to move is side_to_move afterwards.
  void SetUpShown() const { SetUpAt(cursor); }
  void SetUpAt(int ply) const;
  // The FEN of the shown position.
  std::string ShownFen() const;
  // The legal moves of the shown position, with their SAN (the board is set up).
  std::vector<WebMove> LegalMoves() const;
  // "1-0", "0-1", "1/2-1/2" when the last position is mate or stalemate, else "*".
  std::string Result() const;
};

// A JSON string literal (quotes included) of any text; bytes below 0x20 are escaped.
std::string QuoteJson(const std::string& text);

}  // namespace tolvak
