// "help": the command summary and the topic pages, straight to standard output.
// Long pages stop at "more..." until a line is typed.
#include <cstdio>
#include <cstring>
#include <string>

#include "epd/epd_glue.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace tolvak {
namespace {

// A null entry is a pause.
constexpr const char* kSummary[] = {
    "alarm on|off..............turns audible alarm on/off.\n",
    "analyze...................analyze a game in progress\n",
    "annotate..................annotate game [help].\n",
    "ansi on|off...............turns reverse video highlighting on/off.\n",
    "bench.....................runs performance benchmark.\n",
    "book......................controls book [help].\n",
    "black.....................sets black to move.\n",
    "clock.....................displays chess clock.\n",
    "display...................displays chess board\n",
    "display <n>...............sets display options [help]\n",
    "drawscore <n>.............sets default draw score.\n",
    "echo......................echos output to display.\n",
    "edit......................edit board position. [help]\n",
    "epdhelp...................info about EPD facility.\n",
    "egtb n....................set number of pieces for EGTB probes\n",
    "end.......................terminates program.\n",
    "exit......................restores STDIN to key\n",
    "force <move>..............forces specific move.\n",
    "help [command]............displays help.\n",
    "hash n....................sets transposition table size\n",
    "                          (n bytes, nK bytes or nM bytes)\n",
    "hashp n...................sets pawn hash table size\n",
    "history...................display game moves.\n",
    "import <filename>.........imports learning data (.lrn files).\n",
    "info......................displays program settings.\n",
    nullptr,
    "input <filename> [title]..sets STDIN to <filename>.\n",
    "                          (and positions to [title] record.)\n",
    "kibitz <n>................sets kibitz mode <n> on ICS.\n",
    "level <m> <t> <i>.........sets ICS time controls.\n",
    "learn <n>.................enables/disables learning.\n",
    "list                      update/display GM/IM/computer lists.\n",
    "load <file> <title>       load a position from problem file.\n",
    "log on|off................turn logging on/off.\n",
    "mode normal|tournament....toggles tournament mode.\n",
    "move......................initiates search (same as go).\n",
    "name......................sets opponent's name.\n",
    "new.......................initialize and start new game.\n",
    "noise n...................no status until n nodes searched.\n",
    "operator <seconds>........allocates operator time.\n",
    "perf......................times the move generator/make_move.\n",
    "perft.....................tests the move generator/make_move.\n",
    "pgn option value..........set PGN header information. [help]\n",
    "ponder on|off.............toggle pondering off/on.\n",
    "ponder move...............ponder \"move\" as predicted move.\n",
    "read <filename>...........read moves in [from <filename>].\n",
    "reada <filename>..........read moves in [from <filename>].\n",
    "                          (appends to current game history.)\n",
    "reset n...................reset game to move n.\n",
    "resign <m> <n>............set resign threshold to <m> pawns.\n",
    "                          <n> = # of moves before resigning.\n",
    nullptr,
    "savegame <filename>.......saves game in PGN format.\n",
    "savepos <filename>........saves position in FEN string.\n",
    "score.....................print evaluation of position.\n",
    "sd n......................sets absolute search depth.\n",
    "search <move>.............search specified move only.\n",
    "setboard <FEN>............sets board position to FEN position. [help]\n",
    "settc.....................set time controls.\n",
    "show book.................toggle book statistics.\n",
    "st n......................sets absolute search time.\n",
    "test <file> [N]...........test a suite of problems. [help]\n",
    "time......................time controls. [help]\n",
    "trace n...................display search tree below depth n.\n",
    "usage <percentage>........adjusts tolvak's time usage up or down.\n",
    "whisper n.................sets ICS whisper mode n.\n",
    "wild n....................sets ICS wild position (7 for now)\n",
    "white.....................sets white to move.\n",
    "xboard....................sets xboard compatibility mode.\n",

};

// Needs the whole word: "help ana" skips this page, reaches the command table and shows the
// two-line help of analyze instead. Without a null entry the page runs through in one go.
constexpr const char* kAnalyze[] = {
    "analyze\n",
    "the analyze command puts the program into a mode where it searches forever in\n",
    "the current position.  when a move is entered, it is made, the sides are\n",
    "switched, and the analysis starts again from the new position.\n",
    "\"back\" takes back one move; \"back <n>\" takes back n moves, where each\n",
    "player's move counts as one.  \"exit\" leaves analyze mode.\n",
};

constexpr const char* kAnnotate[] = {
    "annotate filename b|w|bw moves margin time [n]\n",
    "the annotated game is written to filename.can.\n",
    "filename is a game in PGN.  alternative moves may be given in braces, as in\n",
    "{move1, move2}; they are searched along with the move played.\n",
    "b, w or bw chooses the side(s) whose moves are annotated.\n",
    "moves is the move to start at, or a range such as 20-30.\n",
    "margin is the difference in pawns between the value of the move played and\n",
    "the value of the best move that must be reached before a comment is written.\n",
    "time is the search time limit per move, in seconds.\n",
    "n (optional) asks for the n best moves and their lines, but no move worse\n",
    "than the game move; -n forces n lines regardless of their value.\n",
};

// Two null entries cut this page into screens of 10, 12 and 8 lines, so seeing all of it takes two
// typed lines. It answers to "book" alone: "help books" and "help bookw" fail the whole-word test
// and get the short help of their own table entries.
constexpr const char* kBook[] = {
    "the program uses two book files.  book.bin is a large opening database;\n",
    "books.bin is a short customised book whose moves are preferred.\n",
    "book[s] create [<filename>] [maxply] [mp] [wpc]...creates a\n",
    "        book from <filename> (PGN or raw book text) up to maxply plies deep,\n",
    "        keeping moves played at least mp times; wpc is the winning\n",
    "        percentage a move needs to be kept.\n",
    "book mask accept <chars>...............sets the accept mask to\n",
    "        the flag characters given: only moves with one of them are played.\n",
    "book mask reject <chars>...............sets the reject mask to\n",
    "        the flag characters given: moves with one of them are never played.\n",
    nullptr,
    "book off...............................turns the book completely off.\n",
    "book random 0|1........................disables/enables randomness.\n",
    "        with 0 the most frequent move is always played.\n",
    "bookw weight <v>.......................sets weight for book ordering.\n",
    "        (freq, eval or learn, with a value between 0 and 1.)\n",
    "book width n...........................specifies how many moves from\n",
    "        the sorted list of book moves are considered for play.\n",
    "the flag characters are {?? ? = ! !! 0 1 2 3 4 5 6 7 8 9 A B C D E F}:\n",
    "        ?? never play, ? rarely play, = drawish, ! good, !! always play,\n",
    "        0-9 and A-F are user flags; * in a mask means all flags.\n",
    "flags are added to a move in the raw book text with / (add to the flags\n",
    "already known) or \\ (replace them), for example e4/!! or Nf3\\?.\n",
    nullptr,
    "raw book text format:\n",
    "        [title of the line]\n",
    "        e4 e5 Nf3 Nc6 Bb5 a6\n",
    "        [title of the next line]\n",
    "        d4 d5 c4\n",
    "        [end]\n",
    "each line starts with a title line in brackets followed by its moves; the\n",
    "optional [end] line stops the reading.\n",
};

// Covers the options alone; "help disp" is answered from the command table, whose help also
// mentions the plain board display.
constexpr const char* kDisplay[] = {
    "display changes   -> display variation when it changes.\n",
    "display extstats  -> display search extension statistics.\n",
    "display hashstats -> display search hashing statistics.\n",
    "display movenum   -> display move numbers in PV.\n",
    "display moves     -> display moves as they are searched.\n",
    "display stats     -> display basic search statistics.\n",
    "display time      -> display time for moves.\n",
    "display variation -> display variation at end of iteration.\n",
};

// Shown for any leading part of the word, so "help e" and "help ed" both come here before the
// command table is asked. As commands the same words act differently: "e" selects easy, and "ed"
// selects nothing because FindCommand passes over edit for it.
constexpr const char* kEdit[] = {
    "edit is used to set up or change the board position.\n",
    "the editor reads words until it is told to finish:\n",
    "   #        clears the board.\n",
    "   c        toggles the colour of the pieces placed.\n",
    "   white    pieces placed from now on are white.\n",
    "   black    pieces placed from now on are black.\n",
    "   end      leaves the editor (\".\" does the same, for xboard).\n",
    "any other word is three characters: piece, file and rank, for example\n",
    "Ke8 puts a king of the current colour on e8 (X empties a square).\n",
};

// Reached by "l", "li", "lis" or "list". The page test comes before the table, so "help l"
// explains list although the command "l" selects learn, the first table entry that begins with it.
constexpr const char* kList[] = {
    "Syntax:  list GM|IM|C [+|-name] ...\n",
    "without a name the list is shown.  a name must be preceded by + to add it\n",
    "to the list or by - to remove it.  the lists are not saved, so names that\n",
    "should always be there belong in the rc-file \"tolvak.rc\" (or \".tolvakrc\"\n",
    "when there is no \"tolvak.rc\").\n",
};

constexpr const char* kPgn[] = {
    "pgn <tag> <value> sets the PGN header written by \"savegame\".\n",
    "the tags are Event, Site, Round, White, WhiteElo, Black, BlackElo and Result.\n",
    "tags that never change (Site, for example) are best set in the rc-file\n",
    "\"tolvak.rc\" (or \".tolvakrc\" when there is no \"tolvak.rc\").\n",
};

// The pause puts the rules and the example on separate screens. Change the example string and the
// diagram together. Traced: K2R puts the king on a8, skips b8 and c8 and puts the rook on d8; PPP
// fills a7 to c7; of the four slashes the first ends rank 7 and the others leave ranks 6, 5 and 4
// empty, so q lands on a3; 5ppp skips a2 to e2 and fills f2 to h2; 7k puts the king on h1. The
// diagram marks black pieces with a star.
constexpr const char* kSetboard[] = {
    "setboard <string> sets the board from a Forsyth-like string.\n",
    "the pieces are p, n, b, r, q and k; upper case letters are white pieces,\n",
    "lower case letters black pieces.  the ranks are given from 8 down to 1,\n",
    "each from the a-file to the h-file.  a digit 1-8 skips that many empty\n",
    "squares, and \"/\" ends a rank early (the rest of it is empty).\n",
    "after the board come \"w\" or \"b\" for the side to move, then the castling\n",
    "letters KQkq for the rights still held, and an en-passant square.\n",
    nullptr,
    "example:\n",
    "                  K2R/PPP////q/5ppp/7k/ b\n",
    "gives this position, with black to move:\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    8  | K |   |   | R |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    7  | P | P | P |   |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    6  |   |   |   |   |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    5  |   |   |   |   |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    4  |   |   |   |   |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    3  | *Q|   |   |   |   |   |   |   |\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    2  |   |   |   |   |   | *P| *P| *P|\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "    1  |   |   |   |   |   |   |   | *K|\n",
    "       +---+---+---+---+---+---+---+---+\n",
    "         a   b   c   d   e   f   g   h\n",
};

// The title lines described here have a command table entry that does nothing, so ExecuteCommand
// takes such a line as done.
constexpr const char* kTest[] = {
    "test <filename> [N]\n",
    "runs a suite of problem positions.  each position takes three lines:\n",
    "   title <text>        names the position.\n",
    "   setboard <string>   sets it up.\n",
    "   solution <moves>    one or more moves that solve it; a move followed by\n",
    "                       \"?\" is one that must not be played.\n",
    "with N the program moves on to the next position once the solution has\n",
    "been its choice for N consecutive iterations.\n",
};

// In the example 60/30 is the first control and sd/30 the second, with no increment after it.
// "help timeleft" is not answered here, because the comparison is for the whole word; it gets its
// own table entry.
constexpr const char* kTime[] = {
    "the time used can be measured as cpu time or as elapsed (wall clock) time;\n",
    "\"time cpu\" and \"time elapsed\" choose.  time controls are given as:\n",
    "      time nmoves/ntime/[nmoves/ntime]/[increment]\n",
    "nmoves moves in ntime minutes, optionally followed by a second control and\n",
    "an increment in seconds.  \"sd\" in place of nmoves means sudden death (the\n",
    "rest of the game).  for example\n",
    "        time 60/30/sd/30\n",
    "means 60 moves in 30 minutes, then the rest of the game in 30 minutes.\n",
};

// Holds the page until one line has been read, then drops that line: a command typed at the prompt
// is not run. Input prepared in advance must therefore carry one spare line for each null entry of
// a page, two for the summary.
void Pause() {
  std::fputs("more...", stdout);
  // The prompt has no newline, so a line-buffered stdout would hold it back and the user would
  // face a stopped page without seeing why.
  std::fflush(stdout);
  char line[kLineSize];
  ReadInputLine(true, line);
}

// Takes the page by reference to its array, which lets the compiler deduce N; pages of any length
// work without a count or an end mark. That is why a null entry can mean a pause here and not the
// end of the list.
template <size_t N>
void PrintPage(const char* const (&lines)[N]) {
  for (const char* line : lines) {
    if (line == nullptr) {
      // A null entry placed last would ask for a line after all the text is out, so the pages keep
      // theirs between lines.
      Pause();
    } else {
      // Unlike printf, fputs prints a percent sign as it stands. It adds no newline, so each entry
      // has to bring its own.
      std::fputs(line, stdout);
    }
  }
  // A front end reading through a pipe could otherwise wait for the page until the buffer fills.
  std::fflush(stdout);
}

}  // namespace

// Looks a word up in a fixed order: the topic pages, the command table through HelpForCommand,
// then the EPD commands. A page therefore wins over the table's help for the same word. Each path
// returns 1, even for an unknown topic, because 0 is what ExecuteCommand returns for a word it
// does not know.
int CommandHelp(Position&) {
  // nargs counts the command word too, so 1 means a bare "help", and args[1] is read only from 2
  // on. Words after the topic are ignored: "help book create" shows the book page.
  if (nargs < 2) {
    PrintPage(kSummary);
    return 1;
  }
  // The first four and the last two topics must be typed in full; the others may be
  // abbreviated like command words. Any other command word gets its short help.
  const char* topic = args[1];
  if (std::strcmp(topic, "analyze") == 0) {
    PrintPage(kAnalyze);
  } else if (std::strcmp(topic, "annotate") == 0) {
    PrintPage(kAnnotate);
  } else if (std::strcmp(topic, "book") == 0) {
    PrintPage(kBook);
  } else if (std::strcmp(topic, "display") == 0) {
    PrintPage(kDisplay);
  } else if (WordMatches(topic, "edit")) {
    PrintPage(kEdit);
  } else if (WordMatches(topic, "list")) {
    PrintPage(kList);
  } else if (WordMatches(topic, "pgn")) {
    PrintPage(kPgn);
  } else if (WordMatches(topic, "setboard")) {
    // Also taken for "s", "se" and "set", so "help set" describes setboard although the command
    // "set" selects settc, which stands earlier in the table. "help sett" no longer fits and gets
    // the settc entry.
    PrintPage(kSetboard);
  } else if (std::strcmp(topic, "test") == 0) {
    PrintPage(kTest);
  } else if (std::strcmp(topic, "time") == 0) {
    PrintPage(kTime);
  } else if (const CommandHelpText help = HelpForCommand(topic); help.usage) {
    // A null usage is the sign that no table entry matched. The lookup follows the same rules as
    // running a command, so "help q" prints the usage of end|quit.
    std::printf("%s\n        %s\n", help.usage, help.text);
    std::fflush(stdout);
  } else if (OfferGlueCommand(topic)) {
    // The epd commands keep their help in their own table, shown by epdmore.
    RunGlueCommand((std::string("epdmore ") + topic).c_str());
  } else {
    // Neither the pages, the command table nor the EPD commands took the topic. The word "rem",
    // for instance, misses the table because remove must be typed in full.
    std::fputs("no help available for that command\n", stdout);
    std::fflush(stdout);
  }
  return 1;
}

}  // namespace tolvak
