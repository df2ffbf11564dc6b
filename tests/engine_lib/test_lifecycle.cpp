// Initialisation and release, the constant entry points, the table sizes reported to the
// host, emptying the tables, and the option block in both directions.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "engine_host.h"

namespace tolvak::englib::testing_host {
namespace {

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, InitialiseOnceReleaseOnce) {
  EXPECT_EQ(eng.Eng5(), 1);
  EXPECT_EQ(eng.Eng4(), 0);
  // Initialised already: nothing changes, the memory report keeps its value.
  WriteU32(rec.memory, 20, 777);
  EXPECT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 256, 0), 1);
  EXPECT_EQ(ReadU32(rec.memory, 20), 777u);
  EXPECT_NE(eng.Eng2(), 0);
  EXPECT_EQ(eng.Eng5(), 0);
  EXPECT_EQ(eng.Eng2(), 0);
  // Released, the records are forgotten: a new initialisation is accepted.
  EXPECT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, nullptr, 256, 0), 0);
  EXPECT_EQ(eng.Eng5(), 1);
}

TEST_F(LifecycleTest, Constants) {
  EXPECT_STREQ(eng.Eng7(), "Tolvak 15.20");
  EXPECT_GT(std::string(eng.Eng6()).size(), 0u);
  EXPECT_EQ(eng.Eng8(), 2400);
  EXPECT_EQ(eng.Eng12(), 8272);
  EXPECT_EQ(eng.Eng10(), 1);
  eng.Eng11();
  EXPECT_EQ(Marvik32Count(), 0u);
}

TEST_F(LifecycleTest, MemoryReportGivesTheTableKilobytes) {
  struct Case {
    uint32_t kb;
    uint32_t reported;
  };
  const Case cases[] = {{256, 464}, {16384, 14848}, {0x7F000100, 464}, {0, 464}, {1024, 928}};
  for (const Case& c : cases) {
    eng.Eng2();
    WriteU32(rec.memory, 20, 0);
    ASSERT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, c.kb, 12345), 0) << c.kb;
    EXPECT_EQ(ReadU32(rec.memory, 20), c.reported) << c.kb;
    // The tables are usable at every size.
    EXPECT_NE(LastLine(Run(Request::NewGame().Depth(4))), nullptr) << c.kb;
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(LifecycleTest, TablesThatCannotBeAllocatedGiveTwo) {
  eng.Eng2();
  // In a child whose address space cannot hold 12 GB of tables.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit limit{static_cast<rlim_t>(2) << 30, static_cast<rlim_t>(2) << 30};
    setrlimit(RLIMIT_AS, &limit);
    const int first = eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 0xFFFFFF, 0);
    const int flag = eng.Eng5();
    // Nothing was kept: a modest size works afterwards.
    const int second = eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 256, 0);
    _exit(first == 2 && flag == 0 && second == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST_F(LifecycleTest, TablesAreEmptiedAtMostOnceBetweenSearches) {
  const Request r = Request::FromFen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -").Depth(6);
  // A repeated search finds its results in the table and searches far fewer nodes
  // unless the tables were emptied in between.
  auto nodes_of = [&](const std::vector<Call>& calls) {
    uint32_t n = 0;
    for (const Call& c : calls)
      if (c.code == 343) n = ReadU32(c.bytes.data(), 20);
    return n;
  };
  EXPECT_NE(eng.Eng15(), 0);  // before any search: nothing to do
  const uint32_t fresh = nodes_of(Run(r));
  const uint32_t warm = nodes_of(Run(r));
  EXPECT_GT(fresh, 0u);
  EXPECT_LT(warm, fresh / 2);
  EXPECT_NE(eng.Eng15(), 0);
  EXPECT_NE(eng.Eng15(), 0);
  // Emptied: the search starts over (the history tables are kept, so the count is
  // near, not equal to, the first one's).
  const uint32_t emptied = nodes_of(Run(r));
  EXPECT_GT(emptied, 2 * warm);
  EXPECT_GT(emptied, fresh / 2);
}

// The engine's option block as the host reads it: the pointer fields are 32-bit byte
// offsets from the start of the record holding them.
struct OptionView {
  const uint8_t* block;
  const uint8_t* Descriptor(int i) const { return block + ReadU32(block, 24) + 40 * i; }
  std::string Name(int i) const {
    const uint8_t* d = Descriptor(i);
    return std::string(reinterpret_cast<const char*>(d + ReadU32(d, 16)));
  }
};

TEST_F(LifecycleTest, OptionBlockDescribesTheThreeOptions) {
  const auto* block = static_cast<const uint8_t*>(eng.Eng13());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ReadU32(block, 0), 28u);
  EXPECT_EQ(ReadU32(block, 4), 0u);
  EXPECT_EQ(ReadU32(block, 8), kLineWords[0]);
  EXPECT_EQ(ReadU32(block, 12), kLineWords[1]);
  EXPECT_EQ(ReadU32(block, 16), kLineWords[2]);
  EXPECT_EQ(ReadU32(block, 20), 3u);
  struct Expected {
    const char* name;
    uint32_t type;
    int32_t def, min, max;
  };
  const Expected expected[] = {{"No tricks", 1, 1, 0, 1}, {"Draw score normal", 1, 0, 0, 1}, {"Contempt value", 2, 0, -200, 200}};
  const OptionView view{block};
  for (int i = 0; i < 3; ++i) {
    const uint8_t* d = view.Descriptor(i);
    EXPECT_EQ(ReadU32(d, 0), 40u);
    EXPECT_EQ(ReadU32(d, 4), 0u);
    EXPECT_EQ(ReadU32(d, 8), expected[i].type);
    EXPECT_EQ(view.Name(i), expected[i].name);
    EXPECT_EQ(ReadU32(d, 12), std::string(expected[i].name).size() + 1);
    EXPECT_EQ(ReadU32(d, 20), 4u);
    EXPECT_EQ(ReadI32(d, 24), expected[i].def);
    EXPECT_EQ(ReadI32(d, 28), expected[i].def);
    EXPECT_EQ(ReadI32(d, 32), expected[i].min);
    EXPECT_EQ(ReadI32(d, 36), expected[i].max);
  }
}

int32_t EngineValue(EngineLibrary& eng, int i) {
  const auto* b = static_cast<const uint8_t*>(eng.Eng13());
  return ReadI32(b + ReadU32(b, 24) + 40 * i, 28);
}
uint32_t EngineChanged(EngineLibrary& eng, int i) {
  const auto* b = static_cast<const uint8_t*>(eng.Eng13());
  return ReadU32(b + ReadU32(b, 24) + 40 * i, 4);
}

TEST_F(LifecycleTest, TakingOptionsMarksWhatDiffersFromTheDefaults) {
  EXPECT_EQ(eng.Eng14(nullptr), 0);
  HostBlock host(eng.Eng13());
  // "No tricks" off with the contempt left at its default 0 (marked changed by the host).
  host.Set(0, 0).Set(2, 0);
  EXPECT_EQ(eng.Eng14(host.bytes), 120);
  EXPECT_EQ(EngineValue(eng, 0), 0);
  EXPECT_EQ(EngineChanged(eng, 0), 1u);
  EXPECT_EQ(EngineChanged(eng, 1), 0u);
  EXPECT_EQ(EngineChanged(eng, 2), 0u);

  struct Case {
    const char* what;
    int index;
    int32_t sent;
    int32_t kept;
  };
  const Case cases[] = {
      {"contempt in range", 2, 20, 20},   {"contempt far above", 2, 100000, 200},
      {"contempt far below", 2, -99999, -200}, {"on/off above one", 1, 7, 1},
      {"on/off negative", 0, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostBlock b(eng.Eng13());
    b.Set(c.index, c.sent);
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
    EXPECT_EQ(EngineValue(eng, c.index), c.kept);
  }
}

TEST_F(LifecycleTest, GarbageOptionBlocksChangeNothing) {
  const int32_t before[3] = {EngineValue(eng, 0), EngineValue(eng, 1), EngineValue(eng, 2)};
  {
    // Type differs: the descriptor is skipped.
    HostBlock b(eng.Eng13());
    b.Set(2, 50);
    WriteU32(b.Descriptor(2), 8, 1);
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
  }
  {
    // Not the engine's layout: the header is read, nothing behind it.
    HostBlock b(eng.Eng13());
    b.Set(2, 50);
    WriteU32(b.bytes, 0, 0xDEADBEEF);
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
  }
  {
    HostBlock b(eng.Eng13());
    b.Set(2, 50);
    WriteU32(b.bytes, 24, 0x7FFFFFF0);  // descriptors "far away"
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
  }
  {
    HostBlock b(eng.Eng13());
    b.Set(2, 50);
    WriteU32(b.Descriptor(2), 0, 39);  // wrong descriptor size
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
  }
  {
    // A count beyond the engine's options reads only the engine's three.
    HostBlock b(eng.Eng13());
    WriteU32(b.bytes, 20, 100000);
    EXPECT_EQ(eng.Eng14(b.bytes), 120);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EngineValue(eng, i), before[i]);
}

// The options act on the draw value: a position with bare kings and a knight is a draw
// at every depth, so every line scores the draw value. A stalemated root is the same
// draw for the side to move and reports the same value.
TEST_F(LifecycleTest, DrawOptionsSetTheDrawValue) {
  const char* fen = "4k3/8/8/8/8/8/8/3NK3 w - -";
  const char* stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - -";
  struct Case {
    int draw_normal;
    int contempt;
    int value;
  };
  // Draw normal off: the contempt of the first 30 moves (66) comes on top; a score equal
  // to the plain draw score reads as 0.
  const Case cases[] = {{0, 0, -66}, {1, 0, 0}, {1, 20, 0}, {0, 20, -86}, {0, 100000, -266}, {1, -30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draw_normal << " " << c.contempt);
    HostBlock b(eng.Eng13());
    b.Set(1, c.draw_normal).Set(2, c.contempt);
    eng.Eng14(b.bytes);
    const Call* last = nullptr;
    const std::vector<Call> calls = Run(Request::FromFen(fen).Depth(3));
    last = LastLine(calls);
    ASSERT_NE(last, nullptr);
    const Line l = MainLine(last->bytes.data());
    EXPECT_EQ(l.kind, 1);
    EXPECT_EQ(l.value, c.value);
    const std::vector<Call> stalemate_calls = Run(Request::FromFen(stalemated).Depth(3));
    const Call* none = LastLine(stalemate_calls);
    ASSERT_NE(none, nullptr);
    const Line s = MainLine(none->bytes.data());
    EXPECT_TRUE(s.moves.empty());
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.value, c.value);
  }
  // Eng1 forgets option changes: after a new initialisation the defaults are back.
  eng.Eng2();
  ASSERT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 4096, 0), 0);
  EXPECT_EQ(EngineValue(eng, 2), 0);
  EXPECT_EQ(MainLine(LastLine(Run(Request::FromFen(fen).Depth(3)))->bytes.data()).value, -66);
}

}  // namespace
}  // namespace tolvak::englib::testing_host
