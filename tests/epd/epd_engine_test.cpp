// The kit <-> engine board conversions, and the tablebase start-up report.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board/types.h"
#include "egtb/tb_files.h"
#include "epd/epd_engine.h"
#include "kit_test_util.h"

namespace tolvak {
namespace {

// Sends a position from the kit to the engine's form and back, then checks both wordings of the
// tablebase message. KitToEngine fills a flat setup; the test rebuilds a Position and PlyState
// from it, and KitSetFromEngine must restore the same encoded text, clock and move number. The kit
// is shared state, so the conversion test runs between KitStartup and KitShutdown.
TEST(KitEngine, ConversionsRoundTrip) {
  KitStartup();
  ASSERT_TRUE(LoadKit("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6"));
  kit.position.clock = 17;
  kit.position.move_number = 40;
  EngineSetup e;
  KitToEngine(&e);
  EXPECT_EQ(e.board[0], ROOK);
  EXPECT_EQ(e.board[4], KING);
  EXPECT_EQ(e.board[60], -KING);
  EXPECT_EQ(e.board[35], -PAWN);
  EXPECT_EQ(e.board[36], PAWN);
  EXPECT_EQ(e.board[20], EMPTY);
  EXPECT_EQ(e.side, kWhite);
  EXPECT_EQ(e.castle_white, 1);
  EXPECT_EQ(e.castle_black, 2);
  // Squares count from a1 as rank times eight plus file, both from zero, so d6 is 5 * 8 + 3 = 43.
  EXPECT_EQ(e.ep_square, 43);
  Position pos{};
  std::memcpy(pos.board, e.board, sizeof pos.board);
  PlyState ply{static_cast<uint8_t>(e.ep_square), static_cast<int8_t>(e.castle_white),
               static_cast<int8_t>(e.castle_black), static_cast<uint8_t>(e.reversible_plies)};
  std::string before = KitEncoded();
  // Without this step, an import that did nothing would still match the saved text.
  KitSetPosition(kit.position.board, 1, 0, -1, 0, 1);  // disturb
  KitSetFromEngine(pos, ply, e.side, e.move_number);
  EXPECT_EQ(KitEncoded(), before);
  EXPECT_EQ(kit.position.clock, 17);
  EXPECT_EQ(kit.position.move_number, 40);
  EXPECT_EQ(kit.position.king_square[1], 60);
  // Rights marked as castled inside a search (negative) carry no castling.
  ply.castle_white = -4;
  KitSetFromEngine(pos, ply, kBlack, 1);
  EXPECT_EQ(kit.position.castling, kCastleBQ);
  EXPECT_EQ(kit.position.active, kKitBlack);
  KitShutdown();
}

TEST(KitEngine, TablebaseFilesMessage) {
  char text[200];
  SetTablebasePath("./TB");
  TablebaseFilesMessage(12, text, sizeof text);
  EXPECT_STREQ(text, "12 tablebase file(s) found in the ./TB directory.\n");
  TablebaseFilesMessage(0, text, sizeof text);
  EXPECT_STREQ(text, "No tablebase files found in the ./TB directory.\n");
}

}  // namespace
}  // namespace tolvak
