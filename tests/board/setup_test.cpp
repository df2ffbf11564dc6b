// Position set-up: messages and fall-backs of LoadFen, the refused set-ups,
// RebuildBitboards, and CheckPosition's reports.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

// Loads FEN strings and checks the printed text, the resulting board or state fields, and the
// consistency count. BoardText makes a board comparable as a string, StartBoard supplies the
// baseline for refused rows, and Load returns the output of one set-up. The later tests damage a
// consistent start position one field at a time and expect CountPositionErrors to count it and
// CheckPosition to print it and exit. The tests share the global search_state and game_record, so
// they load or reset before they look at a result.
SearchWorker& st = search_state;

std::string BoardText() {
  std::string t;
  // The absolute piece code indexes the string: 0 is a blank, 1 P, 2 N, 3 K, 5 B, 6 R, 7 Q, and 4
  // would show as a question mark. For a negative, black code 0x20 is or-ed in, which makes the
  // letter lower case: -7 gives Q, 0x51, and then 0x71, q.
  for (int s = 0; s < 64; ++s) t += " PNK?BRQ"[std::abs(st.pos.board[s])] | (st.pos.board[s] < 0 ? 0x20 : 0);
  return t;
}

// Clears the stored start text before the reset, because ResetToStartPosition would otherwise load
// that text in place of the built-in position.
std::string StartBoard() {
  testing::InitOnce();
  game_record.start_position_text[0] = 0;
  ResetToStartPosition(st);
  return BoardText();
}

// Output (console and messages) of one set-up.
std::string Load(const std::string& fen) {
  ::testing::internal::CaptureStdout();
  testing::SetUp(fen);
  return ::testing::internal::GetCapturedStdout();
}

struct FenCase {
  const char* fen;
  const char* output;    // exact text printed
  bool start_position;   // refused: the start position stands instead
};

// A slip in a field is reported and the position stands, while a contradiction on the board is
// reported and the start position takes over. One row can do both: w Kx reports the x, then fails
// because K needs a rook on h1. After a leading dash the castling field is not reported on, so -x
// is silent, but the dash inside K-q counts as a stray character.
const FenCase kFenCases[] = {
    {"8/8/8/8/8/8/8/8 w - -", "ERROR-- each side needs exactly one king\n", true},
    {"4k3/8/8/8/8/8/8/4K3 w - -", "", false},
    {"4k3/8/8/8/8/8/8/4K3 w", "", false},
    {"4k3/8/8/8/8/8/8/4K3 x - -", "side to move is bad\n", false},
    {"4k3/8/8/8/8/8/8/4K3 w x -", "castling status is bad.\n", false},
    // one report per stray character
    {"4k3/8/8/8/8/8/8/4K3 w xyz -", "castling status is bad.\ncastling status is bad.\ncastling status is bad.\n",
     false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w K-q -", "castling status is bad.\n", false},
    {"4k3/8/8/8/8/8/8/4K3 w -x -", "", false},
    // the field messages in field order, then the refusal
    {"4k3/8/8/8/8/8/8/4K3 x y z", "side to move is bad\ncastling status is bad.\nenpassant status is bad.\n", false},
    {"4k3/8/8/8/8/8/8/4K3 w Kx -",
     "castling status is bad.\nERROR-- castling status does not match board position\n", true},
    {"4k3/8/8/8/8/8/4Q3/4K3 w x -", "castling status is bad.\nERROR side not on move is in check!\n", true},
    {"4k3/8/8/8/8/8/8/4K3 w - x", "enpassant status is bad.\n", false},
    {"4k3/8/8/8/8/8/8/4K2R w KQ -", "ERROR-- castling status does not match board position\n", true},
    {"4k3/8/8/8/8/8/8/R3K3 w K -", "ERROR-- castling status does not match board position\n", true},
    {"4k3/8/8/8/8/8/8/R4K1R w KQ -", "ERROR-- castling status does not match board position\n", true},
    {"4k3/8/8/8/8/8/8/3QK3 w - -", "", false},
    {"3qk3/8/8/8/8/8/8/4K3 w - -", "", false},
    {"4k3/8/8/8/8/8/4q3/4K3 w - -", "", false},
    {"4k3/8/8/8/8/8/4Q3/4K3 w - -", "ERROR side not on move is in check!\n", true},
    {"4k3/8/8/8/8/8/8/4K2K w - -", "ERROR-- each side needs exactly one king\n", true},
    {"4k3/8/8/8/8/8/8/8 w - -", "ERROR-- each side needs exactly one king\n", true},
    {"P3k3/8/8/8/8/8/8/4K3 w - -", "ERROR-- pawn on the first or last rank\n", true},
    {"4k3/8/8/8/8/8/8/p3K3 w - -", "ERROR-- pawn on the first or last rank\n", true},
    {"QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/4K3 w - -", "ERROR-- too many men for one side\n", true},
    {"9/8", "side to move is bad\nERROR-- each side needs exactly one king\n", true},
    {"", "side to move is bad\nERROR-- each side needs exactly one king\n", true},
};

TEST(Setup, MessagesAndFallBacks) {
  const std::string start = StartBoard();
  for (const FenCase& c : kFenCases) {
    EXPECT_EQ(Load(c.fen), c.output) << c.fen;
    if (c.start_position) {
      EXPECT_EQ(BoardText(), start) << c.fen;
    } else {
      EXPECT_NE(BoardText(), start) << c.fen;
    }
    EXPECT_EQ(CountPositionErrors(st, 0), 0) << c.fen;
  }
}

// The caller must be able to tell a refusal from a set-up with slips in its fields, which
// also prints messages but stands.
TEST(Setup, RefusalIsReturned) {
  for (const FenCase& c : kFenCases) {
    ::testing::internal::CaptureStdout();
    const bool accepted = testing::SetUp(c.fen);
    ::testing::internal::GetCapturedStdout();
    // Printed text is no measure of refusal: castling xyz prints three messages and is still
    // accepted.
    EXPECT_EQ(accepted, !c.start_position) << c.fen;
  }
  ::testing::internal::CaptureStdout();
  // Kept out of the table because a rank of 4+1+4=9 squares is refused without falling back to the
  // start position, which the start_position flag of a row cannot express.
  EXPECT_FALSE(testing::SetUp("7k/8/8/8/8/8/8/4K4 w"));
  ::testing::internal::GetCapturedStdout();
}

TEST(Setup, OverlongRankLeavesThePreviousPosition) {
  // Two kings alone, so that an untouched board can be told from a fall-back to the start
  // position.
  Load("4k3/8/8/8/8/8/8/4K3 w - -");
  const std::string before = BoardText();
  // The overflow comes on the last rank with 4+4+1, on the first with nine letters, and on the
  // last with 4+1+4. Ranks read before the bad one must not reach the board.
  for (const char* bad : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/44P", "rnbqkbnrr w", "7k/8/8/8/8/8/8/4K4 w"}) {
    EXPECT_EQ(Load(bad), "more than 8 squares on one rank\n") << bad;
    EXPECT_EQ(BoardText(), before) << bad;
  }
}

TEST(Setup, FieldsAreReadAsDescribed) {
  Load("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(st.ply_state[0].ep_square, 0);  // no black pawn can take on e3
  // King-side is 1 and queen-side 2, so both rights make 3.
  EXPECT_EQ(st.ply_state[0].castle_white, 3);
  EXPECT_EQ(st.ply_state[0].castle_black, 3);

  Load("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
  EXPECT_EQ(st.ply_state[0].ep_square, E3);
  Load("4k3/8/8/8/3pP3/8/8/4K3 b e3");  // a square in the castling field
  EXPECT_EQ(st.ply_state[0].ep_square, E3);
  Load("4k3/8/8/8/3pP3/8/8/4K3 w - e3");  // White to move cannot take on e3
  EXPECT_EQ(st.ply_state[0].ep_square, 0);
  Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  EXPECT_EQ(st.ply_state[0].ep_square, D6);
  Load("4k3/8/8/3pP3/8/8/8/4K3 w - c6");  // no pawn passed over c6
  EXPECT_EQ(st.ply_state[0].ep_square, 0);

  // Adding up the letters would give 1+1=2 for White, the queen-side value, so a right has to be
  // set as a bit.
  Load("r3k2r/8/8/8/8/8/8/R3K2R w KKq -");
  EXPECT_EQ(st.ply_state[0].castle_white, 1);  // a repeated letter does not add up
  EXPECT_EQ(st.ply_state[0].castle_black, 2);
  Load("r3k2r/8/8/8/8/8/8/R3K2R w - -");
  EXPECT_EQ(st.ply_state[0].castle_white, 0);

  EXPECT_EQ(Load("8/8/8/8/8/8/8/8"), "side to move is bad\nERROR-- each side needs exactly one king\n");
  // A placement longer than eight ranks stops at the eighth slash.
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3/QQQQ w - -"), "");
  EXPECT_EQ(st.pos.TotalPieces, 2);
}

TEST(Setup, NormalModeResetsTheGameState) {
  // Stale values go in first; without them the checks below could pass on fields that held the
  // reset value already.
  game_record.last_mate_score = 5;
  game_record.moves_since_book = 7;
  search_state.eval.lazy_margin = 300;
  search_state.history[1][100] = 9;
  st.first_killer[3] = 77;
  search_state.last_line.path_length = 4;
  Load("4k3/8/8/8/8/8/8/4K3 b - -");
  EXPECT_EQ(game_record.last_mate_score, 0);
  EXPECT_EQ(game_record.moves_since_book, 0);
  EXPECT_EQ(search_state.eval.lazy_margin, 100);
  EXPECT_EQ(search_state.history[1][100], 0);
  EXPECT_EQ(st.first_killer[3], 0u);
  EXPECT_EQ(search_state.last_line.path_length, 0);
  EXPECT_EQ(search_state.game_phase, 2);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(st.rep_count[kBlack], 1);
  EXPECT_EQ(st.rep_list[kBlack][0], st.pos.hash_key);
  EXPECT_EQ(st.rep_count[kWhite], 0);
}

TEST(Setup, StoredStartPositionText) {
  testing::InitOnce();
  std::strcpy(game_record.start_position_text, "4k3/8/8/8/8/8/8/4K3 w - -");
  // Set against the w in the stored text, so that a side taken from the text would show.
  game_record.side_to_move = kBlack;
  ResetToStartPosition(st);
  EXPECT_EQ(st.pos.TotalPieces, 2);
  EXPECT_EQ(game_record.side_to_move, kBlack);  // start-position mode leaves the side alone
  // A bad stored text falls back to the built-in start position, without recursing.
  std::strcpy(game_record.start_position_text, "4k3/8/8/8/8/8/8/4K2R w KQ -");
  ::testing::internal::CaptureStdout();
  // KQ claims a queen-side right with no rook on a1, so the text is refused and the 32 men of the
  // built-in position appear.
  ResetToStartPosition(st);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st.pos.TotalPieces, 32);
  game_record.start_position_text[0] = 0;
  ResetToStartPosition(st);
  EXPECT_EQ(search_state.game_phase, 1);
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

// Each corruption of one field is found, with its message.
struct Corruption {
  const char* message;
  void (*corrupt)(Position&);
};

// The piece bitboards are the reference for board: adding a knight on e2 makes the pawn code 1
// there wrong, hence "should be 2". That one change has two rows, since it trips two checks with
// different texts. Flipping b2 in the left-45 board removes the blocker beside the bishop on c1,
// square 2, so its attacks no longer agree.
const Corruption kCorruptions[] = {
    {"ERROR white occupied squares is bad!\n",
     [](Position& p) { p.white_occupied ^= tables.square_bit[D4]; }},
    {"ERROR black occupied squares is bad!\n",
     [](Position& p) { p.black_occupied ^= tables.square_bit[D4]; }},
    {"ERROR occupied squares (rotated left 90) is bad!\n", [](Position& p) { p.occupied_left90 ^= 1; }},
    {"ERROR occupied squares (rotated left 45) is bad!\n", [](Position& p) { p.occupied_left45 ^= 1; }},
    {"ERROR occupied squares (rotated right 45) is bad!\n", [](Position& p) { p.occupied_right45 ^= 1; }},
    {"ERROR bishops_queens is bad!\n", [](Position& p) { p.bishops_queens ^= tables.square_bit[D4]; }},
    {"ERROR rooks_queens is bad!\n", [](Position& p) { p.rooks_queens ^= tables.square_bit[D4]; }},
    {"ERROR two pieces on same square\n", [](Position& p) { p.w_knight |= tables.square_bit[E2]; }},
    {"ERROR  material_evaluation is wrong, good=0, bad=5\n", [](Position& p) { p.material_evaluation = 5; }},
    {"ERROR  white_pieces is wrong, good=29, bad=28\n", [](Position& p) { p.white_pieces = 28; }},
    {"ERROR  black_minors is wrong, good=4, bad=3\n", [](Position& p) { p.black_minors = 3; }},
    {"ERROR  black_pawns is wrong, good=8, bad=7\n", [](Position& p) { p.black_pawns = 7; }},
    {"ERROR!  board[12]=1, should be 2\n", [](Position& p) { p.w_knight |= tables.square_bit[E2]; }},
    {"ERROR!  board[28]=0, should be -1\n", [](Position& p) { p.b_pawn |= tables.square_bit[E4]; }},
    {"ERROR!  bishop attacks wrong, square=2\n",
     [](Position& p) { p.occupied_left45 ^= tables.square_bit_left45[B2]; }},
    {"ERROR!  white_king is 3, should be 4\n", [](Position& p) { p.white_king = 3; }},
    {"ERROR!  board[4]=0, should be 3\n", [](Position& p) { p.board[E1] = 0; }},
    {"ERROR!  board[60]=-7, should be -3\n", [](Position& p) { p.board[E8] = -QUEEN; }},
    {"ERROR!  w_pawn/board[12] don't agree!\n", [](Position& p) { p.w_pawn ^= tables.square_bit[E2]; }},
    {"ERROR!  board[28]=2, should be 0\n", [](Position& p) { p.board[E4] = KNIGHT; }},
    {"ERROR!  TotalPieces is wrong, correct=32  bad=31\n", [](Position& p) { p.TotalPieces = 31; }},
    {"ERROR!  hash_key is bad.\n", [](Position& p) { p.hash_key ^= 1; }},
    {"ERROR!  pawn_hash_key is bad.\n", [](Position& p) { p.pawn_hash_key ^= 1; }},
};

TEST(Setup, CountPositionErrorsFindsEachCorruption) {
  for (const Corruption& c : kCorruptions) {
    // Puts back a whole position, so that damage from the row before cannot be what is counted.
    StartBoard();
    c.corrupt(st.pos);
    EXPECT_GT(CountPositionErrors(st, 0), 0) << c.message;
  }
  StartBoard();
  st.ply_state[0].castle_white = 1;  // the signature still has both rights
  EXPECT_GT(CountPositionErrors(st, 0), 0);
}

// Messages to standard error with every character but letters and digits made
// "_", so that a death test's pattern can match them literally.
std::string Plain(const std::string& text) {
  std::string t = text;
  for (char& ch : t) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, and a
    // signed char can hold them.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return t;
}

// Writes to stderr because that is the stream a death test matches. Newlines become underscores
// too, so .* in the pattern can run across lines.
void PlainSink(int, const char* text) { std::fputs(Plain(text).c_str(), stderr); }

TEST(SetupDeathTest, CheckPositionReportsAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Corruption& c : kCorruptions) {
    // The block runs in a child process, so neither the damage nor the sink reaches the next
    // round. The pattern wants the reports in order: the error, the current move e2 to e4 as 12 to
    // 28, the caller, then the active path with g1 to f3 as 6 to 21, taken from ply_move[1].
    EXPECT_EXIT(
        {
          StartBoard();
          SetMessageSink(PlainSink);
          c.corrupt(st.pos);
          st.ply_state[1] = st.ply_state[0];
          st.ply_move[1] = MakeMove(G1, F3, KNIGHT);
          CheckPosition(st, 1, MakeMove(E2, E4, PAWN), "Main(1)");
        },
        ::testing::ExitedWithCode(1),
        Plain(c.message) + ".*" + Plain("processor id: cpu-0\ncurrent move:\nmove=") + ".*" +
            Plain("piece=1, from=12, to=28, captured=0, promote=0\n") + ".*" + Plain("called from Main(1), ply=1\n") +
            ".*" + Plain("active path:\nmove=") + ".*" + Plain("piece=2, from=6, to=21"));
  }
}

TEST(Setup, CheckPositionIsSilentOnAConsistentPosition) {
  StartBoard();
  ::testing::internal::CaptureStdout();
  // Reaching the next line is part of the test, as a reported error would end the process.
  CheckPosition(st, 0, 0, "Main(2)");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tolvak
