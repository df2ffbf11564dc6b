// The web page's requests on the engine thread: the game, the engine's play, the
// analysis, the evaluation over the game and the annotator, each reporting its lines
// to the page as events.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/legal_moves.h"
#include "board/output.h"
#include "board/search_state.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/console.h"
#include "shell/game_state.h"
#include "shell/ponder.h"
#include "shell/search_display.h"
#include "shell/uci_search.h"
#include "tools/tools.h"
#include "web/web_engine.h"
#include "web/web_game.h"

namespace tolvak {

namespace {

// Marks a half-move with no evaluation yet. ScoreJson sends it as null, and EngineMove and Analyse
// compare with it before they store a score.
constexpr int kNoScore = -1000000;
constexpr int kUntimedClock = 1 << 30;   // hundredths: a clock no search reaches
constexpr int kEvaluateHundredths = 20;  // per position of the evaluation graph
constexpr int kAnnotateHundredths = 30;  // per move of the annotator
constexpr int kMaxClockSeconds = 6 * 3600;
constexpr int kPollsPerSecond = 100;
// Floor for the polling interval: below 100,000 nodes per second the division by kPollsPerSecond
// would give fewer than 1000 nodes, and polling that often would slow the search.
constexpr int kMinPollNodes = 1000;

// At most one task is queued: a request sets it, and RunWebFollowUp clears it as it starts the
// work.
enum class Task { kNone, kEvaluate, kAnnotate };

struct WebState {
  WebGame game;
  char human = 'w';    // 'w', 'b' or 'n' (the engine plays only when asked)
  bool analysing = false;
  bool book = true;
  Task task = Task::kNone;
  // Time control: seconds per move, or a clock of base seconds and increment.
  int move_seconds = 0;
  int base_seconds = 300;
  int increment_seconds = 2;
  // Milliseconds left, indexed by kWhite and kBlack. A slow move can take a value below zero;
  // EngineMove then gives the search one hundredth.
  int64_t clock_ms[2] = {300000, 300000};  // by side
  // A NowMs reading from the start of the current turn. The time since then is charged to the side
  // that moves, so whatever hands over the turn must renew it.
  int64_t turn_started_ms = 0;
  // One entry more than the game has moves: scores[0] is the start position and scores[n] the
  // position after n half-moves.
  std::vector<int> scores;  // by half-move: the position after it, White's view, centipawns
  std::string busy;         // "thinking", "analysing", "evaluating", "annotating" or ""
  // Set by Bad and cleared by the next Done, so snapshots published by engine work between the two
  // still carry it.
  std::string last_error;
};

WebState state;

// A steady clock, so a change of the system time cannot alter a player's remaining time. Only
// differences between two readings mean anything.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A board of its own for the SAN of lines: the search's board is in use while it reports.
SearchState line_board;
// The side to move at the root of line_board. Search sets it together with the board copy; LineSan
// and NewBestLine depend on the two matching.
int line_side = kWhite;

// Each SAN needs the position before its move, so the line is played out on line_board and then
// taken back, leaving the board at the root for the next line. The text ends at the first empty or
// not pseudo-legal move, which shortens the line instead of damaging the board.
std::string LineSan(const PV& line) {
  SearchState& st = line_board;
  // Lines start at ply 1 while the copied root state sits in slot 0, so slot 1 is refreshed on
  // each call.
  st.ply_state[1] = st.ply_state[0];
  std::string text;
  int side = line_side;
  int made = 0;
  for (int ply = 1; ply <= line.path_length && ply < MAX_PLIES - 1; ++ply) {
    const Move m = line.path[ply];
    if (!m || !MoveIsPseudoLegal(st, ply, side, m)) break;
    if (!text.empty()) text += ' ';
    text += MoveToSan(st, m, ply, side);
    DoMove(st, ply, m, side);
    ++made;
    side = Flip(side);
  }
  // Moves come back in reverse order, and the side is flipped first because it stands at the side
  // to move after the last one. With White at the root and two moves made, ply 2 is undone for
  // Black, then ply 1 for White.
  for (int ply = made; ply >= 1; --ply) {
    side = Flip(side);
    UndoMove(st, ply, line.path[ply], side);
  }
  return text;
}

// `side` is the side the score was computed for: +35 with Black to move becomes -35.
int WhiteView(int score, int side) { return side == kWhite ? score : -score; }

std::string ScoreJson(int score) {
  if (score == kNoScore) return "null";
  return std::to_string(score);
}

// Besides answering whether a request waits, this brings the next check nearer, though it does not
// push it back. At 2,000,000 nodes per second the next check is at most 20,000 nodes away.
int PollRequests() {
  // The next poll comes soon enough for a request to be answered within about 10 ms.
  int next = search_state.nodes_per_second / kPollsPerSecond;
  if (next < kMinPollNodes) next = kMinPollNodes;
  if (search_state.nodes_until_check > next) search_state.nodes_until_check = next;
  return web_requests_waiting.load() > 0;
}

void StopOnRequest(SearchWorker& st, int) {
  // The request is not taken here and still counts as waiting after the search, which is how
  // EngineMove, EvaluateGame and Annotate learn that they were interrupted.
  if (web_requests_waiting.load() > 0) st.search_aborted = true;
}

// The search's view for the page: each new line goes out as an event; a request that
// arrives ends the search.
class WebListener final : public ConsoleSearchListener {
 public:
  bool book = true;
  bool InputWaiting() override { return PollRequests() != 0; }
  void HandleInput(SearchWorker& st, int ply) override { StopOnRequest(st, ply); }
  std::string purpose;  // "move" or "analysis"
  // In White's view. Search resets it before each search, and it outlives the search so that
  // EngineMove and Analyse can store it in the scores.
  int best_score = kNoScore;
  Move BookMove(SearchWorker& st, int side, bool root_list_ready) override {
    // Zero stands for no move. Search sets `book` each time, so analysis and evaluation do not
    // take book moves even when the game allows them.
    return book ? ConsoleSearchListener::BookMove(st, side, root_list_ready) : 0;
  }
  void NewBestLine(SearchWorker& st, int, int, int elapsed, int score, PV& line) override {
    // Updated before the repeat check below, so the stored score is current even when no event
    // goes out.
    best_score = WhiteView(score, line_side);
    // An iteration's closing report repeats the line its last new best already showed.
    const std::string pv = LineSan(line);
    const int depth = search_state.current_iteration;
    if (depth == last_depth && best_score == last_score && pv == last_pv) return;
    last_depth = depth;
    last_score = best_score;
    last_pv = pv;
    // Holds the fixed part only: the longest purpose, "evaluation", and numbers of full width fit
    // in it. The line has no such bound and needs escaping, so it is appended as a string.
    char head[160];
    std::snprintf(head, sizeof head, "{\"type\":\"line\",\"purpose\":\"%s\",\"depth\":%d,\"score\":%d,\"nodes\":%u,\"time\":%d,\"pv\":",
                  purpose.c_str(), depth, best_score, st.node_count, elapsed);
    web_events.Publish(head + QuoteJson(pv) + "}");
  }
  // A new search starts its lines afresh.
  void IterationsStarting(SearchWorker& st, int first_iteration) override {
    // Without this, a new search whose first line equals the last one of the previous search would
    // send nothing for it.
    last_depth = -1;
    ConsoleSearchListener::IterationsStarting(st, first_iteration);
  }

 private:
  int last_depth = -1;
  int last_score = kNoScore;
  std::string last_pv;
};
WebListener listener;

// Quiet console: the page is the only display.
void DropMessage(int, const char*) {}

// Growing adds kNoScore entries and shrinking drops the tail, but entries that stay keep their
// values. A caller that replaces a move must cut the old scores first, as PlayMove does.
void ResizeScores() {
  state.scores.resize(state.game.moves.size() + 1, kNoScore);
}

// The search of the board's position for the side to move, reporting as `purpose`.
SearchResult Search(const char* purpose, SearchLimits limits, bool play) {
  SearchWorker& st = search_state;
  const int side = game_record.side_to_move;
  // Copied before Think starts, while the board still holds the root; the listener then plays its
  // lines on the copy. The casts limit the copy to the SearchState part of the worker.
  static_cast<SearchState&>(line_board) = static_cast<const SearchState&>(search_state);
  line_side = side;
  listener.purpose = purpose;
  listener.book = play && state.book;
  listener.best_score = kNoScore;
  game_state.program_plays_white = side;
  st.ply_state[1] = st.ply_state[0];
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  game_state.thinking = play;
  game_state.pondering = !play && limits.analyze;
  const SearchResult result = Think(st, side, limits, listener);
  game_state.thinking = game_state.pondering = false;
  return result;
}

// All three values are in hundredths of a second, so an increment of 2 seconds is passed as 200.
void SetClock(int hundredths_mine, int hundredths_theirs, int inc) {
  clock_settings.time_mode = 1;
  clock_settings.moves_to_control = 1;
  clock_settings.my_time_left = hundredths_mine;
  clock_settings.opponent_time_left = hundredths_theirs;
  clock_settings.increment = inc;
}

// The engine's move at the end of the game, by the time control.
bool EngineMove() {
  WebGame& g = state.game;
  g.cursor = static_cast<int>(g.moves.size());
  g.SetUpShown();
  const int side = game_record.side_to_move;
  SearchLimits limits = SettingsLimits(SearchKind::kMove);
  limits.root_move_filter = 0;
  limits.depth = 0;
  limits.move_time = 0;
  if (state.move_seconds > 0) {
    limits.move_time = state.move_seconds * 100;
    // With a fixed time per move the clock is set out of reach, so that move_time alone limits the
    // search: 3 seconds become 300 hundredths.
    SetClock(kUntimedClock, kUntimedClock, 0);
  } else {
    // Milliseconds to hundredths, with at least 1: 25,340 ms gives 2534, while 7 ms or a negative
    // clock gives 1.
    const auto left = [](int64_t ms) { return static_cast<int>(ms > 10 ? ms / 10 : 1); };
    SetClock(left(state.clock_ms[side]), left(state.clock_ms[Flip(side)]), state.increment_seconds * 100);
  }
  state.busy = "thinking";
  // Building the snapshot sets up other positions, but WebStateJson ends by restoring the shown
  // one, so Search still finds the right board.
  PublishWebState();
  const SearchResult result = Search("move", limits, true);
  state.busy.clear();
  if (web_requests_waiting.load() > 0) return false;  // the request decides what comes next
  Move best = result.move;
  // A search may end without a move; the first legal one is played then, so the game goes on.
  if (!best) {
    const std::vector<WebMove> legal = g.LegalMoves();
    if (legal.empty()) return false;
    best = legal.front().move;
  }
  const int mover = side;
  if (!g.Play(UciMoveText(best)).empty()) return false;
  if (state.move_seconds == 0) {
    // With 300,000 ms left, a move that took 5000 ms and an increment of 2 seconds leave 297,000
    // ms. An interrupted search charges nothing here and leaves turn_started_ms alone, so its time
    // counts once a move is made.
    state.clock_ms[mover] -= NowMs() - state.turn_started_ms;
    state.clock_ms[mover] += state.increment_seconds * 1000;
  }
  state.turn_started_ms = NowMs();
  ResizeScores();
  if (listener.best_score != kNoScore) state.scores[g.moves.size()] = listener.best_score;
  PublishWebState();
  return true;
}

// The endless search of the shown position; ends at a request or the last depth.
void Analyse() {
  state.game.SetUpShown();
  SearchLimits limits = SettingsLimits(SearchKind::kMove);
  limits.root_move_filter = 0;
  limits.depth = 0;
  limits.analyze = true;
  limits.untimed = true;
  SetClock(kUntimedClock, kUntimedClock, 0);
  state.busy = "analysing";
  PublishWebState();
  Search("analysis", limits, false);
  state.busy.clear();
  ResizeScores();
  // The score is kept even when a request cut the search short, since it belongs to the last line
  // reported for this position.
  if (listener.best_score != kNoScore) state.scores[static_cast<size_t>(state.game.cursor)] = listener.best_score;
  PublishWebState();
}

// A short search of every position of the game, for the graph.
void EvaluateGame() {
  WebGame& g = state.game;
  ResizeScores();
  state.busy = "evaluating";
  for (size_t ply = 0; ply <= g.moves.size(); ++ply) {
    g.SetUpAt(static_cast<int>(ply));
    Move list[kMaxGeneratedMoves];
    // An end pointer equal to the start means no legal moves. Such a position is scored directly,
    // without a search: 0 for stalemate, and for mate a score against the side to move, so a mated
    // Black gives MATE_SCORE - 1 in White's view.
    if (GenLegalMoves(search_state, 0, game_record.side_to_move, list) == list) {
      state.scores[ply] = InCheck(search_state, game_record.side_to_move)
                              ? WhiteView(-MATE_SCORE + 1, game_record.side_to_move)
                              : 0;
      continue;
    }
    SearchLimits limits = SettingsLimits(SearchKind::kMove);
    limits.root_move_filter = 0;
    limits.depth = 0;
    limits.move_time = kEvaluateHundredths;
    SetClock(kUntimedClock, kUntimedClock, 0);
    const int side = game_record.side_to_move;
    const SearchResult result = Search("evaluation", limits, false);
    // The score of the interrupted search is dropped, while those already stored stay. The task
    // was cleared before it ran, so the rest is not resumed.
    if (web_requests_waiting.load() > 0) break;
    state.scores[ply] = WhiteView(result.score, side);
    PublishWebState();
  }
  state.busy.clear();
  PublishWebState();
}

// The annotator's lines for the game, read back from its PGN.
void ReadAnnotations(const std::string& text) {
  WebGame& g = state.game;
  std::vector<WebVariation> found;
  int mainline = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '[' || c == '%') {
      const size_t end = text.find('\n', i);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (c == '{') {
      const size_t end = text.find('}', i);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (c == '(') {
      // A line from the position before the last move of the main line.
      const size_t end = text.find(')', i);
      // An unclosed line, or one before any move, ends the reading; the variations found so far
      // are kept.
      if (end == std::string::npos || mainline == 0) break;
      std::string inner = text.substr(i + 1, end - i - 1);
      i = end + 1;
      WebVariation v;
      // The line replaces the last main-line move, so it starts one half-move earlier. In "1. e4
      // e5 (1... c5)" two moves have been counted, and c5 gets ply 1, the index of e5.
      v.ply = mainline - 1;
      const size_t open = inner.find('{'), close = inner.find('}');
      if (open != std::string::npos && close != std::string::npos && close > open) {
        v.comment = inner.substr(open + 1, close - open - 1);
        inner.erase(open, close - open + 1);
      }
      size_t k = 0;
      while (k < inner.size()) {
        while (k < inner.size() && inner[k] == ' ') ++k;
        const size_t start = k;
        while (k < inner.size() && inner[k] != ' ' && inner[k] != '\n') ++k;
        std::string word = inner.substr(start, k - start);
        if (k < inner.size()) ++k;
        // Cuts the move number off: "12.Nf3" becomes "Nf3", and a lone "12." becomes empty and is
        // dropped.
        const size_t dots = word.find_last_of('.');
        if (dots != std::string::npos) word = word.substr(dots + 1);
        if (!word.empty()) v.san.push_back(word);
      }
      if (v.san.empty() || v.ply >= static_cast<int>(g.moves.size())) continue;
      // A copy cut back to the position before the move, so the real game keeps its moves and
      // cursor. The first SAN is matched against the legal moves there; without a match first_uci
      // stays empty. The program's board is left on that position until Annotate publishes.
      WebGame at = g;
      at.moves.resize(static_cast<size_t>(v.ply));
      at.cursor = v.ply;
      const std::vector<WebMove> legal = at.LegalMoves();
      for (const WebMove& m : legal)
        if (m.san == v.san.front()) v.first_uci = m.uci;
      found.push_back(v);
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      const size_t start = i;
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '(' && text[i] != '{') ++i;
      std::string word = text.substr(start, i - start);
      const size_t dots = word.find_last_of('.');
      if (dots != std::string::npos) word = word.substr(dots + 1);
      // Moves start with a letter ("e4", "Nf3", "O-O"); results such as "1-0" or "*" and marks
      // such as "$1" do not, and counting them would shift the ply of later variations.
      if (!word.empty() && std::isalpha(static_cast<unsigned char>(word[0]))) ++mainline;
    }
  }
  g.variations = found;
}

void Annotate() {
  const std::string pgn = state.game.Pgn();
  AnnotateRequest request{};
  std::snprintf(request.colors, sizeof request.colors, "bw");
  request.first_move = 1;
  request.last_move = 999;
  request.margin = 0;
  request.time = kAnnotateHundredths;
  request.line_count = 1;
  // The stream reads straight from the string's own buffer, so `pgn` must outlive it. Mode "r"
  // means the buffer is not written, which is why the const can be cast away.
  FILE* in = fmemopen(const_cast<char*>(pgn.data()), pgn.size(), "r");
  char* out_text = nullptr;
  size_t out_size = 0;
  FILE* out = open_memstream(&out_text, &out_size);
  if (!in || !out) {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    std::free(out_text);
    return;
  }
  state.busy = "annotating";
  PublishWebState();
  SetClock(kUntimedClock, kUntimedClock, 0);
  AnnotateGames(in, out, request);
  std::fclose(in);
  // out_text and out_size are dependable only after a flush or close, so the stream is closed
  // before the text is copied. The buffer belongs to the caller and is released with free.
  std::fclose(out);
  const std::string text(out_text ? out_text : "", out_size);
  std::free(out_text);
  state.busy.clear();
  // If a request came in meanwhile, the new text is dropped and the game keeps its earlier
  // variations.
  if (web_requests_waiting.load() == 0) ReadAnnotations(text);
  PublishWebState();
}

// The engine moves only at the end of an unfinished game, so browsing back with goto pauses it.
// The side to move is read from the board, which must hold the shown position.
bool EngineToMove() {
  const WebGame& g = state.game;
  if (state.human == 'n' || g.cursor != static_cast<int>(g.moves.size()) || g.Result() != "*") return false;
  return (game_record.side_to_move == kWhite ? 'w' : 'b') != state.human;
}

// Changes nothing but the error text and publishes no snapshot, so callers must refuse before they
// alter the game.
WebReply Bad(const std::string& reason) {
  state.last_error = reason;
  return {400, reason + "\n", "text/plain"};
}

WebReply Done() {
  state.last_error.clear();
  PublishWebState();
  return {200, WebSnapshot(), "application/json"};
}

// Whole seconds within 0 .. limit, or -1.
int Seconds(const std::string& text, int limit) {
  // Six digits keep the number within int for atoi. With a limit of 3600, "300" gives 300, while
  // "7200" and "-5" give -1.
  if (text.empty() || text.size() > 6) return -1;
  for (const char c : text)
    if (c < '0' || c > '9') return -1;
  const int n = std::atoi(text.c_str());
  return n <= limit ? n : -1;
}

// Everything is checked, and the position built in a local game, before `state` is touched; a
// refused request leaves the current game running.
WebReply NewGame(const WebParams& params) {
  const std::string color = params("color");
  if (color != "w" && color != "b" && color != "n") return Bad("bad color: \"" + color.substr(0, 8) + "\" (w, b or n)");
  const std::string tc = params("tc");
  int move_seconds = 0, base = 0, inc = 0;
  if (tc.rfind("move:", 0) == 0) {
    move_seconds = Seconds(tc.substr(5), 3600);
    if (move_seconds < 1) return Bad("bad time control: seconds per move must be 1 to 3600");
  } else if (tc.rfind("clock:", 0) == 0) {
    // In "clock:300:2" the search from index 6 finds the second colon at 9, giving base 300 and
    // increment 2. "clock:300" has no second colon and gets increment 0.
    const size_t colon = tc.find(':', 6);
    base = Seconds(tc.substr(6, colon == std::string::npos ? std::string::npos : colon - 6), kMaxClockSeconds);
    inc = colon == std::string::npos ? 0 : Seconds(tc.substr(colon + 1), 600);
    if (base < 1 || inc < 0) return Bad("bad time control: clock:<seconds>:<increment>, 1 to 21600 and 0 to 600");
  } else {
    return Bad("bad time control: \"" + tc.substr(0, 20) + "\" (move:<seconds> or clock:<seconds>:<increment>)");
  }
  const std::string fen = params("fen");
  WebGame game;
  if (!fen.empty()) {
    const std::string fault = game.SetFen(fen);
    if (!fault.empty()) return Bad(fault);
  }
  state.game = game;
  state.game.white = color == "w" ? "You" : "Tolvak";
  state.game.black = color == "b" ? "You" : "Tolvak";
  if (color == "n") state.game.white = state.game.black = "?";
  state.human = color[0];
  state.book = params("book") != "0";
  state.analysing = false;
  state.task = Task::kNone;
  state.move_seconds = move_seconds;
  state.base_seconds = base;
  state.increment_seconds = inc;
  state.clock_ms[0] = state.clock_ms[1] = static_cast<int64_t>(base) * 1000;
  state.turn_started_ms = NowMs();
  state.scores.assign(1, kNoScore);
  ClearAllTables();
  UciForgetGame(false);
  return Done();
}

WebReply TakeBack() {
  WebGame& g = state.game;
  if (g.moves.empty()) return Bad("nothing to take back");
  g.moves.pop_back();
  // In a game against the engine the player gets the move back.
  if (state.human != 'n' && !g.moves.empty()) {
    // The cursor may still point past the shortened list, so it is corrected before the position
    // is set up.
    g.cursor = static_cast<int>(g.moves.size());
    g.SetUpShown();
    if ((game_record.side_to_move == kWhite ? 'w' : 'b') != state.human) g.moves.pop_back();
  }
  g.cursor = static_cast<int>(g.moves.size());
  g.variations.clear();
  ResizeScores();
  state.scores.resize(g.moves.size() + 1);
  state.turn_started_ms = NowMs();
  return Done();
}

WebReply PlayMove(const WebParams& params) {
  WebGame& g = state.game;
  g.SetUpShown();
  const int mover = game_record.side_to_move;
  // Taken before Play, which moves the cursor. A move at an earlier position starts a new
  // continuation, so it is allowed for either side and charged to no clock.
  const bool at_end = g.cursor == static_cast<int>(g.moves.size());
  if (state.human != 'n' && at_end && (mover == kWhite ? 'w' : 'b') != state.human && g.Result() == "*")
    return Bad("not your move: the engine is to move");
  const std::string fault = g.Play(params("uci"));
  if (!fault.empty()) return Bad(fault);
  // Drops the score of a replaced move. Playing at cursor 4 of a ten-move game leaves 5 moves:
  // entries 0 to 4 stay, and ResizeScores adds entry 5 as unknown.
  state.scores.resize(g.moves.size());
  ResizeScores();
  if (at_end && state.move_seconds == 0 && state.human != 'n') {
    state.clock_ms[mover] -= NowMs() - state.turn_started_ms;
    state.clock_ms[mover] += state.increment_seconds * 1000;
  }
  state.turn_started_ms = NowMs();
  return Done();
}

}  // namespace

std::string WebStateJson() {
  WebGame& g = state.game;
  ResizeScores();
  // ShownFen also puts the shown position on the board; the turn and check fields below read it
  // from there, so it must come first.
  std::string j = "{\"fen\":" + QuoteJson(g.ShownFen());
  j += ",\"start_fen\":" + QuoteJson(g.start_fen);
  j += ",\"cursor\":" + std::to_string(g.cursor);
  j += ",\"turn\":\"" + std::string(game_record.side_to_move == kWhite ? "w" : "b") + "\"";
  j += ",\"check\":" + std::string(InCheck(search_state, game_record.side_to_move) ? "true" : "false");
  j += ",\"moves\":[";
  for (size_t i = 0; i < g.moves.size(); ++i)
    j += (i ? "," : "") + std::string("{\"san\":") + QuoteJson(g.moves[i].san) + ",\"uci\":" + QuoteJson(g.moves[i].uci) + "}";
  j += "],\"legal\":[";
  const std::vector<WebMove> legal = g.LegalMoves();
  for (size_t i = 0; i < legal.size(); ++i)
    j += (i ? "," : "") + std::string("{\"san\":") + QuoteJson(legal[i].san) + ",\"uci\":" + QuoteJson(legal[i].uci) + "}";
  j += "],\"scores\":[";
  for (size_t i = 0; i < state.scores.size(); ++i) j += (i ? "," : "") + ScoreJson(state.scores[i]);
  j += "],\"variations\":[";
  for (size_t i = 0; i < g.variations.size(); ++i) {
    const WebVariation& v = g.variations[i];
    std::string line;
    for (const std::string& s : v.san) line += (line.empty() ? "" : " ") + s;
    j += (i ? "," : "") + std::string("{\"ply\":") + std::to_string(v.ply) + ",\"comment\":" + QuoteJson(v.comment) +
         ",\"line\":" + QuoteJson(line) + ",\"first\":" + QuoteJson(v.first_uci) + "}";
  }
  j += "],\"result\":" + QuoteJson(g.Result());
  j += ",\"human\":\"" + std::string(1, state.human) + "\"";
  j += ",\"analysing\":" + std::string(state.analysing ? "true" : "false");
  j += ",\"busy\":" + QuoteJson(state.busy);
  j += ",\"move_seconds\":" + std::to_string(state.move_seconds);
  j += ",\"clock\":[" + std::to_string(state.clock_ms[kWhite]) + "," + std::to_string(state.clock_ms[kBlack]) + "]";
  j += ",\"white\":" + QuoteJson(g.white) + ",\"black\":" + QuoteJson(g.black);
  j += ",\"error\":" + QuoteJson(state.last_error) + "}";
  // Result looks at the last position, which may not be the shown one. Callers such as EngineMove
  // and Analyse search right after publishing and need the shown one back.
  g.SetUpShown();
  return j;
}

void PublishWebState() {
  // The snapshot is replaced before the event goes out, so a page that fetches the state on that
  // event gets the new one.
  SetWebSnapshot(WebStateJson());
  web_events.Publish("{\"type\":\"state\"}");
}

void InstallWebFrontEnd() {
  SetMessageSink(DropMessage);
  display_option_mask = 0;
  post = false;
  kibitz_level = whisper_level = 0;
  ansi_highlighting = false;
  game_state.analyze_mode = false;
  ponder_enabled = false;
  state = WebState{};
  state.turn_started_ms = NowMs();
  // Gives the page a snapshot to read before the first request has been handled.
  PublishWebState();
}

// Requests only change the state and answer at once; searches and annotation are left to
// RunWebFollowUp, so no reply waits for them.
WebReply HandleWebRequest(const std::string& route, const WebParams& params, const std::string& body) {
  WebGame& g = state.game;
  if (route == "new") return NewGame(params);
  if (route == "move") return PlayMove(params);
  if (route == "takeback") return TakeBack();
  // Analysis is left switched on, so it carries on from the new position, whereas loading a PGN
  // ends it.
  if (route == "fen") {
    const std::string fault = g.SetFen(params("fen"));
    if (!fault.empty()) return Bad(fault);
    state.human = 'n';
    state.scores.assign(1, kNoScore);
    return Done();
  }
  if (route == "pgn") {
    const std::string fault = g.LoadPgn(body);
    if (!fault.empty()) return Bad(fault);
    state.human = 'n';
    state.analysing = false;
    state.scores.assign(g.moves.size() + 1, kNoScore);
    return Done();
  }
  if (route == "pgn-text") return {200, g.Pgn(), "application/x-chess-pgn"};
  if (route == "goto") {
    const std::string ply = params("ply");
    // Anything but one to five digits becomes -1. The check against the length of the game is left
    // to Goto.
    const int n = ply.size() <= 5 && !ply.empty() && ply.find_first_not_of("0123456789") == std::string::npos ? std::atoi(ply.c_str()) : -1;
    const std::string fault = g.Goto(n);
    if (!fault.empty()) return Bad(fault);
    return Done();
  }
  if (route == "go") {
    // The engine takes the side to move of the shown position from here on.
    g.SetUpShown();
    if (g.LegalMoves().empty()) return Bad("no move to make: the game is over");
    // The engine plays only at the end of the move list, so the moves after the shown position are
    // dropped; the check above comes first so that a refusal keeps them.
    g.moves.resize(static_cast<size_t>(g.cursor));
    state.scores.resize(g.moves.size() + 1);
    state.human = game_record.side_to_move == kWhite ? 'b' : 'w';
    state.analysing = false;
    state.turn_started_ms = NowMs();
    if (state.move_seconds == 0 && state.base_seconds == 0) state.move_seconds = 3;
    return Done();
  }
  if (route == "analyze") {
    const std::string on = params("on");
    if (on != "1" && on != "0") return Bad("analyze needs on=1 or on=0");
    state.analysing = on == "1";
    // With no human side the engine does not start playing once the analysis is switched off.
    if (state.analysing) state.human = 'n';
    return Done();
  }
  // The arrival of the request already ends a running search through the listener; this clears
  // whatever would start it again.
  if (route == "stop") {
    state.analysing = false;
    state.human = 'n';
    state.task = Task::kNone;
    return Done();
  }
  if (route == "evaluate" || route == "annotate") {
    if (g.moves.empty()) return Bad("the game has no moves to " + route);
    state.analysing = false;
    state.human = 'n';
    state.task = route == "evaluate" ? Task::kEvaluate : Task::kAnnotate;
    return Done();
  }
  return {404, "no such request: " + route.substr(0, 32) + "\n", "text/plain"};
}

// One piece of work per call, in fixed order: a queued task, then analysis, then the engine's
// move. True means that the engine has moved.
bool RunWebFollowUp() {
  if (state.task != Task::kNone) {
    const Task task = state.task;
    // Cleared before the work starts, so a task interrupted by a request is not run again.
    state.task = Task::kNone;
    if (task == Task::kEvaluate) EvaluateGame();
    else Annotate();
    return false;
  }
  state.game.SetUpShown();
  if (state.analysing) {
    Analyse();
    return false;
  }
  if (EngineToMove()) return EngineMove();
  return false;
}

}  // namespace tolvak
