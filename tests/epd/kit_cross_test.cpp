// The kit and the engine board are two separate move generators and SAN writers.
// Along seeded random games from varied openings, endgames and castling and
// en-passant set-ups, both must find the same legal moves, agree on check, mate
// and stalemate, and write the same SAN text for every move (castling aside,
// which the engine writes without a check sign), which the engine's reader and the
// kit's readers take back to that move.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/board_test_util.h"
#include "epd/epd_engine.h"
#include "epd/epd_kit.h"
#include "search/worker.h"

namespace tolvak {
namespace {

constexpr int kEngineOfPromotion[8] = {0, 0, 0, 0, KNIGHT, BISHOP, ROOK, QUEEN};

// from, to and promotion: what both sides must agree on.
uint32_t Key(int from, int to, int promote) { return from | (to << 6) | (promote << 12); }

struct EngineMove {
  Move move;
  uint32_t key;
};

std::vector<EngineMove> EngineLegalMoves(int side) {
  SearchWorker& st = search_state;
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, 0, side, list);
  end = GenNonCaptures(st, 0, side, end);
  std::vector<EngineMove> legal;
  for (Move* it = list; it < end; ++it) {
    DoMove(st, 0, *it, side);
    if (!InCheck(st, side)) legal.push_back({*it, Key(MoveFrom(*it), MoveTo(*it), MovePromote(*it))});
    UndoMove(st, 0, *it, side);
  }
  return legal;
}

struct Tally {
  long positions = 0, moves = 0, checks = 0, mates = 0, stalemates = 0, failures = 0;
};

void ComparePosition(int side, int move_number, Tally& tally, const std::string& where) {
  SearchWorker& st = search_state;
  KitSetFromEngine(st.pos, st.ply_state[0], side, move_number);
  GenerateKitMoves();
  std::vector<EngineMove> engine = EngineLegalMoves(side);
  std::vector<uint32_t> engine_keys, kit_keys;
  for (const EngineMove& m : engine) engine_keys.push_back(m.key);
  const KitMove* list = KitCurrentList();
  for (int i = 0; i < kit.list_count; ++i) {
    kit_keys.push_back(Key(list[i].from, list[i].to, kEngineOfPromotion[list[i].special & 7]));
  }
  std::sort(engine_keys.begin(), engine_keys.end());
  std::sort(kit_keys.begin(), kit_keys.end());
  ++tally.positions;
  auto fail = [&](const std::string& what) {
    if (++tally.failures > 10) return;
    char* text = EncodeKitPosition();
    ADD_FAILURE() << where << ", position " << text << ": " << what;
    EPDMemoryFree(text);
  };
  if (engine_keys != kit_keys) {
    fail("legal moves differ: engine " + std::to_string(engine_keys.size()) + ", kit " +
         std::to_string(kit_keys.size()));
    return;
  }
  const bool in_check = InCheck(st, side) != 0;
  if (in_check != KitInCheck()) fail("check differs");
  if (engine.empty() && in_check != KitCheckmated()) fail("mate differs");
  if (engine.empty() && !in_check != KitStalemated()) fail("stalemate differs");
  tally.checks += in_check;
  tally.mates += engine.empty() && in_check;
  tally.stalemates += engine.empty() && !in_check;
  for (const EngineMove& m : engine) {
    ++tally.moves;
    const std::string san = MoveToSan(st, m.move, 0, side);
    const KitMove* km = nullptr;
    for (int i = 0; i < kit.list_count; ++i) {
      if (Key(list[i].from, list[i].to, kEngineOfPromotion[list[i].special & 7]) == m.key) km = &list[i];
    }
    char kit_san[kSanMax + 1];
    std::string expected = KitMoveToSan(*km, kit_san);
    // The engine writes castling without a check or mate sign; the kit adds it.
    if (san.rfind("O-O", 0) == 0 && (expected.back() == '+' || expected.back() == '#')) expected.pop_back();
    if (san != expected) fail("SAN differs: engine " + san + ", kit " + kit_san);
    if (ParseMove(st, san.c_str(), 0, side, true) != m.move) fail("engine does not read back " + san);
    if (DecodeSan(kit_san, true) != km) fail("kit's strict reader does not read back " + std::string(kit_san));
    if (DecodeSan(san.c_str(), false) != km) fail("kit's flexible reader does not read " + san);
  }
}

TEST(KitCross, RandomGamesAgreeMoveByMove) {
  testing::InitOnce();
  KitStartup();
  const char* starts[] = {
      testing::kStartFen,
      testing::kKiwipete,
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
      "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -",      // pawns only: promotions
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",             // castling both ways
      "8/8/3k4/8/2pP4/8/8/4K2R b K d3",               // an en-passant capture at once
      "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -",             // back-rank mates
      "7k/5Q2/6K1/8/8/8/8/8 w - -",                   // stalemate traps
  };
  std::mt19937 random(20261222);
  Tally tally;
  for (int game = 0; game < 240; ++game) {
    const std::string fen = starts[game % (sizeof starts / sizeof *starts)];
    testing::SetUp(fen);
    int side = testing::SideToMoveOfFen(fen);
    for (int ply = 0; ply < 160 && tally.failures == 0; ++ply) {
      ComparePosition(side, 1 + ply / 2, tally, fen + " after " + std::to_string(ply) + " plies");
      std::vector<EngineMove> legal = EngineLegalMoves(side);
      if (legal.empty() || search_state.ply_state[0].reversible_plies >= 100) break;
      // Captures, checks and promotions come more often than at random, to reach
      // endgames, mates and the rarer moves within a game's length.
      Move pick = legal[random() % legal.size()].move;
      for (int tries = 0; tries < 2 && !MoveCaptured(pick) && !MovePromote(pick); ++tries) {
        pick = legal[random() % legal.size()].move;
      }
      DoRootMove(search_state, pick, side);
      side ^= 1;
    }
  }
  KitShutdown();
  EXPECT_EQ(tally.failures, 0);
  // The walk must reach the cases the comparison is for.
  EXPECT_GT(tally.positions, 15000);
  EXPECT_GT(tally.checks, 500);
  EXPECT_GT(tally.mates, 5);
  EXPECT_GT(tally.stalemates, 0);
  std::printf("%ld positions, %ld moves, %ld checks, %ld mates, %ld stalemates\n", tally.positions,
              tally.moves, tally.checks, tally.mates, tally.stalemates);
}

}  // namespace
}  // namespace tolvak
