// Fuzz target for the PGN reader: arbitrary bytes as a PGN file. Every token is parsed
// as a move for the side to move and legal moves are made, so damaged move text, tags
// (a FEN tag runs "setboard") and comments all reach the position code; after every
// move the position must still be consistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/search_state.h"
#include "shell/commands.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "search/worker.h"

namespace tolvak {

namespace {

bool BothKingsPresent(const Position& pos) {
  int white = 0, black = 0;
  for (int8_t piece : pos.board) {
    white += piece == KING;
    black += piece == -KING;
  }
  return white == 1 && black == 1;
}

}  // namespace

int FuzzPgnInput(const uint8_t* data, size_t size) {
  static const bool initialized = [] {
    InitializeTables();
    return true;
  }();
  (void)initialized;
  FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::rewind(file);
  SearchState& st = search_state;
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(st);
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;
  const int mode = size > 0 ? (data[0] & 1) : 0;
  ReadPGN(nullptr, 0);
  for (int items = 0; items < 20000; ++items) {
    int kind = ReadPGN(file, mode);
    if (kind == -1) break;
    if (kind == 1 || !BothKingsPresent(st.pos)) continue;
    int parsed = ParseMoveText(st, command_line_buffer, 0, game_record.side_to_move);
    if (parsed <= 0) continue;
    DoRootMove(st, static_cast<Move>(parsed), game_record.side_to_move);
    if (game_record.side_to_move == kBlack) ++game_record.move_number;
    game_record.side_to_move = Flip(game_record.side_to_move);
    if (CountPositionErrors(st, 0) != 0) std::abort();
  }
  std::fclose(file);
  return 0;
}

}  // namespace tolvak

#ifndef TOLVAK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tolvak::FuzzPgnInput(data, size);
}
#endif
