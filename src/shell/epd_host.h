// The program's side of the epd commands and of the tablebase probe, installed once by
// start-up. It belongs to the shell: it reaches into the shell and the search, which the
// kit library (also built alone for its tests and fuzz targets) must not depend on.
#pragma once
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/search_state.h"
#include "egtb/tb_probe.h"
#include "epd/epd_engine.h"
#include "epd/epd_glue.h"
#include "epd/epd_kit.h"
#include "search/search.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "shell/search_display.h"
#include "shell/startup.h"

namespace tolvak {

namespace epd_host {

inline void KitFromProgram() {
  KitSetFromEngine(search_state.pos, search_state.ply_state[0], game_record.side_to_move,
                   game_record.move_number);
}

// The kit's position as a new set-up of the program, through the set-up routine's own
// path, then the counters the four fields do not carry.
inline void ProgramFromKit() {
  char* text = EncodeKitPosition();
  char fields[4][96] = {};
  const char* words[4];
  int n = 0;
  for (char* t = std::strtok(text, " "); t != nullptr && n < 4; t = std::strtok(nullptr, " ")) {
    std::snprintf(fields[n], sizeof fields[n], "%s", t);
    words[n] = fields[n];
    ++n;
  }
  EPDMemoryFree(text);
  SearchWorker& st = search_state;
  LoadFen(st, n, words, false);
  const int clock = kit.position.clock;
  st.ply_state[0].reversible_plies = static_cast<uint8_t>(clock > 200 ? 200 : (clock < 0 ? 0 : clock));
  game_record.move_number = kit.position.move_number > 0 ? kit.position.move_number : 1;
  game_state.ponder_move = 0;
  game_record.moves_since_book = 0;
  game_state.game_over = false;
}

inline Move ParseProgramMove(const char* text) {
  return ParseMove(search_state, text, 0, game_record.side_to_move, true);
}

inline void PlayProgramMove(Move m, const char* record_text) {
  RecordGameMove(game_record.side_to_move, game_record.move_number, record_text);
  DoRootMove(search_state, m, game_record.side_to_move);
  game_state.last_opponent_move = m;
  game_record.side_to_move = Flip(game_record.side_to_move);
  if (game_record.side_to_move == kWhite) ++game_record.move_number;
}

inline void Think(EpdSearchOutcome* out) {
  SearchWorker& st = search_state;
  game_state.program_plays_white = game_record.side_to_move;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  std::snprintf(search_state.last_line_text, sizeof search_state.last_line_text, "n/a");
  st.ply_state[1] = st.ply_state[0];
  game_state.thinking = true;
  out->score =
      Think(st, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener()).score;
  game_state.thinking = false;
  out->depth = search_state.book_move_played ? 0 : search_state.current_iteration;
  out->nodes = st.node_count;
  PV& line = st.pv[0];
  // Interrupted before the first root move was done: the best move by the ordering.
  if (line.path_length < 1 && st.list_end[1] > st.list_end[0]) {
    line.path[1] = *st.list_end[0];
    line.path_length = 1;
    line.path_depth = 0;
  }
  out->pv_length = 0;
  for (int i = 1; i <= line.path_length && out->pv_length < kEpdMaxPvMoves; ++i) out->pv[out->pv_length++] = line.path[i];
  search_state.last_line = line;
  game_state.last_search_score = out->score;
}

inline void StartProgramGame() {
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(search_state);
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;
  game_state.ponder_move = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  game_record.moves_since_book = 0;
  game_record.last_mate_score = 0;
  game_state.game_over = false;
}

// The program's game while a referee link plays its own games.
struct KeptGame {
  Position pos;
  PlyState ply0;
  int side, number;
  uint64_t rep_list[2][kRepetitionListSize];
  int rep_count[2];
  char start_text[sizeof game_record.start_position_text];
  PV line;
  Move ponder;
  int since_book;
};
inline KeptGame kept_game;

inline void SaveProgramGame() {
  KeptGame& k = kept_game;
  k.pos = search_state.pos;
  k.ply0 = search_state.ply_state[0];
  k.side = game_record.side_to_move;
  k.number = game_record.move_number;
  std::memcpy(k.rep_list, search_state.rep_list, sizeof k.rep_list);
  std::memcpy(k.rep_count, search_state.rep_count, sizeof k.rep_count);
  std::memcpy(k.start_text, game_record.start_position_text, sizeof k.start_text);
  k.line = search_state.last_line;
  k.ponder = game_state.ponder_move;
  k.since_book = game_record.moves_since_book;
}

inline void RestoreProgramGame() {
  const KeptGame& k = kept_game;
  search_state.pos = k.pos;
  search_state.ply_state[0] = k.ply0;
  game_record.side_to_move = k.side;
  game_record.move_number = k.number;
  std::memcpy(search_state.rep_list, k.rep_list, sizeof k.rep_list);
  std::memcpy(search_state.rep_count, k.rep_count, sizeof k.rep_count);
  std::memcpy(game_record.start_position_text, k.start_text, sizeof k.start_text);
  search_state.last_line = k.line;
  game_state.ponder_move = k.ponder;
  game_record.moves_since_book = k.since_book;
}

// Waits for a line of the console; while commands come from a file (the rc-file, an
// "input" file) nobody is there to press return, and the next command is no answer.
inline int ReadLine(char* line, int size) {
  if (!InputIsConsole()) {
    line[0] = '\0';
    return 0;
  }
  char buffer[kLineSize];
  const int got = ReadInputLine(true, buffer);
  if (got < 0) return -1;
  std::snprintf(line, static_cast<size_t>(size), "%s", buffer);
  return got;
}

}  // namespace epd_host

// The epd commands, the tablebase probe in the search, the current epd game.
inline void InstallEpdCommands() {
  EpdGlueHost host;
  host.game_move_file = &open_files.game_move_file;
  host.log_file = &open_files.log_file;
  host.game_record_count = GameRecordCount;
  host.kit_from_program = epd_host::KitFromProgram;
  host.program_from_kit = epd_host::ProgramFromKit;
  host.parse_move = epd_host::ParseProgramMove;
  host.play_move = epd_host::PlayProgramMove;
  host.think = epd_host::Think;
  host.start_program_game = epd_host::StartProgramGame;
  host.save_program_game = epd_host::SaveProgramGame;
  host.restore_program_game = epd_host::RestoreProgramGame;
  host.read_line = epd_host::ReadLine;
  GlueStartup(host);
  tb_probe_move_number = &game_record.move_number;
  open_files.tablebases_ready = true;
  epd_command_recognizer = OfferGlueCommand;
  epd_command_executor = RunGlueCommand;
}

}  // namespace tolvak
