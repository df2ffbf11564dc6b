// Generation order and content, attack queries, and MoveIsPseudoLegal against
// the generators on arbitrary Move words.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

std::string Coord(Move m) {
  static const char kPromote[8] = {0, 'p', 'n', 'k', 0, 'b', 'r', 'q'};
  std::string s;
  s += static_cast<char>('a' + File(MoveFrom(m)));
  s += static_cast<char>('1' + Rank(MoveFrom(m)));
  s += MoveCaptured(m) ? "x" : "-";
  s += static_cast<char>('a' + File(MoveTo(m)));
  s += static_cast<char>('1' + Rank(MoveTo(m)));
  if (MovePromote(m)) s += kPromote[MovePromote(m)];
  return s;
}

enum Gen { kCaptures, kNonCaptures, kEvasions };

std::string Generate(Gen g, int side) {
  SearchWorker& st = search_state;
  st.ply_state[1] = st.ply_state[0];
  Move list[kMaxGeneratedMoves];
  Move* end = g == kCaptures      ? GenCaptures(st, 1, side, list)
              : g == kNonCaptures ? GenNonCaptures(st, 1, side, list)
                                  : GenEvasions(st, 1, side, list);
  std::string text;
  for (Move* it = list; it < end; ++it) text += (text.empty() ? "" : " ") + Coord(*it);
  return text;
}

struct OrderCase {
  const char* fen;
  Gen gen;
  const char* expected;  // the whole list, or its beginning when `prefix`
  bool prefix;
};

const OrderCase kOrder[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kCaptures, "", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kNonCaptures,
     "g1-h3 g1-f3 b1-c3 b1-a3 h2-h4 g2-g4 f2-f4 e2-e4 d2-d4 c2-c4 b2-b4 a2-a4 "
     "h2-h3 g2-g3 f2-f3 e2-e3 d2-d3 c2-c3 b2-b3 a2-a3",
     false},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", kNonCaptures,
     "b8-a6 b8-c6 g8-f6 g8-h6 a7-a5 b7-b5 c7-c5 d7-d5 e7-e5 f7-f5 g7-g5 h7-h5 "
     "a7-a6 b7-b6 c7-c6 d7-d6 e7-e6 f7-f6 g7-g6 h7-h6",
     false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", kNonCaptures, "e1-g1 e1-c1", true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", kCaptures, "h1xh8 a1xa8", false},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", kNonCaptures, "e8-g8 e8-c8", true},
    {"r6k/1P6/8/8/8/8/8/K7 w - -", kCaptures, "b7-b8q b7xa8q", false},
    {"r6k/1P6/8/8/8/8/8/K7 w - -", kNonCaptures, "a1-b2 a1-a2 a1-b1 b7-b8r b7-b8b b7-b8n b7xa8r b7xa8b b7xa8n",
     false},
    {"k7/8/8/3pP3/8/8/8/K7 w - d6", kCaptures, "e5xd6", false},
    // Rook check along the e-file: the king may not step to e2.
    {"4r2k/8/8/8/8/8/3B4/4K3 w - -", kEvasions, "e1-f2 e1-f1 e1-d1 d2-e3", false},
    // The knight on d2 is pinned by the bishop on b4 and may not interpose.
    {"4r2k/8/8/8/1b6/8/3N4/4K3 w - -", kEvasions, "e1-f2 e1-f1 e1-d1", false},
    // Double check: king moves only.
    {"4r2k/8/8/8/8/5n2/3B4/4K3 w - -", kEvasions, "e1-f2 e1-f1 e1-d1", false},
    {"1r2k3/P7/8/8/8/8/8/4K2R w K -", kCaptures, "a7-a8q a7xb8q", false},
    // A set-up in triple check: the squares behind both sliders' lines are refused.
    {"k7/8/1bnr4/8/3K4/8/8/8 w - -", kEvasions, "d4-e4 d4-c4 d4-c3", false},
};

TEST(Generation, OrderOfTheGenerators) {
  for (const OrderCase& c : kOrder) {
    testing::SetUp(c.fen);
    const std::string got = Generate(c.gen, game_record.side_to_move);
    if (c.prefix) {
      EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.fen;
    } else {
      EXPECT_EQ(got, c.expected) << c.fen;
    }
  }
}

TEST(Generation, EvasionsByInterpositionAndPromotion) {
  // Black king e8 checked along the rank from b8: lowest square first, d8 is
  // attacked and f8 lies behind the king on the rook's line.
  testing::SetUp("1R2k3/8/8/8/8/8/p7/4K3 b - -");
  EXPECT_EQ(Generate(kEvasions, kBlack), "e8-d7 e8-e7 e8-f7");
  // The a7 pawn answers the rook check on the eighth rank by taking with all four promotions.
  testing::SetUp("1r2K3/P7/8/8/8/8/8/4k3 w - -");
  EXPECT_EQ(Generate(kEvasions, kWhite), "e8-f7 e8-e7 e8-d7 a7xb8q a7xb8r a7xb8b a7xb8n");
  // En passant takes the checking pawn.
  testing::SetUp("8/8/8/2k5/2pP4/8/B7/4K3 b - d3");
  EXPECT_NE(Generate(kEvasions, kBlack).find("c4xd3"), std::string::npos);
}

TEST(Attacks, QueriesInTheStartPosition) {
  testing::SetUp(testing::kStartFen);
  SearchWorker& st = search_state;
  EXPECT_EQ(SquareAttacked(st, E3, kWhite), 1);
  EXPECT_EQ(SquareAttacked(st, E4, kWhite), 0);
  EXPECT_EQ(SquareAttacked(st, F6, kBlack), 1);
  EXPECT_EQ(AttackersOf(st, F3), tables.square_bit[E2] | tables.square_bit[G2] | tables.square_bit[G1]);
  EXPECT_EQ(PieceAttacks(st, B1, kWhite),
            tables.square_bit[A3] | tables.square_bit[C3] | tables.square_bit[D2]);
  EXPECT_EQ(PieceAttacks(st, E4, kWhite), 0u);
  EXPECT_EQ(PieceAttacks(st, D1, kWhite), tables.square_bit[C1] | tables.square_bit[E1] |
                                              tables.square_bit[C2] | tables.square_bit[D2] |
                                              tables.square_bit[E2]);
  EXPECT_EQ(InCheck(st, kWhite), 0);
}

TEST(Attacks, PinsAgainstTheKing) {
  testing::SetUp("4r2k/8/8/8/1b6/8/3N4/4K3 w - -");
  EXPECT_EQ(IsPinnedOnKing(search_state, kWhite, D2), 1);
  testing::SetUp("4r2k/8/8/8/1b6/2P5/3N4/4K3 w - -");
  EXPECT_EQ(IsPinnedOnKing(search_state, kWhite, D2), 0);  // the c3 pawn blocks
  testing::SetUp("7k/8/8/8/1B6/8/3N4/4K3 w - -");
  EXPECT_EQ(IsPinnedOnKing(search_state, kWhite, D2), 0);  // own bishop behind
}

struct PseudoCase {
  const char* fen;
  Move move;
  int expected;
};

TEST(Attacks, MoveIsPseudoLegalCases) {
  const PseudoCase cases[] = {
      {"k7/8/8/3pP3/8/8/8/K7 w - d6", MakeMove(E5, D6, PAWN, PAWN), 1},
      {"k7/8/8/3pP3/8/8/8/K7 w - -", MakeMove(E5, D6, PAWN, PAWN), 0},  // no en-passant square
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", MakeMove(E1, G1, KING), 1},
      {"4k3/8/8/8/8/8/8/R3K2R w Q -", MakeMove(E1, G1, KING), 0},
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", MakeMove(E1, G1, KING), 0},    // f1 attacked
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", MakeMove(E1, C1, KING), 1},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", MakeMove(E1, C1, KING), 1},   // only b1 attacked
      {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", MakeMove(E1, C1, KING), 0},   // in check
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ -", MakeMove(E1, C1, KING), 0},    // b1 occupied
      {"4k3/8/8/8/3b4/8/8/N3K3 w - -", MakeMove(A1, B3, KNIGHT), 1},
      {"4k3/8/8/8/8/1b6/8/N3K3 w - -", MakeMove(A1, B3, KNIGHT, KNIGHT), 0},  // a bishop stands there
      {"4k3/8/8/8/8/1b6/8/N3K3 w - -", MakeMove(A1, B3, KNIGHT, BISHOP), 1},
      {"8/8/8/8/8/1k6/8/N3K3 w - -", MakeMove(A1, B3, KNIGHT, KING), 0},
      {"8/8/8/8/8/8/4k3/3N2K1 b - -", MakeMove(E2, D1, KING, KNIGHT), 1},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", MakeMove(E2, E4, PAWN), 1},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", MakeMove(E2, E4, PAWN), 0},  // passed square occupied
      {"4k3/8/8/8/4P3/8/8/4K3 w - -", MakeMove(E4, E2, PAWN), 0},    // backwards
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", MakeMove(E2, E3, PAWN, KNIGHT), 0},
      {"7k/P7/8/8/8/8/8/4K3 w - -", MakeMove(A7, A8, PAWN), 0},      // must promote
      {"7k/P7/8/8/8/8/8/4K3 w - -", MakeMove(A7, A8, PAWN, 0, KNIGHT), 1},
      {"7k/8/P7/8/8/8/8/4K3 w - -", MakeMove(A6, A7, PAWN, 0, QUEEN), 0},
      {"7k/8/8/8/8/8/8/4K3 w - -", 0, 0},
      {"7k/8/8/8/8/8/8/4K3 w - -", MakeMove(E1, E2, KING) | (1u << 25), 0},
      {"7k/8/8/8/8/8/8/4K3 w - -", MakeMove(H8, H7, KING), 0},  // not White's man
  };
  for (const PseudoCase& c : cases) {
    testing::SetUp(c.fen);
    EXPECT_EQ(MoveIsPseudoLegal(search_state, 0, game_record.side_to_move, c.move), c.expected)
        << c.fen << " " << Coord(c.move);
  }
}

TEST(Attacks, IsLegalMoveRefusesWhatLeavesTheKingAttacked) {
  testing::SetUp("4k3/8/8/8/1b6/8/3N4/4K3 w - -");
  SearchWorker& st = search_state;
  const Move pinned = MakeMove(D2, F3, KNIGHT);
  EXPECT_EQ(MoveIsPseudoLegal(st, 0, kWhite, pinned), 1);
  EXPECT_EQ(IsLegalMove(st, 0, kWhite, pinned), 0);
  EXPECT_EQ(IsLegalMove(st, 0, kWhite, MakeMove(E1, E2, KING)), 1);
  EXPECT_EQ(IsLegalMove(st, 0, kWhite, MakeMove(E1, D2, KING)), 0);  // own man there
  EXPECT_EQ(IsLegalMove(st, 0, kWhite, 0), 0);
  EXPECT_EQ(IsLegalMove(st, 0, kWhite, MakeMove(E1, E2, KING, PAWN)), 0);  // the word must match exactly
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

// Any Move word: pseudo-legal exactly when the generators produce it.
TEST(Attacks, PseudoLegalIffGenerated) {
  const char* fens[] = {testing::kStartFen, testing::kKiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
                        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq -",
                        "k7/8/8/3pP3/8/8/8/K7 w - d6", "1r2k3/P7/8/8/8/8/8/4K2R w K -"};
  std::mt19937 rng(5);
  for (const char* fen : fens) {
    testing::SetUp(fen);
    SearchWorker& st = search_state;
    const int side = game_record.side_to_move;
    {
      const int s = side;
      st.ply_state[1] = st.ply_state[0];
      Move list[kMaxGeneratedMoves];
      Move* end = GenNonCaptures(st, 1, s, GenCaptures(st, 1, s, list));
      const std::set<Move> generated(list, end);
      for (Move m : generated) ASSERT_EQ(MoveIsPseudoLegal(st, 1, s, m), 1) << fen << " " << Coord(m);
      for (int i = 0; i < 300000; ++i) {
        Move m = rng() & kMoveMask;
        if (i % 2) {
          // Words with a real man on `from` hit the interesting paths more often.
          Bitboard own = s == kWhite ? st.pos.white_occupied : st.pos.black_occupied;
          const int n = CountSquares(own);
          int k = static_cast<int>(rng() % n);
          while (k--) own &= own - 1;
          const int from = LastSquare(own & (~own + 1));
          m = (m & ~Move{63} & ~(Move{7} << 12)) | static_cast<Move>(from) |
              (static_cast<Move>(std::abs(st.pos.board[from])) << 12);
        }
        ASSERT_EQ(MoveIsPseudoLegal(st, 1, s, m), generated.count(m) ? 1 : 0) << fen << " " << Coord(m);
      }
    }
  }
}

}  // namespace
}  // namespace tolvak
