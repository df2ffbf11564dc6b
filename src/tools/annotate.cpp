// "annotate": reads a PGN file, searches the chosen side's moves and writes a copy of each
// game with the program's comments to <file>.can. Wherever a move better than the game
// move by more than the margin was found, the game move's line and the better lines are
// written as variations; a move written at the start of a comment in the input is
// searched too and shown as a "suggested" variation. The output is PGN that other tools
// read back: every game ends with a termination marker and a set-up position keeps its
// FEN tag.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "shell/search_display.h"
#include "tools/tools.h"

namespace tolvak {

namespace {

constexpr int kLastMoveDefault = 999;
constexpr int kNoValue = -999999;

bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*value);
}

bool ParseInteger(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// Tag values go between double quotes; a quote or backslash inside is escaped.
void WriteTag(FILE* out, const char* name, const char* value) {
  std::fprintf(out, "[%s \"", name);
  for (const char* c = value; *c; ++c) {
    if (*c == '"' || *c == '\\') std::fputc('\\', out);
    std::fputc(*c, out);
  }
  std::fprintf(out, "\"]\n");
}

bool IsResultText(const char* text) {
  return !std::strcmp(text, "1-0") || !std::strcmp(text, "0-1") ||
         !std::strcmp(text, "1/2-1/2") || !std::strcmp(text, "*");
}

// After the move number prefix, does the token look like a move at all?
bool LooksLikeMove(const char* token) {
  while (*token && std::strchr("0123456789./-", *token)) ++token;
  return (*token >= 'a' && *token <= 'z') || (*token >= 'A' && *token <= 'Z');
}

void EmptyLine(PV* line) {
  line->path_length = 0;
  line->path_depth = 0;
  line->path_source = 0;
}

struct FoundLine {
  PV line;
  int value;
};

class Annotator {
 public:
  Annotator(FILE* in, FILE* out, const AnnotateRequest& request)
      : in_(in), out_(out), request_(request) {}

  // Annotates every game of the file; returns the number of games written.
  int Run();

 private:
  void StartGame();
  void WriteHeader();
  void WriteMove(const char* san, int side);
  void AnalyseMove(Move game_move, int side);
  void SearchSuggestedMove(Move move, int side);
  void WriteLine(const char* label, int value, const PV& line, int side);
  void StartComment(int side);
  void FinishGame();
  bool Annotates(int side) const {
    return game_record.move_number >= request_.first_move &&
           std::strchr(request_.colors, side == kWhite ? 'w' : 'b') != nullptr;
  }

  FILE* in_;
  FILE* out_;
  const AnnotateRequest& request_;
  int saved_depth_limit_ = 0;
  int first_depth_ = 0;      // depth reached by the first search of the current move
  bool commented_ = false;   // a comment follows the current White move
  bool line_open_ = false;   // the output line has no newline yet
};

// The lines found for the current move (large, so not on the stack).
FoundLine found_lines[ROOT_LIST_SIZE];

// Each game starts from its own tags and, without a FEN tag, from the initial position.
// This runs before the game's first tag line is read, since reading a FEN tag sets up
// its position at once.
void Annotator::StartGame() {
  SearchWorker& st = search_state;
  ResetPgnTags();
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(st);
  game_record.side_to_move = kWhite;
  game_record.move_number = 1;
  st.ply_state[1] = st.ply_state[0];
}

void Annotator::WriteHeader() {
  WriteTag(out_, "Event", pgn_tags.event);
  WriteTag(out_, "Site", pgn_tags.site);
  WriteTag(out_, "Date", pgn_tags.date);
  WriteTag(out_, "Round", pgn_tags.round);
  WriteTag(out_, "White", pgn_tags.white);
  WriteTag(out_, "WhiteElo", pgn_tags.white_elo);
  WriteTag(out_, "Black", pgn_tags.black);
  WriteTag(out_, "BlackElo", pgn_tags.black_elo);
  WriteTag(out_, "Result", pgn_tags.result);
  // A game read from a set-up position cannot be replayed without it.
  if (game_record.start_position_text[0]) {
    char fen[256];
    if (StartTextToFen(game_record.start_position_text, game_record.side_to_move, 1, fen, sizeof fen)) {
      WriteTag(out_, "FEN", fen);
      WriteTag(out_, "SetUp", "1");
    }
  }
  char annotator[64];
  std::snprintf(annotator, sizeof annotator, "Tolvak v%s", kVersion);
  WriteTag(out_, "Annotator", annotator);

  const char* colors = request_.colors;
  if (!std::strcmp(colors, "bw") || !std::strcmp(colors, "wb")) {
    std::fprintf(out_, "{annotating both black and white moves.}\n");
  } else if (std::strchr(colors, 'b')) {
    std::fprintf(out_, "{annotating only black moves.}\n");
  } else if (std::strchr(colors, 'w')) {
    std::fprintf(out_, "{annotating only white moves.}\n");
  }
  std::fprintf(out_, "{using a scoring margin of %s pawns.}\n", ScoreTextSigned(request_.margin));
  std::fprintf(out_, "{search time limit is %s}\n\n", TimeTextShort(request_.time));
}

void Annotator::WriteMove(const char* san, int side) {
  if (side == kWhite) {
    std::fprintf(out_, "%3d.%6s", game_record.move_number, san);
    line_open_ = true;
    commented_ = false;
  } else {
    if (commented_) {
      std::fprintf(out_, "%3d.%s%6s\n", game_record.move_number, "   ...", san);
    } else {
      std::fprintf(out_, "%6s\n", san);
    }
    line_open_ = false;
    commented_ = false;
  }
}

// A comment after a White move ends the move's line; Black's reply then gets its number.
void Annotator::StartComment(int side) {
  if (side == kWhite && !commented_) {
    std::fprintf(out_, "\n");
    commented_ = true;
    line_open_ = false;
  }
}

void Annotator::WriteLine(const char* label, int value, const PV& line, int side) {
  std::fprintf(out_, "                ({%s%d:%s}", label, line.path_depth, ScoreTextSigned(value));
  search_state.ply_state[1] = search_state.ply_state[0];
  std::fprintf(out_, " %s", FormatPV(search_state, side, line));
  std::fprintf(out_, ")\n");
}

void Annotator::AnalyseMove(Move game_move, int side) {
  SearchWorker& st = search_state;
  EmptyLine(&search_state.last_line);
  game_state.thinking = true;
  st.ply_state[1] = st.ply_state[0];
  PrepareRootMoves(st, side);
  SearchLimits limits = SettingsLimits(SearchKind::kAnnotate);
  limits.depth = saved_depth_limit_;
  limits.move_time = request_.time;
  limits.root_list_ready = true;
  int game_value = kNoValue;
  bool game_move_searched = false;
  PV game_line;
  EmptyLine(&game_line);

  const int wanted = std::abs(request_.line_count);
  int found = 0;
  for (int i = 0; i < wanted && found < ROOT_LIST_SIZE; ++i) {
    if (i > 0) {
      limits.depth = first_depth_;
      limits.move_time = 3 * request_.time;
    }
    PrintMessage(kMsgAlways, "\n              Searching all legal moves.");
    PrintMessage(kMsgAlways, "----------------------------------\n");
    st.ply_state[1] = st.ply_state[0];
    ClearAllTables();
    int value = Think(st, side, limits, ConsoleListener()).score;
    if (i == 0) first_depth_ = search_state.current_iteration;
    const PV& line = st.pv[0];
    found_lines[found].line = line;
    found_lines[found].value = value;
    ++found;
    if (line.path_length < 1) break;
    Move first = line.path[1];
    if (first == game_move) {
      game_value = value;
      game_line = line;
      game_move_searched = true;
    }
    // Take the move out of the root list so that the next search finds the next best.
    bool removed = false;
    for (Move* p = st.list_end[0]; p < st.list_end[1]; ++p) {
      if (*p != first) continue;
      std::memmove(p, p + 1, static_cast<size_t>(st.list_end[1] - p - 1) * sizeof(Move));
      --st.list_end[1];
      removed = true;
      break;
    }
    if (!removed || st.list_end[1] == st.list_end[0]) break;
    if (request_.line_count > 0 && value < game_value + request_.margin) break;
  }

  if (!game_move_searched) {
    PrintMessage(kMsgAlways, "\n              Searching only the move played in game.");
    PrintMessage(kMsgAlways, "--------------------\n");
    SearchLimits only_game_move = SettingsLimits(SearchKind::kAnnotate);
    only_game_move.root_move_filter = static_cast<int>(game_move);
    only_game_move.depth = first_depth_;
    only_game_move.move_time = first_depth_ == saved_depth_limit_ ? request_.time : 3 * request_.time;
    st.ply_state[1] = st.ply_state[0];
    ClearAllTables();
    game_value = Think(st, side, only_game_move, ConsoleListener()).score;
    game_line = st.pv[0];
  }
  game_state.thinking = false;

  if (found == 0 || game_line.path_depth <= 1 || game_line.path_length < 1) return;
  const FoundLine& best = found_lines[0];
  bool other_first = best.line.path_length < 1 || best.line.path[1] != game_line.path[1];
  if (best.value <= game_value + request_.margin) return;
  if (!other_first && request_.margin >= 0 && request_.line_count == 1) return;
  StartComment(side);
  WriteLine("", game_value, game_line, side);
  for (int i = 0; i < found; ++i) {
    const PV& line = found_lines[i].line;
    if (line.path_length < 1 || line.path[1] == game_move) continue;
    WriteLine("", found_lines[i].value, line, side);
  }
}

void Annotator::SearchSuggestedMove(Move move, int side) {
  SearchWorker& st = search_state;
  game_state.thinking = true;
  PrintMessage(kMsgAlways, "\n              Searching only the move suggested.");
  PrintMessage(kMsgAlways, "--------------------\n");
  st.ply_state[1] = st.ply_state[0];
  SearchLimits limits = SettingsLimits(SearchKind::kAnnotate);
  limits.root_move_filter = static_cast<int>(move);
  limits.depth = first_depth_;
  limits.move_time = 3 * request_.time;
  ClearAllTables();
  int value = Think(st, side, limits, ConsoleListener()).score;
  game_state.thinking = false;

  const PV line = st.pv[0];
  if (line.path_depth <= 1 || line.path_length < 1) return;
  StartComment(side);
  std::fprintf(out_, "                ({suggested %d:%s}", line.path_depth, ScoreTextSigned(value));
  // Each move in SAN at its own ply, made as it goes and taken back afterwards.
  st.ply_state[1] = st.ply_state[0];
  int s = side;
  int made = 0;
  for (int ply = 1; ply <= line.path_length && ply < MAX_PLIES - 1; ++ply) {
    Move m = line.path[ply];
    if (!m) break;
    std::fprintf(out_, " %s", MoveToSan(st, m, ply, s));
    DoMove(st, ply, m, s);
    ++made;
    s ^= 1;
  }
  for (int ply = made; ply >= 1; --ply) {
    s ^= 1;
    UndoMove(st, ply, line.path[ply], s);
  }
  std::fprintf(out_, ")\n");
}

// Every game ends with its result: the game's own Result tag when it holds one, else "*".
void Annotator::FinishGame() {
  const char* result = IsResultText(pgn_tags.result) ? pgn_tags.result : "*";
  std::fprintf(out_, "%s%s\n\n", line_open_ ? " " : "", result);
  line_open_ = false;
}

int Annotator::Run() {
  SearchWorker& st = search_state;
  saved_depth_limit_ = search_settings.depth_limit;
  int games = 0;
  ReadPGN(nullptr, 0);
  StartGame();
  int status = ReadPGN(in_, 0);
  while (status != -1) {
    game_state.ponder_move = 0;
    EmptyLine(&search_state.last_line);
    while (status == 1) status = ReadPGN(in_, 0);
    if (status == -1) break;
    ++games;
    WriteHeader();
    first_depth_ = saved_depth_limit_;
    // A game that starts with Black to move writes its first move with its number.
    commented_ = game_record.side_to_move == kBlack;
    line_open_ = false;

    while (status == 0) {
      int parsed = ParseMoveText(st, command_line_buffer, 0, game_record.side_to_move);
      if (parsed <= 0) {
        if (parsed == 0 && LooksLikeMove(command_line_buffer)) {
          // A damaged file may hold anything: show the token with printable characters only.
          char token[64];
          std::snprintf(token, sizeof token, "%.63s", command_line_buffer);
          for (char* c = token; *c; ++c) {
            if (static_cast<unsigned char>(*c) < 0x21 || static_cast<unsigned char>(*c) > 0x7e) *c = '?';
          }
          PrintMessage(kMsgAlways,
                       "ERROR.  annotate: %s is not a legal move at move %d of game %d; "
                       "the rest of the game is skipped.\n",
                       token, game_record.move_number, games);
        }
        break;
      }
      Move game_move = static_cast<Move>(parsed);
      int side = game_record.side_to_move;
      char san[16];
      std::snprintf(san, sizeof san, "%s", MoveToSan(st, game_move, 0, side));
      WriteGameRecord(2 * (game_record.move_number - 1) + (side == kBlack ? 1 : 0), san);
      PrintMessage(kMsgAlways, "%s(%d): %s\n", side == kWhite ? "White" : "Black", game_record.move_number,
                   san);
      WriteMove(san, side);
      first_depth_ = saved_depth_limit_;
      if (Annotates(side)) AnalyseMove(game_move, side);

      status = ReadPGN(in_, 1);
      while (status == 2) {
        int suggested = ParseMoveText(st, command_line_buffer, 0, side);
        if (suggested > 0) SearchSuggestedMove(static_cast<Move>(suggested), side);
        status = ReadPGN(in_, 1);
      }
      st.ply_state[1] = st.ply_state[0];
      DoRootMove(st, game_move, side);
      game_record.side_to_move = side ^ 1;
      if (side == kBlack) ++game_record.move_number;
      if (game_record.move_number > request_.last_move) break;
    }
    FinishGame();
    if (status == -1) break;
    // The next read that is no move token is already the next game's first tag line.
    StartGame();
    while (status == 0 || status == 2) status = ReadPGN(in_, 0);
  }
  std::fprintf(out_, "\n");
  return games;
}

}  // namespace

bool ParseAnnotateRequest(int count, const char* const* words, AnnotateRequest* request,
                          char* error, size_t error_size) {
  *request = AnnotateRequest{};
  error[0] = '\0';
  if (count < 6) {
    std::snprintf(error, error_size,
                  "usage: annotate <file> <color> <moves> <margin> <time> [nmoves]\n");
    return false;
  }
  if (std::strlen(words[1]) >= sizeof request->input) {
    std::snprintf(error, error_size, "annotate: file name too long\n");
    return false;
  }
  std::snprintf(request->input, sizeof request->input, "%s", words[1]);
  std::snprintf(request->output, sizeof request->output, "%s.can", words[1]);

  // Any text: a White move is annotated when it holds "w", a Black move when it holds "b".
  if (std::strlen(words[2]) >= sizeof request->colors) {
    std::snprintf(error, error_size, "annotate: colors text too long\n");
    return false;
  }
  std::snprintf(request->colors, sizeof request->colors, "%s", words[2]);

  // "first" or "first-last", read as "%d-%d" reads it: what follows is ignored, and
  // without a last number the range runs to move 999.
  const char* range = words[3];
  char* end = nullptr;
  const long first = std::strtol(range, &end, 10);
  long last = kLastMoveDefault;
  if (end == range) {
    std::snprintf(error, error_size,
                  "annotate: moves must be a move number or a range first-last, not \"%s\"\n",
                  words[3]);
    return false;
  }
  if (*end == '-') {
    char* last_end = nullptr;
    long value = std::strtol(end + 1, &last_end, 10);
    if (last_end != end + 1) last = value;
  }
  // Far beyond any game; keeps the numbers in an int.
  auto clamp = [](long v) {
    return static_cast<int>(v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : v);
  };
  request->first_move = clamp(first);
  request->last_move = clamp(last);

  double margin = 0;
  if (!ParseNumber(words[4], &margin) || std::fabs(margin) > 1000) {
    std::snprintf(error, error_size, "annotate: margin must be a number of pawns, not \"%s\"\n",
                  words[4]);
    return false;
  }
  request->margin = static_cast<int>(std::lround(margin * 100));

  double seconds = 0;
  if (!ParseNumber(words[5], &seconds) || seconds <= 0 || seconds > 1e6) {
    std::snprintf(error, error_size,
                  "annotate: time must be a positive number of seconds, not \"%s\"\n", words[5]);
    return false;
  }
  request->time = static_cast<int>(std::lround(seconds * 100));
  if (request->time < 1) request->time = 1;

  request->line_count = 1;
  if (count > 6) {
    long n = 0;
    if (!ParseInteger(words[6], &n) || n < -ROOT_LIST_SIZE || n > ROOT_LIST_SIZE) {
      std::snprintf(error, error_size, "annotate: nmoves must be a whole number, not \"%s\"\n",
                    words[6]);
      return false;
    }
    request->line_count = static_cast<int>(n);
  }
  return true;
}

int CommandAnnotate(Position&) {
  SplitArguments(command_line_buffer, " \t;");
  const char* words[kMaxArgs];
  for (int i = 0; i < nargs; ++i) words[i] = args[i];
  AnnotateRequest request;
  char error[256];
  if (!ParseAnnotateRequest(nargs, words, &request, error, sizeof error)) {
    ConsolePrint("%s", error);
    return 1;
  }
  FILE* in = std::fopen(request.input, "rb");
  if (!in) {
    PrintMessage(kMsgAlways, "unable to open %s for input\n", request.input);
    return 1;
  }
  FILE* out = std::fopen(request.output, "wb");
  if (!out) {
    PrintMessage(kMsgAlways, "unable to open %s for output\n", request.output);
    std::fclose(in);
    return 1;
  }
  computer_opponent = true;
  ponder_enabled = false;
  AnnotateGames(in, out, request);
  std::fclose(in);
  std::fclose(out);
  return 1;
}

int AnnotateGames(FILE* in, FILE* out, const AnnotateRequest& request) {
  Annotator annotator(in, out, request);
  // The user's own "st" and "sd" settings are untouched: each search has its own limits.
  return annotator.Run();
}

}  // namespace tolvak
