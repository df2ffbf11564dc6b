// The UCI adapter: limits from a "go", reports as "info" lines, input during the search.
// The search itself is the program's one driver, Think, with a listener that adds the
// "info" lines to the console's (silenced) reports; several lines
// (MultiPV) are searched one after the other with the lines already found left out of
// the root list, one depth at a time.
#include "shell/search_display.h"
#include "shell/uci_search.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/board.h"
#include "board/output.h"
#include "egtb/tb_files.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

constexpr int kMaxDepth = 60;
constexpr int kUntimedClock = 1 << 30;  // hundredths: a clock no search reaches
constexpr int kMaxLines = 64;
constexpr int64_t kCurrmoveAfterMs = 1000;
constexpr int kHashfullSample = 1000;
constexpr int kMinPollNodes = 1000;
constexpr int kPollsPerSecond = 50;  // "stop" and "isready" are answered within about 20 ms

enum class Bound { kExact, kLower, kUpper };

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the running search needs to know about its "go".
struct Think {
  const UciGo* go = nullptr;
  UciInputSource input{nullptr, nullptr};
  int lines = 1;
  int64_t start_ms = 0;
  int64_t budget_start_ms = 0;  // the clock's own start: the go, or the ponder hit
  uint64_t nodes_before = 0;    // nodes of the finished searches of a several-line search
  bool stopped = false;
  // The last line reported, for the closing report before "bestmove".
  bool reported = false;
  int depth = 0;
  int score = 0;
  Bound bound = Bound::kExact;
  // Fail-low detection: the window's lower end while the iteration had not failed low.
  int window_low = -kInfinity;
  int fail_low_iteration = -1;
};

Think think;
bool searching = false;
bool debug_messages = false;

// Message text of the debug sink that has not reached its newline yet.
char partial_message[1024];
size_t partial_length = 0;

uint64_t TotalNodes() { return think.nodes_before + SearchNodes(search_state); }

// Moves to mate (negative when mated) for a mate score, in whole moves.
void ScoreText(int score, char* out, size_t size) {
  if (score > kMateThreshold) std::snprintf(out, size, "mate %d", (MATE_SCORE - score + 1) / 2);
  else if (score < -kMateThreshold) std::snprintf(out, size, "mate %d", -((MATE_SCORE + score) / 2));
  else std::snprintf(out, size, "cp %d", score);
}

// Entries of both depth-preferred tables written by this search, per mille, from the
// first entries of each (a full count would cost a scan of the whole table per line).
int Hashfull() {
  if (main_trans_table.entries == 0) return 0;
  const uint32_t n = main_trans_table.entries < kHashfullSample / 2 ? main_trans_table.entries : kHashfullSample / 2;
  uint32_t used = 0;
  for (int side = 0; side < 2; ++side) {
    const TableEntry* table = DepthTable(side);
    for (uint32_t i = 0; i < n; ++i)
      if (static_cast<int>(table[i].word1 >> 61) == main_trans_table.age) ++used;
  }
  return static_cast<int>(used * 1000 / (2 * n));
}

void PrintInfo(int depth, int multipv, int score, Bound bound, const PV& line) {
  const int64_t ms = NowMs() - think.start_ms;
  const uint64_t nodes = TotalNodes();
  char score_text[32];
  ScoreText(score, score_text, sizeof score_text);
  // The search keeps no deepest ply: the line shown is the deepest path known reached.
  const int seldepth = line.path_length > depth ? line.path_length : depth;
  char text[2048];
  int used = std::snprintf(text, sizeof text, "info depth %d seldepth %d", depth, seldepth);
  if (multipv > 0) used += std::snprintf(text + used, sizeof text - used, " multipv %d", multipv);
  used += std::snprintf(text + used, sizeof text - used, " score %s%s nodes %llu nps %llu hashfull %d tbhits %u time %lld",
                        score_text, bound == Bound::kLower ? " lowerbound" : bound == Bound::kUpper ? " upperbound" : "",
                        static_cast<unsigned long long>(nodes),
                        static_cast<unsigned long long>(ms > 0 ? nodes * 1000 / static_cast<uint64_t>(ms) : nodes),
                        Hashfull(), search_state.tb_hits, static_cast<long long>(ms));
  if (line.path_length >= 1) used += std::snprintf(text + used, sizeof text - used, " pv");
  for (int i = 1; i <= line.path_length && i < MAX_PLIES && used < static_cast<int>(sizeof text) - 8; ++i)
    used += std::snprintf(text + used, sizeof text - used, " %s", UciMoveText(line.path[i]));
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void Remember(int depth, int score, Bound bound) {
  think.reported = true;
  think.depth = depth;
  think.score = score;
  think.bound = bound;
}

// --- the search's hooks in UCI mode ---

bool NodeLimitReached() { return think.go && think.go->nodes && TotalNodes() >= think.go->nodes; }

int PollUciInput() {
  if (!searching || !think.input.waiting) return 0;
  // The next poll comes soon enough for "stop", and exactly at a node limit.
  int next = search_state.nodes_per_second / kPollsPerSecond;
  if (next < kMinPollNodes) next = kMinPollNodes;
  if (think.go && think.go->nodes) {
    const uint64_t total = TotalNodes();
    const uint64_t left = total < think.go->nodes ? think.go->nodes - total : 1;
    if (left < static_cast<uint64_t>(next)) next = static_cast<int>(left);
  }
  if (search_state.nodes_until_check > next) search_state.nodes_until_check = next;
  return NodeLimitReached() || think.input.waiting();
}

void PonderHit() {
  if (!game_state.pondering || (think.go && think.go->infinite)) return;
  // From here on the search is the program's own, timed from now.
  game_state.pondering = false;
  game_state.thinking = true;
  search_state.search_start = ReadClock(clock_settings.clock_kind);
  search_state.wall_start = ReadClock(1);
  think.budget_start_ms = NowMs();
}

void TakeSearchInput() {
  if (search_state.search_aborted) return;
  if (NodeLimitReached()) {
    search_state.time_up = 1;
    search_state.search_aborted = true;
    return;
  }
  if (!think.input.take) return;
  const UciInput action = think.input.take();
  if (action == UciInput::kPonderHit) PonderHit();
  if (action == UciInput::kStop || action == UciInput::kQuit) {
    think.stopped = true;
    search_state.search_aborted = true;
  }
}

void RootMoveSelected(SearchWorker& st, int index, int) {
  if (st.limits->among_book_moves || !searching) return;
  if (!search_state.root_failed_low) {
    think.window_low = search_state.root_low;
  } else if (think.fail_low_iteration != search_state.current_iteration && think.lines == 1 && think.window_low > -kInfinity) {
    // The iteration failed low: its first search only bounds the score from above.
    think.fail_low_iteration = search_state.current_iteration;
    Remember(search_state.current_iteration, think.window_low, Bound::kUpper);
    PrintInfo(search_state.current_iteration, 0, think.window_low, Bound::kUpper, st.pv[0]);
  }
  if (think.lines == 1 && NowMs() - think.start_ms >= kCurrmoveAfterMs) {
    std::printf("info depth %d currmove %s currmovenumber %d\n", search_state.current_iteration, UciMoveText(st.ply_move[1]),
                index + 1);
    std::fflush(stdout);
  }
}

void RootLineChanged(SearchWorker& st, int value, int beta) {
  if (st.limits->among_book_moves || !searching || think.lines != 1) return;
  const Bound bound = value >= beta ? Bound::kLower : Bound::kExact;
  Remember(search_state.current_iteration, value, bound);
  PrintInfo(search_state.current_iteration, 0, value, bound, st.pv[0]);
}

void EmitInfoStrings(const char* text) {
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    size_t start = 0;
    while (start < n && (p[start] == ' ' || p[start] == '\r')) ++start;
    if (n > start) {
      std::printf("info string %.*s\n", static_cast<int>(n - start), p + start);
    }
    p += n;
    if (*p == '\n') ++p;
  }
  std::fflush(stdout);
}

// In UCI mode only UCI lines reach the GUI: a message of class always (an error, a
// report on a setting) becomes "info string"; with "debug on" every message does.
// The log gets its copy as at the console.
void UciMessageSink(int message_class, const char* text) {
  const int mask = display_option_mask;
  display_option_mask = 0;
  ShellMessageSink(message_class, text);
  display_option_mask = mask;
  if (message_class != kMsgAlways && !debug_messages) return;
  // Pieces of one line are put together before the line goes out.
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' || partial_length + 1 >= sizeof partial_message) {
      partial_message[partial_length] = '\0';
      EmitInfoStrings(partial_message);
      partial_length = 0;
      if (*p == '\n') continue;
    }
    if (*p != '\r') partial_message[partial_length++] = *p;
  }
}

// The console's listener with the protocol's input, the root reports of a UCI search,
// and the book only when the search may play from it.
class UciListener final : public ConsoleSearchListener {
 public:
  bool book = true;
  bool InputWaiting() override { return PollUciInput() != 0; }
  void HandleInput(SearchWorker&, int) override { TakeSearchInput(); }
  Move BookMove(SearchWorker& st, int side, bool root_list_ready) override {
    return book ? ConsoleSearchListener::BookMove(st, side, root_list_ready) : 0;
  }
  void RootMoveStarted(SearchWorker& st, int index, int count) override {
    ConsoleSearchListener::RootMoveStarted(st, index, count);
    RootMoveSelected(st, index, count);
  }
  void RootLineChanged(SearchWorker& st, int value, int beta) override {
    ConsoleSearchListener::RootLineChanged(st, value, beta);
    tolvak::RootLineChanged(st, value, beta);
  }
};
UciListener uci_listener;

// --- limits ---

// The clock of the side to move onto the game loop's time settings, lag taken off, and
// the depth and move time of the "go" into `limits`. Returns whether the search runs
// against a clock.
bool ApplyLimits(const UciGo& go, const UciSearchSettings& settings, SearchLimits& limits) {
  const bool white = game_record.side_to_move == kWhite;
  const int mine = white ? go.wtime : go.btime;
  const int theirs = white ? go.btime : go.wtime;
  const int inc = white ? go.winc : go.binc;
  const int overhead = settings.move_overhead;

  limits = SettingsLimits(SearchKind::kMove);
  limits.root_move_filter = 0;
  limits.move_time = 0;
  limits.depth = go.depth > 0 ? (go.depth < kMaxDepth ? go.depth : kMaxDepth) : 0;
  if (go.mate > 0) {
    // A mate in n moves is 2n - 1 plies; one more iteration leaves room to find it.
    const int plies = go.mate < kMaxDepth / 2 ? 2 * go.mate : kMaxDepth;
    if (!limits.depth || plies < limits.depth) limits.depth = plies;
  }
  if (go.movetime > 0) {
    const int hundredths = (go.movetime - overhead) / 10;
    limits.move_time = hundredths > 1 ? hundredths : 1;
    clock_settings.time_mode = 1;
    clock_settings.my_time_left = clock_settings.opponent_time_left = kUntimedClock;
    clock_settings.increment = 0;
    return true;
  }
  if (mine >= 0) {
    const int left = (mine - overhead) / 10;
    clock_settings.my_time_left = left > 1 ? left : 1;
    clock_settings.opponent_time_left = theirs >= 0 ? theirs / 10 : clock_settings.my_time_left;
    clock_settings.increment = inc > 0 ? inc / 10 : 0;
    if (go.movestogo > 0) {
      // The moves to go are one control of that many moves in the time left.
      clock_settings.time_mode = 0;
      clock_settings.tc_moves = clock_settings.tc_secondary_moves = clock_settings.moves_to_control =
          go.movestogo;
      clock_settings.tc_time = clock_settings.tc_secondary_time = clock_settings.my_time_left;
    } else {
      clock_settings.time_mode = 1;
      clock_settings.moves_to_control = 1;
    }
    return true;
  }
  clock_settings.time_mode = 1;
  clock_settings.my_time_left = clock_settings.opponent_time_left = kUntimedClock;
  clock_settings.increment = 0;
  return false;
}

bool InList(const Move* moves, int count, Move m) {
  for (int i = 0; i < count; ++i)
    if ((moves[i] & kMoveMask) == (m & kMoveMask)) return true;
  return false;
}

// The root list of the position, kept to the GUI's searchmoves and without the moves
// in `left_out`; the number of moves that remain.
int PrepareRoot(int side, const Move* left_out, int left_out_count) {
  SearchWorker& st = search_state;
  PrepareRootMoves(st, side);
  Move* first = st.list_end[0];
  const int count = RootMoveCount(st);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const Move m = first[i];
    if (think.go->searchmove_count > 0 && !InList(think.go->searchmoves, think.go->searchmove_count, m)) continue;
    if (InList(left_out, left_out_count, m)) continue;
    first[kept++] = m;
  }
  st.list_end[1] = first + kept;
  return kept;
}

// Several lines: depth by depth, line k is the best of the root list without the first
// moves of lines 1 .. k-1 of the same depth. Each line continues its previous depth's
// line and score, so that its search starts at the new depth. The best line ends in
// the root line of ply 0; returns its score.
int ThinkLines(int side, bool timed, const SearchLimits& go_limits) {
  SearchWorker& st = search_state;
  struct Line {
    PV pv;
    int score;
  };
  static Line lines[kMaxLines];
  static Line next[kMaxLines];
  int have = 0;
  // Mate or stalemate: the driver's own answer for a root without moves.
  SearchLimits limits = go_limits;
  limits.root_list_ready = true;
  if (PrepareRoot(side, nullptr, 0) == 0) return tolvak::Think(st, side, limits, uci_listener).score;
  const int last_depth = go_limits.depth ? go_limits.depth : kMaxDepth;
  // The clock's allocation for the whole search; each line gets what is left of it.
  int budget_target = 0, budget_limit = 0;
  if (timed) {
    AllocateTime(st, go_limits, QuietListener());  // the budget only: nothing shown
    budget_target = search_state.target_time;
    budget_limit = search_state.absolute_limit;
  }
  int value = 0;
  bool ended = false;
  // The last line may have one root move left: it still needs its score at every depth,
  // so the one-move rule stays off.
  limits.stop_on_single_move = false;
  for (int d = 1; d <= last_depth && !ended; ++d) {
    Move left_out[kMaxLines];
    int found = 0;
    for (int k = 0; k < think.lines; ++k) {
      search_state.last_line.path_length = 0;
      search_state.last_line.path_depth = 0;
      if (k < have && d >= 3 && !InList(left_out, found, lines[k].pv.path[1])) {
        search_state.last_line = lines[k].pv;
        search_state.last_line.path_depth = static_cast<uint8_t>(d - 1);
        game_state.last_search_score = lines[k].score;
      }
      if (PrepareRoot(side, left_out, found) == 0) break;
      limits.depth = d;
      limits.move_time = 0;
      if (timed && game_state.thinking) {
        const int used = static_cast<int>((NowMs() - think.budget_start_ms) / 10);
        limits.move_time = budget_limit - used > 1 ? budget_limit - used : 1;
      }
      const int v = tolvak::Think(st, side, limits, uci_listener).score;
      think.nodes_before += st.node_count;
      st.node_count = 0;
      if (search_state.search_aborted || search_state.time_up || search_state.current_iteration < d) {
        ended = true;
        break;
      }
      next[found] = {st.pv[0], v};
      left_out[found++] = st.pv[0].path[1];
    }
    if (ended && have > 0) break;
    if (found == 0) break;
    // Each line's score is exact for this depth, but a later line searched with more in
    // the tables may come out above an earlier one: the list goes out best first.
    for (int k = 1; k < found; ++k)
      for (int j = k; j > 0 && next[j].score > next[j - 1].score; --j) std::swap(next[j], next[j - 1]);
    for (int k = 0; k < found; ++k) {
      lines[k] = next[k];
      PrintInfo(d, k + 1, lines[k].score, Bound::kExact, lines[k].pv);
    }
    have = found;
    Remember(d, lines[0].score, Bound::kExact);
    value = lines[0].score;
    const int used = static_cast<int>((NowMs() - think.budget_start_ms) / 10);
    if (timed && game_state.thinking && used >= budget_target) break;
  }
  if (have > 0) st.pv[0] = lines[0].pv;
  return value;
}

bool IsLegalReply(Move best, Move reply, int side) {
  SearchState& st = search_state;
  DoMove(st, 0, best, side);
  const bool legal = IsLegalMove(st, 1, Flip(side), reply) != 0;
  UndoMove(st, 0, best, side);
  return legal;
}

}  // namespace

const char* UciMoveText(Move m) {
  // Promotions with the lower-case piece letter.
  static char text[8];
  std::snprintf(text, sizeof text, "%s", MoveToCoordinates(m));
  if (text[4]) text[4] = static_cast<char>(text[4] | 0x20);
  return text;
}

void UciInfoString(const char* text) { EmitInfoStrings(text); }

void UciSetDebug(bool on) { debug_messages = on; }

void UciInstallOutput() {
  SetMessageSink(UciMessageSink);
  // Only UCI lines go out: no console displays, no server or interface lines.
  display_option_mask = 0;
  post = false;
  kibitz_level = whisper_level = 0;
  ansi_highlighting = false;
  game_state.analyze_mode = false;
}

UciThinkResult UciThink(const UciGo& go, const UciSearchSettings& settings, const UciInputSource& input) {
  SearchWorker& st = search_state;
  const int side = game_record.side_to_move;
  think = decltype(think){};
  think.go = &go;
  think.input = input;
  think.lines = settings.multipv < 1 ? 1 : settings.multipv > kMaxLines ? kMaxLines : settings.multipv;
  think.start_ms = think.budget_start_ms = NowMs();

  // 1. The position and the limits.
  game_state.program_plays_white = side;
  st.ply_state[1] = st.ply_state[0];
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  SearchLimits limits;
  const bool timed = ApplyLimits(go, settings, limits);
  if (go.nodes && static_cast<uint64_t>(search_state.check_interval) > go.nodes) search_state.check_interval = static_cast<int>(go.nodes);

  // 2. The book only for a plain search of the whole root list.
  uci_listener.book = settings.own_book && think.lines == 1 && go.searchmove_count == 0;

  // 3. Search: on the opponent's time or without end until "stop", else the program's own.
  game_state.pondering = go.ponder || go.infinite;
  game_state.thinking = !game_state.pondering;
  searching = true;
  int value;
  if (think.lines > 1) {
    value = ThinkLines(side, timed, limits);
  } else {
    const bool filtered = go.searchmove_count > 0;
    if (filtered) PrepareRoot(side, nullptr, 0);
    limits.root_list_ready = filtered;
    value = tolvak::Think(st, side, limits, uci_listener).score;
  }
  searching = false;
  game_state.pondering = game_state.thinking = false;

  // 4. The move: an interrupt before the first root move completed leaves no line, and
  // the first root move (the best by the ordering) stands in.
  PV& line = st.pv[0];
  if (line.path_length < 1 && st.list_end[1] > st.list_end[0] && !search_state.book_move_played) {
    line.path[1] = *st.list_end[0];
    line.path_length = 1;
    line.path_depth = 0;
  }
  search_state.last_line = line;
  game_state.last_search_score = value;
  if (value > kMateThreshold || value < -kMateThreshold) game_record.last_mate_score = value;
  game_record.moves_since_book = search_state.book_move_played ? 0 : game_record.moves_since_book + 1;
  for (auto& table : search_state.history)
    for (int32_t& h : table) h >>= 8;

  // 5. The closing report: the line the move comes from, with the final counts.
  if (search_state.book_move_played) {
    UciInfoString("book move");
  } else if (line.path_length < 1) {
    PrintInfo(0, 0, value, Bound::kExact, line);
  } else if (think.reported) {
    PrintInfo(think.depth, think.lines > 1 ? 1 : 0, think.score, think.bound, line);
  } else {
    PrintInfo(search_state.current_iteration, 0, value, Bound::kExact, line);
  }

  UciThinkResult result{0, 0};
  if (line.path_length >= 1) {
    result.best = line.path[1];
    if (line.path_length >= 2 && IsLegalReply(result.best, line.path[2], side)) result.ponder = line.path[2];
  }
  think.go = nullptr;
  return result;
}

int UciHashMegabytes() {
  const uint64_t bytes = static_cast<uint64_t>(main_trans_table.entries) * 96;
  return static_cast<int>(bytes >> 20);
}

void UciSetHash(int megabytes) { ResizeTable(static_cast<int64_t>(megabytes) << 20); }

void UciClearHash() {
  ClearAllTables();
  UciInfoString("hash tables cleared");
}

void UciSetTablebasePath(const char* path) {
  // Files opened (or found missing) under the old path must not answer for the new one.
  CloseTablebaseFiles();
  SetTablebasePath(path);
  std::snprintf(open_files.tb_path, sizeof open_files.tb_path, "%s", path);
  char message[192];
  TablebaseFilesMessage(CountTablebaseFiles(), message, sizeof message);
  UciInfoString(message);
}

int UciTablebaseMen() { return search_settings.tb_limit_setting; }

void UciSetTablebaseMen(int men) { search_settings.tb_limit_setting = men; }

int UciDrawScore() { return draw_score; }

void UciSetDrawScore(int centipawns) { draw_score = centipawns; }

void UciForgetGame(bool clear_tables) {
  if (clear_tables) ClearAllTables();
  std::memset(search_state.history, 0, sizeof search_state.history);
  std::memset(search_state.first_killer, 0, sizeof search_state.first_killer);
  std::memset(search_state.second_killer, 0, sizeof search_state.second_killer);
  game_record.last_mate_score = 0;
  game_record.moves_since_book = 0;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
}

}  // namespace tolvak
