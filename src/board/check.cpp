// CheckPosition: every field recomputed from scratch and compared; the report
// names each disagreement, and the program stops when there is one.
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/output.h"

namespace tolvak {
namespace {

// Indexed by piece code (1 pawn, 2 knight, 3 king, 5 bishop, 6 rook, 7 queen). Pawns and kings
// weigh nothing, so they do not show in white_pieces or black_pieces.
constexpr int kPieceWeight[8] = {0, 0, 2, 0, 0, 3, 5, 9};

// Collects the outcome of one Verify run. Errors are counted whether or not `report` is set; the
// flag decides just whether they are printed.
struct Checker {
  bool report;
  int errors = 0;

  // Carries at most two numbers. Messages that need three values are printed directly by Verify,
  // which then has to raise `errors` itself.
  void Fail(const char* format, int a = 0, int b = 0) {
    ++errors;
    if (report) PrintMessage(kMsgGeneral, format, a, b);
  }

  void Picture(Bitboard good, Bitboard bad) const {
    if (!report) return;
    ConsolePrint("          good                     bad\n");
    // Rank 8 comes first, as on a diagram, and the label is the number of the row's a-file square,
    // 56 at the top and 0 at the bottom. A full row takes 45 characters, well inside the buffer.
    for (int rank = 7; rank >= 0; --rank) {
      char line[96];
      int n = std::snprintf(line, sizeof line, "  %2d ", 8 * rank);
      for (int f = 0; f < 8; ++f)
        n += std::snprintf(line + n, sizeof line - n, "%s",
                           (good & tables.square_bit[8 * rank + f]) ? "X " : "- ");
      n += std::snprintf(line + n, sizeof line - n, "     %2d ", 8 * rank);
      for (int f = 0; f < 8; ++f)
        n += std::snprintf(line + n, sizeof line - n, "%s",
                           (bad & tables.square_bit[8 * rank + f]) ? "X " : "- ");
      ConsolePrint("%s\n", line);
    }
  }

  // Two differing sets count as one error, however many squares differ.
  void Compare(Bitboard good, Bitboard bad, const char* message) {
    if (good == bad) return;
    Fail(message);
    Picture(good, bad);
  }
};

// Slider attacks from the empty-board rays, each cut after its first occupied square.
Bitboard RayAttacks(Bitboard occupied, int s, bool diagonal) {
  Bitboard result = 0;
  const Bitboard* up[2] = {diagonal ? tables.ray_plus7 : tables.ray_plus1,
                           diagonal ? tables.ray_plus9 : tables.ray_plus8};
  const Bitboard* down[2] = {diagonal ? tables.ray_minus7 : tables.ray_minus1,
                             diagonal ? tables.ray_minus9 : tables.ray_minus8};
  for (int k = 0; k < 2; ++k) {
    // On a ray towards higher squares the nearest blocker is the lowest-numbered one. Taking away
    // the blocker's own ray removes what lies behind it and keeps the blocker: from a1 with a man
    // on a4 (24), squares 8, 16 and 24 remain.
    Bitboard ray = up[k][s];
    const int first = FirstSquare(ray & occupied);
    if (first != 64) ray &= ~up[k][first];
    result |= ray;
    // Towards lower squares the nearest blocker is the highest-numbered one, hence LastSquare. A
    // result of 64 means an open ray, which stays whole; 64 must not be used as an index.
    ray = down[k][s];
    const int last = LastSquare(ray & occupied);
    if (last != 64) ray &= ~down[k][last];
    result |= ray;
  }
  return result;
}

// Runs through the numbered checks without stopping at the first failure and returns the total.
// One fault can be counted several times, so the result is useful as zero or nonzero rather than
// as a number of distinct faults. Nothing in `st` is changed.
int Verify(const SearchState& st, int ply, bool report) {
  const Position& p = st.pos;
  Checker c{report};
  const int8_t* board = p.board;
  // The king fields index tables and the board below, so they are range-checked first. If either
  // is out of range, both king sets are left empty and the direct board lookup of the kings is
  // skipped.
  const bool kings_valid = p.white_king >= 0 && p.white_king < 64 && p.black_king >= 0 && p.black_king < 64;
  const Bitboard wk = kings_valid ? tables.square_bit[p.white_king] : 0;
  const Bitboard bk = kings_valid ? tables.square_bit[p.black_king] : 0;

  // 1. Occupancies.
  c.Compare(p.w_pawn | p.w_knight | p.w_bishop | p.w_rook | p.w_queen | wk, p.white_occupied,
            "ERROR white occupied squares is bad!\n");
  c.Compare(p.b_pawn | p.b_knight | p.b_bishop | p.b_rook | p.b_queen | bk, p.black_occupied,
            "ERROR black occupied squares is bad!\n");

  // 2. Rotated occupancies from the board array.
  Bitboard l90 = 0, l45 = 0, r45 = 0, occupied = 0;
  // The rotated words hold the same men under a different bit for each square, so they are rebuilt
  // square by square. The plain `occupied` built here is used again for the slider attacks in step
  // 7.
  for (int s = 0; s < 64; ++s) {
    if (!board[s]) continue;
    occupied |= tables.square_bit[s];
    l90 |= tables.square_bit_left90[s];
    l45 |= tables.square_bit_left45[s];
    r45 |= tables.square_bit_right45[s];
  }
  c.Compare(l90, p.occupied_left90, "ERROR occupied squares (rotated left 90) is bad!\n");
  c.Compare(l45, p.occupied_left45, "ERROR occupied squares (rotated left 45) is bad!\n");
  c.Compare(r45, p.occupied_right45, "ERROR occupied squares (rotated right 45) is bad!\n");

  // 3. Slider sets.
  c.Compare(p.w_bishop | p.w_queen | p.b_bishop | p.b_queen, p.bishops_queens, "ERROR bishops_queens is bad!\n");
  c.Compare(p.w_rook | p.w_queen | p.b_rook | p.b_queen, p.rooks_queens, "ERROR rooks_queens is bad!\n");

  // 4. No square in two sets.
  const Bitboard sets[12] = {p.w_pawn, p.w_knight, p.w_bishop, p.w_rook, p.w_queen, wk,
                             p.b_pawn, p.b_knight, p.b_bishop, p.b_rook, p.b_queen, bk};
  Bitboard x = 0, u = 0;
  for (Bitboard b : sets) {
    // A square in two sets cancels out in the exclusive or but stays in the union, so the two
    // results differ. The union `u` is needed again in step 9.
    x ^= b;
    u |= b;
  }
  if (x != u) c.Fail("ERROR two pieces on same square\n");

  // 5. Material and counters, counted from the board array.
  int material = 0, pieces[2] = {}, minors[2] = {}, majors[2] = {}, pawns[2] = {}, total = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = board[s];
    if (!code) continue;
    // Kings and pawns are included, which makes 32 in the start position.
    ++total;
    const int side = code > 0 ? kWhite : kBlack;
    const int piece = std::abs(code);
    // A code beyond the queen would index past the end of the weight table. It has already been
    // counted in `total`, and step 8 reports it.
    if (piece > QUEEN) continue;
    // Material is White minus Black, so equal forces give 0. The king is left out.
    if (piece != KING) material += (code > 0 ? 1 : -1) * piece_values[piece];
    pieces[side] += kPieceWeight[piece];
    if (piece == PAWN) ++pawns[side];
    if (piece == KNIGHT || piece == BISHOP) ++minors[side];
    if (piece == ROOK) ++majors[side];
    // A queen counts as two majors: a rook and a queen make 3 majors and add 5 + 9 = 14 to the
    // side's piece weight.
    if (piece == QUEEN) majors[side] += 2;
  }
  if (material != p.material_evaluation)
    c.Fail("ERROR  material_evaluation is wrong, good=%d, bad=%d\n", material, p.material_evaluation);
  if (pieces[kWhite] != p.white_pieces) c.Fail("ERROR  white_pieces is wrong, good=%d, bad=%d\n", pieces[kWhite], p.white_pieces);
  if (minors[kWhite] != p.white_minors) c.Fail("ERROR  white_minors is wrong, good=%d, bad=%d\n", minors[kWhite], p.white_minors);
  if (majors[kWhite] != p.white_majors) c.Fail("ERROR  white_majors is wrong, good=%d, bad=%d\n", majors[kWhite], p.white_majors);
  if (pawns[kWhite] != p.white_pawns) c.Fail("ERROR  white_pawns is wrong, good=%d, bad=%d\n", pawns[kWhite], p.white_pawns);
  if (pieces[kBlack] != p.black_pieces) c.Fail("ERROR  black_pieces is wrong, good=%d, bad=%d\n", pieces[kBlack], p.black_pieces);
  if (minors[kBlack] != p.black_minors) c.Fail("ERROR  black_minors is wrong, good=%d, bad=%d\n", minors[kBlack], p.black_minors);
  if (majors[kBlack] != p.black_majors) c.Fail("ERROR  black_majors is wrong, good=%d, bad=%d\n", majors[kBlack], p.black_majors);
  if (pawns[kBlack] != p.black_pawns) c.Fail("ERROR  black_pawns is wrong, good=%d, bad=%d\n", pawns[kBlack], p.black_pawns);

  // 6. Pawns and knights on the board array.
  struct Expect {
    Bitboard set;
    int code;
    const char* message;
  };
  const Expect simple[4] = {{p.w_pawn, PAWN, "ERROR!  board[%d]=%d, should be 1\n"},
                            {p.b_pawn, -PAWN, "ERROR!  board[%d]=%d, should be -1\n"},
                            {p.w_knight, KNIGHT, "ERROR!  board[%d]=%d, should be 2\n"},
                            {p.b_knight, -KNIGHT, "ERROR!  board[%d]=%d, should be -2\n"}};
  // This goes from the sets to the board array; step 8 goes the other way. Both are needed, since
  // a stray bit and a missing bit show up in different directions.
  for (const Expect& e : simple) {
    for (Bitboard b = e.set; b;) {
      const int s = FirstSquare(b);
      b &= tables.square_clear[s];
      if (board[s] != e.code) c.Fail(e.message, s, board[s]);
    }
  }

  // 7. Sliders and kings: board codes and attack sets.
  const Expect sliders[6] = {{p.w_bishop, BISHOP, nullptr}, {p.b_bishop, -BISHOP, nullptr},
                             {p.w_rook, ROOK, nullptr},     {p.b_rook, -ROOK, nullptr},
                             {p.w_queen, QUEEN, nullptr},   {p.b_queen, -QUEEN, nullptr}};
  for (const Expect& e : sliders) {
    for (Bitboard b = e.set; b;) {
      const int s = FirstSquare(b);
      b &= tables.square_clear[s];
      if (board[s] != e.code) {
        // Counted by hand because the message takes three values, which Fail cannot carry; the
        // table's message entries are null for that reason.
        ++c.errors;
        if (report) PrintMessage(kMsgGeneral, "ERROR!  board[%d]=%d, should be %d\n", s, board[s], e.code);
      }
      const int piece = std::abs(e.code);
      if (piece == BISHOP || piece == QUEEN) {
        // The expected set uses the occupancy rebuilt from the board array, while BishopAttacks
        // works from the stored position. A queen passes through both this test and the rook test
        // below.
        const Bitboard good = RayAttacks(occupied, s, true);
        const Bitboard bad = BishopAttacks(p, s);
        if (good != bad) {
          c.Fail(piece == BISHOP ? "ERROR!  bishop attacks wrong, square=%d\n" : "ERROR!  queen attacks wrong, square=%d\n", s);
          c.Picture(good, bad);
        }
      }
      if (piece == ROOK || piece == QUEEN) {
        const Bitboard good = RayAttacks(occupied, s, false);
        const Bitboard bad = RookAttacks(p, s);
        if (good != bad) {
          c.Fail(piece == ROOK ? "ERROR!  Rook attacks wrong, square=%d\n" : "ERROR!  queen attacks wrong, square=%d\n", s);
          c.Picture(good, bad);
        }
      }
    }
  }
  // The kings last, White first: each king field's square holds that king.
  for (int side = kWhite; side >= kBlack && kings_valid; --side) {
    // White is 1 and Black is 0, so the loop counts down from White and ends at -1.
    const int code = side == kWhite ? KING : -KING;
    const int stored = side == kWhite ? p.white_king : p.black_king;
    if (board[stored] != code) {
      ++c.errors;
      if (report) PrintMessage(kMsgGeneral, "ERROR!  board[%d]=%d, should be %d\n", stored, board[stored], code);
    }
  }
  for (int side = kWhite; side >= kBlack; --side) {
    const int code = side == kWhite ? KING : -KING;
    const int stored = side == kWhite ? p.white_king : p.black_king;
    // Searches the board instead of trusting the field. A side without a king gives -1, and with
    // two kings the higher square is kept, so a field naming the lower one is reported. The stored
    // value is compared here, not used as an index, so this also runs when a king field is out of
    // range.
    int found = -1;
    for (int s = 0; s < 64; ++s) {
      if (board[s] == code) found = s;
    }
    if (found != stored) {
      c.Fail(side == kWhite ? "ERROR!  white_king is %d, should be %d\n" : "ERROR!  black_king is %d, should be %d\n",
             stored, found);
    }
  }

  // 8. Every man of the board array in the set of its code.
  static const char* const kNames[2][8] = {
      {"", "b_pawn", "b_knight", "b_king", "", "b_bishop", "b_rook", "b_queen"},
      {"", "w_pawn", "w_knight", "w_king", "", "w_bishop", "w_rook", "w_queen"}};
  for (int s = 0; s < 64; ++s) {
    const int code = board[s];
    if (!code) continue;
    const int side = code > 0 ? kWhite : kBlack;
    const int piece = std::abs(code);
    // Stays empty for a code that is no piece, so such a man fails the test below whatever the
    // sets hold.
    Bitboard set = 0;
    switch (piece) {
      case PAWN: set = side ? p.w_pawn : p.b_pawn; break;
      case KNIGHT: set = side ? p.w_knight : p.b_knight; break;
      case BISHOP: set = side ? p.w_bishop : p.b_bishop; break;
      case ROOK: set = side ? p.w_rook : p.b_rook; break;
      case QUEEN: set = side ? p.w_queen : p.b_queen; break;
      case KING: set = side ? wk : bk; break;
      default: break;
    }
    if (!(set & tables.square_bit[s])) {
      ++c.errors;
      if (report) {
        // The name table has eight entries a side, so a code above the queen is printed as "?".
        PrintMessage(kMsgGeneral, "ERROR!  %s/board[%d] don't agree!\n", piece <= QUEEN ? kNames[side][piece] : "?", s);
      }
    }
  }

  // 9. Empty squares.
  for (int s = 0; s < 64; ++s) {
    // A man that is in no set at all is counted here as well as in step 8.
    if (!(u & tables.square_bit[s]) && board[s] != 0)
      c.Fail("ERROR!  board[%d]=%d, should be 0\n", s, board[s]);
  }

  // 10. Men on the board.
  if (total != p.TotalPieces) c.Fail("ERROR!  TotalPieces is wrong, correct=%d  bad=%d\n", total, p.TotalPieces);

  // 11.-12. Signatures.
  const PlyState& ps = st.ply_state[ply];
  // Both signatures are rebuilt from nothing to catch a slip in the incremental updates. The side
  // to move is not part of either key, and the pawn key depends on pawns alone.
  uint64_t key = 0;
  uint32_t pawn_key = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = board[s];
    if (!code || std::abs(code) > QUEEN) continue;
    const int side = code > 0 ? kWhite : kBlack;
    key ^= tables.hash_piece_keys[side][std::abs(code)][s];
    if (std::abs(code) == PAWN) pawn_key ^= tables.pawn_square_keys[side][s];
  }
  // An ep_square of 0 means there is none; a1 can never be an en-passant square, so the value is
  // free for this.
  if (ps.ep_square && ps.ep_square <= 64) key ^= tables.hash_ep_keys[ps.ep_square];
  // A key goes in for each castling right that is missing, so full rights add nothing. With
  // castle_white at 2, the [0] key is added and the [1] key is not. The test for a positive value
  // comes first because a negative status such as -1 has both low bits set yet grants no right.
  if (!(ps.castle_white > 0 && (ps.castle_white & 1))) key ^= tables.hash_castle_keys[kWhite][0];
  if (!(ps.castle_white > 0 && (ps.castle_white & 2))) key ^= tables.hash_castle_keys[kWhite][1];
  if (!(ps.castle_black > 0 && (ps.castle_black & 1))) key ^= tables.hash_castle_keys[kBlack][0];
  if (!(ps.castle_black > 0 && (ps.castle_black & 2))) key ^= tables.hash_castle_keys[kBlack][1];
  if (key != p.hash_key) c.Fail("ERROR!  hash_key is bad.\n");
  if (pawn_key != p.pawn_hash_key) c.Fail("ERROR!  pawn_hash_key is bad.\n");
  return c.errors;
}

// Prints the move both as text and as raw numbers, so a damaged move can still be read. A pawn
// move from e2 to e4 shows as "Pe2e4 " with from=12 and to=28; the last character is blank without
// a promotion.
void PrintMoveFields(Move m) {
  static const char kLetters[8] = {' ', 'P', 'N', 'K', '?', 'B', 'R', 'Q'};
  char text[16];
  const int from = MoveFrom(m), to = MoveTo(m);
  std::snprintf(text, sizeof text, "%c%c%c%c%c%c", kLetters[MovePiece(m)], 'a' + File(from), '1' + Rank(from),
                'a' + File(to), '1' + Rank(to), MovePromote(m) ? kLetters[MovePromote(m)] : ' ');
  PrintMessage(kMsgAlways, "move=%s  piece=%d, from=%d, to=%d, captured=%d, promote=%d\n", text, MovePiece(m), from,
               to, MoveCaptured(m), MovePromote(m));
}

}  // namespace

// The silent form, which returns to the caller even when errors are found. `ply` must name the
// entry that belongs to the current position, because its castling and en-passant state enter the
// expected hash key.
int CountPositionErrors(const SearchState& st, int ply) { return Verify(st, ply, false); }

// Returns only when the position is consistent; otherwise it prints the report and ends the
// program with status 1. The move and the caller's name serve the report alone and play no part in
// the checks.
void CheckPosition(SearchState& st, int ply, Move m, const char* caller) {
  if (Verify(st, ply, true) == 0) return;
  PrintMessage(kMsgAlways, "processor id: cpu-%d\n", 0);
  PrintMessage(kMsgAlways, "current move:\n");
  PrintMoveFields(m);
  ShowBoardForDiagnostics(false);
  PrintMessage(kMsgAlways, "called from %s, ply=%d\n", caller ? caller : "", ply);
  PrintMessage(kMsgAlways, "node=%d\n", static_cast<int>(st.node_count));
  PrintMessage(kMsgAlways, "active path:\n");
  // Lists the moves from ply 1 up to the current one; the second bound keeps a bad `ply` from
  // running past the array.
  for (int i = 1; i <= ply && i < kPlyStates; ++i) PrintMoveFields(st.ply_move[i]);
  std::exit(1);
}

}  // namespace tolvak
