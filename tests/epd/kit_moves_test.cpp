// Kit move generation, execution, legality and SAN against independent references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit_test_util.h"

namespace tolvak {
namespace {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override { KitStartup(); }
  void TearDown() override { KitShutdown(); }
};

struct PerftRow {
  std::string name, fen;
  int depth;
  uint64_t leaves;
};

std::vector<PerftRow> ReadPerftRows(uint64_t max_leaves) {
  std::vector<PerftRow> rows;
  std::ifstream in(std::string(TOLVAK_TEST_DATA) + "/data/perft.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    PerftRow r;
    std::string depth, leaves;
    std::getline(ss, r.name, '\t');
    std::getline(ss, r.fen, '\t');
    std::getline(ss, depth, '\t');
    std::getline(ss, leaves, '\t');
    r.depth = std::stoi(depth);
    r.leaves = std::stoull(leaves);
    if (r.leaves <= max_leaves) rows.push_back(r);
  }
  return rows;
}

// The tree count equals the reference leaf count for every row up to five million,
// and counting leaves the position exactly as it was.
TEST_F(KitTest, TreeCountMatchesReferenceTable) {
  std::vector<PerftRow> rows = ReadPerftRows(5000000);
  ASSERT_GE(rows.size(), 40u) << "perft.tsv missing or unreadable";
  for (const PerftRow& r : rows) {
    ASSERT_TRUE(LoadKit(r.fen)) << r.name;
    std::string before = KitEncoded();
    EXPECT_EQ(CountKitPositions(r.depth), r.leaves) << r.name << " depth " << r.depth;
    EXPECT_EQ(KitEncoded(), before) << r.name;
    EXPECT_EQ(kit.executed, 0);
    EXPECT_EQ(static_cast<uint64_t>(kit.list_count), CountKitPositions(1)) << r.name;
  }
}

// Legal list: the depth-1 count, and every executed move then taken back restores
// board, rights, clock and move number.
TEST_F(KitTest, ExecuteAndUndoRestoreEverything) {
  for (const PerftRow& r : ReadPerftRows(100000)) {
    if (r.depth != 1) continue;
    ASSERT_TRUE(LoadKit(r.fen));
    EXPECT_EQ(static_cast<uint64_t>(kit.list_count), r.leaves) << r.name;
    KitPosition before = kit.position;
    int n = kit.list_count;
    for (int i = 0; i < n; ++i) {
      EPDExecute(&KitCurrentList()[i]);
      GenerateKitMoves();
      UndoKitMove();
      EXPECT_EQ(std::memcmp(&before, &kit.position, sizeof before), 0) << r.name << " move " << i;
    }
  }
}

TEST_F(KitTest, ExecutionUpdatesRightsClockAndEnPassant) {
  // A double step always leaves the passed square, even with no pawn to take it.
  ASSERT_TRUE(LoadKit("4k3/8/8/8/8/8/4P3/R3K2R w KQ - 0 1"));
  KitMove m{0, 12, 28, KitCode(kKitWhite, kKitPawn), kKitEmpty, kSpecialNone};
  EPDExecuteUpdate(m);
  EXPECT_EQ(kit.position.ep_square, 20);
  EXPECT_EQ(kit.position.clock, 0);
  EXPECT_EQ(KitEncoded(), "4k3/8/8/8/4P3/8/8/R3K2R b KQ e3");
  KitMove k{0, 60, 59, KitCode(kKitBlack, kKitKing), kKitEmpty, kSpecialNone};
  EPDExecuteUpdate(k);
  EXPECT_EQ(kit.position.move_number, 2);
  EXPECT_EQ(kit.position.clock, 1);
  KitMove rook{0, 7, 6, KitCode(kKitWhite, kKitRook), kKitEmpty, kSpecialNone};
  EPDExecuteUpdate(rook);
  EXPECT_EQ(kit.position.castling, kCastleWQ);
  UndoAllKitMoves();
  EXPECT_EQ(KitEncoded(), "4k3/8/8/8/8/8/4P3/R3K2R w KQ -");
  // Castling moves the rook, and undo puts it back.
  GenerateKitMoves();
  const KitMove* castle = DecodeSan("O-O-O", true);
  ASSERT_NE(castle, nullptr);
  EPDExecute(const_cast<KitMove*>(castle));
  EXPECT_EQ(KitEncoded(), "4k3/8/8/8/8/8/4P3/2KR3R b - -");
  UndoKitMove();
  EXPECT_EQ(KitEncoded(), "4k3/8/8/8/8/8/4P3/R3K2R w KQ -");
  // A right without its rook gives no castling move (and conjures no rook).
  ASSERT_TRUE(LoadKit("4k3/8/8/8/8/8/8/4K3 w KQ -"));
  EXPECT_EQ(kit.list_count, 5);
  EXPECT_EQ(CountKitPositions(2), 25u);
  EXPECT_EQ(KitEncoded(), "4k3/8/8/8/8/8/8/4K3 w KQ -");
}

// An en-passant capture needs the pawn it takes; a record may name the square without
// one, and counting or listing moves must leave the board as it was.
TEST_F(KitTest, EnPassantOnlyTakesAPawnThatIsThere) {
  struct Case {
    const char* fen;
    bool capture;  // an en-passant move is generated
  } cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", true},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", true},
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", false},   // nothing on d5
      {"4k3/8/8/3NP3/8/8/8/4K3 w - d6", false},  // a knight, not a pawn
      {"4k3/8/8/3PP3/8/8/8/4K3 w - d6", false},  // the mover's own pawn
      {"4k3/8/8/3bP3/8/8/8/4K3 w - d6", false},  // an enemy bishop
      {"4k3/8/8/8/3p4/8/8/4K3 b - e3", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadKit(c.fen)) << c.fen;
    const std::string before = KitEncoded();
    bool ep = false;
    for (int i = 0; i < kit.list_count; ++i) ep |= KitCurrentList()[i].special == kSpecialEnPassant;
    EXPECT_EQ(ep, c.capture) << c.fen;
    CountKitPositions(3);
    EXPECT_EQ(KitEncoded(), before) << c.fen;
  }
}

TEST_F(KitTest, SanDisambiguation) {
  struct Case {
    const char* fen;
    std::vector<std::string> expected;  // moves that must be present
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", {"Nbd2", "Nfd2", "Nd4", "Nc3"}},
      {"4k3/8/8/8/8/R7/8/R3K3 w - -", {"R1a2", "R3a2", "Rb3", "Rb1"}},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -", {"Qa1b2", "Qcb2", "Q3b2"}},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", {"exd6", "e6"}},
      {"6k1/4P3/8/8/8/8/8/4K3 w - -", {"e8=Q+", "e8=R+", "e8=B", "e8=N"}},
      {"7k/8/6K1/8/8/8/8/R7 w - -", {"Ra8#", "Ra7", "Rh1+"}},
      {"k7/8/1Q6/8/8/8/8/7K w - -", {"Qc7", "Kg1", "Qb7+"}},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", {"O-O", "O-O-O", "Kf1"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadKit(c.fen)) << c.fen;
    std::set<std::string> sans;
    for (int i = 0; i < kit.list_count; ++i) sans.insert(San(KitCurrentList()[i]));
    for (const std::string& e : c.expected) EXPECT_TRUE(sans.count(e)) << c.fen << " lacks " << e;
    // Canonical texts are unique and read back strictly to the same move.
    EXPECT_EQ(sans.size(), static_cast<size_t>(kit.list_count)) << c.fen;
    for (int i = 0; i < kit.list_count; ++i)
      EXPECT_EQ(DecodeSan(San(KitCurrentList()[i]).c_str(), true), &KitCurrentList()[i]) << c.fen;
  }
  // Stalemating move carries the stalemate flag but no mark in canonical SAN.
  ASSERT_TRUE(LoadKit("k7/8/1Q6/8/8/8/8/7K w - -"));
  const KitMove* qc7 = DecodeSan("Qc7", true);
  ASSERT_NE(qc7, nullptr);
  EXPECT_TRUE(qc7->flags & kMoveStalemate);
  EXPECT_TRUE(qc7->flags & kMoveNoMoves);
}

TEST_F(KitTest, FlexibleAndStrictReaders) {
  struct Case {
    const char* fen;
    const char* text;
    const char* canonical;  // nullptr: no move matches even flexibly
  } cases[] = {
      {"8/4P3/8/8/8/8/8/k3K3 w - -", "e7e8q", "e8=Q"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd6ep", "exd6"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd", "exd6"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5:d6", "exd6"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "0-0", "O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "Kg1", "O-O"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "OOO", "O-O-O"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Ng1-f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "nf3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "N-f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2-e4", "e4"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "K-g1", "O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "Ke1-f1", "Kf1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "E2-E4", "e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e4"},
      {"8/8/8/4k3/8/8/8/6NK w - -", "Nf3", "Nf3+"},
      {"8/8/8/4k3/8/8/8/6NK w - -", "Nf3ch", "Nf3+"},
      {"7k/8/6K1/8/8/8/8/R7 w - -", "Ra8+", "Ra8#"},
      {"7k/8/6K1/8/8/8/8/R7 w - -", "Ra8++", "Ra8#"},
      {"6k1/4P3/8/8/8/8/8/4K3 w - -", "e8(N)", "e8=N"},
      {"6k1/4P3/8/8/8/8/8/4K3 w - -", "e8/R", "e8=R+"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e5", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Nf3!!", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Ng1-f3-f3-f3-f3-f3", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadKit(c.fen)) << c.fen;
    const KitMove* flexible = DecodeSan(c.text, false);
    if (c.canonical == nullptr) {
      EXPECT_EQ(flexible, nullptr) << c.text;
      EXPECT_EQ(DecodeSan(c.text, true), nullptr) << c.text;
      continue;
    }
    ASSERT_NE(flexible, nullptr) << c.text;
    EXPECT_EQ(San(*flexible), c.canonical) << c.text;
    // Strict reading takes only the canonical text.
    EXPECT_EQ(DecodeSan(c.text, true), nullptr) << c.text;
    EXPECT_EQ(DecodeSan(c.canonical, true), flexible) << c.text;
  }
}

TEST_F(KitTest, PositionTests) {
  struct Case {
    const char* fen;
    bool legal, check, mate, stalemate, insufficient;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true, false, false, false, false},
      {"4k2P/8/8/8/8/8/8/4K3 w - -", false, false, false, false, false},              // pawn on h8
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", false, false, false, false, false},        // nine pawns
      {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - -", true, false, false, false, false},
      {"4k3/4R3/8/8/8/8/8/4K3 w - -", false, false, false, false, false},             // side not to move in check
      {"4k3/8/8/8/8/8/8/4K3 w K -", false, false, false, false, true},                // right without rook
      {"4k3/8/8/8/8/8/8/4K3 w - e6", false, false, false, false, true},               // ep without pawn
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", true, false, false, false, false},
      {"QQQQQQQQ/QQ6/8/8/8/8/8/K6k b - -", false, false, false, false, false},       // too many queens
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", true, true, true, false, false},
      {"k7/2Q5/8/8/8/8/8/7K b - -", true, false, false, true, false},
      {"8/8/8/8/8/8/8/kNK5 w - -", true, false, false, false, true},
      {"8/8/8/8/8/8/8/kNNK4 w - -", true, false, false, false, false},
      {"8/8/8/8/8/8/8/kbBK4 w - -", true, false, false, false, false},
      {"8/8/8/8/8/8/8/k1K5 w - -", true, false, false, false, true},
      {"8/8/8/8/8/8/8/3K4 w - -", false, false, false, false, true},                  // no black king
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadKit(c.fen)) << c.fen;
    EXPECT_EQ(KitPositionLegal(), c.legal) << c.fen;
    if (!c.legal) continue;
    EXPECT_EQ(KitInCheck(), c.check) << c.fen;
    EXPECT_EQ(KitCheckmated(), c.mate) << c.fen;
    EXPECT_EQ(KitStalemated(), c.stalemate) << c.fen;
    EXPECT_EQ(KitInsufficientMaterial(), c.insufficient) << c.fen;
  }
}

// A board code outside the kit's men (a record's nibble can hold 13-15) counts as no
// man: the position is illegal, holds no mating material, and nothing reads past the
// per-colour counts.
TEST_F(KitTest, UnknownBoardCodesAreNoMen) {
  for (int code : {13, 14, 15}) {
    int16_t board[64];
    for (auto& b : board) b = kKitEmpty;
    board[4] = KitCode(kKitWhite, kKitKing);
    board[60] = KitCode(kKitBlack, kKitKing);
    board[27] = static_cast<int16_t>(code);
    KitSetPosition(board, kKitWhite, 0, -1, 0, 1);
    EXPECT_FALSE(KitPositionLegal()) << code;
    EXPECT_TRUE(KitInsufficientMaterial()) << code;
    GenerateKitMoves();
    EXPECT_EQ(kit.list_count, 5) << code;
    EXPECT_EQ(KitEncoded(), "4k3/8/8/8/8/8/8/4K3 w - -") << code;
  }
}

TEST_F(KitTest, MateInOneAndSortBySan) {
  ASSERT_TRUE(LoadKit("7k/8/6K1/8/8/8/8/R7 w - -"));
  const KitMove* mate = KitMateInOne();
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(San(*mate), "Ra8#");
  ASSERT_TRUE(LoadKit("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
  EXPECT_EQ(KitMateInOne(), nullptr);
  SortMovesBySan();
  std::vector<std::string> sans;
  for (int i = 0; i < kit.list_count; ++i) sans.push_back(San(KitCurrentList()[i]));
  EXPECT_TRUE(std::is_sorted(sans.begin(), sans.end()));
  EXPECT_EQ(sans.front(), "Na3");
  EXPECT_EQ(sans.back(), "h4");
}

// Knight shuffles: 511 moves may be executed at once and all be taken back.
void Shuffle(int moves) {
  const int squares[4][2] = {{6, 21}, {62, 45}, {21, 6}, {45, 62}};  // Nf3 Nf6 Ng1 Ng8
  for (int i = 0; i < moves; ++i) {
    const int* s = squares[i % 4];
    int colour = (i % 2 == 0) ? kKitWhite : kKitBlack;
    KitMove m{0, static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
              static_cast<int16_t>(KitCode(colour, kKitKnight)), kKitEmpty, kSpecialNone};
    EPDExecuteUpdate(m);
  }
}

TEST_F(KitTest, HistoryHoldsFiveHundredElevenMoves) {
  Shuffle(511);
  EXPECT_EQ(kit.executed, 511);
  UndoAllKitMoves();
  EXPECT_EQ(KitEncoded(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  EXPECT_EQ(kit.position.move_number, 1);
}

void ShuffleFromStart(int moves);

TEST(KitDeathTest, HistoryOverflowIsFatal) {
  EXPECT_EXIT(ShuffleFromStart(512), ::testing::ExitedWithCode(1), "EPD Fatal error: EPDExecute: played move history overflow\\.");
}

// Lists of about eighty moves stacked ply on ply reach the tree's limit long before
// the history is full.
void StackLongLists() {
  KitStartup();
  LoadKit("n6k/8/2qqqq2/8/8/2QQQQ2/8/K6N w - -");
  const int squares[4][2] = {{7, 22}, {56, 41}, {22, 7}, {41, 56}};
  for (int i = 0; i < 400; ++i) {
    const int* s = squares[i % 4];
    int colour = (i % 2 == 0) ? kKitWhite : kKitBlack;
    KitMove m{0, static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
              static_cast<int16_t>(KitCode(colour, kKitKnight)), kKitEmpty, kSpecialNone};
    EPDExecuteUpdate(m);
  }
}

void ExecuteAbsentMove() {
  KitStartup();
  KitMove m{0, 12, 36, KitCode(kKitWhite, kKitPawn), kKitEmpty, kSpecialNone};  // e2-e5
  EPDExecuteUpdate(m);
}

void ShuffleFromStart(int moves) {
  KitStartup();
  Shuffle(moves);
}

TEST(KitDeathTest, MoveTreeOverflowIsFatal) {
  EXPECT_EXIT(StackLongLists(), ::testing::ExitedWithCode(1),
              "EPD Fatal error: EPDGeneratePL: move tree size safety limit exceeded\\.");
}

TEST(KitDeathTest, ExecuteUpdateOfAbsentMoveIsFatal) {
  EXPECT_EXIT(ExecuteAbsentMove(), ::testing::ExitedWithCode(1),
              "EPD Fatal error: EPDExecuteUpdate: can't find move\\.");
}

}  // namespace
}  // namespace tolvak
