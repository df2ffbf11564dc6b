// The opening book and learning: the book file format (book.bin, books.bin), book move
// selection at the root, book creation from PGN, and book, position and result learning.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/search_state.h"
#include "board/tables.h"
#include "board/types.h"
#include "search/worker.h"

namespace tolvak {

// ---------------------------------------------------------------------------------------
// File format. Every integer is a 32-bit little-endian word, the learn value a
// little-endian IEEE single. Layout: 32768 index words (cluster offsets, <= 0 = none),
// the clusters (a count n and n 16-byte records), and the version word last.

constexpr int kBookIndexEntries = 32768;
constexpr long kBookIndexBytes = 4L * kBookIndexEntries;  // the first cluster starts here
constexpr int kBookRecordBytes = 16;
constexpr int kBookClusterCapacity = 600;  // records one read takes; longer clusters are cut
constexpr int32_t kBookVersionWord = 15 * 65536 + 20;

// Book flags: the top byte of a record's status word.
constexpr uint32_t kBookNever = 0x01;     // "??"
constexpr uint32_t kBookRarely = 0x02;    // "?"
constexpr uint32_t kBookDrawish = 0x04;   // "="
constexpr uint32_t kBookGood = 0x08;      // "!"
constexpr uint32_t kBookAlways = 0x10;    // "!!"
constexpr uint32_t kBookBlackWon = 0x20;  // occurred in a game Black won
constexpr uint32_t kBookDrawn = 0x40;     // occurred in a drawn game
constexpr uint32_t kBookWhiteWon = 0x80;  // occurred in a game White won or of unknown result

struct BookRecord {
  uint64_t key;
  uint32_t status;  // flags << 24 | count (book.bin) or play percentage (books.bin)
  float learn;      // pawns; 0 = nothing learned
};

inline uint32_t BookRecordFlags(const BookRecord& r) { return r.status >> 24; }
inline int BookRecordCount(const BookRecord& r) { return static_cast<int>(r.status & 0xFFFFFF); }

// The cluster of one position as read from a file: `offset` is where its count word
// lies (0 when the slot has none), `stored` the count found there.
struct BookCluster {
  int32_t offset;
  int32_t stored;
  int count;
  BookRecord records[kBookClusterCapacity];
};

// The top 16 bits come from the position before the move, so every move of one position
// falls into one slot; the low 48 bits from the position reached and the side that moved.
inline uint64_t BookKeyFromHashes(uint64_t before, uint64_t after, int side_moved) {
  return (before & 0xFFFF000000000000ULL) |
         ((after ^ tables.book_side_random[side_moved & 1]) & 0x0000FFFFFFFFFFFFULL);
}
// Slot (0..32767) of the position whose hash key is given, or of a book key.
inline int BookSlot(uint64_t key) { return static_cast<int>(key >> 49); }

// The book key of `m` for `side` to move at `ply` (made and taken back at that ply).
uint64_t BookKeyOfMove(SearchState& st, int ply, int side, Move m);

// Reads the cluster of the position with this hash key. False (cluster->count 0) when
// the file is absent, the slot is empty or the read fails; a cluster longer than the
// buffer yields its first kBookClusterCapacity records.
bool ReadBookCluster(FILE* file, uint64_t position_key, BookCluster* cluster);
// Writes the records of a cluster read by ReadBookCluster back in place and flushes.
bool WriteBookCluster(FILE* file, const BookCluster& cluster);
// The record of `key` in the cluster, or nullptr.
BookRecord* FindBookRecord(BookCluster& cluster, uint64_t key);
const BookRecord* FindBookRecord(const BookCluster& cluster, uint64_t key);

// Little-endian encodings of a record (16 bytes) and a word.
void EncodeBookRecord(const BookRecord& r, unsigned char out[kBookRecordBytes]);
BookRecord DecodeBookRecord(const unsigned char in[kBookRecordBytes]);
void EncodeWord(uint32_t w, unsigned char out[4]);
uint32_t DecodeWord(const unsigned char in[4]);

// Whether a version word is one this program reads (15.15 or later).
bool BookVersionAccepted(int32_t word);
// Whether the book.bin handle was opened for update (learning writes through it).
bool BookFileWritable();

// "book on": opens "<bookpath>/book.bin" (update, else read-only) and books.bin when the
// main book is not open. Returns whether book.bin is open afterwards.
bool ReopenBookFiles();
void CloseBookFiles();
// Start-up: book.bin (this program's format, or a Polyglot book recognised by its
// content), else the built-in book when there is no book.bin; then books.bin.
void OpenBookFilesAtStartup();
// "book polyglot FILE": the Polyglot file becomes the main book. "book convert FILE":
// writes it as book.bin in the current folder, then opens the books again.
bool OpenPolyglotBookCommand(const char* name);
void ConvertPolyglotCommand(const char* name);

// ---------------------------------------------------------------------------------------
// The selection settings ("book mask", "book random", "book trigger"; the width and the
// weights live with the other settings in shell/game_state.h), and what book learning
// keeps of the game being played. One instance.
struct BookState {
  uint32_t accept_mask = 0xFFFFFFFCu;               // default everything except "??" and "?"
  uint32_t reject_mask = kBookNever | kBookRarely;  // default "??" and "?"
  int random = 1;    // 1: weighted random choice; 0: search among book moves
  int trigger = 20;  // tournament mode: search when the chosen move is rarer
  // The scores and depths of the program's first ten moves out of the book (index 1..10).
  int learn_scores[11] = {};
  int learn_depths[11] = {};
};
extern BookState book_state;

// Flags of an annotation text: "??" 1, "?" 2, "=" 4, "!" 8, "!!" 16; others ignored.
uint32_t ParseBookFlags(const char* text);

// One root move found in the book.
struct BookCandidate {
  Move move;
  uint32_t flags;
  int count;
  int learn;  // centipawns
  int score;  // positional evaluation after the move, root side's view
  float sortv;
  int play_percentage;
};

constexpr int kMaxBookCandidates = ROOT_LIST_SIZE;

// The settings the ordering and screening read, gathered so that tests can vary them.
struct BookChoiceSettings {
  uint32_t accept;
  uint32_t reject;
  int random;
  int width;
  float weight_frequency;
  float weight_evaluation;
  float weight_learning;
};
BookChoiceSettings CurrentBookChoiceSettings();

// Sort values, flag adjustments and bonuses, then the order (play percentage, then sort
// value, both descending, stable). `side` is the side to move.
void OrderBookCandidates(BookCandidate* c, int n, int side, const BookChoiceSettings& s);
// Drops "??"/"?" moves without a play percentage (truncating sort values), returns the
// number kept.
int ScreenBookCandidates(BookCandidate* c, int n);
// The selection by the accept mask into `out` (sorted order kept); *play_at_once is set
// for the "!!" and "!" groups. Returns its size.
int SelectBookCandidates(const BookCandidate* c, int n, uint32_t accept, bool puzzling_now,
                         BookCandidate* out, bool* play_at_once);
// Gives each move with a play percentage p that share of the total weight.
void ApplyPlayPercentages(BookCandidate* c, int n);
// The weights of the random choice: sort values, or their squares when the first move
// has no play percentage.
void BookChoiceWeights(const BookCandidate* c, int n, double* weights);
// The index chosen by the random number r: the weights are summed and walked in whole
// units (each partial sum truncated), r taken as a signed word without its sign.
int PickWeighted(const double* weights, int n, uint32_t r);

// Before every search: the book's decision for `side` at the root. Returns 1 when the
// move is decided (pv[1] holds it), 0 when the normal search must decide. Asked from
// within that search: the book's own search among its moves takes the input through
// the asking search's listener (st.listener).
int ChooseBookMove(SearchWorker& st, int side, int root_list_ready);

// ---------------------------------------------------------------------------------------
// Book creation ("book create" / "books create"): words are the arguments after the
// command word ("create", file, maxply [minplay [wpc]]). Returns 1 when a book was made.
struct BookCreateLimits {
  int run_records;  // records sorted in memory per run
  int max_runs;     // runs merged at once
};
constexpr BookCreateLimits kDefaultCreateLimits = {400000, 99};
int CreateBook(SearchState& st, const char* output_name, int nwords, const char* const* words,
               const BookCreateLimits& limits = kDefaultCreateLimits);

// ---------------------------------------------------------------------------------------
// Book learning.
void LearnBook(SearchState& st, int program_colour, int value, int depth, int value_is_final, int force);
void UpdateBookLearn(SearchState& st, int side, Move m, float value);
int LearnValueFactor(int score, int depth, int rating_difference, bool negative);

// Position and result learning, and import.
void StorePositionLearning(SearchState& st, int side, int previous_score, int score);
void LoadPositionLearning(SearchWorker& st);
void LearnResult(SearchState& st, int loser);
// words: the arguments of "import" (file name, optionally "clear").
void ImportLearnFile(SearchState& st, int nwords, const char* const* words);

// position.bin: the ring of learned positions.
constexpr int kPositionLearnCapacity = 65536;
constexpr int kPositionRecordBytes = 16;
uint64_t PositionLearnWord(int side, int score, Move m, int depth);

// The book's move for the root of a search (0 when out of book), as the console's
// listener answers the search's book question.
Move BookRootMove(SearchWorker& st, int side, bool root_list_ready);
// The program resigned: result "0-1" or "1-0" into the game record, and result learning.
void RecordResignation(const char* result);

// Installs the learning hooks of the game loop.
void InstallBookHooks();

}  // namespace tolvak
