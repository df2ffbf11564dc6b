#include "search/threads.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/output.h"
#include "search/hash.h"
#include "search/search.h"

namespace tolvak {

namespace {

// Nodes between a helper's looks at the stop flag: a fraction of a millisecond, so the
// main worker waits no longer than that for its helpers after its search ends.
constexpr int kHelperCheckInterval = 1024;

// Depths a helper may choose beyond the shallowest one no thread has completed.
constexpr int kDepthSpread = 3;

// The deepest iteration any thread of the search completed, with its line: helpers
// break off an iteration another thread has completed, start from the deepest line
// known, and the main worker takes a deeper one than its own as its result.
struct Shared {
  std::atomic<int> completed{0};
  std::atomic<int> main_iteration{0};  // the iteration the main worker searches
  std::mutex mutex;                    // the line and value below
  int value = 0;
  PV line{};

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    completed.store(0, std::memory_order_relaxed);
    main_iteration.store(0, std::memory_order_relaxed);
  }
  void Offer(const SearchWorker& w, int iteration, int score) {
    std::lock_guard<std::mutex> lock(mutex);
    if (iteration <= completed.load(std::memory_order_relaxed)) return;
    line = w.pv[0];
    value = score;
    completed.store(iteration, std::memory_order_relaxed);
  }
};

// What a helper's search hears and asks: the stop flag in place of input (or another
// thread's completing the helper's iteration), and the tablebases through the main
// worker's listener (which serializes the probes).
class HelperListener final : public SearchListener {
 public:
  bool InputWaiting() override {
    nodes.store(worker->node_count, std::memory_order_relaxed);
    // The search is ended here rather than through HandleInput: the search takes the
    // game's clock again after input, which the main thread's commands may be changing.
    if (stop->load(std::memory_order_relaxed) ||
        shared->completed.load(std::memory_order_relaxed) >= worker->current_iteration)
      worker->search_aborted = true;
    return false;
  }
  bool HasTablebases() override { return tablebases; }
  // What a helper's search would have shown goes to the main search's listener.
  void TableScoresCleared(SearchWorker& st) override { main_listener->TableScoresCleared(st); }
  void BogusLineMove(SearchWorker& st, int ply, Move move) override {
    main_listener->BogusLineMove(st, ply, move);
  }
  void TraceRootList(SearchWorker& st, int side, const Move* moves, int count) override {
    main_listener->TraceRootList(st, side, moves, count);
  }
  void TraceNoMoves(SearchWorker& st, int ply) override { main_listener->TraceNoMoves(st, ply); }
  bool ProbeTablebase(SearchWorker& st, int ply, int side, int* score) override {
    return main_listener->ProbeTablebase(st, ply, side, score);
  }

  SearchWorker* worker = nullptr;
  SearchListener* main_listener = nullptr;
  const std::atomic<bool>* stop = nullptr;
  Shared* shared = nullptr;
  bool tablebases = false;
  std::atomic<uint32_t> nodes{0};
};

struct Helper {
  int index = 0;  // 1.. (the main worker is 0)
  PawnTable pawns;
  std::unique_ptr<SearchWorker> worker;
  HelperListener listener;
  SearchLimits limits;  // the main search's, with no clock and no end of its own
  int side = kWhite;
  int first_iteration = 1;
  int known = 0;                    // the deepest iteration whose line the helper holds
  std::atomic<int> iteration{0};    // the one it searches (0: none)
  uint64_t seen = 0;  // the last search it joined (a new helper joins from the next one on)
  std::thread thread;
};

struct Pool {
  std::mutex mutex;
  std::condition_variable wake;  // a search to join, or the end
  std::condition_variable done;  // the last running helper stopped
  uint64_t generation = 0;       // searches started so far
  int running = 0;
  bool quit = false;
  bool active = false;  // helpers are searching for the main worker
  std::atomic<bool> stop{false};
  Shared shared;
  std::vector<std::unique_ptr<Helper>> helpers;

  ~Pool() { Resize(0); }
  void Resize(int count);
  void Loop(Helper& h);
  int ChooseIteration(const Helper& h, int lowest);
};

// A helper's next iteration: the least crowded depth from the shallowest one not yet
// completed (by the helper or any thread), the shallower on a tie, so that the threads
// spread over several depths and the next one to finish is always being searched.
int Pool::ChooseIteration(const Helper& h, int lowest) {
  int crowd[kDepthSpread] = {};
  auto count = [&](int iteration) {
    if (iteration >= lowest && iteration < lowest + kDepthSpread) ++crowd[iteration - lowest];
  };
  count(shared.main_iteration.load(std::memory_order_relaxed));
  for (const auto& other : helpers)
    if (other.get() != &h) count(other->iteration.load(std::memory_order_relaxed));
  int best = 0;
  for (int k = 1; k < kDepthSpread; ++k)
    if (crowd[k] < crowd[best]) best = k;
  return lowest + best;
}

// A helper's side of the schedule.
class Plan final : public HelperPlan {
 public:
  Plan(Pool& pool, Helper& h) : pool_(pool), h_(h) {}
  int NextIteration(SearchWorker& st) override {
    Shared& shared = pool_.shared;
    int lowest;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      const int completed = shared.completed.load(std::memory_order_relaxed);
      if (completed > h_.known) {
        st.pv[0] = shared.line;
        st.last_iteration_score = shared.value;
        h_.known = completed;
      }
      lowest = h_.known + 1;
      if (lowest < h_.first_iteration) lowest = h_.first_iteration;
      // The choice among the helpers is made one at a time.
      const int iteration = pool_.ChooseIteration(h_, lowest);
      h_.iteration.store(iteration, std::memory_order_relaxed);
      return iteration;
    }
  }
  bool Stopped() override { return pool_.stop.load(std::memory_order_relaxed); }
  void Completed(SearchWorker& st, int iteration, int value) override {
    if (iteration > h_.known) h_.known = iteration;
    pool_.shared.Offer(st, iteration, value);
  }

 private:
  Pool& pool_;
  Helper& h_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

void Pool::Loop(Helper& h) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return quit || generation != h.seen; });
      if (quit) return;
      h.seen = generation;
    }
    Plan plan(*this, h);
    IterateHelper(*h.worker, h.side, plan);
    h.iteration.store(0, std::memory_order_relaxed);
    h.listener.nodes.store(h.worker->node_count, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) done.notify_all();
  }
}

void Pool::Resize(int count) {
  if (!helpers.empty()) {
    {
      // The program may end in the middle of a search (a "quit" read during it): the
      // helpers stop searching first.
      std::lock_guard<std::mutex> lock(mutex);
      stop.store(true, std::memory_order_relaxed);
      quit = true;
    }
    wake.notify_all();
    for (auto& h : helpers) {
      h->thread.join();
      h->worker.reset();
      ReleasePawnTable(h->pawns);
    }
    helpers.clear();
    quit = false;
  }
  for (int i = 1; i <= count; ++i) {
    auto h = std::make_unique<Helper>();
    h->index = i;
    if (!AllocatePawnTable(h->pawns, main_pawn_table.entries ? main_pawn_table.entries : 1)) {
      PrintMessage(kMsgAlways, "malloc() failed, %d search threads only.\n", i);
      break;
    }
    h->worker = std::make_unique<SearchWorker>(main_trans_table, h->pawns);
    h->listener.worker = h->worker.get();
    h->listener.stop = &stop;
    h->listener.shared = &shared;
    h->seen = generation;
    Helper& ref = *h;
    h->thread = std::thread([this, &ref] { Loop(ref); });
    helpers.push_back(std::move(h));
  }
}

// Pointers into one worker's move list, moved to the same place in another's.
template <typename T>
T* Rebase(T* p, const SearchWorker& from, SearchWorker& to) {
  if (p < from.move_list || p > from.move_list + MOVE_LIST_SIZE) return p;
  return to.move_list + (p - from.move_list);
}

// The helper takes the main worker's position, root list, line, window, killers and
// history as they stand before the first iteration; done on the main thread, before the
// main worker goes on.
void PrepareHelper(Helper& h, SearchWorker& main, int side, int first_iteration) {
  SearchWorker& w = *h.worker;
  static_cast<SearchState&>(w) = static_cast<const SearchState&>(main);
  for (Move*& p : w.list_end) p = Rebase(p, main, w);
  for (NextStatus& s : w.next_status) s.next = Rebase(s.next, main, w);
  w.eval.pawn_table = &h.pawns;
  w.table = main.table;
  w.listener = &h.listener;
  h.limits = *main.limits;
  h.limits.kind = SearchKind::kHelper;
  h.limits.depth = 0;
  h.limits.untimed = true;
  h.limits.move_time = -1;
  h.limits.stop_on_single_move = false;
  h.limits.solution_count = 0;
  h.limits.early_exit = 99;
  w.limits = &h.limits;
  w.root_low = main.root_low;
  w.root_high = main.root_high;
  w.root_best_score = main.root_best_score;
  w.last_iteration_score = main.last_iteration_score;
  w.root_tb_draw = main.root_tb_draw;
  w.root_tb_permitted = main.root_tb_permitted;
  w.tablebases = main.tablebases;
  w.tb_limit = main.tb_limit;
  w.root_white_pieces = main.root_white_pieces;
  w.root_white_pawns = main.root_white_pawns;
  w.root_black_pieces = main.root_black_pieces;
  w.root_black_pawns = main.root_black_pawns;
  w.clock = main.clock;
  w.search_start = main.search_start;
  w.wall_start = main.wall_start;
  w.target_time = main.target_time;
  w.absolute_limit = main.absolute_limit;
  w.easy_move = false;
  w.search_aborted = false;
  w.time_up = 0;
  w.check_interval = w.nodes_until_check = kHelperCheckInterval;
  w.node_count = w.fail_highs = w.first_move_fail_highs = 0;
  h.listener.main_listener = main.listener;
  h.listener.tablebases = main.tablebases;
  h.listener.nodes.store(0, std::memory_order_relaxed);
  h.side = side;
  h.first_iteration = first_iteration;
  h.known = first_iteration - 1;
  h.iteration.store(0, std::memory_order_relaxed);
}

}  // namespace

int HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

int SetSearchThreads(int n) {
  const int most = HardwareThreads();
  if (n > most) {
    PrintMessage(kMsgAlways, "%d threads asked for, %d taken: the machine has %d hardware threads.\n", n, most,
                 most);
    n = most;
  }
  if (n < 1) n = 1;
  Pool& pool = ThePool();
  if (static_cast<int>(pool.helpers.size()) != n - 1) pool.Resize(n - 1);
  return SearchThreads();
}

void ResizeHelperPawnTables() {
  for (auto& h : ThePool().helpers) {
    if (h->pawns.entries == main_pawn_table.entries) continue;
    if (!AllocatePawnTable(h->pawns, main_pawn_table.entries ? main_pawn_table.entries : 1))
      AllocatePawnTable(h->pawns, 1);
  }
}

int SearchThreads() { return static_cast<int>(ThePool().helpers.size()) + 1; }

void StartHelpers(SearchWorker& main, int side, int first_iteration) {
  Pool& pool = ThePool();
  if (&main != &search_state || pool.helpers.empty() || pool.active) return;
  pool.stop.store(false, std::memory_order_relaxed);
  pool.shared.Reset();
  pool.shared.main_iteration.store(first_iteration, std::memory_order_relaxed);
  for (auto& h : pool.helpers) PrepareHelper(*h, main, side, first_iteration);
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.running = static_cast<int>(pool.helpers.size());
    pool.active = true;
    ++pool.generation;
  }
  main.completed_elsewhere = &pool.shared.completed;
  pool.wake.notify_all();
}

uint32_t StopHelpers(SearchWorker& main) {
  Pool& pool = ThePool();
  if (&main != &search_state || !pool.active) return 0;
  main.completed_elsewhere = nullptr;
  main.iteration_superseded = false;
  pool.stop.store(true, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.done.wait(lock, [&] { return pool.running == 0; });
  pool.active = false;
  uint32_t nodes = 0;
  for (auto& h : pool.helpers) nodes += h->worker->node_count;
  return nodes;
}

uint32_t SearchNodes(const SearchWorker& main) {
  Pool& pool = ThePool();
  uint32_t nodes = main.node_count;
  if (&main != &search_state || !pool.active) return nodes;
  for (auto& h : pool.helpers) nodes += h->listener.nodes.load(std::memory_order_relaxed);
  return nodes;
}


void ShareIteration(SearchWorker& main, int iteration, int value) {
  Pool& pool = ThePool();
  if (&main != &search_state || !pool.active) return;
  pool.shared.Offer(main, iteration, value);
  pool.shared.main_iteration.store(iteration + 1, std::memory_order_relaxed);
}

int TakeDeeperIteration(SearchWorker& main, int beyond, int* value) {
  Pool& pool = ThePool();
  if (&main != &search_state || !pool.active) return 0;
  Shared& shared = pool.shared;
  if (shared.completed.load(std::memory_order_relaxed) <= beyond) return 0;
  std::lock_guard<std::mutex> lock(shared.mutex);
  const int completed = shared.completed.load(std::memory_order_relaxed);
  if (completed <= beyond) return 0;
  main.pv[0] = shared.line;
  *value = shared.value;
  shared.main_iteration.store(completed + 1, std::memory_order_relaxed);
  return completed;
}

}  // namespace tolvak
