// EPD decoding, normalisation and encoding: canonical texts and every rejection.
#include <gtest/gtest.h>

#include <string>

#include "kit_test_util.h"

namespace tolvak {
namespace {

// Checks EPD records as text, as lists of operations and as kit positions. Canonical joins decoder
// and encoder into one string function, with a marker for rejected text, so that canonical forms
// can be compared directly. Later tests read decoded fields, edit operations through the setters,
// load records into the shared kit state and use the kit's games and tokens. Tests that touch this
// state run between KitStartup and KitShutdown, and records and encoded texts each go back through
// their own free function.
std::string Canonical(const char* text) {
  EpdRecord* r = DecodeEpdRecord(text);
  if (r == nullptr) return "<rejected>";
  char* t = EPDEncode(r);
  std::string s = t;
  EPDMemoryFree(t);
  EPDFreeRecord(r);
  return s;
}

// Normalising folds the case of the side letter and the en-passant square, merges neighbouring
// digits (1111k3 becomes 4k3, 44 becomes 8) and squeezes blanks outside quotes. The case of
// castling letters carries meaning, so it has to survive.
TEST(EpdRecord, CanonicalTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"  \t4k3/8/8/8/8/8/8/4K3   W\t -   e3  ", "4k3/8/8/8/8/8/8/4K3 w - e3"},
      {"4k3/8/8/8/8/8/8/4K3 B Kq A6", "4k3/8/8/8/8/8/8/4K3 b Kq a6"},
      {"1111k3/8/44/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
      // Operations sorted; bm operands sorted (upper case first), am too.
      {"4k3/8/8/8/8/8/8/4K3 w - - id \"x 1\"; bm Nf3 e4; acd 5;",
       "4k3/8/8/8/8/8/8/4K3 w - - acd 5; bm Nf3 e4; id \"x 1\";"},
      {"4k3/8/8/8/8/8/8/4K3 w - - am e4 Nf3;", "4k3/8/8/8/8/8/8/4K3 w - - am Nf3 e4;"},
      // Other operands keep their order; equal mnemonics keep theirs.
      {"4k3/8/8/8/8/8/8/4K3 w - - pv e4 Nf3 d4; c0 \"b\"; c0 \"a\";",
       "4k3/8/8/8/8/8/8/4K3 w - - c0 \"b\"; c0 \"a\"; pv e4 Nf3 d4;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - noop;x_1 ;", "4k3/8/8/8/8/8/8/4K3 w - - noop; x_1;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - c0 \"  two  blanks \" ; ", "4k3/8/8/8/8/8/8/4K3 w - - c0 \"  two  blanks \";"},
      {"4k3/8/8/8/8/8/8/4K3 w - - c0 \"\";", "4k3/8/8/8/8/8/8/4K3 w - - c0 \"\";"},
      {"4k3/8/8/8/8/8/8/4K3 w - - id \"a;b\" s\"t;", "4k3/8/8/8/8/8/8/4K3 w - - id \"a;b\" s\"t;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Canonical(c.in), c.out) << c.in;
    // The canonical text is a fixed point.
    EXPECT_EQ(Canonical(c.out), c.out) << c.out;
  }
}

// Each rank must add up to exactly eight files: 4K2 gives 4 + 1 + 2 = 7 and falls short, while
// 4k3p is already full at 4 + 1 + 3 when the pawn comes. The three fields after the board are
// mandatory, and an operation must start with a valid mnemonic and end with a semicolon.
TEST(EpdRecord, Rejections) {
  const char* bad[] = {
      "",
      "   \n",
      "4k3/8/8/8/8/8/8/4K3",
      "4k3/8/8/8/8/8/8/4K3 w",
      "4k3/8/8/8/8/8/8/4K3 w ",
      "4k3/8/8/8/8/8/8/4K3 w -",
      "4k3/8/8/8/8/8/8/4K3 x - -",
      "4k3/8/8/8/8/8/8/4K3 wb - -",
      "4k3/8/8/8/8/8/8/4K3 w kK -",   // wrong order
      "4k3/8/8/8/8/8/8/4K3 w KK -",
      "4k3/8/8/8/8/8/8/4K3 w KX -",
      "4k3/8/8/8/8/8/8/4K3 w -- -",
      "4k3/8/8/8/8/8/8/4K3 w - i3",
      "4k3/8/8/8/8/8/8/4K3 w - e9",
      "4k3/8/8/8/8/8/8/4K3 w - e",
      "4k3/8/8/8/8/8/8/4K3 w - e3x",
      "9/8/8/8/8/8/8/4K3 w - -",
      "44pp/8/8/8/8/8/8/4K3 w - -",    // letters past the rank
      "4k3p/8/8/8/8/8/8/4K3 w - -",
      "4k3/8/8/8/8/8/8/4K3/ w - -",
      "4k3/8/8/8/8/8/8/4K2 w - -",
      "pppppppp/8/8/8/8/8/8 w - -",    // seven ranks
      "4k3//8/8/8/8/8/8/4K3 w - -",
      "4k3/8/8/8/8/8/8/4K3/8 w - -",
      "4k3/8/8/8/8/8/8/4X3 w - -",
      "4k3/8/8/8/8/8/8/0K7 w - -",
      "4k3/8/8/8/8/8/8/4K3 w - - acd 5",
      "4k3/8/8/8/8/8/8/4K3 w - - acd",
      "4k3/8/8/8/8/8/8/4K3 w - - acd 5; bm",
      "4k3/8/8/8/8/8/8/4K3 w - - c0 \"open",
      "4k3/8/8/8/8/8/8/4K3 w - - -x 5;",
      "4k3/8/8/8/8/8/8/4K3 w - - ;",
      "4k3/8/8/8/8/8/8/4K3 w - - \"id\" 5;",
  };
  for (const char* text : bad) EXPECT_EQ(DecodeEpdRecord(text), nullptr) << "accepted: " << text;
  // Decoding stops at the terminating NUL even inside a string operand.
  const char embedded[] = "4k3/8/8/8/8/8/8/4K3 w - - c0 \"ab\0cd\";";
  // The decoder sees the text only up to c0 "ab, an unclosed string, so this fails for the same
  // reason as the "open case above.
  EXPECT_EQ(DecodeEpdRecord(embedded), nullptr);
}

TEST(EpdRecord, FieldsAndOperands) {
  EpdRecord* r = DecodeEpdRecord("r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 bm O-O-O Kd7; id \"castle test\";");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->active, kKitBlack);
  EXPECT_EQ(r->castling, kCastleWK | kCastleBQ);
  // e3 is 2 * 8 + 4 = 20. The board has no pawns at all, so the decoder takes the square without
  // asking whether a capture there is possible.
  EXPECT_EQ(r->ep_square, 20);
  EXPECT_EQ(EpdRecordSquare(*r, 0), KitCode(kKitWhite, kKitRook));
  EXPECT_EQ(EpdRecordSquare(*r, 60), KitCode(kKitBlack, kKitKing));
  EXPECT_EQ(EpdRecordSquare(*r, 30), kKitEmpty);
  EpdOperation* bm = EPDFindOperation(r, "bm");
  ASSERT_NE(bm, nullptr);
  ASSERT_EQ(EPDOperandCount(bm), 2);
  // The input has O-O-O first. Kd7 at the head shows that bm operands are sorted while decoding,
  // before any encoding takes place.
  EXPECT_STREQ(bm->head->text, "Kd7");
  EXPECT_EQ(bm->head->kind, 1);
  EpdOperation* id = EPDFindOperation(r, "id");
  ASSERT_NE(id, nullptr);
  // Kind 0 marks an operand that was quoted, kind 1 a bare token; the quotes themselves are not
  // part of the stored text.
  EXPECT_EQ(id->head->kind, 0);
  EXPECT_STREQ(id->head->text, "castle test");
  EXPECT_EQ(EPDFindOperation(r, "ID"), nullptr);  // mnemonics are case-sensitive
  EPDFreeRecord(r);
}

TEST(EpdRecord, SettersReplaceAndAppend) {
  EpdRecord* r = DecodeEpdRecord("4k3/8/8/8/8/8/8/4K3 w - - acd 3; bm e4;");
  ASSERT_NE(r, nullptr);
  EPDSetOperationInt(r, kOpAcd, 12);
  // Setting drops the old acd and appends the new one, so it moves from head to tail while the
  // count stays at two. The encoder still writes it first, because it sorts by mnemonic.
  EXPECT_STREQ(r->tail->opcode, "acd");
  EXPECT_EQ(EPDOperationCount(r), 2);
  EPDSetOperationString(r, kOpId, "name");
  char* t = EPDEncode(r);
  EXPECT_STREQ(t, "4k3/8/8/8/8/8/8/4K3 w - - acd 12; bm e4; id name;");
  EPDMemoryFree(t);
  EPDRemoveOperation(r, kOpBm);
  EXPECT_EQ(EPDFindOperation(r, "bm"), nullptr);
  // The copy belongs to no record, so it needs its own EPDFreeOperation.
  EpdOperation* copy = EPDCopyOperation(EPDFindOperation(r, "id"));
  EXPECT_STREQ(copy->head->text, "name");
  EPDFreeOperation(copy);
  // A string set by the program with a quote in it is written as it stands, so the
  // line does not decode back to the same record.
  EpdOperation* c0 = EPDNewOperation("c0");
  EPDAppendOperand(c0, 0, "say \"hi\"");
  // From here the record owns c0, and freeing the record frees the operation with it.
  EPDAppendOperation(r, c0);
  t = EPDEncode(r);
  EXPECT_STREQ(t, "4k3/8/8/8/8/8/8/4K3 w - - acd 12; c0 \"say \"hi\"\"; id name;");
  EpdRecord* reread = DecodeEpdRecord(t);
  ASSERT_NE(reread, nullptr);
  char* t2 = EPDEncode(reread);
  EXPECT_STRNE(t, t2);
  // The second quote closes the string, so the decoder reads the operand "say " and then the bare
  // token hi"". Encoding puts a blank between the two, which is why the second text differs from
  // the first.
  EXPECT_EQ(EPDOperandCount(EPDFindOperation(reread, "c0")), 2);
  EPDMemoryFree(t2);
  EPDFreeRecord(reread);
  EPDMemoryFree(t);
  EPDFreeRecord(r);

  // Removing takes the first operation of a repeated mnemonic; setting replaces every
  // copy and appends the new one.
  r = DecodeEpdRecord("4k3/8/8/8/8/8/8/4K3 w - - c0 \"a\"; acd 1; c0 \"b\"; acd 2; id x;");
  ASSERT_NE(r, nullptr);
  EPDRemoveOperation(r, kOpC0);
  EPDRemoveOperation(r, kOpBm);  // absent: nothing changes
  EPDSetOperationInt(r, kOpAcd, -7);
  EXPECT_STREQ(r->tail->opcode, "acd");
  // Five operations lose the first c0 and both acd entries, then gain one acd: 5 - 1 - 2 + 1 = 3.
  EXPECT_EQ(EPDOperationCount(r), 3);
  t = EPDEncode(r);
  EXPECT_STREQ(t, "4k3/8/8/8/8/8/8/4K3 w - - acd -7; c0 \"b\"; id x;");
  EPDMemoryFree(t);
  EPDFreeRecord(r);

  // A record never given a colour writes the third colour entry.
  EpdRecord* fresh = EPDNewRecord();
  t = EPDEncode(fresh);
  EXPECT_STREQ(t, "8/8/8/8/8/8/8/8 - - -");
  EPDMemoryFree(t);
  EPDFreeRecord(fresh);
}

TEST(EpdRecord, KitPositionRoundTrip) {
  KitStartup();
  EpdRecord* r = DecodeEpdRecord("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 hmvc 7; fmvn 31;");
  ASSERT_NE(r, nullptr);
  KitLoadFromRecord(r);
  EXPECT_EQ(kit.position.clock, 7);
  EXPECT_EQ(kit.position.move_number, 31);
  EXPECT_EQ(kit.position.king_square[0], 4);
  EXPECT_EQ(kit.position.king_square[1], 60);
  EpdRecord* back = KitMakeRecord();
  char* a = EPDEncode(back);
  char* b = EncodeKitPosition();
  // The clock of 7 and move number 31 are in the kit but not in this text: the record made from
  // the kit carries no hmvc or fmvn operation.
  EXPECT_STREQ(a, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6");
  EXPECT_STREQ(a, b);
  EPDMemoryFree(a);
  EPDMemoryFree(b);
  EPDFreeRecord(back);
  EPDFreeRecord(r);
  // Numbers beyond the fields are clamped, not overflowed.
  r = DecodeEpdRecord("4k3/8/8/8/8/8/8/4K3 w - - hmvc 99999999999999999999; fmvn -5;");
  ASSERT_NE(r, nullptr);
  KitLoadFromRecord(r);
  // The twenty-digit number does not fit even in 64 bits, so the limit has to hold while the
  // digits are being read, not just when the field is stored.
  EXPECT_EQ(kit.position.clock, 32767);
  EXPECT_EQ(kit.position.move_number, 1);
  EPDFreeRecord(r);
  // At the top of their range the counters stay there through quiet moves.
  r = DecodeEpdRecord("4k3/8/8/8/8/8/8/4K3 b - - hmvc 32766; fmvn 32767;");
  ASSERT_NE(r, nullptr);
  KitLoadFromRecord(r);
  EPDFreeRecord(r);
  // Only kings are on the board, so each move is quiet and would raise the clock. Black makes the
  // first and third moves, so without the limit both counters would end at 32769.
  for (int k = 0; k < 3; ++k) {
    GenerateKitMoves();
    EPDExecute(&KitCurrentList()[0]);
  }
  EXPECT_EQ(kit.position.clock, 32767);
  EXPECT_EQ(kit.position.move_number, 32767);
  UndoAllKitMoves();
  // Undoing has to restore the saved value: counting down three from 32767 would give 32764.
  EXPECT_EQ(kit.position.clock, 32766);
  KitShutdown();
}

TEST(KitGames, TagsMovesAndTokens) {
  KitStartup();
  KitGame* g = KitNewGame();
  EXPECT_EQ(g->termination, 3);
  EXPECT_EQ(KitFindTag("Round"), 3);
  EXPECT_EQ(KitFindTag("round"), -1);
  KitSetTag(g, KitFindTag("White"), "Somebody");
  EXPECT_STREQ(KitGetTag(g, 4), "Somebody");
  EXPECT_STREQ(KitGetTag(g, 0), "");
  // No position is loaded in this test; the move comes from the list that is current after
  // start-up.
  KitAppendPlayedMove(g, KitCurrentList()[0]);
  ASSERT_NE(g->head, nullptr);
  // Two squares share a byte, the lower one in the low four bits. Byte 1 therefore holds squares 2
  // and 3, the bishop on c1 and the queen on d1.
  EXPECT_EQ(g->head->packed_board[1], KitCode(kKitWhite, kKitBishop) | (KitCode(kKitWhite, kKitQueen) << 4));
  KitSetTermination(g, 2);
  EXPECT_STREQ(kKitTerminations[g->termination], "1/2-1/2");
  // Runs of blanks, tabs and the newline separate tokens, and those at either end add no empty
  // token.
  EXPECT_EQ(KitTokenize("  epdpfga   in.epd\tout.epd \n"), 3);
  EXPECT_STREQ(kit.tokens->next->text, "in.epd");
  KitNewGame();  // freed by the shutdown with the rest
  KitShutdown();
}

// Appending accepts the kind -1 without complaint; the fault comes only when EPDEncode has to
// choose how to write the operand. That call ends the process, so nothing after it would run and
// the record is not freed.
void EncodeUnsetOperand() {
  EpdRecord* r = EPDNewRecord();
  EpdOperation* op = EPDNewOperation("c0");
  EPDAppendOperand(op, -1, "x");
  EPDAppendOperation(r, op);
  EPDEncode(r);
}

TEST(EpdRecordDeathTest, UnsetOperandKindIsASwitchFault) {
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
  // program. The pattern is matched against what the child wrote to stderr.
  EXPECT_EXIT(EncodeUnsetOperand(), ::testing::ExitedWithCode(1),
              "Switch fault detected\\.\nEPD Fatal error: EPDEncode\\.");
}

}  // namespace
}  // namespace tolvak
