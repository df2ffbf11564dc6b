// Stopping a search, pondering and the ponder hit, and the one-legal-move rule, with the
// host's calls made from the callback (on the search thread) and from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core_oracle.h"
#include "engine_host.h"

namespace tolvak::englib::testing_host {
namespace {

constexpr const char* kMiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";

using ControlTest = EngineTest;
using Clock = std::chrono::steady_clock;

struct Trigger {
  EngineLibrary* eng;
  uint32_t code;
  int iteration;  // for depth reports: the iteration that fires it
  bool stop;      // Eng3, else Eng10
  std::atomic<int> fired{0};
};

void FireOn(uint32_t code, void* record, void* user) {
  auto* t = static_cast<Trigger*>(user);
  if (code != t->code || t->fired) return;
  if (code == 344 && ReadI16(static_cast<uint8_t*>(record), 20) != t->iteration) return;
  t->fired = 1;
  if (t->stop) t->eng->Eng3();
  else t->eng->Eng10();
}

size_t IndexOfFirst(const std::vector<Call>& calls, uint32_t code, int iteration) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].code == code && (code != 344 || ReadI16(calls[i].bytes.data(), 20) == iteration)) return i;
  return calls.size();
}

TEST_F(ControlTest, StopEndsTheSearchAndSilencesIt) {
  for (int lines : {1, 3}) {
    SCOPED_TRACE(lines);
    // An endless ponder search, stopped when iteration 4 begins.
    Trigger t{&eng, 344, 4, true};
    Marvik32OnCall(FireOn, &t);
    const std::vector<Call> calls = Run(Request::FromFen(kMiddleGame).Lines(lines).Ponder());
    Marvik32OnCall(nullptr, nullptr);
    EXPECT_EQ(t.fired, 1);
    // Nothing after the depth report during which the stop came.
    const size_t at = IndexOfFirst(calls, 344, 4);
    ASSERT_LT(at, calls.size());
    EXPECT_EQ(at + 1, calls.size());
    EXPECT_EQ(eng.Eng4(), 0);
    // The next search runs normally.
    EXPECT_NE(LastLine(Run(Request::FromFen(kMiddleGame).Lines(lines).Depth(3))), nullptr);
  }
}

TEST_F(ControlTest, StopBeforeTheSearchStartsSkipsIt) {
  Trigger t{&eng, 341, 0, true};
  Marvik32OnCall(FireOn, &t);
  int result = -1;
  const std::vector<Call> calls = Run(Request::NewGame().Depth(5), &result);
  Marvik32OnCall(nullptr, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 341u);
  EXPECT_EQ(eng.Eng4(), 0);
}

TEST_F(ControlTest, StopFromAnotherThreadDuringAPonderSearch) {
  std::atomic<bool> saw_searching{false};
  std::thread host([&] {
    // Wait until the search runs, then stop it.
    for (int i = 0; i < 2000 && !eng.Eng4(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_searching = eng.Eng4() == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    eng.Eng3();
  });
  const auto start = Clock::now();
  const std::vector<Call> calls = Run(Request::FromFen(kMiddleGame).Ponder());
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  host.join();
  EXPECT_TRUE(saw_searching);
  EXPECT_EQ(eng.Eng4(), 0);
  EXPECT_GE(took, 300);
  EXPECT_NE(LastLine(calls), nullptr);
}

TEST_F(ControlTest, StopBetweenSearchesIsForgottenAndReleaseWaitsForTheSearch) {
  // A stop that arrives while no search runs does not cancel the next one.
  eng.Eng3();
  EXPECT_NE(LastLine(Run(Request::NewGame().Depth(4))), nullptr);
  // Releasing the tables under a running search is refused; the host stops it first.
  std::atomic<int> release_result{-1};
  std::atomic<int> still_initialised{-1};
  std::thread host([&] {
    for (int i = 0; i < 2000 && !eng.Eng4(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release_result = eng.Eng2();
    still_initialised = eng.Eng5();
    eng.Eng3();
  });
  const std::vector<Call> calls = Run(Request::FromFen(kMiddleGame).Ponder());
  host.join();
  EXPECT_EQ(release_result, 0);
  EXPECT_EQ(still_initialised, 1);
  EXPECT_NE(eng.Eng2(), 0);
}

TEST_F(ControlTest, PonderHitTurnsThePonderSearchIntoATimedOne) {
  // One second on the clock: a timed search would take a few hundredths. Pondering, it
  // goes on until the hit; then the clock applies at once (it counts from the start).
  Request r = Request::FromFen(kMiddleGame).Ponder();
  r.SuddenDeath(1, 0);
  std::thread host([&] {
    for (int i = 0; i < 2000 && !eng.Eng4(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    eng.Eng10();
  });
  const auto start = Clock::now();
  const std::vector<Call> calls = Run(r);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  host.join();
  EXPECT_GE(took, 400);
  EXPECT_LT(took, 20000);
  EXPECT_NE(LastLine(calls), nullptr);
  EXPECT_EQ(eng.Eng4(), 0);
}

TEST_F(ControlTest, PonderHitBeforeTheSearchStartsThinks) {
  // The hit arrives with the start report: the search starts in thinking mode and ends
  // by the clock without any stop.
  Trigger t{&eng, 341, 0, false};
  Marvik32OnCall(FireOn, &t);
  Request r = Request::FromFen(kMiddleGame).Ponder();
  r.SuddenDeath(2, 0);
  const std::vector<Call> calls = Run(r);
  Marvik32OnCall(nullptr, nullptr);
  EXPECT_EQ(t.fired, 1);
  EXPECT_NE(LastLine(calls), nullptr);
}

TEST_F(ControlTest, OneLegalMoveEndsBeforeIterationFiveUnlessPondering) {
  const char* fen = "4k3/8/8/8/8/8/1r6/K1r5 w - -";  // only Kxb2... or nothing else
  ASSERT_EQ(LegalMoveCount(fen), 1);
  for (int lines : {1, 2}) {
    SCOPED_TRACE(lines);
    const std::vector<Call> timed = Run(Request::FromFen(fen).Lines(lines));
    EXPECT_EQ(IndexOfFirst(timed, 344, 5), timed.size());
    const Call* last = LastLine(timed);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(MainLine(last->bytes.data()).First(), "a1b2");
    // Pondering it goes on (stopped here at iteration 8).
    Trigger t{&eng, 344, 8, true};
    Marvik32OnCall(FireOn, &t);
    const std::vector<Call> pondered = Run(Request::FromFen(fen).Lines(lines).Ponder());
    Marvik32OnCall(nullptr, nullptr);
    EXPECT_EQ(t.fired, 1);
    EXPECT_LT(IndexOfFirst(pondered, 344, 8), pondered.size());
  }
}

TEST_F(ControlTest, TimedSearchEndsByItsLimit) {
  // 20 s sudden death: 0.57 s to aim at, 3.42 s at most (time checks come every tenth
  // of a second or so; the slack covers a loaded machine's scheduling, not the search).
  Request r = Request::FromFen(kMiddleGame);
  r.SuddenDeath(20, 0);
  const auto start = Clock::now();
  const std::vector<Call> calls = Run(r);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(took, 3420 + 2000);
  EXPECT_NE(LastLine(calls), nullptr);
  EXPECT_LT(IndexOfFirst(calls, 344, 3), calls.size());
}

TEST_F(ControlTest, FixedDepthIgnoresTheClock) {
  Request r = Request::FromFen(kMiddleGame).Depth(6);
  r.SuddenDeath(0, 0);
  WriteI16(r.bytes, request::kMode, 2);
  const std::vector<Call> calls = Run(r);
  EXPECT_LT(IndexOfFirst(calls, 344, 6), calls.size());
  EXPECT_EQ(IndexOfFirst(calls, 344, 7), calls.size());
}

}  // namespace
}  // namespace tolvak::englib::testing_host
