// Polyglot books: keys, entries, moves, and their use as the main book.
#include "book/polyglot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "board/board.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

// Computes Polyglot position keys, loads a book file into memory and turns its entries into this
// program's book records. A lookup goes from key to a run of entries by binary search, from each
// move word to a legal move by generating moves, and from that move to a record key by making it
// on the board. The walk repeats this lookup depth first from the start position. Lookup and walk
// change one shared search state, so a DoMove must be matched by an UndoMove at the same ply.
const uint64_t kPolyglotRandom[781] = {
#include "book/polyglot_random.inc"
};
// The first 12 * 64 = 768 numbers belong to men on squares. Four for castling, eight for
// en-passant files and one for the side to move follow, which makes 781.
constexpr int kCastleRandom = 768;
constexpr int kEnPassantRandom = 772;
constexpr int kWhiteToMoveRandom = 780;

// Kind of a man in the format's table: black pawn 0, white pawn 1, black knight 2, ...
// white king 11.
int PolyglotKind(int code) {
  int type = 0;
  switch (code < 0 ? -code : code) {
    case PAWN: type = 0; break;
    case KNIGHT: type = 1; break;
    case BISHOP: type = 2; break;
    case ROOK: type = 3; break;
    case QUEEN: type = 4; break;
    // Code 0, an empty square, would also end here, so the caller has to skip empty squares first.
    default: type = 5; break;  // king
  }
  // The sign of a board code is its colour: a white knight gives 2 * 1 + 1 = 3, a black one 2.
  return 2 * type + (code > 0 ? 1 : 0);
}

// Builds the value from the most significant byte down, so the result does not depend on the
// host's byte order. Bytes 12 34 (hex) give 0x1234; eight bytes are the limit.
uint64_t ReadBig(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

bool MoveWordPlausible(uint16_t w) {
  const int to = w & 63, from = (w >> 6) & 63, promote = (w >> 12) & 7;
  // A zero word fails here because both squares are a1. Castling passes, since the king's and the
  // rook's squares differ.
  return from != to && promote <= 4 && !(w & 0x8000);
}

}  // namespace

// The men come from st.pos, but the castling and en-passant state from ply_state[ply], so the
// board must stand at exactly that ply.
uint64_t PolyglotKey(const SearchState& st, int ply, int side) {
  uint64_t key = 0;
  const int8_t* board = st.pos.board;
  for (int sq = 0; sq < 64; ++sq)
    if (board[sq]) key ^= kPolyglotRandom[64 * PolyglotKind(board[sq]) + sq];
  const PlyState& ps = st.ply_state[ply];
  // The sign is tested first because a negative value such as -1 has both low bits set and would
  // count as two rights.
  if (ps.castle_white > 0 && (ps.castle_white & 1)) key ^= kPolyglotRandom[kCastleRandom + 0];
  if (ps.castle_white > 0 && (ps.castle_white & 2)) key ^= kPolyglotRandom[kCastleRandom + 1];
  if (ps.castle_black > 0 && (ps.castle_black & 1)) key ^= kPolyglotRandom[kCastleRandom + 2];
  if (ps.castle_black > 0 && (ps.castle_black & 2)) key ^= kPolyglotRandom[kCastleRandom + 3];
  if (ps.ep_square) {
    const int file = File(ps.ep_square);
    // The pawn that moved two squares, and the men beside it that could take it.
    const int pawn_square = side == kWhite ? ps.ep_square - 8 : ps.ep_square + 8;
    const int own_pawn = side == kWhite ? PAWN : -PAWN;
    // The file tests stop a wrap to another rank: beside a pawn on a5 (32), square 31 is h4. With
    // White to move and e6 (44) as the en-passant square, the pawn is on 36 and the squares looked
    // at are 35 and 37.
    const bool left = file > 0 && board[pawn_square - 1] == own_pawn;
    const bool right = file < 7 && board[pawn_square + 1] == own_pawn;
    if (left || right) key ^= kPolyglotRandom[kEnPassantRandom + file];
  }
  if (side == kWhite) key ^= kPolyglotRandom[kWhiteToMoveRandom];
  return key;
}

bool LooksLikePolyglot(const unsigned char* data, size_t size) {
  if (size == 0 || size % kPolyglotEntryBytes != 0) return false;
  uint64_t previous = 0;
  for (size_t at = 0; at < size; at += kPolyglotEntryBytes) {
    const uint64_t key = ReadBig(data + at, 8);
    // Equal keys pass, because a position with several book moves has one entry for each.
    // FindPolyglotEntries relies on this order.
    if (key < previous) return false;
    if (!MoveWordPlausible(static_cast<uint16_t>(ReadBig(data + at + 8, 2)))) return false;
    previous = key;
  }
  return true;
}

bool LoadPolyglotFile(const char* name, PolyglotBook* book) {
  // Only a regular file: a named pipe would block the open, a device read without end.
  struct stat info;
  if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // Nothing in *book has been changed up to here, so a failed load leaves the caller's former book
  // whole.
  if (failed || !LooksLikePolyglot(bytes.data(), bytes.size())) return false;
  book->entries.clear();
  book->entries.reserve(bytes.size() / kPolyglotEntryBytes);
  for (size_t at = 0; at < bytes.size(); at += kPolyglotEntryBytes) {
    const unsigned char* p = bytes.data() + at;
    book->entries.push_back({ReadBig(p, 8), static_cast<uint16_t>(ReadBig(p + 8, 2)),
                             static_cast<uint16_t>(ReadBig(p + 10, 2)), static_cast<uint32_t>(ReadBig(p + 12, 4))});
  }
  std::snprintf(book->origin, sizeof book->origin, "%s", name);
  return true;
}

// When the key is absent the result is 0 and *first points to where the key would stand, possibly
// past the end, so it must not be read then.
int FindPolyglotEntries(const PolyglotBook& book, uint64_t key, const PolyglotEntry** first) {
  const auto lower = std::lower_bound(book.entries.begin(), book.entries.end(), key,
                                      [](const PolyglotEntry& e, uint64_t k) { return e.key < k; });
  auto upper = lower;
  while (upper != book.entries.end() && upper->key == key) ++upper;
  *first = book.entries.data() + (lower - book.entries.begin());
  return static_cast<int>(upper - lower);
}

// For e2-e4 the word is 4 + (3 << 3) + (4 << 6) + (1 << 9) = 796. Castling e1-g1 is written as
// e1-h1 and e1-c1 as e1-a1.
uint16_t MoveToPolyglot(Move m) {
  int from = MoveFrom(m), to = MoveTo(m);
  // Castling: the king "takes" its own rook.
  if (MovePiece(m) == KING && (from == E1 || from == E8) && (to - from == 2 || from - to == 2))
    to = to > from ? from + 3 : from - 4;
  // Piece codes 2, 5, 6 and 7 become 1 to 4; a move without promotion has code 0 and leaves these
  // bits clear.
  static const int kPromotion[8] = {0, 0, 1, 0, 0, 2, 3, 4};  // by piece code
  return static_cast<uint16_t>(File(to) | (Rank(to) << 3) | (File(from) << 6) | (Rank(from) << 9) |
                               (kPromotion[MovePromote(m)] << 12));
}

// Encodes the generated moves and compares words instead of decoding the word, so castling,
// captures and promotions need no special case here.
Move PolyglotToMove(SearchState& st, int ply, int side, uint16_t word) {
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, ply, side, list);
  end = GenNonCaptures(st, ply, side, end);
  for (Move* p = list; p < end; ++p) {
    if (MoveToPolyglot(*p) != word) continue;
    DoMove(st, ply, *p, side);
    const bool legal = !InCheck(st, side);
    // Taken back before the result is used, so the position is unchanged whether or not the move
    // was legal.
    UndoMove(st, ply, *p, side);
    if (legal) return *p;
  }
  return 0;
}

uint32_t PolyglotStatus(uint16_t weight) {
  uint32_t flags = kBookWhiteWon | kBookBlackWon;
  if (weight == 0) flags |= kBookNever;
  // Flags fill the top byte and the count the low 24 bits, the layout that the masks in
  // PolyglotCluster take apart.
  return flags << 24 | weight;
}

int PolyglotCluster(const PolyglotBook& book, SearchState& st, int ply, int side, BookCluster* out) {
  out->offset = 0;
  out->stored = 0;
  out->count = 0;
  const PolyglotEntry* first = nullptr;
  const int n = FindPolyglotEntries(book, PolyglotKey(st, ply, side), &first);
  // A record's key is made from the hashes before and after the move, so the old hash must be
  // saved before the first DoMove.
  const uint64_t before = st.pos.hash_key;
  for (int i = 0; i < n && out->count < kBookClusterCapacity; ++i) {
    const Move m = PolyglotToMove(st, ply, side, first[i].move);
    if (!m) continue;  // a key clash or a damaged entry: no legal move of this position
    DoMove(st, ply, m, side);
    const uint64_t key = BookKeyFromHashes(before, st.pos.hash_key, side);
    UndoMove(st, ply, m, side);
    // The same move twice (a file merged from two books): the weights add up.
    if (BookRecord* r = FindBookRecord(*out, key)) {
      // The cap keeps a large sum from running into the flag byte above it.
      const uint32_t count = std::min<uint32_t>(BookRecordCount(*r) + first[i].weight, 0xFFFFFF);
      // The flags are combined with AND, so "never play" survives only if both copies have weight
      // 0. Weights 0 and 5 give count 5 without that flag.
      r->status = (PolyglotStatus(first[i].weight) & (r->status & 0xFF000000u)) | count;
      continue;
    }
    out->records[out->count++] = {key, PolyglotStatus(first[i].weight), 0.0f};
  }
  out->stored = out->count;
  return out->count;
}

const PolyglotBook* polyglot_main_book = nullptr;

void UsePolyglotMainBook(const PolyglotBook* book) { polyglot_main_book = book; }

bool MainBookOpen() { return open_files.book_file != nullptr || polyglot_main_book != nullptr; }

void WalkPolyglotBookImpl(const PolyglotBook& book, int max_plies, void (*visit)(const PolyglotVisit&, void*),
                          void* context) {
  if (max_plies > kPlyStates - 2) max_plies = kPlyStates - 2;
  std::unique_ptr<SearchState> st(new SearchState());
  const char* start[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-"};
  LoadFen(*st, 4, start, false);
  std::unordered_set<uint64_t> seen;
  std::vector<BookCluster> clusters(static_cast<size_t>(max_plies) + 1);
  // Depth first, one cluster per ply: the moves of each position are made in turn.
  struct Frame {
    int next;
  };
  std::vector<Frame> frames(static_cast<size_t>(max_plies) + 1);
  std::vector<Move> moves(static_cast<size_t>(max_plies) + 1);
  // True means a new position with book moves, already shown to the visitor. On false the caller
  // must take back the move that led here.
  auto enter = [&](int ply, int side) {
    // The key is noted before the book is asked, so transpositions and repeated positions stop
    // here, including those without book moves.
    if (!seen.insert(PolyglotKey(*st, ply, side)).second) return false;
    PolyglotCluster(book, *st, ply, side, &clusters[ply]);
    if (clusters[ply].count == 0) return false;
    visit({st.get(), ply, side, &clusters[ply]}, context);
    frames[ply].next = 0;
    return true;
  };
  if (!enter(0, kWhite)) return;
  int ply = 0;
  while (ply >= 0) {
    const int side = ply % 2 == 0 ? kWhite : kBlack;
    BookCluster& c = clusters[ply];
    bool descended = false;
    while (frames[ply].next < c.count && !descended) {
      // The counter moves on before the descent, so the walk resumes with the next record when it
      // comes back to this ply.
      const uint64_t key = c.records[frames[ply].next++].key;
      if (ply >= max_plies) continue;
      // The record's move: the legal move whose key it is.
      Move list[kMaxGeneratedMoves];
      Move* end = GenCaptures(*st, ply, side, list);
      end = GenNonCaptures(*st, ply, side, end);
      for (Move* p = list; p < end; ++p) {
        if (BookKeyOfMove(*st, ply, side, *p) != key) continue;
        DoMove(*st, ply, *p, side);
        if (InCheck(*st, side)) {
          UndoMove(*st, ply, *p, side);
          continue;
        }
        // Kept because the move stays on the board during the descent and is needed again to undo
        // it.
        moves[ply] = *p;
        if (enter(ply + 1, Flip(side))) {
          descended = true;
        } else {
          UndoMove(*st, ply, *p, side);
        }
        break;
      }
    }
    if (descended) {
      ++ply;
      continue;
    }
    --ply;
    // Returning to a ply takes back the move that left it. At ply -1 the start position is done
    // and no move is left to undo.
    if (ply >= 0) UndoMove(*st, ply, moves[ply], ply % 2 == 0 ? kWhite : kBlack);
  }
}

}  // namespace tolvak
