// The game record (game move file), the PGN tags of the current game and the PGN token
// reader that "read", the annotator and book creation share.
#pragma once
#include <cstddef>
#include <cstdio>

#include "board/position.h"
#include "board/search_state.h"

namespace tolvak {

// --- PGN tags of the current game (capacities include the terminating NUL) ---
struct PgnTags {
  char event[32];
  char site[32];
  char date[32];
  char round[32];
  char white[64];
  char white_elo[32];
  char black[64];
  char black_elo[32];
  char result[8];
};
extern PgnTags pgn_tags;

// Back to "?", "unknown", "Tolvak 15.20", "*" and the rest of the initial values.
void ResetPgnTags();
// Copies a value into a tag field, cut to the field's capacity.
void SetPgnTag(char* field, size_t capacity, const char* value);

// --- PGN token reader ---
// ReadPGN(nullptr, any) resets the reader. Modes: 0 normal, 1 also moves opening a
// comment or variation, -1 drop the pending line first, -2 the line counter only.
// Results: -1 end of file, 0 a move token, 1 a tag line, 2 a move inside a comment
// (mode 1). The item is left in command_line_buffer.
int ReadPGN(FILE* file, int mode);
// Play percentage written as "{... play NN ...}" after the last move returned; 0 if none.
extern int pgn_play_percentage;

// A token of move text: 0 not a move (results, "...", "$1"), -1 "exit", else the move.
int ParseMoveText(SearchState& st, const char* text, int ply, int side);
// Word-by-word move reader: -1 at "exit" or end of file; 0 for a word that is no move
// (only with accept_any), otherwise the move.
int ReadNextMove(SearchState& st, FILE* file, int side, bool accept_any);

// --- the game move file: one "%9s\n" record per half-move ---
constexpr int kRecordSize = 10;
// Records that belong to the game: 2 * move_number - (white to move) - 1.
int GameRecordCount();
// Records present in the file, and the smaller of the two (what can be listed).
int StoredRecordCount();
int RecordsToShow();
void WriteGameRecord(int index, const char* text);
// The record's text without blanks; false when the record is missing or empty.
bool ReadGameRecord(int index, char* text, size_t size);
// Rebuilds the game position from the first `records` records; stops at the first record
// that does not parse (reported when `report_illegal`). Returns the records replayed.
int ReplayGame(SearchState& st, int records, bool report_illegal);
// Changes the side to move without a move, recording or taking back a "pass".
void SwitchSides();
// The first legal move of `side` in the game position, 0 when it has none (mated when in
// check, else stalemated). Not while a search owns the board.
Move FirstLegalMove(int side);

// The board editor's own input loop (the "edit" command runs it and then the set-up steps).
bool EditBoard();  // false when the edited position was refused and the old one kept

// "savepos *" into start_position_text, as "setboard" and "edit" do after a set-up.
void StoreStartPosition();
// The position as its set-up text: "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR/ w KQkq".
// `ep_separator` is what precedes an en-passant square.
void PositionText(const SearchState& st, int side, char* text, size_t size, bool ep_separator);
// A set-up text expanded to a standard six-field FEN (for the PGN FEN tag), with `side`
// to move at move `fullmove`; false when the text cannot be read.
bool StartTextToFen(const char* start_text, int side, int fullmove, char* fen, size_t size);

}  // namespace tolvak
