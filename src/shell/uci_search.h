// The UCI front end's one contact with the search. The protocol side (uci.cpp) parses
// "go" into a UciGo and hands it here; this adapter turns it into the search's limits,
// runs the search, turns its progress into "info" lines and hands lines that arrive
// meanwhile back to the protocol side. Nothing else of the UCI code reads or writes the
// search's settings.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace tolvak {

constexpr int kUciMaxSearchMoves = 256;

// One "go" command as the GUI sent it. Times in milliseconds; -1 = not given.
struct UciGo {
  int wtime = -1;
  int btime = -1;
  int winc = 0;
  int binc = 0;
  int movestogo = 0;
  int depth = 0;
  int mate = 0;
  int movetime = 0;
  uint64_t nodes = 0;
  bool infinite = false;
  bool ponder = false;
  Move searchmoves[kUciMaxSearchMoves] = {};
  int searchmove_count = 0;
};

// The options that shape a search.
struct UciSearchSettings {
  int multipv = 1;
  int move_overhead = 30;  // ms taken off every clock for GUI and pipe lag
  bool own_book = true;
};

// What the lines that arrived during a search ask of it, the strongest last.
enum class UciInput { kContinue, kPonderHit, kStop, kQuit };
// The protocol side's input: whether a line (or the end of input) may be waiting, and
// taking every waiting line (answering what can be answered at once).
struct UciInputSource {
  bool (*waiting)();
  UciInput (*take)();
};

struct UciThinkResult {
  Move best;    // 0: no legal move
  Move ponder;  // 0: none
};

// Runs one search of the game position (side_to_move) under the given limits. Input
// that arrives meanwhile is taken from `input`; a stop, ponder hit or quit acts on the
// search. Returns when the search has ended by itself or was stopped.
UciThinkResult UciThink(const UciGo& go, const UciSearchSettings& settings, const UciInputSource& input);

// Installs the message sink and the quiet displays of UCI mode (its searches take their
// input through the UCI listener); debug shows every message class as "info string"
// (UCI "debug on").
void UciInstallOutput();
void UciSetDebug(bool on);

// Settings behind the options; each reports what it did through "info string".
int UciHashMegabytes();
void UciSetHash(int megabytes);
void UciClearHash();
void UciSetTablebasePath(const char* path);
int UciTablebaseMen();
void UciSetTablebaseMen(int men);
int UciDrawScore();
void UciSetDrawScore(int centipawns);
// A new game, or a position that does not continue the last one: nothing learned from
// earlier searches (tables, history, the last mate score) carries over.
void UciForgetGame(bool clear_tables);

// The UCI text of a move: e2e4, e7e8q, castling as the king's move (e1g1).
const char* UciMoveText(Move m);

// Prints "info string <text>" for each line of text.
void UciInfoString(const char* text);

}  // namespace tolvak
