// Pieces shared by the book and learning sources, not used elsewhere.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/search_state.h"
#include "board/types.h"

namespace tolvak {

// Creation, learning and import use the board as scratch. The guard keeps the game
// position and everything set-up resets (history, killers, the remembered line, the
// start-position text, moves since the book) and puts it all back when it goes: the
// game, even a search in progress, carries on exactly where it was.
class GameStateGuard {
 public:
  GameStateGuard();
  ~GameStateGuard();
  GameStateGuard(const GameStateGuard&) = delete;
  GameStateGuard& operator=(const GameStateGuard&) = delete;

 private:
  int slot_;
};

// The half-moves of a game as text ("pass" for a skipped turn), as the learning
// routines replay them: from the game move file, or from an imported line.
constexpr int kLearnMaxPlies = 512;
struct GameMoves {
  int count;
  char text[kLearnMaxPlies][16];
};
// The records of the current game from the game move file.
void LoadGameMoves(GameMoves* moves);

// The learning routines on a given game (the public ones read the game move file).
void LearnBookFromMoves(SearchState& st, const GameMoves& moves, int program_colour, int value, int depth,
                        int value_is_final, int force);
void LearnResultFromMoves(SearchState& st, const GameMoves& moves, int loser);

// Opens a book file for update (else read-only when `update`), or read-only.
FILE* OpenBookFileForUse(const char* name, bool update);

// Appends one book.lrn entry: the moves of plies 0..last_ply and the three numbers.
void AppendBookLearnEntry(const GameMoves& moves, int last_ply, int value, int depth, int rating_difference);

// position.bin: its header (false for one no ring can have), one more ring entry, and
// the matching position.lrn entry.
bool ReadPositionHeader(FILE* f, int* count, int* last);
bool AppendPositionRecord(uint64_t word, uint64_t key);
void AppendPositionLearnEntry(const SearchState& st, int side, int score, long move, int depth_value);
void ReportDamagedPositionFile();

// Flushes a learning file after a write; a failed write or flush (a full disk) is said
// once per file and run, and the program plays on. Returns whether all went well.
enum LearnFile { kBookLrnFile, kPositionBinFile, kPositionLrnFile };
bool FinishLearnWrite(FILE* f, LearnFile which, bool written);

}  // namespace tolvak
