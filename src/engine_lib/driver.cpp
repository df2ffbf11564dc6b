// Eng9: the host's position, game moves and clock set up, the options applied, and one
// search run by the single-line driver (below) or the line-list driver (lines.cpp).
#include <cstring>

#include "board/board.h"
#include "engine_lib/engine_lib.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak::englib {

namespace {

constexpr int kMaxIterations = 60;
constexpr int kIterationExtra = 45;
constexpr int kLazyMargin = 60;
constexpr int kNoTimeLimit = 1073741824;

// --- position set-up ---

bool PlaceBoard(const int8_t* board, int side, int castle_white, int castle_black, int ep) {
  SearchWorker& st = search_state;
  // Boards the generators cannot work on (no king, pawns on the back ranks, more men
  // than a game can have) or where the side not to move is in check are refused.
  if (PlacementFault(board)) return false;
  std::memcpy(st.pos.board, board, 64);
  PlyState& ps = st.ply_state[0];
  ps.ep_square = static_cast<uint8_t>(ep);
  ps.castle_white = static_cast<int8_t>(castle_white);
  ps.castle_black = static_cast<int8_t>(castle_black);
  ps.reversible_plies = 0;
  RebuildBitboards(st, ps);
  if (InCheck(st, Flip(side))) return false;
  game_record.side_to_move = side;
  game_record.move_number = 1;
  st.rep_count[0] = st.rep_count[1] = 0;
  AppendRepetition(st, side, st.pos.hash_key);
  search_state.eval.lazy_margin = kLazyMargin;
  return true;
}

void StartBoard(int8_t* board) {
  static const int8_t kBackRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  std::memset(board, 0, 64);
  for (int f = 0; f < 8; ++f) {
    board[SquareOf(0, f)] = kBackRank[f];
    board[SquareOf(1, f)] = PAWN;
    board[SquareOf(6, f)] = -PAWN;
    board[SquareOf(7, f)] = static_cast<int8_t>(-kBackRank[f]);
  }
}

void ResetGameState() {
  clock_settings.my_time_left = clock_settings.opponent_time_left = clock_settings.tc_time;
  clock_settings.moves_to_control = clock_settings.tc_moves;
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  search_state.eval.lazy_margin = kLazyMargin;
  search_state.node_count = 0;
  search_state.cpu_percent = 0;
  draw_score = 0;
}

bool PlaceRequestBoard(const uint8_t* req) {
  int8_t board[64];
  for (int s = 0; s < 64; ++s)
    board[s] = static_cast<int8_t>(EnginePieceFromHost(req[request::kBoard + SwapSquare(s)]));
  const int side = req[request::kSide] == 0 ? kWhite : kBlack;
  const int rights = req[request::kCastling];
  int castle_white = 0, castle_black = 0;
  if (board[E1] == KING) {
    if ((rights & 2) && board[H1] == ROOK) castle_white |= 1;
    if ((rights & 1) && board[A1] == ROOK) castle_white |= 2;
  }
  if (board[E8] == -KING) {
    if ((rights & 8) && board[H8] == -ROOK) castle_black |= 1;
    if ((rights & 4) && board[A8] == -ROOK) castle_black |= 2;
  }
  // The double step must have crossed empty squares for the capture to exist.
  int ep = 0;
  const int file = req[request::kEpFile] - 1;
  if (file >= 0 && file < 8) {
    if (side == kBlack && board[SquareOf(3, file)] == PAWN && !board[SquareOf(2, file)] &&
        !board[SquareOf(1, file)])
      ep = SquareOf(2, file);
    if (side == kWhite && board[SquareOf(4, file)] == -PAWN && !board[SquareOf(5, file)] &&
        !board[SquareOf(6, file)])
      ep = SquareOf(5, file);
  }
  return PlaceBoard(board, side, castle_white, castle_black, ep);
}

// The legal move of the game position that the host move names; 0 when there is none.
// A promotion the host leaves unnamed becomes a queen.
Move FindGameMove(HostMove hm, int side) {
  if (hm.from > 63 || hm.to > 63) return 0;
  SearchWorker& st = search_state;
  const int from = SwapSquare(hm.from);
  const int to = SwapSquare(hm.to);
  int promote = EnginePromotionFromHost(hm.promote);
  if (!promote) promote = QUEEN;
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, 0, side, list);
  end = GenNonCaptures(st, 0, side, end);
  for (Move* p = list; p < end; ++p) {
    const Move m = *p;
    if (MoveFrom(m) != from || MoveTo(m) != to) continue;
    if (MovePromote(m) && MovePromote(m) != promote) continue;
    DoMove(st, 0, m, side);
    const bool legal = !InCheck(st, side);
    UndoMove(st, 0, m, side);
    if (legal) return m;
  }
  return 0;
}

bool ReplayGameMoves(const uint8_t* req) {
  const int count = ReadI16(req, request::kMoveCount);
  if (count < 0 || count > request::kMaxMoves) return false;
  int side = game_record.side_to_move;
  for (int i = 0; i < count; ++i) {
    const Move m = FindGameMove(ReadHostMove(req, request::kMoves + 4 * i), side);
    if (!m) return false;
    DoRootMove(search_state, m, side);
    if (side == kBlack) ++game_record.move_number;
    side = Flip(side);
  }
  game_record.side_to_move = side;
  return true;
}

bool SetUpFromRequest(const uint8_t* req) {
  bool placed;
  if (req[request::kNewGame]) {
    int8_t board[64];
    StartBoard(board);
    placed = PlaceBoard(board, kWhite, 3, 3, 0);
    SetGamePhase(search_state, kPhaseOpening);
  } else {
    placed = PlaceRequestBoard(req);
    SetGamePhase(search_state, kPhaseMiddle);
  }
  ResetGameState();
  if (!placed || !ReplayGameMoves(req)) return false;
  search_state.ply_state[1] = search_state.ply_state[0];
  return true;
}

void ApplyTimeRequest(const uint8_t* req) {
  const int moves = ReadI16(req, request::kMovesToControl);
  const TimeBudget b = BudgetTime(ReadI32(req, request::kTimeLeft), ReadI32(req, request::kIncrement), moves);
  clock_settings.my_time_left = b.time_left;
  search_state.target_time = b.target_time;
  search_state.absolute_limit = b.absolute_limit;
  clock_settings.increment = b.increment;
  clock_settings.tc_moves = clock_settings.moves_to_control = moves;
  clock_settings.time_mode = b.sudden_death ? 1 : 0;
  const int mode = ReadI16(req, request::kMode);
  if (mode == 2 || mode == 3) {
    // A depth limit of nothing would search without end: at least one ply.
    int depth = ReadI16(req, request::kDepthLimit);
    if (depth < 1) depth = 1;
    if (depth > kMaxIterations) depth = kMaxIterations;
    search_settings.depth_limit = depth;
    search_state.target_time = search_state.absolute_limit = kNoTimeLimit;
  } else {
    search_settings.depth_limit = 0;
  }
}

// --- the core's hooks ---

int core_root_reports = 0;  // the core calls the root hooks (counted per search)
int polled_root_index = -1;
int polled_iteration = -1;

struct LastLine {
  int count = -1;
  Move moves[line_report::kMaxMoves];
  int score = 0;
} last_main;

void ReportLineOnce(const Move* moves, int count, int score) {
  if (count > line_report::kMaxMoves) count = line_report::kMaxMoves;
  if (count < 0) count = 0;
  if (count == last_main.count && score == last_main.score &&
      std::memcmp(moves, last_main.moves, sizeof(Move) * static_cast<size_t>(count)) == 0)
    return;
  if (Stopped()) return;
  last_main.count = count;
  last_main.score = score;
  std::memcpy(last_main.moves, moves, sizeof(Move) * static_cast<size_t>(count));
  ReportMainLine(moves, count, score);
}

// A new best line (the core's report of it, when it makes one, is not repeated).
void ReportNewBestLine(SearchWorker& st, int value, int alpha) {
  if (value > alpha && !search_state.search_aborted) ReportLineOnce(st.pv[0].path + 1, st.pv[0].path_length, value);
}

int PollPending() {
  ApplyHostRequests();
  // Root progress from the poll when the core does not report its root moves itself.
  if (!core_root_reports && search_state.current_iteration >= 1) {
    SearchWorker& st = search_state;
    if (st.node_count > static_cast<uint32_t>(search_settings.noise_level)) {
      if (search_state.root_move_index != polled_root_index || search_state.current_iteration != polled_iteration) {
        polled_root_index = search_state.root_move_index;
        polled_iteration = search_state.current_iteration;
        MoveReport(st.ply_move[1], search_state.root_move_index + 1, RootMoveCount(st));
      }
      NodeReport(st.node_count);
    }
  }
  return 0;
}

void RootMoveSelected(SearchWorker& st, int index, int count) {
  ++core_root_reports;
  if (st.node_count > static_cast<uint32_t>(search_settings.noise_level))
    MoveReport(st.ply_move[1], index + 1, count);
}

void RootMoveMade(SearchWorker& st) {
  ++core_root_reports;
  if (st.node_count > static_cast<uint32_t>(search_settings.noise_level)) NodeReport(st.node_count);
}

void RootLineChanged(SearchWorker& st, int value, int) {
  NodeReport(st.node_count);
  const PV& line = st.pv[1];
  ReportLineOnce(line.path + 1, line.path_length, value);
}

}  // namespace

bool StartHostIteration(SearchWorker& st, int iteration) {
  ApplyHostRequests();
  if (!library.pondering && RootMoveCount(st) == 1 && iteration > 4) return false;
  DepthReport(iteration);
  return true;
}

void ReportNoLegalMoves(SearchWorker& st) {
  NodeReport(1);
  ReportMainLine(nullptr, 0, st.root_best_score);
}

// What the library's searches tell the host and ask it: the host's requests at every
// input poll, the root moves and new best lines as reports. Nothing else is shown.
class HostListener final : public SearchListener {
 public:
  void SearchStarting(SearchWorker&) override {
    ApplyHostRequests();
    core_root_reports = 0;
    polled_root_index = polled_iteration = -1;
    last_main.count = -1;
    search_state.current_iteration = 0;
  }
  bool IterationStarting(SearchWorker& st, int iteration) override { return StartHostIteration(st, iteration); }
  int CheckInterval(SearchWorker& st, int) override {
    return st.node_count <= 5000 ? 500 : (st.nodes_per_second / 10 > 0 ? st.nodes_per_second / 10 : 1);
  }
  void RootSearched(SearchWorker& st, int value, int alpha) override { ReportNewBestLine(st, value, alpha); }
  void IterationDone(SearchWorker&) override { ApplyHostRequests(); }
  void NoLegalMoves(SearchWorker& st) override { ReportNoLegalMoves(st); }
  bool InputWaiting() override { return PollPending() != 0; }
  bool Pondering() override { return library.pondering; }
  bool Thinking() override { return library.thinking; }
  void RootMoveStarted(SearchWorker& st, int index, int count) override { RootMoveSelected(st, index, count); }
  void RootMoveMade(SearchWorker& st) override { tolvak::englib::RootMoveMade(st); }
  void RootLineChanged(SearchWorker& st, int value, int beta) override {
    tolvak::englib::RootLineChanged(st, value, beta);
  }
};

SearchListener& Host() {
  static HostListener host;
  return host;
}

void SetUpNewGame() {
  int8_t board[64];
  StartBoard(board);
  PlaceBoard(board, kWhite, 3, 3, 0);
  SetGamePhase(search_state, kPhaseOpening);
  ResetGameState();
  search_state.ply_state[1] = search_state.ply_state[0];
}

int ThinkIteratively(int side) {
  static SearchLimits limits;
  limits = SearchLimits{};
  limits.depth = search_settings.depth_limit;
  limits.program_plays_white = 1;  // a root without moves is valued for the root side
  limits.time_set = true;          // the host's request set the target and the limit
  limits.extend_lines = false;
  limits.known_mate = kInfinity;   // a mate found does not end the search early
  return Think(search_state, side, limits, Host()).score;
}

int SearchFromRequest(const uint8_t* req) {
  library.ponder_hit.store(false);
  library.stop_request.store(false);
  search_state.search_aborted = false;
  if (!library.records.line || !library.records.move || !library.records.depth || !library.records.node || !req) {
    RefuseRequest();
    return 0;
  }
  if (!SetUpFromRequest(req)) {
    // Nothing to search from: the engine goes back to a sound position and tells the host.
    SetUpNewGame();
    RefuseRequest();
    return 0;
  }
  ApplyTimeRequest(req);
  ApplyOptions();
  SendReport(kCodeStart, library.records.line);
  library.searching.store(1);
  EmptyLineTable();

  WriteI16(library.records.depth, small_report::kField, 0);
  library.start_tick = TickMilliseconds();
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  int wanted = ReadI16(req, request::kLinesWanted);
  if (wanted > line_report::kMaxLines) wanted = line_report::kMaxLines;
  library.lines_wanted = wanted < 1 ? 1 : wanted;
  line_min = -kInfinity;
  line_max = kInfinity;
  int result = 0;
  if (!Stopped()) {
    library.tables_clean = false;
    const int mode = ReadI16(req, request::kMode);
    if (!library.ponder_hit.load() && (ReadI16(req, request::kPonder) == 2 || mode == 4)) {
      library.pondering = true;
      library.thinking = false;
    } else {
      library.thinking = true;
      library.pondering = false;
    }
    result = library.lines_wanted < 2 ? ThinkIteratively(game_record.side_to_move)
                                      : ThinkLines(game_record.side_to_move);
    library.pondering = library.thinking = false;
  }
  library.searching.store(0);
  return result;
}

}  // namespace tolvak::englib
