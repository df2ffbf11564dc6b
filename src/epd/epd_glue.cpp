// The epd command table and dispatch, the help texts, and the commands on the current
// game and position: PGN output and tags, the SAN move list, the four-field display,
// loading a record into the program, and the certain evaluation.
#include "epd/epd_glue.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "egtb/tb_files.h"
#include "epd/epd_glue_internal.h"
#include "epd/epd_kit.h"

namespace tolvak {

// Installed by GlueStartup and read by the commands from then on; until that call its callbacks
// are null. BuildGamePgn and GlueHelp test the members they use, but GlueDsml, GlueShow, GlueLrec
// and GlueCert call theirs directly, so start-up has to come before the first RunGlueCommand.
EpdGlueHost glue_host;
// The game whose tags and termination the commands show, change and copy into PGN. BuildGamePgn
// works on a second, temporary game and leaves this pointer alone.
KitGame* glue_current_game = nullptr;

// Each print helper flushes, so that a prompt or reply appears at once even when stdout is a pipe
// and therefore fully buffered.
void GluePrint(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void GluePrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Text that comes from the user or a file is passed as a %s argument and not as the format, since
// a percent sign in it would be taken as a conversion.
void GluePrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
  std::fflush(stdout);
}

// Stores at most size - 1 characters and a terminator, but reads an overlong line to its end, so
// the next call starts on the next line. With size 8, seven characters fit and an eighth gives
// kTooLong. An empty line is a kLine with empty text, and a last line without a newline still
// counts; kEnd means that nothing was left.
LineRead ReadEpdLine(FILE* file, char* line, int size) {
  int n = 0;
  bool too_long = false;
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    // The CR of a CRLF line end is no character of the line (nor of its length).
    if (c == '\r') {
      const int next = std::fgetc(file);
      if (next == '\n' || next == EOF) {
        // Passing next on in c lets the test after the loop see an end of file that came right
        // after the CR.
        c = next;
        break;
      }
      // A CR inside a line is kept as an ordinary character. The character after it goes back to
      // the stream because it may itself be a CR that begins the line end, as in CR CR LF.
      std::ungetc(next, file);
    }
    if (n < size - 1) {
      line[n++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
  }
  line[n] = '\0';
  if (c == EOF && n == 0 && !too_long) return LineRead::kEnd;
  return too_long ? LineRead::kTooLong : LineRead::kLine;
}

std::string KitSan(const KitMove& m) {
  char buf[kSanMax + 1];
  return KitMoveToSan(m, buf);
}

// Looks the move up in the kit's current move list, which the caller must already have generated
// for the same position. The result points into that list; it is null when no entry matches or the
// promotion code is unknown.
KitMove* KitMoveForEngineMove(Move m) {
  // Engine promotion codes (knight 2, bishop 5, rook 6, queen 7) as kit specials.
  int special = -1;
  switch (MovePromote(m)) {
    case 0: break;
    case 2: special = kSpecialPromoN; break;
    case 5: special = kSpecialPromoB; break;
    case 6: special = kSpecialPromoR; break;
    case 7: special = kSpecialPromoQ; break;
    default: return nullptr;
  }
  KitMove* list = KitCurrentList();
  for (int i = 0; i < kit.list_count; ++i) {
    KitMove& k = list[i];
    if (k.from != MoveFrom(m) || k.to != MoveTo(m)) continue;
    // A pawn reaching the last rank has several entries with the same squares, told apart by
    // special alone. Values from kSpecialPromoN upward are taken as promotions; a move without a
    // promotion code matches any entry below that, whatever other special it carries.
    const bool promotes = k.special >= kSpecialPromoN;
    if (special < 0 ? !promotes : k.special == special) return &k;
  }
  return nullptr;
}

// Sets the kit up again with the position it already holds. The board is copied out first because
// the source is the same position that is being set. BuildGamePgn does this after each executed
// move, so every step of the replay begins from a plain set-up.
void KitKeepPositionOnly() {
  int16_t board[64];
  std::memcpy(board, kit.position.board, sizeof board);
  const KitPosition& p = kit.position;
  KitSetPosition(board, p.active, p.castling, p.ep_square, p.clock, p.move_number);
}

namespace {

// Keeps lines to 78 characters. At column 74 a three-character token makes 74 + 1 + 3 = 78 and
// stays; a four-character one makes 79 and starts a new line. Column 0 means the start of a line,
// where no blank is put, so a token too long for any line still goes out whole.
void AppendToken(std::string& text, size_t& column, const std::string& token) {
  if (column > 0 && column + 1 + token.size() >= 79) {
    text += '\n';
    column = 0;
  }
  if (column > 0) {
    text += ' ';
    ++column;
  }
  text += token;
  column += token.size();
}

}  // namespace

// Builds the seven tag pairs, a blank line, the wrapped move text and the termination marker. The
// moves must be in playing order, with first_number and first_colour describing the first of them.
// The closing blank line separates this game from one appended after it.
std::string PgnText(const KitGame& game, const std::vector<std::string>& sans, int first_number,
                    int first_colour) {
  std::string text;
  for (int i = 0; i < 7; ++i) {
    text += '[';
    text += kKitTagNames[i];
    text += " \"";
    // PGN escapes a quote or a backslash inside a tag value; unescaped, the value
    // would end early for every reader of the file.
    for (const char* c = KitGetTag(&game, i); *c; ++c) {
      if (*c == '"' || *c == '\\') text += '\\';
      text += *c;
    }
    text += "\"]\n";
  }
  text += '\n';
  size_t column = 0;
  int number = first_number;
  int colour = first_colour;
  char buf[16];
  for (size_t i = 0; i < sans.size(); ++i) {
    // A number goes before each White move and before the first move whatever its colour. Starting
    // at 12 with Black to move, Nf6 and e4 come out as "12. ... Nf6 13. e4": the number is raised
    // after the Black start too, so White's next move gets 13.
    if (colour == kKitWhite || i == 0) {
      std::snprintf(buf, sizeof buf, "%hd.", static_cast<short>(number));
      AppendToken(text, column, buf);
      if (colour == kKitBlack) AppendToken(text, column, "...");
      ++number;
    }
    AppendToken(text, column, sans[i]);
    // Flipping the low bit changes sides only while the two kit colours are 0 and 1.
    colour ^= 1;
  }
  // A termination outside 0 to 3 would index past the four markers, so it falls back to the last
  // one.
  const int marker = game.termination >= 0 && game.termination < 4 ? game.termination : 3;
  AppendToken(text, column, kKitTerminations[marker]);
  text += "\n\n";
  return text;
}

namespace {

using Handler = bool (*)(int count, const char* const* words);

struct GlueCommand {
  const char* name;
  int words;  // including the command word; 0: any
  const char* summary;
  const char* title;
  const char* help;
  Handler run;
};

// ---- the game as PGN ----------------------------------------------------------

// The current game rebuilt from the program's game move file: every record decoded
// against the kit's legal moves from the initial position.
bool BuildGamePgn(std::string* text) {
  // No game move file, or a record that is no move from the start position (a set-up
  // game, a passed turn): no PGN, and only the command's fault line says so.
  if (glue_host.game_move_file == nullptr || *glue_host.game_move_file == nullptr || glue_current_game == nullptr)
    return false;
  FILE* file = *glue_host.game_move_file;
  // Moves still in the stream's buffer must reach the file before it is read back, and a stream
  // needs a flush or a seek between writing and reading.
  std::fflush(file);
  // With no counter installed, or no moves yet, the loop is skipped and the result is a valid PGN
  // of tags and marker without moves.
  const int records = glue_host.game_record_count ? glue_host.game_record_count() : 0;
  KitSetInitialPosition();
  // A scratch game takes the replayed moves, so the current game gains none. The loop leaves by
  // break, not return, so the game is freed on failure as well.
  KitGame* game = KitNewGame();
  for (int i = 0; i < 7; ++i) KitSetTag(game, i, KitGetTag(glue_current_game, i));
  KitSetTermination(game, glue_current_game->termination);
  std::vector<std::string> sans;
  bool ok = true;
  for (int i = 0; i < records && ok; ++i) {
    // The buffer is zeroed and larger than the ten bytes read into it, so the record is terminated
    // for sscanf even when it fills all ten.
    char record[16] = {};
    char word[16] = {};
    // Records have a fixed width of ten bytes, so record 3 starts at byte 30. Only the first word
    // counts, and a blank record fails here. The seek comes first each time, so the position left
    // by earlier reads or writes doesn't matter.
    ok = std::fseek(file, static_cast<long>(i) * 10, SEEK_SET) == 0 && std::fread(record, 1, 10, file) == 10 &&
         std::sscanf(record, "%15s", word) == 1;
    GenerateKitMoves();
    const KitMove* m = ok ? DecodeSan(word, false) : nullptr;
    if (m == nullptr) {
      ok = false;
      break;
    }
    // The SAN is taken before the move is executed, because it depends on the position the move is
    // played from: the other legal moves there decide how much disambiguation it needs.
    sans.push_back(KitSan(*m));
    KitAppendPlayedMove(game, *m);
    EPDExecute(const_cast<KitMove*>(m));
    KitKeepPositionOnly();
  }
  if (ok) *text = PgnText(*game, sans, 1, kKitWhite);
  KitFreeGame(game);
  // The kit is left at the initial position, not at the one it held on entry. Commands that show
  // or judge the current position therefore begin with kit_from_program.
  KitSetInitialPosition();
  return ok;
}

// The text is complete before the file is opened. Mode "wb" empties an existing file on opening,
// so a game that can't be rebuilt leaves the old contents in place.
bool WritePgn(const char* name, const char* mode) {
  std::string text;
  if (!BuildGamePgn(&text)) return false;
  FILE* f = std::fopen(name, mode);
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close comes first in the condition so that it also happens after a short write. Its result
  // counts because buffered data may fail to reach the disk only at this point.
  if (std::fclose(f) == 0 && written) return true;
  GluePrintf("Can't write to %s\n", name);
  return false;
}

// The handlers index w without checking it: RunGlueCommand has already compared the number of
// words with the table entry.
bool GlueApgn(int, const char* const* w) { return WritePgn(w[1], "ab"); }
bool GlueSpgn(int, const char* const* w) { return WritePgn(w[1], "wb"); }

bool GlueDpgn(int, const char* const*) {
  std::string text;
  if (!BuildGamePgn(&text)) return false;
  GluePrint(text.c_str());
  return true;
}

// ---- tags -----------------------------------------------------------------------

void PrintTag(int index) {
  GluePrintf("[%s \"%s\"]\n", kKitTagNames[index], KitGetTag(glue_current_game, index));
}

// Returns false so that a caller can return the result directly and RunGlueCommand adds its fault
// line after the list of names.
bool UnknownTag() {
  GluePrintLine("Unknown tag name; available tag names are:");
  for (const char* name : kKitTagNames) {
    GluePrint("   ");
    GluePrint(name);
  }
  GluePrint("\n");
  return false;
}

bool GlueDstr(int, const char* const*) {
  if (glue_current_game == nullptr) return false;
  for (int i = 0; i < 7; ++i) PrintTag(i);
  return true;
}

bool GlueDtpv(int, const char* const* w) {
  if (glue_current_game == nullptr) return false;
  const int index = KitFindTag(w[1]);
  if (index < 0) return UnknownTag();
  PrintTag(index);
  return true;
}

// Words are split at blanks, so a value has to arrive as one word; turning underscores into blanks
// is what makes values of several words possible.
bool GlueStpv(int, const char* const* w) {
  if (glue_current_game == nullptr) return false;
  const int index = KitFindTag(w[1]);
  if (index < 0) return UnknownTag();
  std::string value = w[2];
  for (char& c : value)
    if (c == '_') c = ' ';
  KitSetTag(glue_current_game, index, value.c_str());
  // The marker ends the move text; it must say what the Result tag says.
  if (index == 6)
    for (int t = 0; t < 4; ++t)
      if (value == kKitTerminations[t]) KitSetTermination(glue_current_game, t);
  return true;
}

// ---- the current position ---------------------------------------------------------

bool GlueDsml(int, const char* const*) {
  // The kit may hold a position left by an earlier command, so it is reloaded before moves are
  // generated from it.
  glue_host.kit_from_program();
  GenerateKitMoves();
  const int count = kit.list_count;
  if (count == 0) {
    GluePrintLine("No moves are available.");
  } else if (count == 1) {
    GluePrintLine("There is 1 move available.");
  } else {
    GluePrintf("There are %hd moves available.\n", static_cast<short>(count));
  }
  // The list is sorted in place, so it must be generated before this and read after it.
  SortMovesBySan();
  size_t column = 0;
  for (int i = 0; i < count; ++i) {
    const std::string san = KitSan(KitCurrentList()[i]);
    // Here the blank counts even at the start of the first line, which begins with one. At column
    // 74 "Nf3" ends at 78 and stays; at column 75 it would end at 79, so it starts a new line
    // without a blank.
    if (column + 1 + san.size() > 78) {
      GluePrint("\n");
      GluePrint(san.c_str());
      column = san.size();
    } else {
      GluePrint(" ");
      GluePrint(san.c_str());
      column += 1 + san.size();
    }
  }
  if (count > 0) GluePrint("\n");
  return true;
}

bool GlueShow(int, const char* const*) {
  glue_host.kit_from_program();
  // The text is allocated by the kit and belongs to this function, which has to give it back
  // through the kit's own release call.
  char* text = EncodeKitPosition();
  GluePrintLine(text);
  EPDMemoryFree(text);
  return true;
}

bool GlueLrec(int, const char* const* w) {
  char* end = nullptr;
  const long wanted = std::strtol(w[2], &end, 10);
  // Both ends of the number are checked: "x" has no digits and "3x" has something left over, so
  // both are refused, as is 0. A number too large for a long is clamped by strtol and then simply
  // runs past the end of the file.
  if (end == w[2] || *end != '\0' || wanted < 1) {
    GluePrintf("The line number must be a positive number, not %s\n", w[2]);
    return false;
  }
  // An unreadable file, too few lines or a line that is no record: only the fault line.
  FILE* f = std::fopen(w[1], "rb");
  if (f == nullptr) return false;
  static char line[kEpdLineSize];
  LineRead got = LineRead::kEnd;
  // Earlier lines are read and dropped; each counts as one line even when it is too long for the
  // buffer. After the loop, got describes the wanted line, or is kEnd when the file was too short.
  for (long n = 1; n <= wanted; ++n) {
    got = ReadEpdLine(f, line, sizeof line);
    if (got == LineRead::kEnd) break;
  }
  std::fclose(f);
  if (got == LineRead::kEnd) return false;
  // A line cut off at the buffer size could still decode as a different record, so it is refused
  // without trying.
  EpdRecord* record = got == LineRead::kLine ? DecodeEpdRecord(line) : nullptr;
  if (record == nullptr) return false;
  // The record goes into the kit first and reaches the program only after the legality test. When
  // the test fails, the kit keeps the refused position while the program keeps its own.
  KitLoadFromRecord(record);
  EPDFreeRecord(record);
  // The program's board cannot hold a position without exactly one king a side, a pawn
  // on its first or last rank, or the side not to move in check.
  if (!KitPositionLegal()) {
    GluePrintLine("This position is illegal; the program's position is unchanged.");
    return false;
  }
  glue_host.program_from_kit();
  return true;
}

// ---- the certain evaluation --------------------------------------------------------

const char* Plural(int n) { return n == 1 ? "" : "s"; }

// The tables know neither castling nor en-passant rights: a position where either can
// be used has no certain value from them.
bool TableValueCertain() {
  const KitPosition& p = kit.position;
  if (p.castling != 0) return false;
  // A set en-passant square doesn't mean that a capture is possible, so the legal moves decide.
  // This replaces the kit's move list.
  if (p.ep_square >= 0) {
    GenerateKitMoves();
    for (int i = 0; i < kit.list_count; ++i)
      if (KitCurrentList()[i].special == kSpecialEnPassant) return false;
  }
  return true;
}

// The tests run from the most final state to the least, and the tablebase is asked last. Scores
// are from the side to move's view: -32767 when already mated, 32766 for a mate in one. Finding
// nothing certain is an answer, not a failure, so that path also returns true.
bool GlueCert(int, const char* const*) {
  glue_host.kit_from_program();
  if (!KitPositionLegal()) {
    GluePrintLine("This position is illegal.");
    GluePrintLine("No certain evaluation is available.");
    return true;
  }
  const char* side = kKitColourNames[kit.position.active == kKitBlack ? 1 : 0];
  int evaluation;
  const KitMove* mate;
  if (KitCheckmated()) {
    GluePrintf("%s is checkmated.\n", side);
    evaluation = -32767;
  } else if (KitStalemated()) {
    GluePrintf("%s is stalemated.\n", side);
    evaluation = 0;
  } else if (KitInsufficientMaterial()) {
    GluePrintLine("Position is drawn: insufficient mating material.");
    evaluation = 0;
  } else if ((mate = KitMateInOne()) != nullptr) {
    GluePrintf("%s can checkmate in one move with %s.\n", side, KitSan(*mate).c_str());
    evaluation = 32766;
  } else {
    // Both reasons for having no value, a position the tables can't judge and a probe without
    // result, end in kTbNoScore and share one message.
    const int score = TableValueCertain() ? ProbeTablebase() : kTbNoScore;
    if (score == kTbNoScore) {
      GluePrintLine("No certain evaluation is available.");
      return true;
    }
    GluePrintLine("The position score was located in a tablebase file.");
    // A table score is a draw or a mate distance, so anything nonzero below 30720 is a loss. A
    // score of -32765 gives (-32765 + 32767) / 2 = 1 move, and -32763 gives 2.
    if (score == 0) {
      GluePrintLine("The position is a draw with best play.");
    } else if (score < 30720) {
      const int n = (score + 32767) / 2;
      GluePrintf("%s can be mated in %hd move%s.\n", side, static_cast<short>(n), Plural(n));
    } else {
      // A win counts down from 32768: 32766 gives 1 move, matching the mate in one above, and
      // 32764 gives 2. The lowest winning score, 30720, stands for 1024 moves.
      const int n = (32768 - score) / 2;
      GluePrintf("%s can mate in %hd move%s.\n", side, static_cast<short>(n), Plural(n));
    }
    evaluation = score;
  }
  GluePrintf("Centipawn evaluation: %hd\n", static_cast<short>(evaluation));
  return true;
}

// ---- the rest -----------------------------------------------------------------------

bool GlueNoop(int, const char* const*) { return true; }

// Returning false makes the fault line follow the message, so the user sees that nothing was done.
bool NotImplemented(int, const char* const*) {
  GluePrintLine("This command is not yet implemented.");
  return false;
}

// Declared ahead because the table needs their addresses while their bodies read the table.
bool GlueHelp(int, const char* const*);
bool GlueMore(int, const char* const*);

// The order here is the order epdhelp shows. A new entry must have a name shorter than 16
// characters, or OfferGlueCommand will not recognise it, and a word count from 0 to 4, since the
// count also selects the message for a wrong number of parameters. Line breaks in the help
// paragraphs merely separate words, as epdmore fills the text again.
const GlueCommand kGlueCommands[] = {
    {"epdapgn", 2, "Append PGN game to <file>", "epdapgn: Append the game to a PGN file",
     "This command takes one parameter, the name of a file. The game played so far is\n"
     "rebuilt from the program's game move file and appended to the file as PGN: the\n"
     "seven tag pairs of the current game, the moves in SAN and the result. The file is\n"
     "created when it does not exist.",
     GlueApgn},
    {"epdbfix", 3, "Fix <file1> data for Bookup input <file2>", "epdbfix: Fix an EPD file for import into Bookup",
     "This command takes two parameters, the names of an input and an output EPD file.\n"
     "Each record of the input is written to the output with only its four position\n"
     "fields and its \"ce\" and \"pv\" operations, the form an opening book editor\n"
     "imports.",
     GlueBfix},
    {"epdcert", 1, "Display certain score for the current position", "epdcert: Try to display a certain evaluation",
     "This command takes no parameters. It reports what is known for certain about the\n"
     "current position: checkmate, stalemate, a draw for lack of mating material, a mate\n"
     "in one, or the value found in an endgame tablebase file, with the centipawn\n"
     "evaluation that goes with it.",
     GlueCert},
    {"epdcics", 3, "Slave to ICS at <hostname> and <portnumber>", "epdcics: Slave to an Internet Chess Server",
     "This command takes two parameters, a host name and a port number. It is meant to\n"
     "connect the program to an Internet Chess Server; it is not yet implemented.",
     NotImplemented},
    {"epdcomm", 2, "Slave to Duplex using <pipefile-basename>", "epdcomm: Slave to the Duplex referee program",
     "This command takes one parameter, a base name. The program plays the games a\n"
     "referee conducts, reading the referee's EPD commands from <basename>.pc1 and\n"
     "writing its requests and replies to <basename>.pc0, until the referee's input\n"
     "ends. Finished games are appended to c<pid>.pgn.",
     GlueComm},
    {"epddpgn", 1, "Display game using PGN", "epddpgn: Display the game using PGN",
     "This command takes no parameters. The game played so far is rebuilt from the\n"
     "program's game move file and displayed as PGN with the current game's tags.",
     GlueDpgn},
    {"epddsml", 1, "Display SAN move list", "epddsml: Display SAN move list",
     "This command takes no parameters. It lists the legal moves of the current\n"
     "position in SAN, sorted, after a line giving their number.",
     GlueDsml},
    {"epddstr", 1, "Display PGN Seven Tag Roster", "epddstr: Display the PGN Seven Tag Roster",
     "This command takes no parameters. It displays the seven tag pairs (Event, Site,\n"
     "Date, Round, White, Black, Result) of the current game.",
     GlueDstr},
    {"epddtpv", 2, "Display PGN tag pair <tag-name> value", "epddtpv: Display a PGN tag pair value",
     "This command takes one parameter, a tag name (one of the seven, spelled exactly,\n"
     "for example White). It displays that tag pair of the current game.",
     GlueDtpv},
    {"epdenum", 4, "Enumerate to <depth> from <file1> to <file2>", "epdenum: Enumerate positions in an EPD file",
     "This command takes three parameters: a depth and the names of an input and an\n"
     "output EPD file. For each record it counts the positions reached by every line of\n"
     "legal moves of that many plies and writes the record with \"acd\" (the depth),\n"
     "\"acn\" (the count) and \"acs\" (the seconds taken). The total is shown at the end.",
     GlueEnum},
    {"epdhelp", 1, "Display EPD glue command descriptions", "epdhelp: Display available epdglue commands",
     "This command takes no parameters. It lists every epd command with a one-line\n"
     "summary, ten to a page; press <return> for the next page.",
     GlueHelp},
    {"epdlink", 3, "Slave to Argus at <hostname> and <portnumber>", "epdlink: Slave to the Argus moderator program",
     "This command takes two parameters, a host name and a port number. It is meant to\n"
     "connect the program to a moderator program; it is not yet implemented.",
     NotImplemented},
    {"epdlpgn", 2, "Load PGN game from <file>", "epdlpgn: Load the game from a PGN file",
     "This command takes one parameter, the name of a PGN file. It is meant to load a\n"
     "game from that file; it is not yet implemented (the read command loads games).",
     NotImplemented},
    {"epdlrec", 3, "Load EPD record from <file> <line-number>", "epdlrec: Load a selected EPD record from a file",
     "This command takes two parameters, the name of an EPD file and a line number\n"
     "counted from 1. The record on that line becomes the program's position: board,\n"
     "side to move, castling, en passant, and the \"hmvc\" and \"fmvn\" counters.",
     GlueLrec},
    {"epdmore", 2, "Display more help for <command>", "epdmore: Display detailed help for a given command",
     "This command takes one parameter, the name of an epd command, and displays its\n"
     "detailed help.",
     GlueMore},
    {"epdnoop", 0, "No operation", "epdnoop: No operation",
     "This command does nothing, whatever follows it.", GlueNoop},
    {"epdpfdn", 3, "Normalize EPD data from <file1> to <file2>", "epdpfdn:  Process file: data normalization",
     "This command takes two parameters, the names of an input and an output EPD file.\n"
     "Each record is written in canonical form: single blanks, operations sorted by\n"
     "their opcodes, the operands of \"am\" and \"bm\" sorted.",
     GluePfdn},
    {"epdpfdr", 3, "Repair EPD data from <file1> to <file2>", "epdpfdr:  Process file: data repair",
     "This command takes two parameters, the names of an input and an output EPD file.\n"
     "Each record is written with the moves of \"am\", \"bm\", \"pm\", \"sm\", \"pv\" and\n"
     "\"sv\" rewritten in canonical SAN where they can be read as moves (for example\n"
     "e2e4 becomes e4). A variation is repaired up to its first unreadable move.",
     GluePfdr},
    {"epdpfga", 3, "Analyze EPD data from <file1> to <file2>", "epdpfga:  Process file: general analysis",
     "This command takes two parameters, the names of an input and an output EPD file.\n"
     "The program searches each record's position under the current time and depth\n"
     "settings and writes the record with \"acd\", \"acn\", \"acs\", \"ce\" and \"pv\"\n"
     "from its analysis.",
     GluePfga},
    {"epdpflc", 2, "Locate mating cooks in result <file>", "epdpflc:  Process file: locate cooks",
     "This command takes one parameter, the name of an analysed EPD file. It reports\n"
     "each record whose \"ce\" says the side to move mates but whose first \"pv\" move is\n"
     "none of its \"bm\" moves: a second solution (a cook).",
     GluePflc},
    {"epdpfop", 4, "Purge EPD <opcode> from <file1> to <file2>", "epdpfop:  Process file: operation purge",
     "This command takes three parameters: an opcode and the names of an input and an\n"
     "output EPD file. Each record is written without its first operation with that\n"
     "opcode.",
     GluePfop},
    {"epdscor", 2, "Score benchmark EPD results from <file>", "epdscor:  Score EPD analysis file",
     "This command takes one parameter, the name of an analysed EPD file. It counts the\n"
     "records whose result move (the first of \"pv\", \"pm\", \"sv\" or \"sm\") solves\n"
     "their \"bm\" or \"am\", and totals and averages \"acd\", \"acn\" and \"acs\".",
     GlueScor},
    {"epdshow", 1, "Show EPD four fields for the current position",
     "epdshow:  Show EPD four fields for the current position",
     "This command takes no parameters. It displays the current position as the four\n"
     "EPD fields: placement, side to move, castling and en-passant square.",
     GlueShow},
    {"epdspgn", 2, "Save PGN game to <file>", "epdspgn: Save the game to a PGN file",
     "This command takes one parameter, the name of a file. As epdapgn, but the file is\n"
     "overwritten.",
     GlueSpgn},
    {"epdstpv", 3, "Set PGN tag pair <tag-name> to <value>", "epdstpv: Set a PGN tag pair value",
     "This command takes two parameters, a tag name and a value. The tag of the current\n"
     "game is set to the value, with each underscore turned into a blank (so Club_Match\n"
     "gives Club Match).",
     GlueStpv},
    {"epdtest", 1, "EPD glue developer testing", "epdtest:  Developer testing",
     "This command takes no parameters. It is kept for developer tests; it is not yet\n"
     "implemented.",
     NotImplemented},
};
constexpr int kGlueCommandCount = sizeof kGlueCommands / sizeof kGlueCommands[0];
// Stops the build when an entry is added or removed without this number being changed.
static_assert(kGlueCommandCount == 26);

// The comparison is exact and case-sensitive. The result points into the constant table, so it
// stays valid while the command runs.
const GlueCommand* FindGlueCommand(const char* name) {
  for (const GlueCommand& c : kGlueCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

void HelpPageHeading() {
  GluePrintLine("Available EPD glue command list");
  GluePrintLine("-------------------------------");
}

bool GlueHelp(int, const char* const*) {
  HelpPageHeading();
  for (int i = 0; i < kGlueCommandCount; ++i) {
    // The pause comes before entries 10 and 20, so 26 commands make pages of 10, 10 and 6 with no
    // prompt after the last.
    if (i > 0 && i % 10 == 0) {
      GluePrintLine("");
      GluePrintLine("Press <return> for more command help");
      char line[512];
      // What is typed is ignored, and so is the end of input: the listing then goes on to its end.
      // Without a reader the pages follow each other without waiting.
      if (glue_host.read_line) glue_host.read_line(line, sizeof line);
      GluePrintLine("");
      HelpPageHeading();
    }
    GluePrintf("%s: %s\n", kGlueCommands[i].name, kGlueCommands[i].summary);
  }
  return true;
}

bool GlueMore(int, const char* const* w) {
  const GlueCommand* c = FindGlueCommand(w[1]);
  if (c == nullptr) {
    GluePrintf("Unknown command: %s\n", w[1]);
    return false;
  }
  GluePrintLine(c->title);
  GluePrintLine("");
  // The paragraph, filled into lines of at most 78 characters.
  std::string line;
  for (const char* p = c->help; *p;) {
    while (*p == ' ' || *p == '\n') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\n') ++p;
    // Reached when just blanks were left at the end of the text; an empty word would add a
    // trailing blank to the last line.
    if (p == start) break;
    const std::string word(start, p);
    // A line of 74 characters takes a three-letter word to reach 78, while a four-letter word
    // would make 79 and opens the next line.
    if (!line.empty() && line.size() + 1 + word.size() > 78) {
      GluePrintLine(line.c_str());
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) GluePrintLine(line.c_str());
  return true;
}

// Indexed by a command's word count, which includes the command itself, so entry 1 speaks of no
// parameters. Entry 0 is null because a command that takes any number of words skips the check.
constexpr const char* kWordCountMessages[5] = {
    nullptr, "This command takes no parameters.", "This command takes one parameter.",
    "This command takes two parameters", "This command takes three parameters"};

// Bounds the array of word pointers. A line with more words can get as far as epdnoop, the one
// command whose count isn't checked, and that handler looks at none of them.
constexpr int kMaxWords = 64;

}  // namespace

void GlueStartup(const EpdGlueHost& host) {
  glue_host = host;
  // The host is stored and a current game is chosen before any command can run; a game is created
  // when the kit has none, so the pointer is set from here on.
  glue_current_game = KitNewestGame();
  if (glue_current_game == nullptr) glue_current_game = KitNewGame();
  // A damaged or foreign file would be read at wrong places; the probe skips it, and
  // the user should know why its table gives nothing.
  for (int id = 0; id < kTablebaseCount; ++id)
    for (int colour = 0; colour < 2; ++colour) {
      const long length = TablebaseFileLength(id, colour);
      // A negative length is passed over silently. Both colours of a table are compared with the
      // same expected size.
      if (length < 0 || length == tb_descriptors[id].size) continue;
      char path[320];
      if (!TablebaseFileName(id, colour, path, sizeof path)) continue;
      GluePrintf("Tablebase file %s has %ld bytes instead of %ld; it is not used.\n", path, length,
                 tb_descriptors[id].size);
    }
}

bool OfferGlueCommand(const char* line) {
  // The first word only, without touching the kit's token list: lines are offered
  // while a command that holds its words runs a search.
  const char* p = line;
  while (*p && std::strchr(" \t\n\r\v\f", *p)) ++p;
  size_t n = 0;
  while (p[n] && !std::strchr(" \t\n\r\v\f", p[n])) ++n;
  // A blank line has no first word, and 16 or more characters would not fit the buffer with its
  // terminator. The command names have seven letters, so no match is lost.
  if (n == 0 || n >= 16) return false;
  char word[16];
  std::memcpy(word, p, n);
  word[n] = '\0';
  return FindGlueCommand(word) != nullptr;
}

void RunGlueCommand(const char* line) {
  // Tokenizing replaces the kit's token list, so whoever calls this must be finished with any
  // earlier one.
  const int count = KitTokenize(line);
  const GlueCommand* c = count > 0 ? FindGlueCommand(kit.tokens->text) : nullptr;
  if (c == nullptr) {
    GluePrintLine("EG fault: can't locate valid EG command");
    return;
  }
  // Own copies: a search run by the command may take input lines, which replace the
  // kit's token list.
  std::vector<std::string> copies;
  for (const KitToken* t = kit.tokens; t != nullptr && copies.size() < kMaxWords; t = t->next)
    copies.emplace_back(t->text);
  const char* words[kMaxWords];
  // The pointers are taken once the vector is complete: growing it can move the strings and leave
  // earlier pointers dangling. The copies live until the handler has returned.
  for (size_t i = 0; i < copies.size(); ++i) words[i] = copies[i].c_str();
  bool ok;
  // The count includes the command word. "epdlrec games.epd" has 2 words where 3 are needed, so
  // message 3, about two parameters, is printed and the handler isn't run.
  if (c->words != 0 && count != c->words) {
    GluePrintLine(kWordCountMessages[c->words]);
    ok = false;
  } else {
    ok = c->run(count, words);
  }
  // A wrong word count and a handler that returned false both end here, which lets many handlers
  // fail without printing anything themselves.
  if (!ok) GluePrintf("EG fault: a problem occurred during %s processing\n", c->name);
}

}  // namespace tolvak
