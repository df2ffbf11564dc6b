// Make and unmake: the PlyState rules, counters, signatures, and the root move's
// repetition history.
#include <gtest/gtest.h>

#include <cstring>

#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

// Every test here works on this one shared worker, so each begins with SetUp to replace whatever
// the previous test left in the position, the ply states and the repetition lists.
SearchWorker& st = search_state;

// The side comes from game_record, not from the position. A text that does not parse is reported
// here but still returned as 0, so callers that go on to play it need their own check.
Move Parse(const char* text, int ply = 0) {
  const Move m = ParseMove(st, text, ply, game_record.side_to_move, false);
  EXPECT_NE(m, 0u) << text;
  return m;
}

// Plays moves at the root the way the game does.
void Play(std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    const Move m = Parse(text);
    ASSERT_NE(m, 0u);
    // The side is flipped by hand after the move, because the next Parse reads it to decide whose
    // move the text means.
    DoRootMove(st, m, game_record.side_to_move);
    game_record.side_to_move ^= 1;
    ASSERT_EQ(CountPositionErrors(st, 0), 0) << text;
  }
}

TEST(Make, StartPositionFields) {
  testing::SetUp(testing::kStartFen);
  const Position& p = st.pos;
  uint64_t pieces_only = 0;
  for (int s = 0; s < 64; ++s) {
    // The key is the XOR of one entry per man, indexed by colour (1 for White), kind and square.
    // Full castling rights therefore add nothing to it.
    if (p.board[s]) pieces_only ^= tables.hash_piece_keys[p.board[s] > 0][std::abs(p.board[s])][s];
  }
  EXPECT_EQ(p.hash_key, pieces_only);  // no castling or en-passant key
  EXPECT_EQ(p.material_evaluation, 0);
  EXPECT_EQ(p.white_pieces, 29);
  EXPECT_EQ(p.black_pieces, 29);
  EXPECT_EQ(p.white_minors, 4);
  EXPECT_EQ(p.white_majors, 4);
  EXPECT_EQ(p.white_pawns, 8);
  EXPECT_EQ(p.TotalPieces, 32);
  EXPECT_EQ(p.white_king, E1);
  EXPECT_EQ(p.black_king, E8);
}

TEST(Make, EnPassantSquareOnlyWhenUsable) {
  testing::SetUp(testing::kStartFen);
  Play({"e4"});
  EXPECT_EQ(st.ply_state[0].ep_square, 0);
  const uint64_t after_double_step = st.pos.hash_key;
  testing::SetUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(st.pos.hash_key, after_double_step);

  testing::SetUp(testing::kStartFen);
  Play({"e4", "a6", "e5", "d5"});
  EXPECT_EQ(st.ply_state[0].ep_square, D6);
  const uint64_t with_ep = st.pos.hash_key;
  // Clearing the square and rebuilding gives the key without en passant; XOR with the earlier key
  // cancels everything else and leaves the single D6 entry.
  st.ply_state[0].ep_square = 0;
  RebuildBitboards(st, st.ply_state[0]);
  EXPECT_EQ(with_ep ^ st.pos.hash_key, tables.hash_ep_keys[D6]);

  testing::SetUp("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
  DoMove(st, 0, Parse("e4"), kWhite);
  // DoMove at ply 0 writes its result to ply_state[1], while DoRootMove leaves it in ply_state[0].
  EXPECT_EQ(st.ply_state[1].ep_square, E3);
  EXPECT_EQ(CountPositionErrors(st, 1), 0);
}

TEST(Make, CastlingAndRights) {
  testing::SetUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  const uint64_t before = st.pos.hash_key;
  const Move castle = Parse("O-O");
  DoMove(st, 0, castle, kWhite);
  EXPECT_EQ(st.ply_state[1].castle_white, -4);
  EXPECT_EQ(st.pos.board[F1], ROOK);
  EXPECT_EQ(st.pos.board[H1], EMPTY);
  EXPECT_EQ(st.ply_state[1].reversible_plies, 1);
  EXPECT_EQ(CountPositionErrors(st, 1), 0);
  UndoMove(st, 0, castle, kWhite);
  EXPECT_EQ(st.pos.hash_key, before);

  // Castled (-4) and merely lost rights (0) have one signature.
  DoMove(st, 0, castle, kWhite);
  const uint64_t castled = st.pos.hash_key;
  testing::SetUp("r3k2r/8/8/8/8/8/8/R4RK1 b kq -");
  EXPECT_EQ(st.pos.hash_key, castled);

  testing::SetUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  const Move take = Parse("Rxh8+");
  DoMove(st, 0, take, kWhite);
  // Rights are bits, 1 for the king's side and 2 for the queen's. The rook leaves h1 and captures
  // on h8, so both sides drop from 3 to 2.
  EXPECT_EQ(st.ply_state[1].castle_white, 2);
  EXPECT_EQ(st.ply_state[1].castle_black, 2);
  EXPECT_EQ(st.ply_state[1].reversible_plies, 0);
  EXPECT_EQ(CountPositionErrors(st, 1), 0);
}

TEST(Make, EnPassantAndPromotionCounters) {
  testing::SetUp("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  const int total = st.pos.TotalPieces;
  const Move ep = Parse("exd6");
  // The word names a captured pawn although d6 is empty; the man to remove stands on d5.
  EXPECT_EQ(MoveCaptured(ep), PAWN);
  DoMove(st, 0, ep, kWhite);
  EXPECT_EQ(st.pos.board[D5], EMPTY);
  EXPECT_EQ(st.pos.board[D6], PAWN);
  EXPECT_EQ(st.pos.TotalPieces, total - 1);
  EXPECT_EQ(st.ply_state[1].reversible_plies, 0);
  EXPECT_EQ(st.pos.material_evaluation, 100);
  EXPECT_EQ(CountPositionErrors(st, 1), 0);

  testing::SetUp("1r2k3/P7/8/8/8/8/8/4K3 w - -");
  const Position before = st.pos;
  const Move promo = Parse("axb8=N");
  DoMove(st, 0, promo, kWhite);
  EXPECT_EQ(st.pos.white_pieces, before.white_pieces + 2);
  EXPECT_EQ(st.pos.white_minors, before.white_minors + 1);
  EXPECT_EQ(st.pos.white_pawns, before.white_pawns - 1);
  EXPECT_EQ(st.pos.black_pieces, before.black_pieces - 5);
  EXPECT_EQ(st.pos.black_majors, before.black_majors - 1);
  // The score is from White's view: the knight adds 300, the promoted pawn costs 100 and the
  // captured rook adds 500, a gain of 700.
  EXPECT_EQ(st.pos.material_evaluation, before.material_evaluation + 300 - 100 + 500);
  EXPECT_EQ(CountPositionErrors(st, 1), 0);
  UndoMove(st, 0, promo, kWhite);
  EXPECT_EQ(std::memcmp(&before, &st.pos, sizeof before), 0);
}

TEST(Make, RootMovesKeepTheRepetitionHistory) {
  testing::SetUp(testing::kStartFen);
  EXPECT_EQ(st.rep_count[kWhite], 1);
  EXPECT_EQ(st.rep_count[kBlack], 0);
  // Each list holds the positions with that side to move. SetUp enters the first for White, then
  // the four moves add two to each list, giving 3 and 2.
  Play({"Nf3", "Nf6", "Ng1", "Ng8"});
  EXPECT_EQ(st.rep_count[kWhite], 3);
  EXPECT_EQ(st.rep_list[kWhite][0], st.rep_list[kWhite][2]);  // the start position again
  EXPECT_EQ(st.rep_count[kBlack], 2);
  Play({"e4", "d5", "exd5"});
  // The capture emptied both lists; the new position is the only entry.
  EXPECT_EQ(st.rep_count[kBlack], 1);
  EXPECT_EQ(st.rep_count[kWhite], 0);
  EXPECT_EQ(st.rep_list[kBlack][0], st.pos.hash_key);
}

TEST(Make, CapturedKingIsReportedAndTakenBack) {
  testing::SetUp("7k/8/8/8/8/8/8/K6R b - -");
  Position before;
  // memcpy takes padding bytes too, which the memcmp below also compares.
  std::memcpy(&before, &st.pos, sizeof before);
  const Move take_king = MakeMove(H1, H8, ROOK, KING);
  testing::MessageCapture capture;
  DoMove(st, 0, take_king, kWhite);
  // Squares count from a1 along the ranks, so h1 is 7 and h8 is 63.
  EXPECT_EQ(testing::MessageCapture::Text(), "captured a king\npiece=6,from=7,to=63,captured=3\nply=0\n");
  UndoMove(st, 0, take_king, kWhite);
  EXPECT_EQ(std::memcmp(&before, &st.pos, sizeof before), 0);
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

// The -4 seen after DoMove must become plain 0 when the move is played at the root; Black's
// untouched rights stay 3.
TEST(Make, CastledValueNeverReachesTheGamePosition) {
  testing::SetUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  Play({"O-O"});
  EXPECT_EQ(st.ply_state[0].castle_white, 0);
  EXPECT_EQ(st.ply_state[0].castle_black, 3);
}

TEST(Make, FullRepetitionListDropsTheOldest) {
  testing::SetUp("4k3/8/8/8/8/8/8/R3K3 w - -");
  // 300 reversible plies: more than the list holds, and past the 8-bit counter's 255.
  for (int i = 0; i < 150; ++i) {
    Play({i % 2 ? "Ra1" : "Ra2", i % 2 ? "Ke8" : "Kd8"});
  }
  EXPECT_EQ(st.rep_count[kWhite], kRepetitionListSize);
  EXPECT_EQ(st.rep_list[kWhite][kRepetitionListSize - 1], st.pos.hash_key);
  // White's entries alternate between two positions, and the last round ends on Ra1 and Ke8, so
  // the newest entry and the one two before it match.
  EXPECT_EQ(st.rep_list[kWhite][kRepetitionListSize - 3], st.pos.hash_key);
  // The counter stops at 255 instead of wrapping, which after 300 plies would show 44.
  EXPECT_EQ(st.ply_state[0].reversible_plies, 255);
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

}  // namespace
}  // namespace tolvak
