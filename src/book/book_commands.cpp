// The "book", "books" and "import" commands, the book move and the resignation the
// console's search and game ask for, and the hooks through which the game loop reaches
// the learning code.
#include <cstdlib>
#include <cstring>

#include "board/output.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "search/search.h"
#include "shell/commands.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"

namespace tolvak {

namespace {

void Usage(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The game loop's hook carries no search state, so this wrapper and the two below supply the
// global search_state.
void LearnPositionHook(int side, int previous_score, int last_score) {
  StorePositionLearning(search_state, side, previous_score, last_score);
}

// The game loop's call after a move gives the search depth; the calls at the end of a
// game ("end", "quit", a new game) give depth 0 and must learn now.
void LearnBookHook(int side, int score, int depth) {
  // Depth 0 becomes force 1, and any other depth becomes force 0. The fifth argument,
  // value_is_final, is 0 on both paths.
  LearnBook(search_state, side, score, depth, 0, depth == 0 ? 1 : 0);
}

void LearnResultHook(int side) { LearnResult(search_state, side); }

}  // namespace

// A caller that prepared its own root list (the annotator) keeps it: the book then
// chooses among those moves only.
Move BookRootMove(SearchWorker& st, int side, bool root_list_ready) {
  // Returns 0 both when the book leaves the decision to the search and when it decided but left an
  // empty line in pv[1]. The path is indexed from 1, so path[1] is the root move itself.
  if (!ChooseBookMove(st, side, root_list_ready ? 1 : 0)) return 0;
  return st.pv[1].path_length >= 1 ? st.pv[1].path[1] : 0;
}

// The program is the side that resigns, so its own colour is passed to LearnResult as the loser.
// The result tag is written first, so the game record already holds the result when learning runs.
void RecordResignation(const char* result) {
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, result);
  LearnResult(search_state, game_state.program_plays_white);
}

void InstallBookHooks() {
  game_loop_state.learning.learn_position = LearnPositionHook;
  game_loop_state.learning.learn_book = LearnBookHook;
  game_loop_state.learning.learn_result = LearnResultHook;
}

// Serves both "book" and "books"; the two words differ only under "create", where they choose the
// output file. The first word is compared before the line is split again, because the split
// refills the argument table. Returns 2, with nothing done, when "convert" or "create" arrives
// while the program is thinking or pondering, and 1 on every other path, usage errors included.
int CommandBook(Position&) {
  const bool books = std::strcmp(args[0], "books") == 0;
  // File names keep their "/" and "=".
  SplitArguments(command_line_buffer, " \t;");
  // A bare "book" gets an empty option, which matches no branch and so ends at the usage text.
  const char* option = nargs >= 2 ? args[1] : "";
  if (std::strcmp(option, "off") == 0) {
    CloseBookFiles();
    PrintMessage(kMsgAlways, "book file disabled.\n");
  } else if (std::strcmp(option, "on") == 0) {
    // An open book is left as it is, without a word.
    if (!MainBookOpen() && ReopenBookFiles()) PrintMessage(kMsgAlways, "book file enabled.\n");
  } else if (std::strcmp(option, "mask") == 0) {
    if (nargs < 4) {
      Usage("usage:  book mask accept|reject value\n");
    } else if (std::strcmp(args[2], "accept") == 0) {
      // The new value replaces the old accept mask, and its bits are then taken out of the reject
      // mask, so no flag is accepted and rejected at once. With the defaults, "book mask accept ?"
      // gives accept 2 and turns reject from 3 into 1.
      book_state.accept_mask = ParseBookFlags(args[3]);
      book_state.reject_mask &= ~book_state.accept_mask;
    } else if (std::strcmp(args[2], "reject") == 0) {
      // The mirror case: "book mask reject =" gives reject 4 and clears that bit from the default
      // accept mask, 0xFFFFFFFC, leaving 0xFFFFFFF8.
      book_state.reject_mask = ParseBookFlags(args[3]);
      book_state.accept_mask &= ~book_state.reject_mask;
    }
  } else if (std::strcmp(option, "random") == 0) {
    int v = 0;
    if (nargs < 3) {
      Usage("usage:  book random <n>\n");
    } else if (!ReadIntArg(args[2], &v) || v < 0 || v > 1) {
      PrintMessage(kMsgAlways, "valid options are 0-1.\n");
    } else {
      book_state.random = v;
      PrintMessage(kMsgAlways, v ? "choose from book moves randomly (using weights.)\n"
                                 : "play best book line after search.\n");
    }
  } else if (std::strcmp(option, "trigger") == 0) {
    int v = 0;
    if (nargs < 3 || !ReadIntArg(args[2], &v)) {
      Usage("usage:  book trigger <n>\n");
    } else {
      book_state.trigger = v;
      PrintMessage(kMsgAlways, "search book moves if the most popular was not played\n");
      PrintMessage(kMsgAlways, "at least %d times.\n", v);
    }
  } else if (std::strcmp(option, "width") == 0) {
    int v = 0;
    if (nargs < 3 || !ReadIntArg(args[2], &v)) {
      Usage("usage:  book width <n>\n");
    } else {
      play_settings.book_width = v;
      PrintMessage(kMsgAlways, "choose from %d best moves.\n", v);
    }
  } else if (std::strcmp(option, "polyglot") == 0 || std::strcmp(option, "open") == 0) {
    if (nargs < 3) {
      Usage("usage:  book polyglot <filename>\n");
    } else {
      OpenPolyglotBookCommand(args[2]);
    }
  } else if (std::strcmp(option, "convert") == 0) {
    // The conversion ends by opening the books again, so it must not run under a search that may
    // be reading them.
    if (game_state.thinking || game_state.pondering) return 2;
    if (nargs < 3) {
      Usage("usage:  book convert <polyglot file>\n");
    } else {
      ConvertPolyglotCommand(args[2]);
    }
  } else if (std::strcmp(option, "create") == 0) {
    // The board is the creation's scratch space.
    if (game_state.thinking || game_state.pondering) return 2;
    const char* words[kMaxArgs];
    // Dropping the command word puts "create" in words[0], as CreateBook expects. "book create
    // games.pgn 60" passes three words: "create", "games.pgn" and "60". The pointers still refer
    // to the argument table, so they hold only until the next split.
    for (int i = 1; i < nargs; ++i) words[i - 1] = args[i];
    CreateBook(search_state, books ? "books.bin" : "book.bin", nargs - 1, words);
  } else {
    Usage("usage:  book [option] [filename] [maxply] [minplay]\n");
  }
  return 1;
}

int CommandBookw(Position&) {
  if (nargs < 2) {
    PrintMessage(kMsgGeneral, "frequency (freq)..............%4.2f\n", play_settings.weight_frequency);
    PrintMessage(kMsgGeneral, "static evaluation (eval)......%4.2f\n", play_settings.weight_evaluation);
    PrintMessage(kMsgGeneral, "learning (learn)..............%4.2f\n", play_settings.weight_learning);
    return 1;
  }
  // The name is resolved to a pointer first, so one piece of parsing code serves all three
  // weights. The value goes through a local double, and a word that is not a number leaves the
  // weight as it was.
  float* weight = nullptr;
  if (std::strcmp(args[1], "freq") == 0) weight = &play_settings.weight_frequency;
  if (std::strcmp(args[1], "eval") == 0) weight = &play_settings.weight_evaluation;
  if (std::strcmp(args[1], "learn") == 0) weight = &play_settings.weight_learning;
  if (!weight) return 1;  // another word changes nothing
  double value = 0;
  if (nargs < 3 || !ReadDecimalArg(args[2], &value)) {
    Usage("usage:  bookw freq|eval|learn <value>   (a number, such as 0.3)\n");
    return 1;
  }
  *weight = static_cast<float>(value);
  return 1;
}

// Without an argument it only reports the three settings. With one, the number replaces the whole
// set of flags: "learn 5" turns on book (1) and result (4) learning and turns position learning
// (2) off. A negative number, a non-number or a surplus word changes nothing.
int CommandLearn(Position&) {
  if (nargs >= 2) {
    int flags = 0;
    if (nargs > 2 || !ReadIntArg(args[1], &flags) || flags < 0) {
      Usage("usage:  learn <n>   (the sum of 1 book, 2 position and 4 result learning)\n");
      return 1;
    }
    play_settings.learning_flags = flags;
  }
  PrintMessage(kMsgAlways, (play_settings.learning_flags & kLearnBook) ? "book learning enabled\n"
                                                                       : "book learning disabled\n");
  PrintMessage(kMsgAlways, (play_settings.learning_flags & kLearnResult) ? "result learning enabled\n"
                                                                         : "result learning disabled\n");
  PrintMessage(kMsgAlways, (play_settings.learning_flags & kLearnPosition) ? "position learning enabled\n"
                                                                           : "position learning disabled\n");
  return 1;
}

int CommandImport(Position&) {
  // The file name may hold "/": split again without it.
  SplitArguments(command_line_buffer, " \t;=");
  if (nargs < 2) {
    Usage("usage:  import <filename> [clear]\n");
    return 1;
  }
  const char* words[kMaxArgs];
  // The command word is dropped, so words[0] is the file name and words[1], when given, is
  // "clear".
  for (int i = 1; i < nargs; ++i) words[i - 1] = args[i];
  ImportLearnFile(search_state, nargs - 1, words);
  return 1;
}

}  // namespace tolvak
