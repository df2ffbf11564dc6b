// The web page's game: set-up from FEN with its refusals, the legal moves against known
// move counts, SAN, and PGN in and out (promotion, en passant, set-up positions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "search/hash.h"
#include "web/web_game.h"

namespace tolvak {
namespace {

// Exercises the web page's game directly, without the server: each test builds its own WebGame,
// feeds it text through SetFen, Play or LoadPgn, and then reads back the move list, the cursor,
// the shown FEN or the written PGN. Those calls, like Goto, return an empty string when they
// accept and the reason when they refuse, so comparing with "" asserts success. The refusal tests
// also check that the game is left as it was. The engine's tables are set up once, before the
// first test of this fixture.
class WebGameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }
};

// Lists every half-move the game holds, wherever the cursor stands: after a PGN is loaded the
// cursor is 0, yet all its moves appear here.
std::vector<std::string> Ucis(const WebGame& g) {
  std::vector<std::string> out;
  for (const WebMove& m : g.moves) out.push_back(m.uci);
  return out;
}

TEST_F(WebGameTest, BadFenIsRefusedWithItsReasonAndTheGameKept) {
  // Each reason is only a fragment to be found in the message, so the wording around it may
  // change. The last row repeats the common prefix and so asks for no particular reason.
  const struct {
    const char* fen;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "side to move"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "no man is written '9'"},
      {"rnbqkbnr/pppppppp/45/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "holds more than 8 squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
      {"rnbqkbnr/ppppzppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "no man is written 'z'"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", "castling right K"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", "en-passant"},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "in check"},
      {"8/8/8/8/8/8/8/8 w - - 0 1", "bad FEN"},
  };
  for (const auto& c : cases) {
    WebGame g;
    // One move beforehand makes the game differ from a fresh one; a refused FEN that reset the
    // board would otherwise go unnoticed.
    ASSERT_EQ(g.Play("e2e4"), "");
    const std::string reason = g.SetFen(c.fen);
    EXPECT_NE(reason.find("bad FEN"), std::string::npos) << c.fen << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.fen << ": " << reason;
    EXPECT_EQ(Ucis(g), std::vector<std::string>{"e2e4"}) << c.fen;
  }
}

// Move counts of the first ply from well-known move-generator test positions.
TEST_F(WebGameTest, LegalMovesMatchKnownCounts) {
  // The last row is a stalemate: the king on h8 is not attacked, but g8, g7 and h7 are all
  // covered, so the list must be empty.
  const struct {
    const char* fen;
    size_t moves;
  } cases[] = {
      {kWebStartFen, 20},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 44},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
  };
  for (const auto& c : cases) {
    WebGame g;
    ASSERT_EQ(g.SetFen(c.fen), "") << c.fen;
    const std::vector<WebMove> legal = g.LegalMoves();
    EXPECT_EQ(legal.size(), c.moves) << c.fen;
    // Every move offered is accepted, and the FEN shown is the one set up.
    for (const WebMove& m : legal) {
      // Each move is played on a copy because Play advances the game: the next move needs the same
      // starting position, and so does the FEN check after the loop.
      WebGame copy = g;
      EXPECT_EQ(copy.Play(m.uci), "") << c.fen << " " << m.uci;
    }
    EXPECT_EQ(g.ShownFen(), c.fen);
  }
}

TEST_F(WebGameTest, SanOfMoves) {
  // The rows cover a capture, both castlings, check, mate, promotion and en passant. With rooks on
  // a1 and f1 both able to reach c1, the file letter is needed: Rac1. Only the f-rook reaches f8,
  // so that move is plain Rf8+.
  const struct {
    const char* fen;
    const char* uci;
    const char* san;
  } cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e5f7", "Nxf7"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1c1", "Rac1"},
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "f1f8", "Rf8+"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "d7c8n", "dxc8=N"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
  };
  for (const auto& c : cases) {
    WebGame g;
    ASSERT_EQ(g.SetFen(c.fen), "") << c.fen;
    ASSERT_EQ(g.Play(c.uci), "") << c.fen << " " << c.uci;
    EXPECT_EQ(g.moves.back().san, c.san) << c.fen << " " << c.uci;
  }
}

TEST_F(WebGameTest, BadMovesAreRefused) {
  // Besides moves the position forbids (e1g1 has its own pieces in the way), the list holds texts
  // of the wrong form: too short, too long, off the board, with a trailing blank, or in SAN
  // instead of from and to squares.
  for (const char* uci : {"", "e2e5", "e7e5", "e2", "e2e4e", "z9z9", "e1g1", "e2e4 ", "Nf3"}) {
    WebGame g;
    const std::string reason = g.Play(uci);
    EXPECT_NE(reason.find("illegal move"), std::string::npos) << "\"" << uci << "\": " << reason;
    EXPECT_TRUE(g.moves.empty());
  }
}

// Packs the awkward parts of PGN into one game: escaped quotes in a tag, a bracket inside a
// comment, a variation, a $ mark and a comment running to the end of its line.
constexpr const char* kPromotionGame =
    "[Event \"x\"]\n[White \"A \\\"quoted\\\" name\"]\n[Black \"B\"]\n\n"
    "1. e4 f5 2. e5 {a comment (with a bracket)} d5 (2... Nc6 3. d4) 3. exd6 $1 e6 4. dxc7 Qd7\n"
    "; a line comment\n5. cxb8=N Qc7 *\n";

TEST_F(WebGameTest, PgnWithPromotionAndEnPassantRoundTrips) {
  WebGame g;
  ASSERT_EQ(g.LoadPgn(kPromotionGame), "");
  // Only the main line counts: 2... Nc6 3. d4 from the variation must not appear, which leaves ten
  // half-moves.
  const std::vector<std::string> expected = {"e2e4", "f7f5", "e4e5", "d7d5", "e5d6", "e7e6", "d6c7", "d8d7", "c7b8n", "d7c7"};
  EXPECT_EQ(Ucis(g), expected);
  EXPECT_EQ(g.moves[4].san, "exd6");
  EXPECT_EQ(g.moves[8].san, "cxb8=N");
  EXPECT_EQ(g.white, "A \"quoted\" name");
  EXPECT_EQ(g.cursor, 0);
  // Before the capture the en-passant square is in the FEN; after it the pawn is gone.
  ASSERT_EQ(g.Goto(4), "");
  // Four half-moves in, it is White's third move. The pawn's step from d7 to d5 passed d6, where
  // the pawn on e5 can take it.
  EXPECT_EQ(g.ShownFen(), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  ASSERT_EQ(g.Goto(5), "");
  EXPECT_EQ(g.ShownFen(), "rnbqkbnr/ppp1p1pp/3P4/5p2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
  ASSERT_EQ(g.Goto(9), "");
  EXPECT_EQ(g.ShownFen(), "rNb1kbnr/pp1q2pp/4p3/5p2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 5");

  const std::string pgn = g.Pgn();
  WebGame back;
  ASSERT_EQ(back.LoadPgn(pgn), "") << pgn;
  EXPECT_EQ(Ucis(back), expected);
  EXPECT_EQ(back.white, g.white);
  // Writing the reloaded game must give the same text again, which also covers tags not compared
  // one by one.
  EXPECT_EQ(back.Pgn(), pgn);
}

TEST_F(WebGameTest, SetUpGameRoundTripsWithItsFenAndResult) {
  WebGame g;
  // Black moves first at move 40, so the written moves must open with "40..." and White's reply
  // must be numbered 41.
  ASSERT_EQ(g.SetFen("6k1/p4ppp/8/8/8/8/8/1R4K1 b - - 3 40"), "");
  ASSERT_EQ(g.Play("a7a6"), "");
  ASSERT_EQ(g.Play("b1b8"), "");
  // The result comes from the position, as nobody sets it: Rb8 mates the king shut in behind its
  // pawns on f7, g7 and h7.
  EXPECT_EQ(g.Result(), "1-0");
  const std::string pgn = g.Pgn();
  EXPECT_NE(pgn.find("[FEN \"6k1/p4ppp/8/8/8/8/8/1R4K1 b - - 3 40\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("40... a6 41. Rb8# 1-0"), std::string::npos) << pgn;
  WebGame back;
  ASSERT_EQ(back.LoadPgn(pgn), "");
  EXPECT_EQ(back.start_fen, g.start_fen);
  EXPECT_EQ(Ucis(back), Ucis(g));
}

TEST_F(WebGameTest, BadPgnIsRefusedWithItsReasonAndTheGameKept) {
  // Several rows begin with legal moves and fail later, so a loader that changed the game while
  // still reading would be caught. The dots in "move 2..." mark Black's half of the move.
  const struct {
    const char* pgn;
    const char* reason;
  } cases[] = {
      {"", "holds no game"},
      {"[Event \"x\"]\n", "holds no game"},
      {"1. e4 e5 2. Ke3 *", "\"Ke3\" is no legal move at move 2"},
      {"1. e4 e5 2. Nf3 Nf3", "\"Nf3\" is no legal move at move 2..."},
      {"[FEN \"8/8/8/8 w - - 0 1\"]\n1. e4", "FEN tag"},
      {"1. e4 {never closed", "comment is not closed"},
      {"1. e4 (1. d4 d5", "variation is not closed"},
      {"[Event \"x\"\n1. e4", "not closed with ]"},
      {"[Event x]\n1. e4", "no quoted value"},
      {"1. e4 ) e5", "stray"},
      {"1. e4 \x01\x02 e5", "is no legal move"},
  };
  for (const auto& c : cases) {
    WebGame g;
    // The PGN rows that hold moves open with e4, so d2d4 cannot be mistaken for something left by
    // a partly read game.
    ASSERT_EQ(g.Play("d2d4"), "");
    const std::string reason = g.LoadPgn(c.pgn);
    EXPECT_NE(reason.find("bad PGN"), std::string::npos) << c.pgn << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.pgn << ": " << reason;
    EXPECT_EQ(Ucis(g), std::vector<std::string>{"d2d4"}) << c.pgn;
  }
}

TEST_F(WebGameTest, MoveInsideTheGameDropsTheRest) {
  WebGame g;
  ASSERT_EQ(g.LoadPgn("1. e4 e5 2. Nf3 Nc6 *"), "");
  ASSERT_EQ(g.Goto(2), "");
  // Played after two half-moves, Bc4 replaces both Nf3 and Nc6, leaving three half-moves and the
  // cursor at the new end.
  ASSERT_EQ(g.Play("f1c4"), "");
  EXPECT_EQ(Ucis(g), (std::vector<std::string>{"e2e4", "e7e5", "f1c4"}));
  EXPECT_EQ(g.cursor, 3);
  // Half-move 4 existed before the new move cut the game to three, so this shows that the old tail
  // is out of reach too.
  EXPECT_NE(g.Goto(4).find("no such half-move"), std::string::npos);
  EXPECT_NE(g.Goto(-1).find("no such half-move"), std::string::npos);
}

TEST(WebJson, QuotesEveryCharacterThatNeedsIt) {
  EXPECT_EQ(QuoteJson("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
}

}  // namespace
}  // namespace tolvak
