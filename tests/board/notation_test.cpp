// Move text: every accepted spelling, the three refusal messages, and the
// shortest SAN with check and mate signs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

// Runs move text through ParseMove and moves through MoveToSan, mostly from tables whose rows pair
// a position with an input and the exact result. A test first loads its position with
// testing::SetUp, then makes its calls at ply 0 for the side to move. The calls work on the global
// search_state, reached through st, and flags and lists in game_record steer them. Those outlive a
// test, so a test that changes one puts it back.
SearchWorker& st = search_state;

struct ParseCase {
  const char* fen;
  const char* text;
  Move expected;        // 0: refused with `message`
  const char* message;  // printed text when refused
};

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Both knights reach d5 and both stand on the third rank, so a file letter tells them apart and a
// rank digit does not: Ncd5 is accepted, N3d5 is ambiguous.
constexpr const char* kKnights = "4k3/8/8/8/8/2N1N3/8/4K3 w - -";
// The target square d6 is empty, yet the expected move names PAWN as captured, because the pawn
// taken stands on d5.
constexpr const char* kEp = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
// The pawn can step to a8 or take the rook on b8, with four promotion pieces either way. A text
// that gives the square but no piece therefore fits four moves.
constexpr const char* kPromo = "1r2k3/P7/8/8/8/8/8/4K3 w - -";
constexpr const char* kCastle = "4k3/8/8/8/8/8/8/4K2R w K -";

const Move e2e4 = MakeMove(E2, E4, PAWN);
const Move g1f3 = MakeMove(G1, F3, KNIGHT);

// Small details of spelling decide some rows. Nf3+ is refused because the move gives no check,
// while e4# and e2e4+ pass without one. a7a8q picks the queen, but a8Q without the equals sign
// stays ambiguous among four pieces. A leading lower-case b can mean a file or a bishop: bb2
// becomes the bishop move from c1 when there is no b-pawn, while bc4 with a pawn on b3 is refused.
const ParseCase kParse[] = {
    {kStart, "e4", e2e4, ""},
    {kStart, "e2e4", e2e4, ""},
    {kStart, "e2-e4", e2e4, ""},
    {kStart, "Pe4", e2e4, ""},
    {kStart, "pe4", e2e4, ""},
    {kStart, "e4#", e2e4, ""},
    {kStart, "Nf3", g1f3, ""},
    {kStart, "nf3", g1f3, ""},
    {kStart, "Ng1f3", g1f3, ""},
    {kStart, "g1f3", g1f3, ""},
    {kStart, "Ngf3", g1f3, ""},
    {kStart, "N1f3", g1f3, ""},
    {kStart, "Ng1-f3", g1f3, ""},
    {kStart, "Nf3+", 0, "Illegal move: Nf3+\n"},
    {kStart, "E4", 0, "Illegal move (unrecognizable): E4\n"},
    {kStart, "xyz", 0, "Illegal move (unrecognizable): xyz\n"},
    {kStart, "e5", 0, "Illegal move: e5\n"},
    {kStart, "e2e5", 0, "Illegal move: e2e5\n"},
    {kStart, "e2e4 ", e2e4, ""},
    {kStart, "e2e4\r\n", e2e4, ""},
    {kStart, "", 0, "Illegal move (ambiguous): \n"},  // every pawn move fits
    {kKnights, "Nd5", 0, "Illegal move (ambiguous): Nd5\n"},
    {kKnights, "N3d5", 0, "Illegal move (ambiguous): N3d5\n"},
    {kKnights, "Ncd5", MakeMove(C3, D5, KNIGHT), ""},
    {kKnights, "Nc3d5", MakeMove(C3, D5, KNIGHT), ""},
    {kEp, "exd6", MakeMove(E5, D6, PAWN, PAWN), ""},
    {kEp, "ed6", MakeMove(E5, D6, PAWN, PAWN), ""},
    {kEp, "e5d6", MakeMove(E5, D6, PAWN, PAWN), ""},
    {kEp, "xd6", MakeMove(E5, D6, PAWN, PAWN), ""},
    {kEp, "exd6ep", 0, "Illegal move (ambiguous): exd6ep\n"},
    {kPromo, "a8", 0, "Illegal move (ambiguous): a8\n"},
    {kPromo, "axb8", 0, "Illegal move (ambiguous): axb8\n"},
    {kPromo, "a8=Q", MakeMove(A7, A8, PAWN, 0, QUEEN), ""},
    {kPromo, "ab8=Q", MakeMove(A7, B8, PAWN, ROOK, QUEEN), ""},
    {kPromo, "axb8=N", MakeMove(A7, B8, PAWN, ROOK, KNIGHT), ""},
    {kPromo, "a7a8q", MakeMove(A7, A8, PAWN, 0, QUEEN), ""},
    {kPromo, "a7a8=q", MakeMove(A7, A8, PAWN, 0, QUEEN), ""},
    {kPromo, "a7a8Q", MakeMove(A7, A8, PAWN, 0, QUEEN), ""},
    {kPromo, "a7a8n", MakeMove(A7, A8, PAWN, 0, KNIGHT), ""},
    {kPromo, "a8Q", 0, "Illegal move (ambiguous): a8Q\n"},
    {kPromo, "a7a8", 0, "Illegal move: a7a8\n"},
    {kPromo, "a8=K", 0, "Illegal move: a8=K\n"},
    // A character that names no piece after "=" or the squares means no promotion.
    {kPromo, "a8=", 0, "Illegal move: a8=\n"},
    {kPromo, "a8=X", 0, "Illegal move: a8=X\n"},
    {kPromo, "a7a8x", 0, "Illegal move: a7a8x\n"},
    {kPromo, "a7a8=", 0, "Illegal move: a7a8=\n"},
    {kStart, "e2e4+", e2e4, ""},  // the long form's check sign
    {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8+", MakeMove(A1, A8, ROOK), ""},
    {kCastle, "O-O", MakeMove(E1, G1, KING), ""},
    {kCastle, "o-o", MakeMove(E1, G1, KING), ""},
    {kCastle, "0-0", MakeMove(E1, G1, KING), ""},
    {kCastle, "O-O+", MakeMove(E1, G1, KING), ""},
    {kCastle, "Kg1", MakeMove(E1, G1, KING), ""},
    {kCastle, "e1g1", MakeMove(E1, G1, KING), ""},
    {kCastle, "O-O-O", 0, "Illegal move: O-O-O\n"},
    {kCastle, "oo", 0, "Illegal move (unrecognizable): oo\n"},
    {"4k3/8/8/8/8/8/8/5K1R w - -", "O-O", 0, "Illegal move: O-O\n"},
    {"4k3/8/8/8/8/8/8/R3K3 w Q -", "0-0-0", MakeMove(E1, C1, KING), ""},
    {"r3k3/8/8/8/8/8/8/4K3 b q -", "O-O-O", MakeMove(E8, C8, KING), ""},
    {"4k3/8/8/8/8/8/8/2B1K3 w - -", "bb2", MakeMove(C1, B2, BISHOP), ""},
    {"4k3/8/8/8/8/1P6/8/2B1K3 w - -", "bc4", 0, "Illegal move: bc4\n"},  // a b-pawn move
    {"4k3/8/8/8/8/1P6/8/2B1K3 w - -", "b4", MakeMove(B3, B4, PAWN), ""},
    {"4k3/8/8/8/8/8/8/R3K3 w - -", "Ra8+", MakeMove(A1, A8, ROOK), ""},
    {"4k3/8/8/8/8/8/8/R3K3 w - -", "Ra7+", 0, "Illegal move: Ra7+\n"},
    {"4k3/8/8/8/8/8/4r3/4K3 w - -", "Kd2", 0, "Illegal move: Kd2\n"},
    {"4k3/8/8/8/8/8/4r3/4K3 w - -", "Kxe2", MakeMove(E1, E2, KING, ROOK), ""},
    {"4k3/8/8/8/1b6/8/3P4/4K3 w - -", "d3", 0, "Illegal move: d3\n"},  // pinned
};

TEST(Notation, ParseMoveSpellingsAndMessages) {
  for (const ParseCase& c : kParse) {
    testing::SetUp(c.fen);
    testing::MessageCapture capture;
    const Move got = ParseMove(st, c.text, 0, game_record.side_to_move, false);
    EXPECT_EQ(got, c.expected) << c.fen << " " << c.text;
    EXPECT_EQ(testing::MessageCapture::Text(), c.message) << c.fen << " " << c.text;
  }
}

// Covers two kinds of refusal, a text that fits both knights and one that names no square. In
// quiet mode the returned 0 is the only sign the caller gets.
TEST(Notation, QuietParsingPrintsNothing) {
  testing::SetUp(kKnights);
  testing::MessageCapture capture;
  EXPECT_EQ(ParseMove(st, "Nd5", 0, kWhite, true), 0u);
  EXPECT_EQ(ParseMove(st, "zz9", 0, kWhite, true), 0u);
  EXPECT_EQ(testing::MessageCapture::Text(), "");
}

// Plants a list of two moves and passes true as the sixth argument. d4 is legal in the start
// position but not in the list, so getting 0 for it shows that the list was searched and not a
// fresh generation.
TEST(Notation, KeptListIsUsedWithoutGenerating) {
  testing::SetUp(kStart);
  game_record.kept_moves[0] = e2e4;
  game_record.kept_moves[1] = g1f3;
  game_record.kept_move_count = 2;
  EXPECT_EQ(ParseMove(st, "e4", 0, kWhite, true, true), e2e4);
  EXPECT_EQ(ParseMove(st, "d4", 0, kWhite, true, true), 0u);
  EXPECT_EQ(ParseMove(st, "Nf3", 0, kWhite, true, true), g1f3);
  game_record.kept_move_count = 0;
}

struct SanCase {
  const char* fen;
  Move move;
  const char* san;
};

// The origin is named by file if that is enough, else by rank, else by both. Knights on a1 and a5
// share a file, hence N1b3; the knight on c3 shares its file with c7 and its rank with e3, hence
// Nc3d5. The two Re8 rows differ by the h7 pawn alone: without it the king can step to h7, and
// mate becomes check.
const SanCase kSan[] = {
    {kKnights, MakeMove(C3, D5, KNIGHT), "Ncd5"},
    {kKnights, MakeMove(E3, D5, KNIGHT), "Ned5"},
    {"4k3/8/8/N7/8/8/8/N3K3 w - -", MakeMove(A1, B3, KNIGHT), "N1b3"},
    {"4k3/8/8/N7/8/8/8/N3K3 w - -", MakeMove(A5, B3, KNIGHT), "N5b3"},
    {"4k3/2N5/8/8/8/2N1N3/8/4K3 w - -", MakeMove(C3, D5, KNIGHT), "Nc3d5"},
    {"6k1/5ppp/8/8/8/8/8/4R1K1 w - -", MakeMove(E1, E8, ROOK), "Re8#"},
    {"6k1/5pp1/8/8/8/8/8/4R1K1 w - -", MakeMove(E1, E8, ROOK), "Re8+"},
    {"5k2/8/8/8/8/8/8/4K2R w K -", MakeMove(E1, G1, KING), "O-O"},  // gives check, no sign
    {"r3k3/8/8/8/8/8/8/4K3 b q -", MakeMove(E8, C8, KING), "O-O-O"},
    {kStart, e2e4, "e4"},
    {kStart, g1f3, "Nf3"},
    {kStart, 0, "null"},
    {kEp, MakeMove(E5, D6, PAWN, PAWN), "exd6"},
    {kPromo, MakeMove(A7, A8, PAWN, 0, QUEEN), "a8=Q"},
    {kPromo, MakeMove(A7, B8, PAWN, ROOK, QUEEN), "axb8=Q+"},
    {kPromo, MakeMove(A7, B8, PAWN, ROOK, KNIGHT), "axb8=N"},
    {"1r2k3/P7/8/8/8/8/8/4K3 b - -", MakeMove(B8, B1, ROOK), "Rb1+"},
    // Two bishops reach d6 and only one move checks (it uncovers the rook): the
    // check does not stand in for the origin file.
    {"7R/4B3/1k6/8/1B4P1/8/8/1R5K w - -", MakeMove(B4, D6, BISHOP), "Bbd6+"},
    {"7R/4B3/1k6/8/1B4P1/8/8/1R5K w - -", MakeMove(E7, D6, BISHOP), "Bed6"},
};

TEST(Notation, MoveToSanShortestText) {
  for (const SanCase& c : kSan) {
    testing::SetUp(c.fen);
    EXPECT_EQ(std::string(MoveToSan(st, c.move, 0, game_record.side_to_move)), c.san) << c.fen;
  }
}

TEST(Notation, LongOutput) {
  testing::SetUp(kStart);
  game_record.output_long = true;
  EXPECT_EQ(std::string(MoveToSan(st, g1f3, 0, kWhite)), "Ng1f3");
  EXPECT_EQ(std::string(MoveToSan(st, e2e4, 0, kWhite)), "e2e4");
  // output_long has to survive this SetUp, since the text expected next is still the long form.
  testing::SetUp(kPromo);
  EXPECT_EQ(std::string(MoveToSan(st, MakeMove(A7, B8, PAWN, ROOK, QUEEN), 0, kWhite)), "a7xb8=Q+");
  game_record.output_long = false;
}

TEST(Notation, Auto232TakesEveryPromotionAsAQueen) {
  testing::SetUp(kPromo);
  game_record.auto232_mode = true;
  const Move queen = MakeMove(A7, A8, PAWN, 0, QUEEN);
  // Covers a lesser piece, no piece, the queen and the equals-sign spelling; with the mode on,
  // they must all give the same move.
  for (const char* text : {"a7a8n", "a7a8", "a7a8q", "a7a8=r"}) EXPECT_EQ(ParseMove(st, text, 0, kWhite, true), queen) << text;
  EXPECT_EQ(ParseMove(st, "a7b8b", 0, kWhite, true), MakeMove(A7, B8, PAWN, ROOK, QUEEN));
  // The letter is ignored on other moves too.
  EXPECT_EQ(ParseMove(st, "e1d1q", 0, kWhite, true), MakeMove(E1, D1, KING));
  game_record.auto232_mode = false;
  // With the mode off, a text without a piece is refused again, so the flag alone makes the
  // difference.
  EXPECT_EQ(ParseMove(st, "a7a8", 0, kWhite, true), 0u);
}

TEST(Notation, ArbitraryTextNeverCorruptsThePosition) {
  testing::SetUp(testing::kKiwipete);
  const Position before = st.pos;
  std::string long_text(5000, 'N');
  testing::MessageCapture capture;
  // The samples probe the edges of parsing: a text far longer than a move, bytes that are negative
  // where char is signed, signs with no move before them, and moves cut short.
  for (const std::string& t : {long_text, std::string("\xff\xfe"), std::string("=") , std::string("+#"),
                               std::string("a1a1=="), std::string("bb"), std::string("x"), std::string("Qxx")}) {
    ParseMove(st, t.c_str(), 0, kWhite, false);
    EXPECT_EQ(std::memcmp(&before, &st.pos, sizeof before), 0) << t;
  }
  // Only the start of the echoed text is checked, so the message may cut the 5000 letters short.
  EXPECT_NE(testing::MessageCapture::Text().find("Illegal move (unrecognizable): NNNN"), std::string::npos);
}

}  // namespace
}  // namespace tolvak
