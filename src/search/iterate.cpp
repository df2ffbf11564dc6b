// The iterative-deepening driver: one ply per iteration with an aspiration window of
// 40 around the previous score, until depth, time, a mate, a tablebase hit or input ends it.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/hooks.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"

namespace tolvak {

namespace {

constexpr int kAspiration = 40;
constexpr int kMaxIterations = 60;
constexpr int kIterationExtra = 45;  // each iteration searches three quarters of a ply beyond
constexpr int kMinCheckInterval = 5000;
constexpr int kMaxCheckInterval = 300000;
constexpr int kFineCheckLimit = 10;

bool root_tb_permitted = false;

void ClearCounters(SearchState& st) {
  st.eval_count = st.hash_probes = st.hash_hits = st.pawn_probes = st.pawn_hits = 0;
  st.tb_probes = st.tb_hits = 0;
  st.check_ext_count = st.recapture_ext_count = st.pawn_push_ext_count = st.one_reply_ext_count = 0;
}

int SetCheckInterval() {
  int speed = nodes_per_second;
  if (speed < kMinCheckInterval) speed = kMinCheckInterval;
  if (speed > kMaxCheckInterval) speed = kMaxCheckInterval;
  if (analyze_mode) return 5000;
  // A budget under a tenth of a second is checked about every millisecond.
  if (absolute_limit < kFineCheckLimit) return speed / 1000;
  if (target_time <= 300 || auto232_mode) {
    if (target_time > 100 || auto232_mode) return speed / 10;
    if (target_time <= 50) return speed / 100;
    return speed / 20;
  }
  return speed;
}

}  // namespace

// The previous line goes into the table as moves without scores, so that the new
// iteration searches it first at every ply.
void InstallPreviousLine(SearchState& st, int side) {
  const PV& line = st.pv[0];
  int made = 0;
  int s = side;
  for (int k = 1; k <= line.path_length && k < kPlyCutoff; ++k) {
    st.pv[k] = st.pv[k - 1];
    const Move m = line.path[k];
    if (!IsLegalMove(st, k, s, m)) {
      PrintMessage(kMsgAlways, "ERROR, not installing bogus move at ply=%d\n", k);
      PrintMessage(kMsgAlways, "not installing from=%d  to=%d  piece=%d\n", MoveFrom(m), MoveTo(m),
                   MovePiece(m));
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

void ReorderRootList(SearchState& st) {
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

int SearchIterationInWindow(SearchState& st, int side, const WindowReports& reports) {
  int value = 0;
  while (!time_up && !search_aborted) {
    const int cpu_before = ReadClock(0);
    const int alpha = root_low;
    value = SearchRoot(st, root_low, root_high, side, PLY_UNITS * current_iteration + kIterationExtra);
    cpu_used += ReadClock(0) - cpu_before;
    if (reports.searched) reports.searched(st, value, alpha);
    if (value >= root_high) {
      // Fail high: only the move that failed high is searched again, window open above.
      root_failed_high = true;
      root_low = root_best_score = root_high - 1;
      root_high = kInfinity;
      st.root_move_searched[0] = 0;
      continue;
    }
    if (value > root_low) break;
    if (root_failed_high) break;
    // Fail low: every move again with the window open below.
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    root_failed_low = true;
    root_low = root_best_score = -kInfinity;
    easy_move = false;
    if (reports.failed_low) reports.failed_low(st, side);
  }
  return value;
}

namespace {

bool FirstMoveIsSolution(const SearchState& st) {
  const Move first = st.pv[0].path_length >= 1 ? st.pv[0].path[1] : 0;
  bool listed = false;
  for (int i = 0; i < solution_count && i < kMaxSolutionMoves; ++i)
    if ((solution_moves[i] & kMoveMask) == (first & kMoveMask) && first) listed = true;
  return avoid_moves ? !listed : listed;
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

int white_used_percent = 0;
int black_used_percent = 0;

// The "--" line of a fail low, with the move that is searched first again.
void ShowFailLow(SearchState& st, int side) {
  if (st.node_count <= static_cast<uint32_t>(noise_level) || time_up || search_aborted) return;
  PrintMessage(kMsgVariation, "               %2i   %s     --   ", current_iteration,
               TimeText(ReadClock(clock_kind) - search_start));
  if (display_option_mask & kMsgMoveNum) {
    PrintMessage(kMsgVariation, "%d. ", move_number);
    if (side == kBlack) PrintMessage(kMsgVariation, "... ");
  }
  PrintMessage(kMsgVariation, "%s\n", MoveToSan(st, *st.list_end[0], 1, side));
}

}  // namespace

void PrintSearchStatistics() {
  const SearchState& st = search_state;
  const int elapsed = search_end - search_start;
  const int material = root_side == kWhite ? st.pos.material_evaluation : -st.pos.material_evaluation;
  PrintMessage(kMsgStats, "              time=%s  cpu=%d%%  mat=%d", TimeTextShort(elapsed), cpu_percent,
               material / 100);
  PrintMessage(kMsgStats, "  n=%u", st.node_count);
  // In 64 bits: a search of some minutes has more than 42 million first-move cut-offs.
  PrintMessage(kMsgStats, "  fh=%u%%",
               static_cast<unsigned>(static_cast<uint64_t>(st.first_move_fail_highs) * 100 /
                                     (st.fail_highs ? st.fail_highs : 1)));
  PrintMessage(kMsgStats, "  nps=%d\n", nodes_per_second);
  PrintMessage(kMsgExtStats, "              ext-> checks=%d recaps=%d pawns=%d 1rep=%d\n", st.check_ext_count,
               st.recapture_ext_count, st.pawn_push_ext_count, st.one_reply_ext_count);
  PrintMessage(kMsgExtStats, "              predicted=%d  nodes=%u  evals=%u\n", predicted_count, st.node_count,
               st.eval_count);
  PrintMessage(kMsgExtStats, "              endgame tablebase-> probes done=%d  successful=%d\n", st.tb_probes,
               st.tb_hits);
  PrintMessage(kMsgExtStats, "              hashing-> trans/ref=%d%%  pawn=%d%%  used=w%d%% b%d%%\n",
               static_cast<int>(static_cast<uint64_t>(st.hash_hits) * 100 / (st.hash_probes + 1ULL)),
               static_cast<int>(static_cast<uint64_t>(st.pawn_hits) * 100 / (st.pawn_probes + 1ULL)),
               white_used_percent, black_used_percent);
}

int ThinkIteratively(int side, int search_kind, int root_list_ready) {
  SearchState& st = search_state;
  Position& pos = st.pos;

  // 1-3. Fresh flags, clocks and counters.
  time_up = 0;
  search_aborted = false;
  book_move_played = false;
  search_start = ReadClock(clock_kind);
  wall_start = ReadClock(1);
  cpu_used = 0;
  correct_iterations = 0;
  PrepareEvaluation(st, side);
  st.node_count = st.fail_highs = st.first_move_fail_highs = 0;

  // 4. Tablebases at the root are asked only when no en-passant capture can interfere.
  root_tb_permitted = !EnPassantForbidsProbe(st, 1);

  // 5. The opening book.
  if (!book_search_active && search_hooks.choose_book_move) {
    const Move book = search_hooks.choose_book_move(st, side, root_list_ready);
    if (book) {
      root_best_score = last_iteration_score = 0;
      book_move_played = true;
      if (st.pv[1].path_length >= 1 && st.pv[1].path[1] == book) {
        st.pv[0] = st.pv[1];
      } else {
        st.pv[0].path[1] = book;
        st.pv[0].path_length = 1;
        st.pv[0].path_source = 0;
        st.pv[0].path_depth = 0;
      }
      if (analyze_mode) ReportToServer(4, 0, 0, 0, 0, 0, MoveToSan(st, book, 1, side));
      search_end = ReadClock(clock_kind);
      return 0;
    }
  }

  // 6. Aborted meanwhile.
  if (search_aborted) {
    search_end = ReadClock(clock_kind);
    return last_iteration_score;
  }

  // 7. The root list and the tablebase limit.
  if (!root_list_ready) PrepareRootMoves(side);
  tb_limit = root_tb_draw ? 0 : tb_limit_setting;
  if (tb_limit_setting && !tb_limit) PrintMessage(kMsgGeneral, "Drawn at root, trying for swindle.\n");

  // 8. Progress display and the table age (1..7).
  next_display_time = 1500;
  table_age = (table_age + 1) % 8;
  if (table_age == 0) table_age = 1;

  // 9. Clocks, counters, root side and material snapshot.
  search_start = ReadClock(clock_kind);
  wall_start = ReadClock(1);
  cpu_percent = 0;
  nodes_until_check = check_interval;
  ClearCounters(st);
  root_side = side;
  root_white_pieces = pos.white_pieces;
  root_white_pawns = pos.white_pawns;
  root_black_pieces = pos.black_pieces;
  root_black_pawns = pos.black_pawns;

  // 10. No legal move: mate or stalemate.
  if (st.list_end[0] == st.list_end[1]) {
    search_end = ReadClock(clock_kind);
    st.pv[0].path_length = 0;
    st.pv[0].path_source = 0;
    st.pv[0].path_depth = 10;
    const int score = InCheck(st, side) ? kRootMatedScore : DrawValue(program_plays_white);
    root_best_score = last_iteration_score = score;
    PrintMessage(kMsgChanges | kMsgVariation, "              depth   time  score   variation\n");
    PrintMessage(kMsgChanges | kMsgVariation, "                                    (no moves)\n");
    st.node_count = 1;
    return score;
  }

  // 11. Time, the first iteration, the remembered line. The polling interval follows
  // this search's budget from its first node, not the last search's.
  AllocateTime(search_kind);
  check_interval = SetCheckInterval();
  nodes_until_check = check_interval;
  int first_iteration = last_line.path_depth >= 2 ? last_line.path_depth + 1 : 1;
  if (first_iteration > kMaxIterations) first_iteration = kMaxIterations;
  PrintMessage(kMsgChanges | kMsgVariation, "              depth   time  score   variation (%d)\n",
               first_iteration);
  time_up = 0;
  search_aborted = false;
  search_start = ReadClock(clock_kind);
  wall_start = ReadClock(1);
  if (search_hooks.load_learned_positions) search_hooks.load_learned_positions(st, side);
  st.pv[0] = last_line;

  // 12. The first window.
  if (first_iteration == 1) {
    root_low = root_best_score = -kInfinity;
    root_high = kInfinity;
  } else {
    root_low = root_best_score = last_search_score - kAspiration;
    root_high = last_search_score + kAspiration;
  }
  for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_nodes[i] = 0;

  // 13. The iterations.
  for (current_iteration = first_iteration; current_iteration <= kMaxIterations; ++current_iteration) {
    InstallPreviousLine(st, side);
    if (trace_depth) {
      std::printf("==================================\n");
      std::printf("=      search iteration %2d       =\n", current_iteration);
      std::printf("==================================\n");
    }
    for (int i = 0; i < ROOT_LIST_SIZE; ++i) st.root_move_searched[i] = 0;
    root_failed_high = root_failed_low = false;
    if (st.node_count) check_interval = SetCheckInterval();

    const int value = SearchIterationInWindow(st, side, {nullptr, ShowFailLow});
    if (root_best_score > root_low && root_best_score < root_high) last_iteration_score = root_best_score;

    if (solution_count > 0) {
      if (FirstMoveIsSolution(st)) ++correct_iterations;
      else correct_iterations = 0;
    }

    const int elapsed = ReadClock(clock_kind) - search_start;
    nodes_per_second = elapsed > 10 ? RatePerSecond(st.node_count, elapsed) : 10000;

    if (!time_up && !search_aborted) {
      if ((st.node_count > static_cast<uint32_t>(noise_level) || correct_iterations >= early_exit ||
           value > kMateThreshold || st.pv[0].path_source == 2) &&
          value != kRootMatedScore)
        ShowVariation(5, side, elapsed, value, st.pv[0]);
    }

    root_low = root_best_score = value - kAspiration;
    root_high = value + kAspiration;

    bool stop = false;
    if (current_iteration > 1 && value > kMateThreshold && value > last_mate_score) stop = true;
    if (depth_limit && current_iteration >= depth_limit) stop = true;
    if (time_up || search_aborted) stop = true;
    if (thinking && elapsed >= target_time) stop = true;
    if (correct_iterations >= early_exit) stop = true;
    if (!stop && current_iteration >= 2 && pos.TotalPieces <= 5 && root_tb_permitted && tb_limit &&
        search_hooks.tablebase_probe) {
      int tb_value = 0;
      if (search_hooks.tablebase_probe(st, 1, side, &tb_value)) stop = true;
    }
    if (stop) break;
    ReorderRootList(st);
  }
  if (current_iteration > kMaxIterations) current_iteration = kMaxIterations;

  // 14. Statistics.
  white_used_percent = TableUsedPercent(kWhite);
  black_used_percent = TableUsedPercent(kBlack);
  search_end = ReadClock(clock_kind);
  const int wall = ReadClock(1) - wall_start;
  cpu_percent = wall > 0 ? static_cast<int>(static_cast<int64_t>(cpu_used) * 100 / wall) : 100;
  if (wall > 10) nodes_per_second = RatePerSecond(st.node_count, wall);
  if (st.eval_count == 0) st.eval_count = 1;

  // 15. Unless input ended the search or it only picked a move to ponder.
  if (!(search_aborted && !time_up) && search_kind != 2 && !puzzling) {
    ++st.fail_highs;
    ++st.first_move_fail_highs;
    PrintSearchStatistics();
  }
  search_end = ReadClock(clock_kind);
  return last_iteration_score;
}

bool RunFixedDepthSearch(const char* fen, int depth, FixedDepthResult* result) {
  // Split the FEN into the argument words the set-up reads.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", fen);
  const char* words[8];
  int nwords = 0;
  for (char* p = std::strtok(buffer, " "); p && nwords < 8; p = std::strtok(nullptr, " ")) words[nwords++] = p;
  if (nwords == 0) return false;

  SearchState& st = search_state;
  LoadFen(st, nwords, words, false);
  // A refused set-up leaves the start position instead: compare with what was asked for.
  if (CountPositionErrors(st, 0) != 0 || !PlacementMatches(st.pos, words[0])) return false;

  // Quiet, untimed, fresh: the result depends on the position and depth alone.
  const int saved_mask = display_option_mask;
  const int saved[] = {time_mode, my_time_left, opponent_time_left, increment, fixed_move_time, depth_limit};
  display_option_mask = 0;
  time_mode = 1;
  my_time_left = opponent_time_left = 1 << 30;
  increment = 0;
  fixed_move_time = 0;
  depth_limit = depth;
  ClearAllTables();
  for (auto& table : history)
    for (int32_t& h : table) h = 0;
  for (int i = 0; i < MAX_PLIES; ++i) st.first_killer[i] = st.second_killer[i] = 0;
  last_line.path_length = 0;
  last_line.path_depth = 0;
  largest_positional_score = 100;
  st.ply_state[1] = st.ply_state[0];

  const int score = ThinkIteratively(side_to_move, 0, 0);
  result->nodes = st.node_count;
  result->move = st.pv[0].path_length >= 1 ? st.pv[0].path[1] : 0;
  result->score = score;

  display_option_mask = saved_mask;
  time_mode = saved[0];
  my_time_left = saved[1];
  opponent_time_left = saved[2];
  increment = saved[3];
  fixed_move_time = saved[4];
  depth_limit = saved[5];
  return true;
}

}  // namespace tolvak
