#include "shell/draw_offers.h"
#include "shell/search_display.h"
#include "shell/startup.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "egtb/tb_files.h"
#include "shell/epd_host.h"
#include "epd/epd_kit.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

// The settings every new game restores (what the command line and rc-file set).
struct SavedSettings {
  int whisper_level;
  int kibitz_level;
  int book_width;
  int channel;
  int resign_threshold;
  int resign_count_limit;
  int draw_count_limit;
  int learning_flags;
  bool accept_draws;
};
SavedSettings saved;

// Numbers beyond 299 only occur when a game starts while log.299 is in use.
constexpr int kLastLogNumber = 999;

void ShowBoardHook(bool to_log) {
  if (to_log) {
    if (open_files.log_file) DisplayBoard(open_files.log_file, search_state.pos);
  } else {
    DisplayBoard(stdout, search_state.pos);
  }
}

// fopen that refuses directories, which some modes would "open" on this platform.
FILE* OpenRegularFile(const char* name, const char* mode) {
  FILE* f = std::fopen(name, mode);
  if (!f) return nullptr;
  struct stat info;
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool FileExists(const char* name) {
  struct stat info;
  return stat(name, &info) == 0;
}

void OpenBookFiles() { OpenBookFilesAtStartup(); }

void OpenLearningFiles() {
  char name[160];
  std::snprintf(name, sizeof name, "%s/book.lrn", open_files.book_path);
  open_files.book_learn_file = OpenRegularFile(name, "ab");
  if (!open_files.book_learn_file) {
    ConsolePrint("unable to open book learning file [%s/book.lrn].\n", open_files.book_path);
    ConsolePrint("learning disabled.\n");
    play_settings.learning_flags &= ~(kLearnBook | kLearnResult);
  }
  if (!(play_settings.learning_flags & kLearnPosition)) return;
  std::snprintf(name, sizeof name, "%s/position.bin", open_files.book_path);
  open_files.position_file = OpenRegularFile(name, "rb+");
  if (open_files.position_file && std::fseek(open_files.position_file, 0, SEEK_END) == 0 &&
      std::ftell(open_files.position_file) == 0) {
    std::fclose(open_files.position_file);
    open_files.position_file = nullptr;
  }
  if (!open_files.position_file) {
    open_files.position_file = OpenRegularFile(name, "wb+");
    if (open_files.position_file) {
      // An empty position-learning file: the words 0 and -1, little-endian.
      const unsigned char empty[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
      const bool written = std::fwrite(empty, 1, sizeof empty, open_files.position_file) == sizeof empty;
      if (std::fflush(open_files.position_file) != 0 || !written) {
        ConsolePrint("ERROR!  writing %s/position.bin failed, disk probably full.\n", open_files.book_path);
        std::fclose(open_files.position_file);
        open_files.position_file = nullptr;
      }
    }
  }
  if (!open_files.position_file) {
    ConsolePrint("unable to open position learning file [%s/position.bin].\n", open_files.book_path);
    ConsolePrint("learning disabled.\n");
    play_settings.learning_flags &= ~kLearnPosition;
  }
  std::snprintf(name, sizeof name, "%s/position.lrn", open_files.book_path);
  const bool existed = FileExists(name);
  open_files.position_learn_file = OpenRegularFile(name, "ab");
  if (open_files.position_learn_file && !existed) {
    std::fputs("position\n", open_files.position_learn_file);
    if (std::fflush(open_files.position_learn_file) != 0)
      ConsolePrint("ERROR!  writing %s/position.lrn failed, disk probably full.\n", open_files.book_path);
  }
}

// Opens log.NNN and game.NNN created anew; a file that cannot be opened is reported
// and the program runs without it.
void OpenFreshFiles(int number) {
  char name[64];
  if (!BuildNumberedName(name, sizeof name, open_files.log_path, "log", number)) {
    PrintMessage(kMsgAlways, "ERROR:  log directory name too long [%s]\n", open_files.log_path);
    return;
  }
  open_files.log_file = OpenRegularFile(name, "wb+");
  if (open_files.log_file) {
    std::snprintf(log_file_path, sizeof log_file_path, "%s", name);
  } else {
    log_file_path[0] = '\0';
    PrintMessage(kMsgAlways, "ERROR:  unable to open log file [%s]\n", name);
  }
  BuildNumberedName(name, sizeof name, open_files.log_path, "game", number);
  open_files.game_move_file = OpenRegularFile(name, "wb+");
  if (!open_files.game_move_file) PrintMessage(kMsgAlways, "ERROR:  unable to open game file [%s]\n", name);
}

void OpenLogFiles(bool continue_game) {
  const int free_number = FindFreeLogNumber(open_files.log_path);
  // With every number taken the last one is reused.
  const int fresh = free_number < 300 ? free_number : 299;
  if (continue_game) {
    const int number = free_number - 1;
    char log_name[64];
    char game_name[64];
    FILE* log = nullptr;
    FILE* game = nullptr;
    if (number >= 1 && BuildNumberedName(log_name, sizeof log_name, open_files.log_path, "log", number) &&
        BuildNumberedName(game_name, sizeof game_name, open_files.log_path, "game", number)) {
      // The log is continued at its end; the game records are rewritten in place.
      log = OpenRegularFile(log_name, "ab+");
      game = OpenRegularFile(game_name, "rb+");
    }
    if (log && game) {
      open_files.log_number = number;
      open_files.log_file = log;
      open_files.game_move_file = game;
      std::snprintf(log_file_path, sizeof log_file_path, "%s", log_name);
      open_files.startup_files_opened = true;
      std::snprintf(command_line_buffer, kLineSize, "read %s", game_name);
      ExecuteCommand(search_state.pos);
      return;
    }
    if (log) std::fclose(log);
    if (game) std::fclose(game);
    ConsolePrint("\nsorry.  nothing to continue.\n\n");
  }
  open_files.log_number = free_number;
  OpenFreshFiles(fresh);
  open_files.startup_files_opened = true;
}

void EndOnTermination(int) { _exit(0); }

// The EPD kit: its revision line, its own start position, the current game, and the
// count of the tablebase files in the tablebase directory. Written directly, as all
// of the kit's output.
void StartEpdKit() {
  std::printf("EPD Kit revision date: 1996.04.21\n");
  KitStartup();
  KitNewGame();
  SetTablebasePath(open_files.tb_path);
  char message[192];
  TablebaseFilesMessage(CountTablebaseFiles(), message, sizeof message);
  std::fputs(message, stdout);
  std::fflush(stdout);
  InstallEpdCommands();
}

}  // namespace

int FindFreeLogNumber(const char* dir) {
  int n = 1;
  for (; n < 300; n++) {
    char name[64];
    if (!BuildNumberedName(name, sizeof name, dir, "log", n)) break;
    FILE* f = std::fopen(name, "rb");
    if (!f) break;
    std::fclose(f);
  }
  return n;
}

bool BuildNumberedName(char* out, int out_size, const char* dir, const char* stem, int number) {
  const int n = std::snprintf(out, static_cast<size_t>(out_size), "%s/%s.%03d", dir, stem, number);
  return n >= 0 && n < out_size;
}

void RecordGameMove(int side, int number, const char* text) {
  if (!open_files.game_move_file) return;
  const long offset = (2L * number - side - 1) * 10;
  if (offset < 0 || std::fseek(open_files.game_move_file, offset, SEEK_SET) != 0) return;
  std::fprintf(open_files.game_move_file, "%9.9s\n", text);
  std::fflush(open_files.game_move_file);
  CheckFileWrite(open_files.game_move_file);
}

void InstallSignalHandlers() {
  if (game_state.xboard_mode) signal(SIGINT, SIG_IGN);
  // Interfaces send the termination signal when they are done with the program.
  // Every file is flushed after each write, so ending at once loses nothing.
  signal(SIGTERM, EndOnTermination);
}

void StartUp(bool continue_game) {
  InitializeTables();
  ResetToStartPosition(search_state);
  StartEpdKit();
  OpenBookFiles();
  OpenLearningFiles();
  InstallBookHooks();
  OpenLogFiles(continue_game);
  // The tables exist from program start at their first sizes; start them empty.
  ClearAllTables();
  MirrorPieceTables();
}

void BeginNewGame(bool save_only) {
  game_state.new_game_requested = false;
  if (save_only) {
    saved = {whisper_level,
             kibitz_level,
             play_settings.book_width,
             ics_channel,
             resign_threshold,
             resign_count_limit,
             draw_count_limit,
             play_settings.learning_flags,
             play_settings.accept_draws};
    return;
  }
  // The game just ended teaches the book once more, now that its outcome is known.
  if ((play_settings.learning_flags & kLearnBook) && game_record.moves_since_book > 0 &&
      game_loop_state.learning.learn_book)
    game_loop_state.learning.learn_book(game_state.program_plays_white, search_state.last_iteration_score, 0);
  if (game_state.ics_mode) ConsolePrint("*whisper Hello from Tolvak v%s !\n", kVersion);
  if (game_state.xboard_mode) ConsolePrint("kibitz Hello from Tolvak v%s!\n", kVersion);
  game_state.game_over = false;
  game_record.moves_since_book = 0;
  game_state.ponder_move = 0;
  game_state.previous_iteration_score = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(search_state);
  ClearAllTables();

  clock_settings.my_time_left = clock_settings.opponent_time_left = clock_settings.tc_time;
  clock_settings.moves_to_control = clock_settings.tc_moves;
  game_state.force_mode = false;
  king_safety_switch = 1;  // a server opponent may have turned it off for one game
  computer_opponent = 0;
  draw_score = 0;
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;

  // Next pair of files. The number only advances while a log is kept; a number
  // whose log already exists is skipped so that no earlier log is overwritten.
  const bool had_log = open_files.log_file != nullptr;
  if (open_files.log_file) std::fclose(open_files.log_file);
  if (open_files.game_move_file) std::fclose(open_files.game_move_file);
  open_files.log_file = nullptr;
  open_files.game_move_file = nullptr;
  char name[64];
  if (had_log) {
    do {
      open_files.log_number++;
    } while (open_files.log_number < kLastLogNumber &&
             BuildNumberedName(name, sizeof name, open_files.log_path, "log", open_files.log_number) &&
             FileExists(name));
    if (BuildNumberedName(name, sizeof name, open_files.log_path, "log", open_files.log_number)) {
      open_files.log_file = OpenRegularFile(name, "wb+");
      std::snprintf(log_file_path, sizeof log_file_path, "%s", open_files.log_file ? name : "");
    }
  }
  if (BuildNumberedName(name, sizeof name, open_files.log_path, "game", open_files.log_number))
    open_files.game_move_file = OpenRegularFile(name, "wb+");

  whisper_level = saved.whisper_level;
  kibitz_level = saved.kibitz_level;
  play_settings.book_width = saved.book_width;
  ics_channel = saved.channel;
  resign_threshold = saved.resign_threshold;
  resign_count_limit = saved.resign_count_limit;
  draw_count_limit = saved.draw_count_limit;
  play_settings.learning_flags = saved.learning_flags;
  play_settings.accept_draws = saved.accept_draws;
  resign_count = 0;
  draw_count = 0;
  clock_settings.usage_percent = 0;
  search_state.eval.lazy_margin = 100;
  game_state.predicted_count = 0;
  search_state.last_line_text[0] = '\0';  // the kibitz text
  search_state.node_count = 0;
  search_state.fail_highs = 0;
  search_state.first_move_fail_highs = 0;
  game_state.display_position = search_state.pos;
}

[[noreturn]] void Main(int argc, char** argv, void (*game_loop)()) {
  InstallConsole();
  SetBoardDisplayHook(ShowBoardHook);
  bool continue_game = false;
  // consumed[i]: argument i was the time of a "moves time" pair.
  std::vector<char> consumed(argc > 0 ? argc : 1, 0);
  const int count = argc;

  auto run_argument = [](const char* arg) {
    if (std::strlen(arg) >= kLineSize) {
      PrintMessage(kMsgAlways, "ERROR \"%.40s...\" is too long for a command line\n", arg);
      return;
    }
    std::snprintf(command_line_buffer, kLineSize, "%s", arg);
    if (ExecuteCommand(search_state.pos) == 0) ConsolePrint("ERROR \"%s\" is unknown command-line option\n", arg);
    game_state.display_position = search_state.pos;
  };

  for (int i = 1; i < count; i++) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "c") == 0) {
      continue_game = true;
    } else if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
      if (i + 1 < count) {
        // "moves minutes": a conventional control, repeated for later controls.
        SetCommandLineControl(arg, argv[i + 1]);
        consumed[++i] = true;
      }
    } else if (std::strstr(arg, "path")) {
      run_argument(arg);
    }
  }

  StartUp(continue_game);

  for (int i = 1; i < count; i++) {
    const char* arg = argv[i];
    if (consumed[i] || std::strcmp(arg, "c") == 0 || std::isdigit(static_cast<unsigned char>(arg[0])) ||
        std::strstr(arg, "path"))
      continue;
    if (std::strcmp(arg, "web") == 0) {
      // "web --port N": its options are the words that follow, one command.
      std::string line = arg;
      for (int k = i + 1; k < count; ++k) line += std::string(" ") + argv[k];
      run_argument(line.c_str());
      break;
    }
    run_argument(arg);
  }
  game_state.display_position = search_state.pos;
  game_state.epd_commands_enabled = true;

  // The rc-file goes by two names; only the first one found is read.
  // A named pipe is passed over: its open would wait for a writer before the first prompt.
  const auto open_rc = [](const char* name) {
    struct stat info;
    if (stat(name, &info) == 0 && S_ISFIFO(info.st_mode)) return -3;
    return OpenCommandFile(name);
  };
  const char* rc_name = "tolvak.rc";
  int rc = open_rc(rc_name);
  if (rc == -1) {
    rc_name = ".tolvakrc";
    rc = open_rc(rc_name);
  }
  if (rc == -2) {
    PrintMessage(kMsgAlways, "ERROR \"%s\" is a directory, not an rc-file\n", rc_name);
  } else if (rc == -3) {
    PrintMessage(kMsgAlways, "ERROR \"%s\" is a named pipe, not an rc-file\n", rc_name);
  } else if (rc >= 0) {
    SetInputFile(rc);
    while (ReadInputLine(true, command_line_buffer) >= 0) {
      char line[kLineSize];
      std::memcpy(line, command_line_buffer, kLineSize);
      if (ExecuteCommand(search_state.pos) == 0) ConsolePrint("ERROR \"%s\" is unknown rc-file option\n", line);
      game_state.display_position = search_state.pos;
      if (InputIsConsole()) break;
    }
  }
  UseStandardInput();

  InstallSignalHandlers();
  PrintMessage(kMsgGeneral, "\nTolvak v%s\n\n", kVersion);
  if (game_state.ics_mode) ConsolePrint("*whisper Hello from Tolvak v%s!\n", kVersion);
  BeginNewGame(true);
  game_loop();
  std::exit(0);  // the loops never return; the program ends through "end" or "quit"
}

}  // namespace tolvak
