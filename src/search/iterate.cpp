// The iterative-deepening driver: one ply per iteration with an aspiration window of
// 40 around the previous score, until depth, time, a mate, a tablebase hit or input ends it.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/threads.h"
#include "search/time_control.h"

namespace tolvak {

namespace {

constexpr int kAspiration = 40;
constexpr int kMaxIterations = 60;
constexpr int kIterationExtra = 45;  // each iteration searches three quarters of a ply beyond
constexpr int kMinCheckInterval = 5000;
constexpr int kMaxCheckInterval = 300000;
constexpr int kFineCheckLimit = 10;

void ClearCounters(SearchWorker& st) {
  st.eval_count = st.hash_probes = st.hash_hits = st.pawn_probes = st.pawn_hits = 0;
  st.tb_probes = st.tb_hits = 0;
  st.check_ext_count = st.recapture_ext_count = st.pawn_push_ext_count = st.one_reply_ext_count = 0;
}

int SetCheckInterval(const SearchWorker& st) {
  int speed = st.nodes_per_second;
  if (speed < kMinCheckInterval) speed = kMinCheckInterval;
  if (speed > kMaxCheckInterval) speed = kMaxCheckInterval;
  if (st.limits->analyze) return 5000;
  // A budget under a tenth of a second is checked about every millisecond.
  if (st.absolute_limit < kFineCheckLimit) return speed / 1000;
  if (st.target_time <= 300 || game_record.auto232_mode) {
    if (st.target_time > 100 || game_record.auto232_mode) return speed / 10;
    if (st.target_time <= 50) return speed / 100;
    return speed / 20;
  }
  return speed;
}

}  // namespace

// The previous line goes into the table as moves without scores, so that the new
// iteration searches it first at every ply.
void InstallPreviousLine(SearchWorker& st, int side) {
  const PV& line = st.pv[0];
  int made = 0;
  int s = side;
  for (int k = 1; k <= line.path_length && k < kPlyCutoff; ++k) {
    st.pv[k] = st.pv[k - 1];
    const Move m = line.path[k];
    if (!IsLegalMove(st, k, s, m)) {
      st.listener->BogusLineMove(st, k, m);
      break;
    }
    TableStorePVMove(st, k, s);
    DoMove(st, k, m, s);
    ++made;
    s = Flip(s);
  }
  for (int k = made; k >= 1; --k) {
    s = Flip(s);
    UndoMove(st, k, line.path[k], s);
  }
}

namespace {

// A move another thread found best goes to the front of the root list, with its count.
void TakeRootMoveFirst(SearchWorker& st, Move move) {
  Move* root = st.list_end[0];
  const int count = RootMoveCount(st);
  for (int i = 1; i < count; ++i) {
    if (root[i] != move) continue;
    const uint32_t nodes = st.root_move_nodes[i];
    for (int k = i; k > 0; --k) {
      root[k] = root[k - 1];
      st.root_move_nodes[k] = st.root_move_nodes[k - 1];
    }
    root[0] = move;
    st.root_move_nodes[0] = nodes;
    return;
  }
}

}  // namespace

void ReorderRootList(SearchWorker& st) {
  Move* root = st.list_end[0];
  const int count = RootMoveCount(st);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i + 1 < count; ++i) {
      if (st.root_move_nodes[i] < st.root_move_nodes[i + 1]) {
        const uint32_t n = st.root_move_nodes[i];
        st.root_move_nodes[i] = st.root_move_nodes[i + 1];
        st.root_move_nodes[i + 1] = n;
        const Move m = root[i];
        root[i] = root[i + 1];
        root[i + 1] = m;
        swapped = true;
      }
    }
  }
}

int SearchIterationInWindow(SearchWorker& st, int side, const WindowReports& reports) {
  int value = 0;
  while (!st.time_up && !st.search_aborted) {
    const int cpu_before = ReadClock(0);
    const int alpha = st.root_low;
    value = SearchRoot(st, st.root_low, st.root_high, side, PLY_UNITS * st.current_iteration + kIterationExtra);
    st.cpu_used += ReadClock(0) - cpu_before;
    if (st.iteration_superseded) break;  // its value means nothing: no fail high or low
    if (reports.searched) reports.searched(st, value, alpha);
    if (value >= st.root_high) {
      // Fail high: only the move that failed high is searched again, window open above.
      st.root_failed_high = true;
      st.root_low = st.root_best_score = st.root_high - 1;
      st.root_high = kInfinity;
      st.root_move_searched[0] = 0;
      continue;
    }
    if (value > st.root_low) break;
    if (st.root_failed_high) break;
    // Fail low: every move again with the window open below.
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    st.root_failed_low = true;
    st.root_low = st.root_best_score = -kInfinity;
    st.easy_move = false;
    if (reports.failed_low) reports.failed_low(st, side);
  }
  return value;
}

namespace {

bool FirstMoveIsSolution(const SearchWorker& st) {
  const SearchLimits& limits = *st.limits;
  const Move first = st.pv[0].path_length >= 1 ? st.pv[0].path[1] : 0;
  bool listed = false;
  for (int i = 0; i < limits.solution_count && i < kMaxSolutionMoves; ++i)
    if ((limits.solution_moves[i] & kMoveMask) == (first & kMoveMask) && first) listed = true;
  return limits.avoid_moves ? !listed : listed;
}

int RatePerSecond(uint32_t nodes, int hundredths) {
  return static_cast<int>(static_cast<uint64_t>(nodes) * 100 / static_cast<uint64_t>(hundredths));
}

// The board holds exactly the men of the placement field of a FEN.
bool PlacementMatches(const Position& pos, const char* placement) {
  int8_t board[64] = {};
  int rank = 7, file = 0;
  for (const char* c = placement; *c; ++c) {
    if (*c == '/') {
      if (--rank < 0) return false;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else {
      static const char kLetters[] = "pnkxbrq";
      const char lower = static_cast<char>(*c | 0x20);
      const char* at = std::strchr(kLetters, lower);
      if (!at || lower == 'x' || file > 7) return false;
      const int code = static_cast<int>(at - kLetters) + 1;
      board[SquareOf(rank, file++)] = static_cast<int8_t>(*c == lower ? -code : code);
    }
    if (file > 8) return false;
  }
  return std::memcmp(board, pos.board, sizeof board) == 0;
}

}  // namespace

void PrepareSearchEvaluation(SearchWorker& st, int side, SearchListener& listener) {
  int entered_phase = 0;
  const bool changed = PrepareEvaluation(st, side, &entered_phase);
  if (entered_phase) listener.PhaseEntered(st, entered_phase);
  if (changed && !test_run_flag) {
    listener.TableScoresCleared(st);
    ClearTableScores(*st.table);
  }
  TakeClock(st);
  RefreshDrawValue(st);
}

void PrepareSearchEvaluation(SearchWorker& st, int side) { PrepareSearchEvaluation(st, side, *st.listener); }

void BeginSearch(SearchWorker& st, int side, const SearchLimits& limits, SearchListener& listener) {
  st.limits = &limits;
  st.listener = &listener;
  st.tablebases = listener.HasTablebases();
  TakeClock(st);
  st.time_up = 0;
  st.search_aborted = false;
  st.book_move_played = false;
  st.search_start = ReadClock(clock_settings.clock_kind);
  st.wall_start = ReadClock(1);
  st.cpu_used = 0;
  st.correct_iterations = 0;
  PrepareSearchEvaluation(st, side, listener);
  st.node_count = st.fail_highs = st.first_move_fail_highs = 0;
}

namespace {

void ReportFailLow(SearchWorker& st, int side) { st.listener->FailLow(st, side); }
void ReportRootSearched(SearchWorker& st, int value, int alpha) { st.listener->RootSearched(st, value, alpha); }

}  // namespace

void StartRootSearch(SearchWorker& st, int side) {
  TransTable& table = *st.table;
  table.age = (table.age + 1) % 8;  // 1..7
  if (table.age == 0) table.age = 1;
  st.search_start = ReadClock(clock_settings.clock_kind);
  st.wall_start = ReadClock(1);
  st.cpu_percent = 0;
  st.nodes_until_check = st.check_interval;
  ClearCounters(st);
  st.root_side = side;
  st.root_white_pieces = st.pos.white_pieces;
  st.root_white_pawns = st.pos.white_pawns;
  st.root_black_pieces = st.pos.black_pieces;
  st.root_black_pawns = st.pos.black_pawns;
}

namespace {

int Iterate(SearchWorker& st, int side) {
  const SearchLimits& limits = *st.limits;
  SearchListener& listener = *st.listener;
  const Position& pos = st.pos;
  TransTable& table = *st.table;

  // 4. Tablebases at the root are asked only when no en-passant capture can interfere.
  st.root_tb_permitted = !EnPassantForbidsProbe(st, 1);

  // 5. The opening book.
  if (!limits.among_book_moves) {
    const Move book = listener.BookMove(st, side, limits.root_list_ready);
    if (book) {
      st.root_best_score = st.last_iteration_score = 0;
      st.book_move_played = true;
      if (st.pv[1].path_length >= 1 && st.pv[1].path[1] == book) {
        st.pv[0] = st.pv[1];
      } else {
        st.pv[0].path[1] = book;
        st.pv[0].path_length = 1;
        st.pv[0].path_source = 0;
        st.pv[0].path_depth = 0;
      }
      listener.BookMovePlayed(st, book, side);
      st.search_end = ReadClock(clock_settings.clock_kind);
      return 0;
    }
  }

  // 6. Aborted meanwhile.
  if (st.search_aborted) {
    st.search_end = ReadClock(clock_settings.clock_kind);
    return st.last_iteration_score;
  }

  // 7. The root list and the tablebase limit.
  if (!limits.root_list_ready) PrepareRootMoves(st, side);
  st.tb_limit = st.root_tb_draw ? 0 : search_settings.tb_limit_setting;
  if (search_settings.tb_limit_setting && !st.tb_limit) listener.DrawnAtRoot(st);

  // 8. Progress display; 9. the table age, clocks, counters, root side and material snapshot.
  st.next_display_time = 1500;
  StartRootSearch(st, side);

  // 10. No legal move: mate or stalemate.
  if (st.list_end[0] == st.list_end[1]) {
    st.search_end = ReadClock(clock_settings.clock_kind);
    st.pv[0].path_length = 0;
    st.pv[0].path_source = 0;
    st.pv[0].path_depth = 10;
    const int score = InCheck(st, side) ? kRootMatedScore : DrawScore(st, limits.program_plays_white != 0);
    st.root_best_score = st.last_iteration_score = score;
    st.node_count = 1;
    listener.NoLegalMoves(st);
    return score;
  }

  // 11. Time, the first iteration, the remembered line. The polling interval follows
  // this search's budget from its first node, not the last search's.
  if (!limits.time_set) {
    AllocateTime(st);
    st.check_interval = SetCheckInterval(st);
    st.nodes_until_check = st.check_interval;
  }
  int first_iteration = st.last_line.path_depth >= 2 ? st.last_line.path_depth + 1 : 1;
  if (first_iteration > kMaxIterations) first_iteration = kMaxIterations;
  listener.IterationsStarting(st, first_iteration);
  st.time_up = 0;
  st.search_aborted = false;
  st.search_start = ReadClock(clock_settings.clock_kind);
  st.wall_start = ReadClock(1);
  listener.LoadLearnedPositions(st, side);
  st.pv[0] = st.last_line;

  // 12. The first window.
  if (first_iteration == 1) {
    st.root_low = st.root_best_score = -kInfinity;
    st.root_high = kInfinity;
  } else {
    st.root_low = st.root_best_score = limits.previous_score - kAspiration;
    st.root_high = limits.previous_score + kAspiration;
  }
  for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_nodes[i] = 0;
  StartHelpers(st, side, first_iteration);
  // Only the strong profile's clock follows how settled the search is.
  const bool planned_time = limits.style == SearchStyle::kStrong && !st.clock.fixed_move_time && !limits.analyze;
  TimePlan time_plan;
  BeginTimePlan(st, first_iteration == 1 ? -kInfinity : limits.previous_score, &time_plan);

  // 13. The iterations.
  for (st.current_iteration = first_iteration; st.current_iteration <= kMaxIterations; ++st.current_iteration) {
    if (!listener.IterationStarting(st, st.current_iteration)) break;
    InstallPreviousLine(st, side);
    if (search_settings.trace_depth) listener.TraceIteration(st, st.current_iteration);
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    st.root_failed_high = st.root_failed_low = false;
    st.check_interval = listener.CheckInterval(st, st.node_count ? SetCheckInterval(st) : st.check_interval);

    int value = SearchIterationInWindow(st, side, {ReportRootSearched, ReportFailLow});
    // Helper threads may have completed this iteration first (the search broke it off),
    // or a deeper one meanwhile, or, when the clock ended this one, this one: theirs
    // becomes the result. One thread never has.
    const bool superseded = st.iteration_superseded;
    if (superseded) st.iteration_superseded = st.search_aborted = false;
    const bool ended = st.time_up || st.search_aborted;
    const bool completed = !ended && !superseded;
    if (completed) ShareIteration(st, st.current_iteration, value);
    int deeper_value = 0;
    const int deeper = ended && !st.time_up ? 0
                                             : TakeDeeperIteration(st, st.current_iteration - (completed ? 0 : 1),
                                                                   &deeper_value);
    if (deeper) {
      TakeRootMoveFirst(st, st.pv[0].path[1]);
      st.current_iteration = deeper;
      value = st.last_iteration_score = st.root_best_score = deeper_value;
      if (ended) {
        const int elapsed = ReadClock(clock_settings.clock_kind) - st.search_start;
        listener.NewBestLine(st, 5, side, elapsed, value, st.pv[0]);
      }
    } else if (st.root_best_score > st.root_low && st.root_best_score < st.root_high) {
      st.last_iteration_score = st.root_best_score;
    }

    if (limits.solution_count > 0) {
      if (FirstMoveIsSolution(st)) ++st.correct_iterations;
      else st.correct_iterations = 0;
    }

    const int elapsed = ReadClock(clock_settings.clock_kind) - st.search_start;
    st.nodes_per_second = elapsed > 10 ? RatePerSecond(st.node_count, elapsed) : 10000;

    if (!st.time_up && !st.search_aborted) {
      if ((st.node_count > static_cast<uint32_t>(search_settings.noise_level) ||
           st.correct_iterations >= limits.early_exit || value > kMateThreshold ||
           st.pv[0].path_source == 2) &&
          value != kRootMatedScore) {
        // The line that ended at an exact table hit goes on with the table's moves.
        if (limits.extend_lines) ExtendLineFromTable(st, side, st.pv[0]);
        listener.NewBestLine(st, 5, side, elapsed, value, st.pv[0]);
      }
    }

    st.root_low = st.root_best_score = value - kAspiration;
    st.root_high = value + kAspiration;

    listener.IterationDone(st);
    if (planned_time && completed) {
      // Without a score from the last search the fall is measured from iteration 6 on.
      if (time_plan.reference == -kInfinity && st.current_iteration >= 6) time_plan.reference = value;
      UpdateTimePlan(st, value, &time_plan);
    }
    bool stop = false;
    if (st.current_iteration > 1 && value > kMateThreshold && value > limits.known_mate) stop = true;
    if (limits.depth && st.current_iteration >= limits.depth) stop = true;
    if (st.time_up || st.search_aborted) stop = true;
    if (listener.Thinking() && elapsed >= st.target_time) stop = true;
    if (st.correct_iterations >= limits.early_exit) stop = true;
    if (!stop && st.current_iteration >= 2 && pos.TotalPieces <= 5 && st.root_tb_permitted && st.tb_limit &&
        st.tablebases) {
      int tb_value = 0;
      if (listener.ProbeTablebase(st, 1, side, &tb_value)) stop = true;
    }
    if (stop) break;
    ReorderRootList(st);
  }
  if (st.current_iteration > kMaxIterations) st.current_iteration = kMaxIterations;

  // 14. Statistics, with the helpers' nodes once they have stopped.
  st.node_count += StopHelpers(st);
  st.white_used_percent = TableUsedPercent(table, kWhite);
  st.black_used_percent = TableUsedPercent(table, kBlack);
  st.search_end = ReadClock(clock_settings.clock_kind);
  const int wall = ReadClock(1) - st.wall_start;
  st.cpu_percent = wall > 0 ? static_cast<int>(static_cast<int64_t>(st.cpu_used) * 100 / wall) : 100;
  if (wall > 10) st.nodes_per_second = RatePerSecond(st.node_count, wall);
  if (st.eval_count == 0) st.eval_count = 1;

  // 15. Unless input ended the search or it only picked a move to ponder.
  if (!(st.search_aborted && !st.time_up) && limits.kind != SearchKind::kPonderPick &&
      !search_settings.puzzling) {
    ++st.fail_highs;
    ++st.first_move_fail_highs;
    listener.SearchDone(st);
  }
  st.search_end = ReadClock(clock_settings.clock_kind);
  return st.last_iteration_score;
}

}  // namespace

void IterateHelper(SearchWorker& st, int side, HelperPlan& plan) {
  ClearCounters(st);
  // The first iteration takes the main worker's window; later ones a window around the
  // last score the helper knows (its own or one another thread shared).
  bool first = true;
  for (;;) {
    const int iteration = plan.NextIteration(st);
    if (iteration <= 0 || iteration > kMaxIterations) break;
    st.current_iteration = iteration;
    if (!first) {
      st.root_low = st.root_best_score = st.last_iteration_score - kAspiration;
      st.root_high = st.last_iteration_score + kAspiration;
    }
    first = false;
    InstallPreviousLine(st, side);
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    st.root_failed_high = st.root_failed_low = false;
    const int value = SearchIterationInWindow(st, side, {nullptr, nullptr});
    if (st.search_aborted) {
      if (plan.Stopped()) break;
      // Another thread finished this depth first: on to a deeper one.
      st.search_aborted = false;
      continue;
    }
    st.last_iteration_score = value;
    plan.Completed(st, iteration, value);
    ReorderRootList(st);
  }
}

SearchResult Think(SearchWorker& st, int side, const SearchLimits& limits, SearchListener& listener) {
  // The worker keeps the limits and listener of an outer search it runs within (the
  // book's search among its moves runs inside the game search's book question).
  const SearchLimits* outer_limits = st.limits;
  SearchListener* outer_listener = st.listener;
  // 1-3. Fresh flags, clocks and counters.
  BeginSearch(st, side, limits, listener);
  listener.SearchStarting(st);
  SearchResult result;
  result.score = limits.lines > 0 ? IterateLines(st, side) : Iterate(st, side);
  result.move = st.pv[0].path_length >= 1 ? st.pv[0].path[1] : 0;
  result.nodes = st.node_count;
  result.book_move = st.book_move_played;
  st.limits = outer_limits;
  st.listener = outer_listener;
  return result;
}

bool PrepareFixedDepthSearch(SearchWorker& st, const char* fen, int* side) {
  // Split the FEN into the argument words the set-up reads.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", fen);
  const char* words[8];
  int nwords = 0;
  char* save = nullptr;
  for (char* p = strtok_r(buffer, " ", &save); p && nwords < 8; p = strtok_r(nullptr, " ", &save)) words[nwords++] = p;
  if (nwords == 0) return false;

  LoadFen(st, nwords, words, false);
  // A refused set-up leaves the start position instead: compare with what was asked for.
  if (CountPositionErrors(st, 0) != 0 || !PlacementMatches(st.pos, words[0])) return false;

  // Fresh: the result depends on the position and depth alone.
  ClearTables(*st.table, *st.eval.pawn_table);
  for (auto& table : st.history)
    for (int32_t& h : table) h = 0;
  for (int i = 0; i < MAX_PLIES; ++i) st.first_killer[i] = st.second_killer[i] = 0;
  for (auto& table : st.strong_history)
    for (int16_t& h : table) h = 0;
  for (auto& table : st.counter_moves)
    for (Move& m : table) m = 0;
  st.last_line.path_length = 0;
  st.last_line.path_depth = 0;
  st.eval.lazy_margin = 100;
  st.ply_state[1] = st.ply_state[0];
  *side = game_record.side_to_move;
  return true;
}

SearchLimits FixedDepthLimits(int depth) {
  SearchLimits limits;
  limits.style = search_settings.search_style;
  limits.depth = depth;
  limits.untimed = true;
  return limits;
}

bool RunFixedDepthSearch(SearchWorker& st, const char* fen, int depth, FixedDepthResult* result) {
  int side = kWhite;
  if (!PrepareFixedDepthSearch(st, fen, &side)) return false;
  const SearchResult r = Think(st, side, FixedDepthLimits(depth), QuietListener());
  result->nodes = r.nodes;
  result->move = r.move;
  result->score = r.score;
  return true;
}

bool RunFixedDepthSearch(const char* fen, int depth, FixedDepthResult* result) {
  // The console's messages (phase changes, table clearing) stay off for the run.
  const int saved_mask = display_option_mask;
  display_option_mask = 0;
  const bool done = RunFixedDepthSearch(search_state, fen, depth, result);
  display_option_mask = saved_mask;
  return done;
}

}  // namespace tolvak
