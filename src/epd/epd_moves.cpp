// Kit move generation, execution with history, take-back, legality and tree counts.
// Every list lives on the one preallocated move tree and every saved state on the
// preallocated history stacks, so generating and executing never allocates.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "epd/epd_kit.h"

namespace tolvak {

// Plays chess on the single global `kit`. EPDGeneratePL writes pseudo-legal moves into the current
// window of the move tree; EPDExecute saves the state and that window, plays one of the moves and
// opens an empty window just above; UndoKitMove brings both back, so lists nest like a stack.
// GenerateKitMoves builds on these three to drop illegal moves and to mark SAN needs, mates and
// stalemates. The set-up routines leave the list empty, so moves must be generated before one can
// be played.
KitState kit;

namespace {

// The fields that cannot be worked out backwards from the move. The board is not saved, because
// UndoKitMove rebuilds it from the move itself.
struct SavedState {
  int16_t active, castling, ep_square, clock, move_number, king_square[2];
};
// The window to return to and the move played from it. `current` points into the tree, so that
// entry must stay in place and unchanged, flags aside, until the move is taken back.
struct SavedList {
  int base, count;
  KitMove* current;
};
// Trial executions (legality and mate tests, tree counts) sit above the played
// moves, so the room for them is kept beyond the played-move limit.
constexpr int kTrialRoom = 64;
SavedState saved_state[kKitHistorySize + kTrialRoom];
SavedList saved_list[kKitHistorySize + kTrialRoom];
// Number of open TrialScopes. EPDExecute subtracts it from kit.executed, so trials do not use up
// the played-move limit. With 511 moves played, a first trial counts as 511 - 1 = 510 and passes,
// while a 512th played move counts as 511 and is fatal.
int trial_depth = 0;
// Open one scope for each level of trial execution, before the first EPDExecute of that level;
// leaving the block closes it.
struct TrialScope {
  TrialScope() { ++trial_depth; }
  ~TrialScope() { --trial_depth; }
};

// (file, rank) steps.
constexpr int kKnightSteps[8][2] = {{2, 1}, {1, 2}, {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}};
// Queen ray order east, north, west, south, NE, NW, SW, SE; rooks use 0-3, bishops 4-7.
constexpr int kRays[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

inline bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

inline void AddMove(int from, int to, int piece, int captured, int special) {
  int at = kit.list_base + kit.list_count;
  // EPDGeneratePL already limits where a list starts, which leaves 16384 - 16127 = 257 entries for
  // the highest one; this check guards the end of the array itself.
  if (at >= kKitTreeSize) EPDFatal("EPDGeneratePL: move tree size safety limit exceeded");
  KitMove& m = kit.tree[at];
  m.flags = 0;
  m.from = static_cast<int16_t>(from);
  m.to = static_cast<int16_t>(to);
  m.piece = static_cast<int16_t>(piece);
  m.captured = static_cast<int16_t>(captured);
  m.special = static_cast<int16_t>(special);
  ++kit.list_count;
}

void AddPawnMove(int from, int to, int piece, int captured, bool promotes) {
  if (promotes) {
    // One entry for each promotion piece, from knight up to queen, so a promotion is four separate
    // moves with the same squares.
    for (int s = kSpecialPromoN; s <= kSpecialPromoQ; ++s) AddMove(from, to, piece, captured, s);
  } else {
    AddMove(from, to, piece, captured, kSpecialNone);
  }
}

// A colour without a king gets -1, which ColourInCheck reads as never in check. With several kings
// of a colour the highest square wins.
void FindKings() {
  kit.position.king_square[0] = kit.position.king_square[1] = -1;
  for (int sq = 0; sq < 64; ++sq) {
    if (kit.position.board[sq] == KitCode(kKitWhite, kKitKing))
      kit.position.king_square[0] = static_cast<int16_t>(sq);
    if (kit.position.board[sq] == KitCode(kKitBlack, kKitKing))
      kit.position.king_square[1] = static_cast<int16_t>(sq);
  }
}

bool ColourInCheck(int colour) {
  int k = kit.position.king_square[colour];
  return k >= 0 && KitSquareAttacked(k, colour ^ 1);
}

}  // namespace

// Drops the history without taking moves back, so earlier positions can no longer be reached. The
// fields are stored unchecked; KitPositionLegal is the separate test for them.
void KitSetPosition(const int16_t board[64], int active, int castling, int ep_square, int clock,
                    int move_number) {
  std::memcpy(kit.position.board, board, sizeof kit.position.board);
  kit.position.active = static_cast<int16_t>(active);
  kit.position.castling = static_cast<int16_t>(castling);
  kit.position.ep_square = static_cast<int16_t>(ep_square);
  kit.position.clock = static_cast<int16_t>(clock);
  kit.position.move_number = static_cast<int16_t>(move_number);
  FindKings();
  kit.executed = 0;
  kit.list_base = 0;
  kit.list_count = 0;
}

void KitSetInitialPosition() {
  static constexpr char kBack[9] = "RNBQKBNR";
  int16_t board[64];
  for (int f = 0; f < 8; ++f) {
    // The index of the letter in "PNBRQK" is the piece type, so 'R' gives 3, the rook.
    int type = static_cast<int>(std::strchr(kKitPieceLetters, kBack[f]) - kKitPieceLetters);
    board[f] = static_cast<int16_t>(KitCode(kKitWhite, type));
    board[8 + f] = static_cast<int16_t>(KitCode(kKitWhite, kKitPawn));
    for (int r = 2; r < 6; ++r) board[8 * r + f] = kKitEmpty;
    board[48 + f] = static_cast<int16_t>(KitCode(kKitBlack, kKitPawn));
    board[56 + f] = static_cast<int16_t>(KitCode(kKitBlack, type));
  }
  // 15 is all four castling rights (1 + 2 + 4 + 8); there is no en passant square, the clock is 0
  // and the move number 1.
  KitSetPosition(board, kKitWhite, 15, -1, 0, 1);
}

void KitLoadFromRecord(const EpdRecord* record) {
  int16_t board[64];
  for (int sq = 0; sq < 64; ++sq) board[sq] = static_cast<int16_t>(EpdRecordSquare(*record, sq));
  // Operand texts are arbitrary: read them without overflow, within the 16-bit fields.
  auto number = [&](const char* mnemonic, int fallback, long least) {
    const EpdOperation* op = EPDFindOperation(record, mnemonic);
    if (op == nullptr || op->head == nullptr) return fallback;
    // strtol stops at the limits of long for huge numbers and gives 0 for text that is no number.
    // The clamp then turns an "fmvn" of "abc" into 1 and one of "99999" into 32767.
    long v = std::strtol(op->head->text, nullptr, 10);
    return static_cast<int>(v < least ? least : (v > 32767 ? 32767 : v));
  };
  int clock = number("hmvc", 0, 0), move_number = number("fmvn", 1, 1);
  // A record without a colour (2) is loaded as White to move, since `active` is used as an index
  // and in `us ^ 1`.
  KitSetPosition(board, record->active == kKitBlack ? kKitBlack : kKitWhite, record->castling, record->ep_square,
                 clock, move_number);
}

// Carries only the four position fields; the clock and move number are not written as operations.
// The caller owns the record.
EpdRecord* KitMakeRecord() {
  EpdRecord* r = EPDNewRecord();
  for (int sq = 0; sq < 64; ++sq) EpdRecordSetSquare(*r, sq, kit.position.board[sq]);
  r->active = kit.position.active;
  r->castling = kit.position.castling;
  r->ep_square = kit.position.ep_square;
  return r;
}

// Looks outward from the square for men of by_colour, which costs much less than generating that
// side's moves. It reads only the board, so it works whoever is to move. For e4 (28) a White pawn
// would have to stand on d3 (19) or f3 (21).
bool KitSquareAttacked(int square, int by_colour) {
  const int16_t* b = kit.position.board;
  int f = square & 7, r = square >> 3;
  // A pawn of by_colour attacks from one rank behind (from its own point of view).
  int pr = by_colour == kKitWhite ? r - 1 : r + 1;
  int pawn = KitCode(by_colour, kKitPawn);
  if (pr >= 0 && pr < 8) {
    if (f > 0 && b[8 * pr + f - 1] == pawn) return true;
    if (f < 7 && b[8 * pr + f + 1] == pawn) return true;
  }
  int knight = KitCode(by_colour, kKitKnight), king = KitCode(by_colour, kKitKing);
  for (const auto& s : kKnightSteps) {
    int nf = f + s[0], nr = r + s[1];
    if (OnBoard(nf, nr) && b[8 * nr + nf] == knight) return true;
  }
  // The eight ray directions taken for a single step are the king's moves.
  for (int d = 0; d < 8; ++d) {
    int nf = f + kRays[d][0], nr = r + kRays[d][1];
    if (OnBoard(nf, nr) && b[8 * nr + nf] == king) return true;
  }
  int queen = KitCode(by_colour, kKitQueen);
  for (int d = 0; d < 8; ++d) {
    int mover = KitCode(by_colour, d < 4 ? kKitRook : kKitBishop);
    int nf = f + kRays[d][0], nr = r + kRays[d][1];
    while (OnBoard(nf, nr)) {
      int c = b[8 * nr + nf];
      // The first man met decides the ray: a fitting slider attacks, and anything else shields the
      // square from what stands behind it.
      if (c != kKitEmpty) {
        if (c == mover || c == queen) return true;
        break;
      }
      nf += kRays[d][0];
      nr += kRays[d][1];
    }
  }
  return false;
}

// Refills the current window from its start, so pointers to the moves it held now see new ones.
// Moves that leave the own king in check are included. Castling is the exception, being tested for
// attacks here.
void EPDGeneratePL() {
  if (kit.list_base > kKitTreeLimit) EPDFatal("EPDGeneratePL: move tree size safety limit exceeded");
  kit.list_count = 0;
  const KitPosition& p = kit.position;
  const int us = p.active, them = us ^ 1;
  for (int sq = 0; sq < 64; ++sq) {
    int code = p.board[sq];
    if (code == kKitEmpty || KitCodeColour(code) != us) continue;
    int f = sq & 7, r = sq >> 3;
    switch (KitCodeType(code)) {
      case kKitPawn: {
        int dir = us == kKitWhite ? 1 : -1;
        int start = us == kKitWhite ? 1 : 6, last = us == kKitWhite ? 7 : 0;
        int nr = r + dir;
        // A set-up may put a pawn on its last rank, from where a step would leave the board.
        if (nr < 0 || nr > 7) break;
        int ahead = 8 * nr + f;
        if (p.board[ahead] == kKitEmpty) {
          AddPawnMove(sq, ahead, code, kKitEmpty, nr == last);
          // May lie off the board for a pawn near the end; it is read only when the pawn is on its
          // start rank. Nesting it under the single step keeps a pawn from jumping over a man.
          int two = ahead + 8 * dir;
          if (r == start && p.board[two] == kKitEmpty) AddMove(sq, two, code, kKitEmpty, kSpecialNone);
        }
        for (int df : {-1, 1}) {
          int nf = f + df;
          if (nf < 0 || nf > 7) continue;
          int to = 8 * nr + nf, c = p.board[to];
          if (c != kKitEmpty && KitCodeColour(c) == them) AddPawnMove(sq, to, code, c, nr == last);
        }
        for (int df : {-1, 1}) {
          int nf = f + df;
          if (nf < 0 || nf > 7) continue;
          int to = 8 * nr + nf;
          // The pawn taken must be there: a record may name any square, and taking
          // back a capture of a missing pawn would leave one on the board.
          if (to == p.ep_square && p.board[to] == kKitEmpty && p.board[8 * r + nf] == KitCode(them, kKitPawn))
            AddMove(sq, to, code, KitCode(them, kKitPawn), kSpecialEnPassant);
        }
        break;
      }
      case kKitKnight:
        for (const auto& s : kKnightSteps) {
          int nf = f + s[0], nr = r + s[1];
          if (!OnBoard(nf, nr)) continue;
          int to = 8 * nr + nf, c = p.board[to];
          if (c == kKitEmpty || KitCodeColour(c) == them) AddMove(sq, to, code, c, kSpecialNone);
        }
        break;
      case kKitBishop:
      case kKitRook:
      case kKitQueen: {
        int type = KitCodeType(code);
        // Picks the slice of kRays: bishop 4 to 7, rook 0 to 3, queen 0 to 7.
        int d0 = type == kKitBishop ? 4 : 0, d1 = type == kKitRook ? 4 : 8;
        for (int d = d0; d < d1; ++d) {
          int nf = f + kRays[d][0], nr = r + kRays[d][1];
          while (OnBoard(nf, nr)) {
            int to = 8 * nr + nf, c = p.board[to];
            if (c != kKitEmpty) {
              if (KitCodeColour(c) == them) AddMove(sq, to, code, c, kSpecialNone);
              break;
            }
            AddMove(sq, to, code, kKitEmpty, kSpecialNone);
            nf += kRays[d][0];
            nr += kRays[d][1];
          }
        }
        break;
      }
      case kKitKing: {
        for (const auto& s : kRays) {
          int nf = f + s[0], nr = r + s[1];
          if (!OnBoard(nf, nr)) continue;
          int to = 8 * nr + nf, c = p.board[to];
          if (c == kKitEmpty || KitCodeColour(c) == them) AddMove(sq, to, code, c, kSpecialNone);
        }
        int home = us == kKitWhite ? 4 : 60;
        // Rights alone do not prove where the king is, so castling is tried only from e1 (4) or e8
        // (60).
        if (sq != home) break;
        int ks = us == kKitWhite ? kCastleWK : kCastleBK, qs = us == kKitWhite ? kCastleWQ : kCastleBQ;
        // The rook must stand at home too: a right without its rook (an illegal set-up)
        // would otherwise make a rook appear.
        const int rook = KitCode(us, kKitRook);
        // The king may not castle out of, through or into check. The crossed square has to be
        // tested here, because the trial in GenerateKitMoves sees only where the king ends.
        if ((p.castling & ks) && p.board[home + 3] == rook && !KitSquareAttacked(home, them) && p.board[home + 1] == kKitEmpty &&
            p.board[home + 2] == kKitEmpty && !KitSquareAttacked(home + 1, them) &&
            !KitSquareAttacked(home + 2, them))
          AddMove(home, home + 2, code, kKitEmpty, kSpecialCastleK);
        // The square next to the rook (home - 3) must be empty for the rook to pass, but it may be
        // attacked, as the king never crosses it.
        if ((p.castling & qs) && p.board[home - 4] == rook && !KitSquareAttacked(home, them) && p.board[home - 1] == kKitEmpty &&
            p.board[home - 2] == kKitEmpty && p.board[home - 3] == kKitEmpty &&
            !KitSquareAttacked(home - 1, them) && !KitSquareAttacked(home - 2, them))
          AddMove(home, home - 2, code, kKitEmpty, kSpecialCastleQ);
        break;
      }
      default:
        break;
    }
  }
}

// Also plays a pseudo-legal move that exposes the own king, and marks it kMoveIllegal; dropping
// such moves is left to the caller. The flags are added to the list entry, where they outlive the
// take-back.
void EPDExecute(KitMove* move) {
  // The first test limits played moves, the second keeps trials inside the arrays. Both come
  // before anything is written.
  if (kit.executed - trial_depth >= kKitHistorySize - 1 || kit.executed >= kKitHistorySize + kTrialRoom)
    EPDFatal("EPDExecute: played move history overflow");
  KitPosition& p = kit.position;
  SavedState& s = saved_state[kit.executed];
  s = {p.active, p.castling, p.ep_square, p.clock, p.move_number, {p.king_square[0], p.king_square[1]}};
  saved_list[kit.executed] = {kit.list_base, kit.list_count, move};
  ++kit.executed;
  move->flags |= kMoveExecuted;

  const int us = KitCodeColour(move->piece);
  const int from = move->from, to = move->to;
  p.board[from] = kKitEmpty;
  p.board[to] = move->piece;
  switch (move->special) {
    case kSpecialEnPassant:
      // The captured pawn stands behind the target square, not on it: White taking on e6 (44)
      // removes the pawn on e5 (36).
      p.board[us == kKitWhite ? to - 8 : to + 8] = kKitEmpty;
      break;
    case kSpecialCastleK:
      p.board[from + 3] = kKitEmpty;
      p.board[from + 1] = static_cast<int16_t>(KitCode(us, kKitRook));
      break;
    case kSpecialCastleQ:
      p.board[from - 4] = kKitEmpty;
      p.board[from - 1] = static_cast<int16_t>(KitCode(us, kKitRook));
      break;
    case kSpecialPromoN:
    case kSpecialPromoB:
    case kSpecialPromoR:
    case kSpecialPromoQ:
      // Promotion codes run in the order of the piece types, so kSpecialPromoQ gives 1 + 7 - 4 =
      // 4, the queen.
      p.board[to] = static_cast<int16_t>(KitCode(us, kKitKnight + move->special - kSpecialPromoN));
      break;
    default:
      break;
  }
  p.active = static_cast<int16_t>(us ^ 1);
  // Either end counts, because a right is lost when its rook moves and also when it is captured at
  // home. A rook going from h1 (7) to h8 (63) clears bits 1 and 4, turning 15 into 10.
  auto touches = [&](int sq) { return from == sq || to == sq; };
  if (from == 4 || touches(7)) p.castling &= ~kCastleWK;
  if (from == 4 || touches(0)) p.castling &= ~kCastleWQ;
  if (from == 60 || touches(63)) p.castling &= ~kCastleBK;
  if (from == 60 || touches(56)) p.castling &= ~kCastleBQ;
  const bool pawn = KitCodeType(move->piece) == kKitPawn;
  // A difference of 16 occurs only for the double step. The square between is the mean: e2 (12) to
  // e4 (28) gives 20, e3. It is set even when no enemy pawn could capture there.
  p.ep_square = (pawn && (to - from == 16 || from - to == 16)) ? static_cast<int16_t>((from + to) / 2) : int16_t{-1};
  // Both counters stop at the top of their 16 bits rather than wrap to negative.
  if (move->captured == kKitEmpty && !pawn) {
    if (p.clock < INT16_MAX) ++p.clock;
  } else {
    p.clock = 0;
  }
  // `active` has already changed sides, so White to move means that Black has just completed a
  // full move.
  if (p.active == kKitWhite && p.move_number < INT16_MAX) ++p.move_number;
  if (KitCodeType(move->piece) == kKitKing) p.king_square[us] = static_cast<int16_t>(to);
  // Both checks need the finished board and the new king square, so they come last.
  if (ColourInCheck(p.active)) move->flags |= kMoveCheck;
  if (ColourInCheck(us)) move->flags |= kMoveIllegal;
  // The next list starts right above this one, which keeps this one intact for the take-back and
  // for loops still walking it.
  kit.list_base += kit.list_count;
  kit.list_count = 0;
}

// Does nothing with an empty history. The move's flags, kMoveExecuted among them, are left for the
// caller to clear.
void UndoKitMove() {
  if (kit.executed == 0) return;
  --kit.executed;
  const SavedState& s = saved_state[kit.executed];
  const SavedList& l = saved_list[kit.executed];
  const KitMove* move = l.current;
  KitPosition& p = kit.position;
  const int us = KitCodeColour(move->piece);
  const int from = move->from, to = move->to;
  // `piece` is the man as it was before the move, so this also turns a promoted piece back into
  // its pawn.
  p.board[from] = move->piece;
  switch (move->special) {
    case kSpecialEnPassant:
      p.board[to] = kKitEmpty;
      p.board[us == kKitWhite ? to - 8 : to + 8] = move->captured;
      break;
    case kSpecialCastleK:
      p.board[to] = kKitEmpty;
      p.board[from + 1] = kKitEmpty;
      p.board[from + 3] = static_cast<int16_t>(KitCode(us, kKitRook));
      break;
    case kSpecialCastleQ:
      p.board[to] = kKitEmpty;
      p.board[from - 1] = kKitEmpty;
      p.board[from - 4] = static_cast<int16_t>(KitCode(us, kKitRook));
      break;
    default:
      // For a quiet move `captured` is the empty code, so the same line clears the square or puts
      // the captured man back.
      p.board[to] = move->captured;
      break;
  }
  p.active = s.active;
  p.castling = s.castling;
  p.ep_square = s.ep_square;
  p.clock = s.clock;
  p.move_number = s.move_number;
  p.king_square[0] = s.king_square[0];
  p.king_square[1] = s.king_square[1];
  kit.list_base = l.base;
  kit.list_count = l.count;
}

void UndoAllKitMoves() {
  while (kit.executed > 0) UndoKitMove();
}

// Works in three passes: find illegal moves, mark which SAN origin parts are needed, then look one
// reply ahead for mate and stalemate. Their order matters, since an illegal move must not make
// another one ambiguous. The position and history end as they began.
void GenerateKitMoves() {
  EPDGeneratePL();
  KitMove* list = KitCurrentList();
  TrialScope trial;
  for (int i = 0; i < kit.list_count; ++i) {
    EPDExecute(&list[i]);
    UndoKitMove();
    // The trial's check and illegal flags are kept; only the executed mark is taken off, because
    // the move is no longer on the board.
    list[i].flags &= static_cast<uint16_t>(~kMoveExecuted);
  }
  // An illegal move is overwritten by the last one, and i stays put so that the moved entry is
  // tested as well. This changes the order of the list.
  for (int i = 0; i < kit.list_count;) {
    if (list[i].flags & kMoveIllegal)
      list[i] = list[--kit.list_count];
    else
      ++i;
  }
  for (int i = 0; i < kit.list_count; ++i) {
    KitMove& m = list[i];
    int type = KitCodeType(m.piece);
    // Pawn captures and king moves are never marked with these flags.
    if (type == kKitPawn || type == kKitKing) continue;
    bool any = false, same_rank = false, same_file = false;
    for (int j = 0; j < kit.list_count; ++j) {
      const KitMove& o = list[j];
      if (j == i || o.piece != m.piece || o.to != m.to) continue;
      any = true;
      if ((o.from >> 3) == (m.from >> 3)) same_rank = true;
      if ((o.from & 7) == (m.from & 7)) same_file = true;
    }
    if (!any) continue;
    // The file is preferred and the rank is used only when the file cannot tell the pieces apart.
    // Knights on b1 and f3 going to d2 need the file; rooks on a1 and a5 going to a3 need the
    // rank. A piece with rivals on both its rank and its file gets both flags.
    if (same_rank || (!same_file && !same_rank)) m.flags |= kMoveNeedFile;
    if (same_file) m.flags |= kMoveNeedRank;
  }
  for (int i = 0; i < kit.list_count; ++i) {
    KitMove& m = list[i];
    EPDExecute(&m);
    // The replies go into the window above, so `list` and `m` stay valid.
    EPDGeneratePL();
    bool has_legal = false;
    KitMove* reply = KitCurrentList();
    TrialScope reply_trial;
    // One legal reply settles the question, so the search stops there.
    for (int j = 0; j < kit.list_count && !has_legal; ++j) {
      EPDExecute(&reply[j]);
      has_legal = (reply[j].flags & kMoveIllegal) == 0;
      UndoKitMove();
    }
    // Must be asked before the take-back, while the side to reply is still the active one.
    bool in_check = ColourInCheck(kit.position.active);
    UndoKitMove();
    m.flags &= static_cast<uint16_t>(~kMoveExecuted);
    if (!has_legal) m.flags |= in_check ? kMoveMate : static_cast<uint16_t>(kMoveStalemate | kMoveNoMoves);
  }
}

// Matches by content, so the caller may pass a copy of a move; its flags are not compared. The
// list must belong to the present position, and a move not found ends the program. On return the
// current list holds the legal replies.
void EPDExecuteUpdate(const KitMove& move) {
  KitMove* list = KitCurrentList();
  for (int i = 0; i < kit.list_count; ++i) {
    KitMove& m = list[i];
    if (m.from == move.from && m.to == move.to && m.piece == move.piece && m.captured == move.captured &&
        m.special == move.special) {
      EPDExecute(&m);
      GenerateKitMoves();
      return;
    }
  }
  EPDFatal("EPDExecuteUpdate: can't find move");
}

bool KitInCheck() { return ColourInCheck(kit.position.active); }

// Replaces the current list, as KitStalemated and KitMateInOne do, so pointers to its moves should
// not be kept across the call.
bool KitCheckmated() {
  GenerateKitMoves();
  return kit.list_count == 0 && KitInCheck();
}

bool KitStalemated() {
  GenerateKitMoves();
  return kit.list_count == 0 && !KitInCheck();
}

// The result points into the current list and holds only until that list is generated again.
const KitMove* KitMateInOne() {
  GenerateKitMoves();
  for (int i = 0; i < kit.list_count; ++i)
    if (KitCurrentList()[i].flags & kMoveMate) return &KitCurrentList()[i];
  return nullptr;
}

// True for bare kings or a single knight or bishop on the whole board. A pawn, rook or queen
// returns false, and so do two minor pieces, whatever colours or squares they have.
bool KitInsufficientMaterial() {
  int minors[2] = {0, 0}, others[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq) {
    int c = kit.position.board[sq];
    if (c < 0 || c > 11) continue;  // empty, or no man the kit knows
    int t = KitCodeType(c);
    if (t == kKitKing) continue;
    if (t == kKitKnight || t == kKitBishop) ++minors[KitCodeColour(c)]; else ++others[KitCodeColour(c)];
  }
  if (others[0] || others[1]) return false;
  int total = minors[0] + minors[1];
  return total == 0 || total == 1;
}

// Tests whether the position could be a sensible one without proving that a game can reach it. It
// uses the stored king squares only at the end, once each side is known to have exactly one king.
bool KitPositionLegal() {
  const KitPosition& p = kit.position;
  int count[2][6] = {};
  for (int sq = 0; sq < 64; ++sq) {
    int c = p.board[sq];
    if (c == kKitEmpty) continue;
    if (c < 0 || c > 11) return false;
    ++count[KitCodeColour(c)][KitCodeType(c)];
    if (KitCodeType(c) == kKitPawn && (sq < 8 || sq >= 56)) return false;
  }
  for (int side = 0; side < 2; ++side) {
    const int* n = count[side];
    if (n[kKitKing] != 1 || n[kKitPawn] > 8) return false;
    auto extra = [](int have, int normal) { return have > normal ? have - normal : 0; };
    // Men beyond the starting set must have been promoted. Three queens count as two promotions,
    // which fits with six pawns left (8 - 6 = 2) but not with seven.
    int promoted = extra(n[kKitKnight], 2) + extra(n[kKitBishop], 2) + extra(n[kKitRook], 2) + extra(n[kKitQueen], 1);
    if (promoted > 8 - n[kKitPawn]) return false;
  }
  const int wk = KitCode(kKitWhite, kKitKing), wr = KitCode(kKitWhite, kKitRook);
  const int bk = KitCode(kKitBlack, kKitKing), br = KitCode(kKitBlack, kKitRook);
  if ((p.castling & kCastleWK) && (p.board[4] != wk || p.board[7] != wr)) return false;
  if ((p.castling & kCastleWQ) && (p.board[4] != wk || p.board[0] != wr)) return false;
  if ((p.castling & kCastleBK) && (p.board[60] != bk || p.board[63] != br)) return false;
  if ((p.castling & kCastleBQ) && (p.board[60] != bk || p.board[56] != br)) return false;
  // The square must look like the one just skipped by a double step. After e7-e5 it is e6 (44),
  // with the Black pawn on e5 (36) and its origin e7 (52) empty.
  if (p.ep_square != -1) {
    int ep = p.ep_square;
    if (ep < 0 || ep > 63) return false;
    if (p.active == kKitWhite) {
      if ((ep >> 3) != 5 || p.board[ep - 8] != KitCode(kKitBlack, kKitPawn) || p.board[ep] != kKitEmpty ||
          p.board[ep + 8] != kKitEmpty)
        return false;
    } else {
      if ((ep >> 3) != 2 || p.board[ep + 8] != KitCode(kKitWhite, kKitPawn) || p.board[ep] != kKitEmpty ||
          p.board[ep - 8] != kKitEmpty)
        return false;
    }
  }
  // The side that has just moved may not have left its king where it can be taken.
  return !ColourInCheck(p.active ^ 1);
}

namespace {

// Counts move sequences, not distinct positions, so transpositions count again. The starting
// position gives 20 at depth 1 and 400 at depth 2; depth 0 or less counts as 1.
uint64_t CountLeaves(int depth) {
  if (depth <= 0) return 1;
  TrialScope trial;
  EPDGeneratePL();
  uint64_t total = 0;
  KitMove* list = KitCurrentList();
  const int n = kit.list_count;
  for (int i = 0; i < n; ++i) {
    EPDExecute(&list[i]);
    // The illegal flag is set by EPDExecute, so it can be read only after the move has been
    // played.
    if (!(list[i].flags & kMoveIllegal)) total += CountLeaves(depth - 1);
    UndoKitMove();
    // Clears the trial's marks, so the entry is as EPDGeneratePL wrote it.
    list[i].flags = 0;
  }
  return total;
}

}  // namespace

// At depth 0 the current list is left alone. Deeper counts rebuild it, so pointers to its moves no
// longer name the same moves.
uint64_t CountKitPositions(int depth) {
  uint64_t total = CountLeaves(depth);
  // The count leaves the caller a legal list, not the pseudo-legal one it built.
  if (depth > 0) GenerateKitMoves();
  return total;
}

}  // namespace tolvak
