// Commands for graphical front ends, chess servers and auto232 matches: the mode
// switches, the server reporting levels, opponent recognition and the player lists,
// and the protocol words of today's front ends ("protover", "ping", "accepted").
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/draw_offers.h"
#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/numeric_args.h"
#include "shell/search_display.h"

namespace tolvak {

namespace {

constexpr int kNameSize = 20;  // 19 characters and the terminator

// CommandList and CommandName work through these rows, so a list is described in one place. Live
// entries are names[0] to names[count - 1], in the order they were added; anything beyond count is
// leftover and must not be read.
struct PlayerList {
  const char* word;        // selector typed after "list"
  const char* heading;     // printed by "list <word>"
  const char* name;        // in the added/removed replies
  const char* short_name;  // in the duplicate warning
  const char* full_error;  // list is full
  int capacity;
  int count;
  char (*names)[kNameSize];
};

// The first dimension of each array must equal the capacity in its player_lists row, because the
// full-list test in CommandList checks only that number.
char gm_names[512][kNameSize];
char special_names[512][kNameSize];
char im_names[512][kNameSize];
char computer_names[512][kNameSize];
char auto_kibitz_names[64][kNameSize];

// The built-in contents are server account names; the program starts with empty lists
// that the rc-file can fill.
PlayerList player_lists[] = {
    {"GM", "GM List:\n", "GM list", "GM list", "ERROR!  GM list is full at 512 entries\n", 512, 0, gm_names},
    {"S", "special List:\n", "special list", "S list", "ERROR!  special list is full at 512 entries\n", 512, 0,
     special_names},
    {"IM", "IM List:\n", "IM list", "IM list", "ERROR!  IM list is full at 512 entries\n", 512, 0, im_names},
    {"C", "computer list:\n", "computer list", "C list", "ERROR!  C list is full at 512 entries\n", 512, 0,
     computer_names},
    {"AK", "auto kibitz list:\n", "auto kibitz list", "AK list", "ERROR!  AK list is full at 64 entries\n", 64, 0,
     auto_kibitz_names},
};
// Indexes into player_lists, so the order must follow the rows of the table. CommandName picks
// lists this way, while CommandList goes by the typed word.
enum ListIndex { kGm, kSpecial, kIm, kComputer, kAutoKibitz };

PlayerList* FindList(const char* word) {
  for (PlayerList& l : player_lists)
    if (std::strcmp(word, l.word) == 0) return &l;
  return nullptr;
}

// Exact, case-sensitive comparison. The result is an index and 0 is a valid hit, so callers test
// for >= 0 or < 0.
int FindName(const PlayerList& l, const char* name) {
  for (int i = 0; i < l.count; ++i)
    if (std::strcmp(l.names[i], name) == 0) return i;
  return -1;
}

// Shared by the "computer" command and a computer-list hit in CommandName, so both lead to the
// same settings. The previous values are overwritten, not saved.
void ApplyComputerSettings() {
  computer_opponent = true;
  play_settings.book_width = 2;
  clock_settings.usage_percent = 0;
  play_settings.weight_frequency = 1.0f;
  play_settings.weight_evaluation = 0.1f;
  play_settings.weight_learning = 0.2f;
}

// Only ever lowers a value: with limit 6, a threshold of 9 becomes 6 and one of 4 stays 4, so a
// lower setting made earlier survives.
uint8_t AtMost(uint8_t value, int limit) {
  return value < limit ? value : static_cast<uint8_t>(limit);
}

// Copies text, cut to the destination's capacity (list names hold 19 characters).
void CopyCut(char* out, size_t size, const char* text) {
  // One byte is kept back for the terminator, so size must be at least 1. With size 20, a name of
  // 25 characters keeps its first 19.
  const size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Returns 1 so that a handler can print its usage text and finish in a single statement.
int Usage(const char* text) {
  ConsolePrint("%s", text);
  return 1;
}

}  // namespace

// Does nothing unless the mode is on and the device is open. A black move starts with a tab, so
// e7e5 goes out as a tab and " e7-e5"; a white promotion on e8 goes out as " e7-e8/" and the piece
// letter.
void Auto232Output(Move m, int side) {
  if (!game_record.auto232_mode || !game_loop_state.auto232_file) return;
  // Milliseconds are rounded up to hundredths: 25 gives (25 + 9) / 10 = 3, and a delay of 1 still
  // counts as 1. The wait is a busy loop, so this thread does nothing else until it is over.
  if (game_loop_state.auto232_delay > 0) {
    // The partner needs a pause; the wall clock counts in hundredths.
    const int until = ReadClock(1) + (game_loop_state.auto232_delay + 9) / 10;
    while (ReadClock(1) < until) {
    }
  }
  const char* c = MoveToCoordinates(m);
  if (side == kBlack) std::fputc('\t', game_loop_state.auto232_file);
  std::fprintf(game_loop_state.auto232_file, " %c%c-%c%c", c[0], c[1], c[2], c[3]);
  // The fifth character is the promotion piece; a blank or the terminator there means there is
  // none.
  if (c[4] != '\0' && c[4] != ' ') std::fprintf(game_loop_state.auto232_file, "/%c", c[4]);
  std::fputc('\n', game_loop_state.auto232_file);
  std::fflush(game_loop_state.auto232_file);
}

// Tells whether neither side could mate by any sequence of moves. A lone knight or bishop is dead;
// a knight with any other minor piece is not, since a mating position exists even where it cannot
// be forced. The tests run from cheap to costly, and the bishop loop is reached only with two or
// more bishops and no knights.
bool DeadDrawMaterial(const Position& pos) {
  if (pos.w_pawn | pos.b_pawn | pos.w_rook | pos.b_rook | pos.w_queen | pos.b_queen) return false;
  const int knights = CountSquares(pos.w_knight) + CountSquares(pos.b_knight);
  const Bitboard bishops = pos.w_bishop | pos.b_bishop;
  const int bishop_count = CountSquares(bishops);
  if (knights + bishop_count <= 1) return true;
  if (knights > 0) return false;
  // Only bishops: no mate is possible when they all stand on squares of one colour.
  bool light = false, dark = false;
  for (Bitboard b = bishops; b;) {
    const int sq = FirstSquare(b);
    // Square sq is bit 63 - sq, counted from the top of the word. Clearing it is what makes the
    // loop move on and end.
    b &= ~(Bitboard{1} << (63 - sq));
    ((Rank(sq) + File(sq)) & 1 ? light : dark) = true;
  }
  return !(light && dark);
}

int CommandXboard(Position&) {
  // A repeated "xboard" must not send the greeting lines again.
  if (game_state.xboard_mode) return 1;
  std::signal(SIGINT, SIG_IGN);
  game_state.xboard_mode = true;
  display_option_mask &= ~(1 | 2 | 4 | 8 | 16 | 32 | 128);
  ansi_highlighting = false;
  std::printf("\n");
  std::printf("kibitz Hello from Tolvak v%s! (%d cpus)\n", kVersion, SearchThreads());
  std::printf("tellics set 1 Tolvak v%s (%d cpus)\n", kVersion, SearchThreads());
  // Output to a pipe is normally block-buffered, so without the flush the front end might not see
  // these lines for a long time.
  std::fflush(stdout);
  return 1;
}

// Sends the same feature line whatever version the front end names. done=1 tells it that the list
// is complete, so new features belong before it.
int CommandProtover(Position&) {
  // Only what works: moves come as plain coordinates, positions by "setboard", clocks by
  // "time"/"otim", no signals (the interrupt is ignored and the termination handler does
  // nothing), no node-rate clock.
  std::printf(
      "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1 draw=1 sigint=0 sigterm=0 "
      "reuse=1 analyze=1 colors=1 nps=0 smp=1 variants=\"normal\" myname=\"Tolvak %s\" done=1\n",
      kVersion);
  std::fflush(stdout);
  return 1;
}

// The front end's answer to a feature is not recorded; nothing here depends on it.
int CommandAccepted(Position&) { return 1; }

int CommandIcs(Position&) {
  game_state.ics_mode = true;
  // CommandXboard clears this bit too, so the two commands may come in either order.
  display_option_mask &= ~32;
  return 1;
}

int CommandKibitz(Position&) {
  // The count is tested first, so args[1] is read only when it was typed. The level lasts until
  // something else sets it: a later "name" may change it to 4 or 0 when the opponent is on a list.
  if (nargs < 2 || !ReadIntArg(args[1], &kibitz_level)) return Usage("usage:  kibitz <level>\n");
  return 1;
}

int CommandWhisper(Position&) {
  if (nargs < 2 || !ReadIntArg(args[1], &whisper_level)) return Usage("usage:  whisper <level>\n");
  return 1;
}

int CommandChannel(Position&) {
  // Splits the line again with blank, tab and semicolon as separators, replacing nargs and args,
  // so this must come before they are tested.
  SplitArguments(command_line_buffer, " \t;");
  int n = 0;
  if (nargs < 2 || !ReadIntArg(args[1], &n)) return Usage("usage:  channel <n> [title]\n");
  // Zero keeps the current channel number, yet the title is still replaced: "channel 0 news"
  // changes only the title, and "channel 5" empties it.
  if (n) ics_channel = n;
  CopyCut(ics_channel_title, sizeof ics_channel_title, nargs > 2 ? args[2] : "");
  return 1;
}

int CommandPost(Position&) {
  // The command word itself is the switch: any word other than "post" that leads here turns the
  // output off.
  post = std::strcmp(args[0], "post") == 0;
  return 1;
}

// The side to move is taken to be the opponent's, so the given name gets that colour's tag and the
// program the other. The list checks then run in a fixed order, and where a player is on several
// lists the later assignments win.
int CommandName(Position&) {
  if (nargs < 2) return Usage("usage:  name <name>\n");
  char own[64];
  std::snprintf(own, sizeof own, "Tolvak %s", kVersion);
  if (game_record.side_to_move == kWhite) {
    SetPgnTag(pgn_tags.white, sizeof pgn_tags.white, args[1]);
    SetPgnTag(pgn_tags.black, sizeof pgn_tags.black, own);
  } else {
    SetPgnTag(pgn_tags.black, sizeof pgn_tags.black, args[1]);
    SetPgnTag(pgn_tags.white, sizeof pgn_tags.white, own);
  }
  PrintMessage(kMsgAlways, "Tolvak %s vs %s\n", kVersion, args[1]);
  // The lists are searched with a lower-case copy; the tags and the message keep the spelling as
  // typed.
  char name[kArgSize];
  std::snprintf(name, sizeof name, "%s", args[1]);
  for (char* p = name; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  // In tournament mode the tags are still set, but no list may change the playing settings.
  if (clock_settings.tournament_mode) return 1;
  // Comes first so that the GM, special and IM blocks can set the level back to 0; a player on
  // only this list and the computer list keeps 4.
  if (FindName(player_lists[kAutoKibitz], name) >= 0) kibitz_level = 4;
  if (FindName(player_lists[kComputer], name) >= 0) {
    PrintMessage(kMsgGeneral, "playing a computer!\n");
    ApplyComputerSettings();
  }
  if (FindName(player_lists[kGm], name) >= 0) {
    PrintMessage(kMsgGeneral, "playing a GM!\n");
    play_settings.book_width = 3;
    resign_threshold = AtMost(resign_threshold, 6);
    resign_count_limit = 4;
    draw_count_limit = 8;
    play_settings.accept_draws = true;
    kibitz_level = 0;
  }
  if (FindName(player_lists[kSpecial], name) >= 0) {
    PrintMessage(kMsgGeneral, "playing a special player!\n");
    play_settings.book_width = 4;
    resign_threshold = AtMost(resign_threshold, 9);
    resign_count_limit = 5;
    draw_count_limit = 8;
    kibitz_level = 0;
    king_safety_switch = 0;
  }
  // For a player on both the GM and IM lists, the book width ends at 4 and the resign count at 5,
  // but the resign threshold stays at 6 or below, because AtMost never raises it.
  if (FindName(player_lists[kIm], name) >= 0) {
    PrintMessage(kMsgGeneral, "playing an IM!\n");
    play_settings.book_width = 4;
    resign_threshold = AtMost(resign_threshold, 9);
    resign_count_limit = 5;
    draw_count_limit = 8;
    play_settings.accept_draws = true;
    kibitz_level = 0;
  }
  return 1;
}

// Two words print a list, three change it. An unknown list word ends the command without a
// message.
int CommandList(Position&) {
  if (nargs < 2) return 1;
  PlayerList* l = FindList(args[1]);
  if (nargs == 2) {
    if (!l) return 1;
    PrintMessage(kMsgAlways, "%s", l->heading);
    for (int i = 0; i < l->count; ++i) PrintMessage(kMsgAlways, "%s\n", l->names[i]);
    return 1;
  }
  if (!l) return 1;
  const char* item = args[2];
  if (std::strcmp(item, "clear") == 0) {
    // Only the count is reset; the old names stay in the array until new ones overwrite them.
    l->count = 0;
    return 1;
  }
  if (item[0] == '-') {
    const int at = FindName(*l, item + 1);
    if (at < 0) return 1;
    // Closes the gap and keeps the order; source and destination overlap, hence memmove. Removing
    // index 1 of 4 moves 4 - 1 - 1 = 2 rows, and removing the last entry moves none.
    std::memmove(l->names[at], l->names[at + 1], sizeof l->names[0] * (l->count - at - 1));
    --l->count;
    PrintMessage(kMsgAlways, "%s removed from %s.\n", item + 1, l->name);
    return 1;
  }
  if (item[0] == '+') {
    char name[kNameSize];
    // The cut comes before the duplicate test, so two names that share their first 19 characters
    // count as the same entry.
    CopyCut(name, sizeof name, item + 1);
    if (FindName(*l, name) >= 0) {
      PrintMessage(kMsgAlways, "Warning: %s is already in %s.\n", name, l->short_name);
      return 1;
    }
    // Tested after the duplicate check, so adding a known name to a full list gives the warning,
    // not this error.
    if (l->count >= l->capacity) {
      PrintMessage(kMsgAlways, "%s", l->full_error);
      return 1;
    }
    std::memcpy(l->names[l->count++], name, sizeof name);
    PrintMessage(kMsgAlways, "%s added to %s.\n", name, l->name);
    return 1;
  }
  if (l == &player_lists[kGm])
    ConsolePrint("error, name must be preceeded by +/- flag.\n");
  else
    PrintMessage(kMsgAlways, "error, name must be preceeded by +/- flag.\n");
  return 1;
}

// Unlike a list hit in CommandName, this applies in tournament mode too.
int CommandComputer(Position&) {
  PrintMessage(kMsgGeneral, "playing a computer!\n");
  ApplyComputerSettings();
  return 1;
}

int CommandRating(Position&) {
  // Both numbers are read into locals first, so a bad second one leaves the stored ratings
  // untouched.
  int mine = 0, theirs = 0;
  if (nargs < 3 || !ReadIntArg(args[1], &mine) || !ReadIntArg(args[2], &theirs))
    return Usage("usage:  rating <tolvak> <opponent>\n");
  game_loop_state.program_rating = mine;
  game_loop_state.opponent_rating = theirs;
  // Only a higher-rated opponent changes draw_score: "rating 2500 2600" sets it to 20, while equal
  // or lower ratings leave it as it is.
  if (game_loop_state.opponent_rating > game_loop_state.program_rating) draw_score = 20;
  if (open_files.log_file) {
    std::fprintf(open_files.log_file, "Tolvak's rating: %d.\n", game_loop_state.program_rating);
    std::fprintf(open_files.log_file, "opponent's rating: %d.\n", game_loop_state.opponent_rating);
    std::fflush(open_files.log_file);
  }
  return 1;
}

// Any other word changes nothing, and the reply then shows the setting in force.
int CommandFlag(Position&) {
  if (nargs < 2) return Usage("usage:  flag on|off\n");
  if (std::strcmp(args[1], "on") == 0)
    play_settings.flag_claim = true;
  else if (std::strcmp(args[1], "off") == 0)
    play_settings.flag_claim = false;
  PrintMessage(kMsgAlways,
               play_settings.flag_claim ? "end game on time forfeits\n" : "ignore time forfeits\n");
  return 1;
}

int CommandOutput(Position&) {
  if (nargs < 2) return Usage("usage:  output long|short\n");
  if (std::strcmp(args[1], "long") == 0) {
    game_record.output_long = true;
  } else if (std::strcmp(args[1], "short") == 0) {
    game_record.output_long = false;
  } else {
    ConsolePrint("usage:  output long|short\n");
  }
  PrintMessage(kMsgAlways, game_record.output_long ? "output moves in long algebraic format\n"
                                                   : "output moves in short algebraic format\n");
  return 1;
}

// A toggle: each call switches to the other state. The mode flag is set only once the device is
// open.
int CommandAuto232(Position&) {
  if (!game_record.auto232_mode) {
    game_loop_state.auto232_file = std::fopen("PRN", "wb");
    if (!game_loop_state.auto232_file) {
      // Without the device there is nothing to write to: the mode stays off.
      PrintMessage(kMsgAlways, "ERROR.  unable to open PRN for auto232 output.\n");
      return 1;
    }
    game_record.auto232_mode = true;
    ConsolePrint("auto232 enabled\n");
    play_settings.book_width = 3;
    // Makes CommandName skip the player lists, so an opponent's name cannot change the book width
    // set above.
    clock_settings.tournament_mode = 1;
  } else {
    if (game_loop_state.auto232_file) std::fclose(game_loop_state.auto232_file);
    // Auto232Output tests this pointer, so it must not keep the closed file.
    game_loop_state.auto232_file = nullptr;
    game_record.auto232_mode = false;
    ConsolePrint("auto232 disabled\n");
  }
  return 1;
}

int CommandDelay(Position&) {
  // The value is in milliseconds and is used by Auto232Output before each move; it can be set
  // before the mode is switched on.
  if (nargs < 2 || !ReadIntArg(args[1], &game_loop_state.auto232_delay)) return Usage("usage:  delay <n>\n");
  PrintMessage(kMsgAlways, "auto232 delay value set to %d ms.\n", game_loop_state.auto232_delay);
  return 1;
}

int CommandWild(Position& pos) {
  if (nargs < 2) return Usage("usage:  wild <value>\n");
  if (ParseInt(args[1]) != 7) {
    ConsolePrint("sorry, only wild7 implemented at present\n");
    return 1;
  }
  // The set-up runs as if "setboard" had been typed, overwriting the current command line, so the
  // arguments must be checked before this. Black has the king on e8 and pawns on f7, g7 and h7;
  // White has the king on d1 and pawns on a2, b2 and c2, with White to move.
  std::snprintf(command_line_buffer, kLineSize, "setboard 4k/5ppp/////PPP/3K/ w");
  return ExecuteCommand(pos);
}

// Changes nothing itself; the result -1, where the handlers above return 1, is all the caller
// gets.
int CommandSP(Position&) { return -1; }

}  // namespace tolvak
