// Opening books in the Polyglot format (16-byte big-endian entries sorted by key: key,
// move, weight, learn), and the repertoire built into the program, which is kept in the
// same in-memory form. Either can stand in for book.bin as the main book.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/search_state.h"
#include "book/book.h"

namespace tolvak {

struct PolyglotEntry {
  uint64_t key;
  uint16_t move;  // to-file 0-2, to-rank 3-5, from-file 6-8, from-rank 9-11, promotion 12-14
  uint16_t weight;
  uint32_t learn;
};
constexpr int kPolyglotEntryBytes = 16;

struct PolyglotBook {
  std::vector<PolyglotEntry> entries;  // ascending by key
  char origin[192];                    // the file name, or a description of the built-in book
};

// The key of the position at `ply` with `side` to move. The en-passant file counts only
// when a pawn of the side to move stands beside the pawn that has just moved two squares.
uint64_t PolyglotKey(const SearchState& st, int ply, int side);

// Whether these bytes are a Polyglot book: a whole number of entries, keys never
// decreasing, and every move a move between two squares with a known promotion code.
bool LooksLikePolyglot(const unsigned char* data, size_t size);
// Reads a Polyglot file whole. False when it cannot be read or is not one.
bool LoadPolyglotFile(const char* name, PolyglotBook* book);
// The entries of one key: [*first, *first + count).
int FindPolyglotEntries(const PolyglotBook& book, uint64_t key, const PolyglotEntry** first);

// The legal move at `ply` that a Polyglot move word names (castling is written as the
// king taking its own rook), or 0. And the word of a move.
Move PolyglotToMove(SearchState& st, int ply, int side, uint16_t word);
uint16_t MoveToPolyglot(Move m);

// How an entry looks in this program's book records: the weight becomes the count;
// the format has no result flags, so both "won" flags are set and no move is screened
// for results; a weight of 0 means "never play" ("??").
uint32_t PolyglotStatus(uint16_t weight);

// The book records (this program's keys) of the legal moves the book holds for the
// position at `ply`. Returns their number.
int PolyglotCluster(const PolyglotBook& book, SearchState& st, int ply, int side, BookCluster* out);

// The main book when it is a Polyglot file or the built-in repertoire (book.bin then
// stays closed); nullptr otherwise.
extern const PolyglotBook* polyglot_main_book;
// Whether the book is consulted at all: book.bin or an in-memory book is open.
bool MainBookOpen();
// Makes `book` (kept by the caller) the main book in place of book.bin.
void UsePolyglotMainBook(const PolyglotBook* book);

// The built-in repertoire: built once from the PGN text carried in the program.
const PolyglotBook& BuiltInBook();
// Builds an in-memory book from PGN move text: every move of every game counts once in
// its entry's weight. Returns the number of moves that could not be read.
int BuildBookFromPgn(const char* text, PolyglotBook* book);

// Visits every position the book reaches from the start position by its own moves
// (each position once, to at most `max_plies` plies) with its records.
struct PolyglotVisit {
  SearchState* st;
  int ply;
  int side;
  const BookCluster* cluster;
};
template <typename F>
void WalkPolyglotBook(const PolyglotBook& book, int max_plies, F&& visit);
void WalkPolyglotBookImpl(const PolyglotBook& book, int max_plies, void (*visit)(const PolyglotVisit&, void*),
                          void* context);
template <typename F>
void WalkPolyglotBook(const PolyglotBook& book, int max_plies, F&& visit) {
  WalkPolyglotBookImpl(
      book, max_plies, [](const PolyglotVisit& v, void* c) { (*static_cast<F*>(c))(v); }, &visit);
}

// Writes the book as this program's book.bin format (records from PolyglotCluster, learn
// 0) to `output`. Returns the number of records written, -1 when the file cannot be
// written; *positions gets the number of positions.
long ConvertPolyglotBook(const PolyglotBook& book, const char* output, long* positions);

}  // namespace tolvak
