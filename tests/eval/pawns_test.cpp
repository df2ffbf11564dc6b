// Pawn structure: whole-score cases worked out by hand, the record bytes, shelters and
// the pawn cache.
#include <gtest/gtest.h>

#include <vector>

#include "eval/eval.h"
#include "eval_test_util.h"
#include "search/hash.h"

namespace tolvak {
namespace {

using evaltest::LoadAndPrepare;
using evaltest::Mirror;

struct PawnCase {
  const char* fen;
  int root;
  int score;
  uint8_t white_weak_count, white_weak_files, white_passed_files;
  uint8_t black_weak_count, black_weak_files, black_passed_files;
  uint8_t outside_flags;
  const char* why;
};

// Kings and pawns only, so the ending's pawn table is in force (file weights 3 3 3 4 4 3
// 3 3: rank 2 -2x, rank 3 -1x, rank 4 0, rank 5 1x, ranks 6 and 7 25).
TEST(EvaluatePawns, HandWorkedStructures) {
  const PawnCase cases[] = {
      // a2 b2 duo (-6+3 each), e4 isolated passer (0 + 24); black a7 b7 (-3 each);
      // one isolated pawn more: -12. e4 is an outside passer.
      {"4k3/pp6/8/8/4P3/8/PP6/4K3 w - -", kWhite, 12, 1, 0x08, 0x08, 0, 0, 0, 1,
       "isolated e-pawn"},
      // c2 -6 -2 doubled +8 passed; c3 -3 -2 (weak with a pawn behind: not passed);
      // two isolated: -24.
      {"4k3/8/8/8/8/2P5/2P5/4K3 w - -", kWhite, -29, 2, 0x20, 0x20, 0, 0, 0, 0,
       "doubled isolated c-pawns"},
      // d2 e2 side by side: -8 + 3 (duo) + 8 (passed) each; both passers supported,
      // which gives White the outside-passer flag.
      {"4k3/8/8/8/8/8/3PP3/4K3 w - -", kWhite, 6, 0, 0, 0x18, 0, 0, 0, 1, "duo"},
      // c3 (-3 + 16) protects the d4 passer (0 + 24): a supported passer, flag 1.
      {"4k3/8/8/8/3P4/2P5/8/4K3 w - -", kWhite, 37, 0, 0, 0x30, 0, 0, 0, 1,
       "passer protected from behind"},
      {"4k3/2P5/8/8/8/8/8/4K3 w - -", kWhite, 141, 1, 0x20, 0x20, 0, 0, 0, 0,
       "passer on the seventh: 25 + 128 - 12"},
      {"4k3/8/8/8/8/8/2p5/4K3 b - -", kWhite, -141, 0, 0, 0, 1, 0x20, 0x20, 0,
       "black passer on the second"},
      // e3: stop square hit by d5 and f5, nothing beside, nothing behind: -16.
      // d6 passed (25 + 64); black d5 f5 isolated: +24.
      {"4k3/8/3P4/3p1p2/8/4P3/8/4K3 w - -", kWhite, 93, 1, 0x08, 0x10, 2, 0x14, 0, 1,
       "backward pawn attacked twice"},
      // c6 blocked by c7 but d5 breaks through: hidden passer +64; d5 backward -12;
      // black c7 isolated +12; the c6/c7 ram -10 for the program's White.
      {"4k3/2p5/2P5/3P4/8/8/8/4K3 w - -", kWhite, 89, 1, 0x10, 0, 1, 0x20, 0, 0,
       "hidden passer, ram for White"},
      {"4k3/2p5/2P5/3P4/8/8/8/4K3 w - -", kBlack, 109, 1, 0x10, 0, 1, 0x20, 0, 0,
       "hidden passer, ram for Black"},
  };
  for (const PawnCase& c : cases) {
    LoadAndPrepare(c.fen, c.root);
    EXPECT_EQ(EvaluatePawns(search_state), c.score) << c.fen << " (" << c.why << ")";
    const PawnHashEntry& r = search_state.eval.pawn_record;
    EXPECT_EQ(r.score, c.score) << c.fen;
    EXPECT_EQ(r.white_weak_count, c.white_weak_count) << c.fen;
    EXPECT_EQ(r.white_weak_files, c.white_weak_files) << c.fen;
    EXPECT_EQ(r.white_passed_files, c.white_passed_files) << c.fen;
    EXPECT_EQ(r.black_weak_count, c.black_weak_count) << c.fen;
    EXPECT_EQ(r.black_weak_files, c.black_weak_files) << c.fen;
    EXPECT_EQ(r.black_passed_files, c.black_passed_files) << c.fen;
    EXPECT_EQ(r.outside_passer_flags, c.outside_flags) << c.fen;
  }
}

TEST(EvaluatePawns, MobilePawnsCountOnlyAgainstFewPieces) {
  // Eight free pawns each: every pawn can walk three squares (24 each side) when
  // counted; a side facing more than weight 14 counts none of its pawns (-12).
  LoadAndPrepare("r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w KQkq -", kWhite);
  const int both_facing_pieces = EvaluatePawns(search_state);
  LoadAndPrepare("4k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w KQ -", kWhite);
  const int white_counted = EvaluatePawns(search_state);
  EXPECT_EQ(white_counted - both_facing_pieces, 24 - (-12));
}

TEST(EvaluatePawns, MobilePawnWalks) {
  // White's pieces keep Black's count at none (-12) in both; the difference is White's
  // count against none. Rammed pawns are never mobile. d2 reaches d4, where c5 is
  // met by the e3 square of the e-pawn's safe advance (mobile); with e5 as well, two
  // attackers outnumber the one protector and e2 runs into e5: no mobile pawn.
  struct Case {
    const char* counted;
    const char* not_counted;
    int delta;
  };
  const Case cases[] = {
      {"4k3/8/p7/2p5/pp4pp/PP4PP/3PP3/R2QK2R w - -",
       "r2qk2r/8/p7/2p5/pp4pp/PP4PP/3PP3/R2QK2R w - -", 12 + 12},
      {"4k3/8/p7/2p1p3/pp4pp/PP4PP/3PP3/R2QK2R w - -",
       "r2qk2r/8/p7/2p1p3/pp4pp/PP4PP/3PP3/R2QK2R w - -", -12 + 12},
  };
  for (const Case& c : cases) {
    LoadAndPrepare(c.counted, kWhite);
    const int counted = EvaluatePawns(search_state);
    LoadAndPrepare(c.not_counted, kWhite);
    EXPECT_EQ(counted - EvaluatePawns(search_state), c.delta) << c.counted;
  }
}

TEST(EvaluatePawns, BlackPawnBlockedByItsOwnPawnIsTestedForBackwardness) {
  // White's c2 behind c3 is not tested (no black pawn hits c3); Black's c7 behind c6 is,
  // and with no pawn that can come up beside it, it is weak.
  const char* fen = "4k3/8/8/8/3P4/2P5/2P5/4K3 w - -";
  LoadAndPrepare(fen, kWhite);
  const int white_view = EvaluatePawns(search_state);
  const int white_weak = search_state.eval.pawn_record.white_weak_count;
  LoadAndPrepare(Mirror(fen), kBlack);
  const int mirrored = EvaluatePawns(search_state);
  EXPECT_EQ(mirrored, -white_view + 12);
  EXPECT_EQ(search_state.eval.pawn_record.black_weak_count, white_weak + 1);
}

struct ShelterCase {
  const char* fen;
  int root;
  int white_kingside, white_queenside, black_kingside, black_queenside;
};

TEST(EvaluatePawns, ShelterDefects) {
  const ShelterCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kWhite, 0, 0, 0, 0},
      {"rnbqkbnr/pppppp1p/6p1/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kWhite, 0, 0, 1, 0},
      // No black h-pawn at all: 5 for Black, and the half-open h-file costs White 5.
      {"rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kWhite, 5, 0, 5, 0},
      // White without a g-pawn: 5 for White, and the half-open g-file costs Black 4.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPP1P/RNBQKBNR w KQkq -", kWhite, 5, 0, 4, 0},
      // White's f-, g- and h-pawns on the fifth: 2 + 2 + 2 + 2 for White, 3 for Black.
      {"rnbqkbnr/pppppppp/8/5PPP/8/8/PPPPP3/RNBQKBNR w KQkq -", kWhite, 8, 0, 3, 0},
      // The e3-d4-f4 wedge counts against Black's king side when the program is Black.
      {"rnbqkbnr/pppppppp/8/8/3P1P2/4P3/PPP3PP/RNBQKBNR b KQkq -", kBlack, 2, 0, 4, 0},
      {"rnbqkbnr/pppppppp/8/8/3P1P2/4P3/PPP3PP/RNBQKBNR b KQkq -", kWhite, 2, 0, 0, 0},
      // Black's queen side stripped: a 5+5, b 5+4, c 4+3, neither a7 nor c7 +2.
      {"rnbqkbnr/3ppppp/8/8/8/8/3PPPPP/RNBQKBNR w KQkq -", kWhite, 0, 28, 0, 28},
  };
  for (const ShelterCase& c : cases) {
    LoadAndPrepare(c.fen, c.root);
    EvaluatePawns(search_state);
    const PawnHashEntry& r = search_state.eval.pawn_record;
    EXPECT_EQ(r.white_kingside_shelter, c.white_kingside) << c.fen;
    EXPECT_EQ(r.white_queenside_shelter, c.white_queenside) << c.fen;
    EXPECT_EQ(r.black_kingside_shelter, c.black_kingside) << c.fen;
    EXPECT_EQ(r.black_queenside_shelter, c.black_queenside) << c.fen;
  }
}

TEST(EvaluatePawns, StoredRecordIsReturnedWithoutRecomputation) {
  ASSERT_GT(main_pawn_table.entries, 0u);
  const char* fen = "4k3/8/3P4/3p1p2/8/4P3/8/4K3 w - -";
  LoadAndPrepare(fen, kWhite);
  const int first = EvaluatePawns(search_state);
  PawnHashEntry* slot = PawnTableSlot(search_state.pos.pawn_hash_key);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->key, search_state.eval.pawn_record.key);
  // A doctored stored score proves that the second call reads the table.
  slot->score = 777;
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  const uint32_t hits = search_state.pawn_hits;
  EXPECT_EQ(EvaluatePawns(search_state), 777);
  EXPECT_EQ(search_state.pawn_hits, hits + 1);
  slot->score = static_cast<int16_t>(first);
  // The same structure for the other root side is a different record (rams and
  // shelter depend on it), so it is computed afresh.
  evaltest::Prepare(kBlack);
  EXPECT_NE(PawnRecordKey(search_state), slot->key);
}

// Plays the moves from the start position as the game would.
void PlayFromStart(const std::vector<const char*>& moves) {
  evaltest::EnsureTables();
  ResetToStartPosition(search_state);
  int side = kWhite;
  for (const char* text : moves) {
    search_state.ply_state[1] = search_state.ply_state[0];
    const Move m = ParseMove(search_state, text, 1, side, true);
    ASSERT_NE(m, 0u) << text;
    DoRootMove(search_state, m, side);
    side = Flip(side);
  }
  search_state.ply_state[1] = search_state.ply_state[0];
}

TEST(ScorePosition, TransposedPawnStructureComesFromTheTable) {
  ASSERT_GT(main_pawn_table.entries, 0u);
  SetGamePhase(search_state, 2);
  PlayFromStart({"e4", "e5", "Nf3", "Nc6"});
  evaltest::Prepare(kWhite);
  const int first = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  PawnHashEntry* slot = PawnTableSlot(search_state.pos.pawn_hash_key);
  ASSERT_NE(slot, nullptr);
  slot->score = static_cast<int16_t>(slot->score + 1000);  // marks the stored entry
  PlayFromStart({"Nf3", "Nc6", "e4", "e5"});
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  const uint32_t hits = search_state.pawn_hits;
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), first + 1000);
  EXPECT_EQ(search_state.pawn_hits, hits + 1);
  slot->score = static_cast<int16_t>(slot->score - 1000);
}

TEST(ScorePosition, PawnRecordKeptInTheStateIsUsedAndCounted) {
  LoadAndPrepare("4k3/pp6/8/8/4P3/8/PP6/4K3 w - -", kWhite);
  const uint32_t probes = search_state.pawn_probes;
  const uint32_t hits = search_state.pawn_hits;
  const int first = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  const int second = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_EQ(first, second);
  EXPECT_EQ(search_state.pawn_probes, probes + 2);
  EXPECT_GE(search_state.pawn_hits, hits + 1);
}

TEST(ScorePosition, NoPawnsLeavesNoStaleRecord) {
  // Evaluate a pawn position, then one without pawns, then the first again with the
  // table emptied: the record must not be taken for the first structure.
  const char* with_pawns = "4k3/pp6/8/8/4P3/8/PP6/4K3 w - -";
  LoadAndPrepare(with_pawns, kWhite);
  const int expected = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  const uint32_t key = search_state.pos.pawn_hash_key;
  LoadAndPrepare("4k3/8/8/8/8/8/8/R3K3 w - -", kWhite);
  ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_EQ(search_state.eval.pawn_record.score, 0);
  EXPECT_EQ(search_state.eval.pawn_record.white_passed_files, 0);
  evaltest::Load(with_pawns);
  search_state.root_side = kWhite;
  ASSERT_EQ(search_state.pos.pawn_hash_key, key);
  if (PawnHashEntry* slot = PawnTableSlot(key)) slot->key = 0;
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), expected);
}

}  // namespace
}  // namespace tolvak
