// Fuzz target for the command interpreter: the input is what a user or an interface
// types. Each line goes through the line reader and ExecuteCommand as the main loop
// does; a line that is no command is tried as a move and made, and the position must
// stay consistent. Everything runs in a scratch directory, and "/" is taken out of
// every line except those of the few commands that only use it as a separator (FEN
// text, time controls), so that no file command reaches outside it. Lines that end
// the program or run for long (end/quit, uci, perft/perf, bench, analysis and test runs,
// table sizes, the epd commands that search or wait for a referee) are skipped. The
// epd commands and the book are installed as at start-up.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "board/search_state.h"
#include "book/book.h"
#include "shell/epd_host.h"
#include "epd/epd_kit.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

constexpr int kMaxLinesPerInput = 2000;

const char* ScratchDirectory() {
  static char dir[64] = "";
  if (dir[0] == '\0') {
    std::snprintf(dir, sizeof dir, "/tmp/tolvak_fuzz_shell_XXXXXX");
    if (!mkdtemp(dir)) std::abort();
  }
  return dir;
}

// Commands whose "/" never names a directory.
bool KeepsSlashes(const char* word) {
  static const char* const kKeep[] = {"setboard", "time", "ext", "level", "wild"};
  for (const char* w : kKeep)
    if (std::strcmp(word, w) == 0) return true;
  return false;
}

bool Skipped(const char* typed) {
  static const char* const kSkippedEpd[] = {"epdcomm", "epdlink", "epdcics", "epdpfga", "epdenum"};
  for (const char* w : kSkippedEpd)
    if (std::strcmp(typed, w) == 0) return true;
  // "uci" hands the rest of the run to the UCI loop, as "end" ends it.
  static const char* const kSkipped[] = {"end",     "quit",     "perf", "perft",  "bench", "analyze",
                                         "annotate", "test", "evtest", "hash", "hashp", "uci"};
  const char* word = MatchCommandWord(typed);
  if (!word) return false;
  for (const char* w : kSkipped)
    if (std::strcmp(word, w) == 0) return true;
  return false;
}

// The board editor, "black"/"white" and the mirrors accept positions no game can
// reach: two kings of a side, or the side not to move in check (its king can then be
// "captured"). The driver makes moves only in positions a game can hold.
bool OneKingEach(const Position& pos) {
  int white = 0, black = 0;
  for (int8_t piece : pos.board) {
    white += piece == KING;
    black += piece == -KING;
  }
  return white == 1 && black == 1;
}

}  // namespace

int FuzzShellInput(const uint8_t* data, size_t size) {
  static const bool initialized = [] {
    InitializeTables();
    InstallConsole();
    KitStartup();
    KitNewGame();
    InstallEpdCommands();
    InstallBookHooks();
    game_state.epd_commands_enabled = true;
    return true;
  }();
  (void)initialized;

  FILE* input = std::tmpfile();
  if (!input) return 0;
  if (size > 0) std::fwrite(data, 1, size, input);
  std::fflush(input);
  std::rewind(input);

  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) std::abort();
  if (chdir(ScratchDirectory()) != 0) std::abort();
  // Commands that read more lines find the end of input, never a terminal.
  const int saved_stdin = dup(STDIN_FILENO);
  const int null_fd = open("/dev/null", O_RDONLY);
  dup2(null_fd, STDIN_FILENO);
  close(null_fd);

  std::snprintf(open_files.log_path, sizeof open_files.log_path, ".");
  open_files.startup_files_opened = true;
  game_state.thinking = game_state.pondering = false;
  game_state.xboard_mode = game_state.ics_mode = game_state.analyze_mode = false;
  display_option_mask = 4095;
  ResetToStartPosition(search_state);
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;

  ResetInputForTest(dup(fileno(input)));
  for (int lines = 0; lines < kMaxLinesPerInput; lines++) {
    if (ReadInputLine(true, command_line_buffer) < 0) break;
    if (SplitArguments(command_line_buffer, " \t;=/") > 0) {
      if (Skipped(args[0])) continue;
      const char* word = MatchCommandWord(args[0]);
      if (!word || !KeepsSlashes(word))
        for (char* c = command_line_buffer; *c; c++)
          if (*c == '/') *c = ' ';
    }
    if (ExecuteCommand(search_state.pos) != 0) continue;
    SplitArguments(command_line_buffer, " \t;");
    if (nargs == 0 || !OneKingEach(search_state.pos) || CountPositionErrors(search_state, 0) != 0 ||
        InCheck(search_state, Flip(game_record.side_to_move)))
      continue;
    const Move move = ParseMove(search_state, args[0], 0, game_record.side_to_move, true);
    if (!move) continue;
    DoRootMove(search_state, move, game_record.side_to_move);
    game_record.side_to_move = Flip(game_record.side_to_move);
    if (game_record.side_to_move == kWhite) game_record.move_number++;
    if (CountPositionErrors(search_state, 0) != 0) std::abort();
  }
  UseStandardInput();
  ClearPendingInput();
  std::fclose(input);

  if (open_files.log_file) std::fclose(open_files.log_file);
  if (open_files.game_move_file) std::fclose(open_files.game_move_file);
  open_files.log_file = nullptr;
  open_files.game_move_file = nullptr;
  game_state.thinking = game_state.pondering = false;
  game_state.xboard_mode = game_state.ics_mode = game_state.analyze_mode = false;
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  if (chdir(cwd) != 0) std::abort();
  return 0;
}

}  // namespace tolvak

#ifndef TOLVAK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tolvak::FuzzShellInput(data, size);
}
#endif
