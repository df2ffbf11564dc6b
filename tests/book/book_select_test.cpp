// Book move selection: the ordering, screening and selection rules on given candidates,
// the weighted choice, and whole selections from books made from small PGN texts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "book_test_util.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/game_state.h"
#include "shell/search_display.h"

namespace tolvak {
namespace {

BookChoiceSettings Defaults() { return {0xFFFFFFFCu, 3u, 1, 5, 1.0f, 0.1f, 0.3f}; }

BookCandidate Cand(Move move, uint32_t flags, int count, int learn = 0, int score = 0, int pct = 0) {
  return {move, flags, count, learn, score, 0.0f, pct};
}

TEST(BookOrder, FlagsAreAdjustedBeforeTheBonuses) {
  const uint32_t W = kBookWhiteWon, B = kBookBlackWon;
  struct Case {
    const char* what;
    BookCandidate c;
    int side;
    int random;
    uint32_t flags;
    float sortv;  // one candidate: count / (count + 1) * 1000 + 1 and the bonuses
  };
  const Case cases[] = {
      {"won by the side to move", Cand(1, W, 4), kWhite, 1, W, 801 + 4000},
      {"only lost by the side to move", Cand(1, B, 4), kWhite, 1, B | kBookRarely, 801},
      {"Black to move, won by Black", Cand(1, B, 4), kBlack, 1, B, 801 + 4000},
      {"a play percentage protects and marks good", Cand(1, B, 4, 0, 0, 30), kWhite, 1, B | kBookGood,
       801 + 12000},
      {"a good annotation is never made rare", Cand(1, B | kBookGood, 4), kWhite, 1, B | kBookGood, 801 + 12000},
      {"learned -0.80 is rare", Cand(1, W, 4, -80), kWhite, 1, W | kBookRarely, 801},
      {"learned -0.79 is not", Cand(1, W, 4, -79), kWhite, 1, W, 4801},
      {"learned +1.00 is good", Cand(1, W, 4, 100), kWhite, 1, W | kBookGood, 12801},
      {"learned +1.00 but rare stays rare", Cand(1, B, 4, 100), kWhite, 1, B | kBookRarely, 801},
      {"annotated ?? keeps it and gets no bonus", Cand(1, W | kBookNever, 4), kWhite, 1, W | kBookNever, 801},
  };
  for (const Case& c : cases) {
    BookCandidate b = c.c;
    OrderBookCandidates(&b, 1, c.side, Defaults());
    EXPECT_EQ(b.flags, c.flags) << c.what;
    EXPECT_FLOAT_EQ(b.sortv, c.sortv) << c.what;
  }
}

TEST(BookOrder, RareMovesAreMarkedOnlyWhenChoosingAtRandom) {
  // max_count is 91: 91 / 10 = 9, so a count of 8 is rare and 9 is not.
  for (int random : {0, 1}) {
    BookCandidate c[3] = {Cand(1, kBookWhiteWon, 90), Cand(2, kBookWhiteWon, 8), Cand(3, kBookWhiteWon, 9)};
    BookChoiceSettings s = Defaults();
    s.random = random;
    OrderBookCandidates(c, 3, kWhite, s);
    std::map<Move, uint32_t> flags;
    for (const BookCandidate& b : c) flags[b.move] = b.flags;
    EXPECT_EQ(flags[2] & kBookRarely, random ? kBookRarely : 0u) << random;
    EXPECT_EQ(flags[3] & kBookRarely, 0u) << random;
  }
}

TEST(BookOrder, SortValuesWeighFrequencyLearningAndEvaluation) {
  BookCandidate c[2] = {Cand(1, kBookWhiteWon, 9, 0, 0), Cand(2, kBookWhiteWon, 4, 100, 20)};
  OrderBookCandidates(c, 2, kWhite, Defaults());
  // Move 2: 4/10*1000+1 = 401, learning 100/100*0.3*1000 = 300, evaluation 20/50*0.1*1000 = 40,
  // learned +1.00 makes it "!" (8000) and it is not rare (4000); move 1: 901 + 4000.
  EXPECT_EQ(c[0].move, 2u);
  EXPECT_FLOAT_EQ(c[0].sortv, 12741);
  EXPECT_FLOAT_EQ(c[1].sortv, 4901);
  // Other weights change the parts accordingly.
  BookCandidate d[2] = {Cand(1, kBookWhiteWon, 9, 0, 0), Cand(2, kBookWhiteWon, 4, 60, 80)};
  BookChoiceSettings s = Defaults();
  s.weight_frequency = 0.5f;
  s.weight_learning = 1.0f;
  s.weight_evaluation = 0.0f;
  OrderBookCandidates(d, 2, kWhite, s);
  // Move 2 (learn range 60) now leads; move 1 has the frequency part only.
  EXPECT_EQ(d[0].move, 2u);
  EXPECT_FLOAT_EQ(d[0].sortv, 0.5f * 400 + 1 + 1000 + 4000);
  EXPECT_FLOAT_EQ(d[1].sortv, 0.5f * 900 + 1 + 4000);
}

TEST(BookOrder, PlayPercentageSortsFirstThenSortValueAndTiesKeepTheirOrder) {
  BookCandidate c[4] = {Cand(1, kBookWhiteWon, 5), Cand(2, kBookWhiteWon, 9), Cand(3, kBookWhiteWon, 5),
                        Cand(4, kBookWhiteWon, 1, 0, 0, 10)};
  OrderBookCandidates(c, 4, kWhite, Defaults());
  const Move order[] = {4, 2, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i].move, order[i]) << i;
}

TEST(BookScreen, RareAndNeverMovesGoUnlessTheyHaveAPlayPercentage) {
  BookCandidate c[5] = {Cand(1, kBookRarely, 1), Cand(2, 0, 1), Cand(3, kBookNever, 1, 0, 0, 5),
                        Cand(4, kBookNever, 1), Cand(5, kBookGood, 1)};
  c[1].sortv = 1234.75f;
  EXPECT_EQ(ScreenBookCandidates(c, 5), 3);
  EXPECT_EQ(c[0].move, 2u);
  EXPECT_EQ(c[0].sortv, 1234.0f);
  EXPECT_EQ(c[1].move, 3u);
  EXPECT_EQ(c[2].move, 5u);
}

TEST(BookSelect, TheFirstNonEmptyGroupOfTheAcceptMaskIsSelected) {
  const BookCandidate all[4] = {Cand(1, kBookWhiteWon, 1), Cand(2, kBookDrawish, 1), Cand(3, kBookGood, 1),
                                Cand(4, kBookAlways, 1)};
  struct Case {
    const char* what;
    int first, n;  // candidates all[first .. first + n - 1]
    uint32_t accept;
    bool puzzling;
    std::vector<Move> want;
    bool at_once;
  };
  const Case cases[] = {
      {"!! first", 0, 4, 0xFFFFFFFC, false, {4}, true},
      {"then !", 0, 3, 0xFFFFFFFC, false, {3}, true},
      {"then =", 0, 2, 0xFFFFFFFC, false, {2}, false},
      {"then the accepted flags", 0, 1, 0xFFFFFFFC, false, {1}, false},
      {"!! not accepted", 0, 4, 0x08, false, {3}, true},
      {"only results accepted", 0, 4, kBookWhiteWon, false, {1}, false},
      {"nothing accepted: everything", 1, 2, kBookWhiteWon, false, {2, 3}, false},
      {"puzzling keeps everything", 0, 4, 0xFFFFFFFC, true, {1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    BookCandidate out[4];
    bool at_once = false;
    const int n = SelectBookCandidates(all + c.first, c.n, c.accept, c.puzzling, out, &at_once);
    std::vector<Move> got;
    for (int i = 0; i < n; ++i) got.push_back(out[i].move);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(at_once, c.at_once) << c.what;
  }
}

TEST(BookChoice, PlayPercentagesTakeTheirShareOfTheWeight) {
  // 30 per cent against a move of sort value 1000: 1000 / 0.7 * 0.3 = 428.57, weighed
  // linearly because the first move has a play percentage.
  BookCandidate c[2] = {Cand(1, 0, 1, 0, 0, 30), Cand(2, 0, 1)};
  c[1].sortv = 1000;
  ApplyPlayPercentages(c, 2);
  EXPECT_NEAR(c[0].sortv, 428.571f, 0.01f);
  double w[2];
  BookChoiceWeights(c, 2, w);
  EXPECT_NEAR(w[0], 428.571, 0.01);
  EXPECT_DOUBLE_EQ(w[1], 1000);
  // Without any sort value left the rest counts as 1000; percentages above 99 count as 99.
  BookCandidate d[2] = {Cand(1, 0, 1, 0, 0, 60), Cand(2, 0, 1, 0, 0, 60)};
  ApplyPlayPercentages(d, 2);
  EXPECT_NEAR(d[0].sortv, 1000 / 0.01 * 0.6, 0.5);
  // No play percentage: squares, so twice the sort value is four times the weight.
  BookCandidate e[2] = {Cand(1, 0, 1), Cand(2, 0, 1)};
  e[0].sortv = 200;
  e[1].sortv = 100;
  ApplyPlayPercentages(e, 2);
  BookChoiceWeights(e, 2, w);
  EXPECT_DOUBLE_EQ(w[0], 40000);
  EXPECT_DOUBLE_EQ(w[1], 10000);
}

TEST(BookChoice, EveryRandomNumberPicksInProportionToTheWeights) {
  const struct {
    std::vector<double> weights;
  } cases[] = {{{3, 1, 6}}, {{428.57, 1000}}, {{1, 0, 2}}, {{5}}, {{0.4, 0.4}}};
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.weights.size());
    int64_t total = 0;
    for (double w : c.weights) total = static_cast<int64_t>(static_cast<double>(total) + w);
    std::vector<int> hits(static_cast<size_t>(n), 0);
    const int64_t span = total < 1 ? 1 : total;
    for (int64_t r = 0; r < span; ++r) ++hits[static_cast<size_t>(PickWeighted(c.weights.data(), n, static_cast<uint32_t>(r)))];
    // The walk subtracts whole units: each move gets its truncated weight, the last the rest.
    int64_t given = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t expect = i + 1 < n ? static_cast<int64_t>(c.weights[static_cast<size_t>(i)]) : span - given;
      EXPECT_EQ(hits[static_cast<size_t>(i)], expect) << "weight " << i;
      given += expect;
    }
  }
  // The random word counts without its sign.
  const double w[2] = {1, 1};
  EXPECT_EQ(PickWeighted(w, 2, 0xFFFFFFFFu), 1);  // -1 -> 1
  EXPECT_EQ(PickWeighted(w, 2, 0x80000000u), 0);  // the most negative word
  EXPECT_EQ(PickWeighted(w, 0, 7), -1);
}

// Whole selections from books made from PGN.
class BookChoose : public BookScratch {
 protected:
  void SetUp() override {
    BookScratch::SetUp();
    saved_moves_since_book_ = game_record.moves_since_book;
    game_record.moves_since_book = 0;
    book_state.accept_mask = 0xFFFFFFFC;
    book_state.reject_mask = 3;
    book_state.random = 1;
    play_settings.book_width = 5;
    play_settings.show_book_statistics = false;
    search_settings.puzzling = false;
    clock_settings.tournament_mode = 0;
  }
  void TearDown() override {
    game_record.moves_since_book = saved_moves_since_book_;
    book_state.random = 1;
    play_settings.show_book_statistics = false;
    BookScratch::TearDown();
  }
  void MakeBooks(const std::string& pgn, const std::string& small_pgn = "") {
    Create(pgn, {"20"});
    ASSERT_NE(open_files.book_file, nullptr);
    if (!small_pgn.empty()) {
      Create(small_pgn, {"20"}, "books.bin");
      ASSERT_NE(open_files.books_file, nullptr);
    }
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
  }
  // Plays the SAN moves as game moves, leaving the side to move.
  int Play(const std::vector<std::string>& moves) {
    int side = kWhite;
    for (const std::string& san : moves) {
      const Move m = ParseMove(search_state, san.c_str(), 0, side, true);
      EXPECT_NE(m, 0u) << san;
      DoRootMove(search_state, m, side);
      side = Flip(side);
    }
    game_record.side_to_move = side;
    return side;
  }
  // One selection at the current position: the SAN chosen ("" when the book declines).
  std::string Choose(int side, std::string* out = nullptr) {
    SearchWorker& st = search_state;
    st.ply_state[1] = st.ply_state[0];
    PrepareSearchEvaluation(st, side);
    st.pv[1].path_length = 0;
    testing::internal::CaptureStdout();
    const int decided = ChooseBookMove(st, side, 0);
    const std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    if (!decided) return "";
    EXPECT_GE(st.pv[1].path_length, 1);
    return MoveToSan(st, st.pv[1].path[1], 1, side);
  }
  int saved_moves_since_book_ = 0;
};

std::string Games(const std::vector<std::pair<std::string, std::string>>& games) {
  std::string s;
  int n = 0;
  for (const auto& [moves, result] : games)
    s += "[Site \"g" + std::to_string(++n) + "\"]\n[Result \"" + result + "\"]\n\n" + moves + " " + result + "\n\n";
  return s;
}

TEST_F(BookChoose, RandomChoiceStaysAmongTheAcceptedMovesAndReachesEachOfThem) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. e4 c5", "1-0"}, {"1. d4 d5", "1-0"}, {"1. d4 Nf6", "1-0"},
                   {"1. c4 e5", "0-1"}, {"1. c4 c5", "0-1"}}));
  std::map<std::string, int> seen;
  std::string out;
  for (int i = 0; i < 200; ++i) ++seen[Choose(kWhite, &out)];
  // c4 never won for White: it is rare and screened out.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_GT(seen["e4"], 0);
  EXPECT_GT(seen["d4"], 0);
  EXPECT_NE(out.find("               book moves {"), std::string::npos) << out;
  EXPECT_NE(out.find("               book   0.0s     33%    "), std::string::npos) << out;
  // With Black to move after 1. e4 the same rule holds from Black's side: no Black win, no move.
  Play({"e4"});
  EXPECT_EQ(Choose(kBlack), "");
}

TEST_F(BookChoose, AlwaysPlayIsPlayedAtOnceAndAloneWhenAccepted) {
  MakeBooks(Games({{"1. e4!! e5", "1-0"}, {"1. d4 d5", "1-0"}, {"1. d4 d5", "1-0"}, {"1. d4 d5", "1-0"}}));
  for (int random : {0, 1}) {
    book_state.random = random;
    for (int i = 0; i < 20; ++i) {
      const uint32_t nodes_before = search_state.node_count = 0;
      std::string out;
      EXPECT_EQ(Choose(kWhite, &out), "e4") << random;
      EXPECT_EQ(search_state.node_count, nodes_before) << "no search for a move played at once";
      EXPECT_NE(out.find("book moves {e4}"), std::string::npos) << out;
    }
  }
  // Without "!!" in the accept mask e4 is one move among others.
  book_state.accept_mask = 0xFFFFFFEC;
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(Choose(kWhite));
  EXPECT_EQ(seen, (std::set<std::string>{"e4", "d4"}));
}

TEST_F(BookChoose, TheBookIsSilentAfterFourMovesOutOfItAndWhenClosed) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}}));
  for (int since = 0; since <= 5; ++since) {
    game_record.moves_since_book = since;
    std::string out;
    EXPECT_EQ(Choose(kWhite, &out), since <= 3 ? "e4" : "") << since;
    if (since > 3) {
      EXPECT_EQ(out, "");
    }
  }
  game_record.moves_since_book = 0;
  CloseBookFiles();
  EXPECT_EQ(Choose(kWhite), "");
}

TEST_F(BookChoose, AReadOnlyBookIsPlayedFrom) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}}));
  std::fclose(open_files.book_file);
  open_files.book_file = std::fopen("book.bin", "rb");
  ASSERT_FALSE(BookFileWritable());
  EXPECT_EQ(Choose(kWhite), "e4");
}

TEST_F(BookChoose, APlayPercentageFromTheSmallBookOverridesALostRecord) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. d4 d5", "0-1"}}), "[Site \"s\"]\n[Result \"0-1\"]\n\n1. d4 {play 50} 0-1\n");
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Choose(kWhite), "d4");
  // A move only the small book knows joins the main book's moves of the position...
  MakeBooks(Games({{"1. e4 e5", "1-0"}}), "[Site \"s\"]\n[Result \"1-0\"]\n\n1. Nf3 {play 90} 1-0\n");
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Choose(kWhite), "Nf3");
  // ...but a position the main book does not know has no book moves at all.
  MakeBooks(Games({{"1. e4 e5", "1-0"}}), "[Site \"s\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nc3 {play 90} 1-0\n");
  Play({"e4", "e5"});
  EXPECT_EQ(Choose(kWhite), "");
}

TEST_F(BookChoose, AMoveIntoARepetitionSilencesTheBook) {
  MakeBooks(Games({{"1. Nf3 Nf6 2. Ng1 Ng8 3. e4", "0-1"}, {"1. Nf3 Nf6 2. Ng1 e5", "0-1"}}));
  const int side = Play({"Nf3", "Nf6", "Ng1"});
  ASSERT_EQ(side, kBlack);
  // Ng8 would repeat the start position: the search must judge that, not the book.
  EXPECT_EQ(Choose(side), "");
  // One move earlier nothing repeats.
  MakeBooks(Games({{"1. Nf3 Nf6 2. Ng1 Ng8", "0-1"}}));
  Play({"Nf3"});
  EXPECT_EQ(Choose(kBlack), "Nf6");
}

TEST_F(BookChoose, StatisticsListEveryCandidateWithItsMark) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. e4 c5", "1-0"}, {"1. e4 e6", "1-0"}, {"1. d4 d5", "0-1"}}));
  play_settings.show_book_statistics = true;
  std::string out;
  EXPECT_EQ(Choose(kWhite, &out), "e4");
  EXPECT_NE(out.find("  after screening, the following moves can be played\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  move     played    %  score    learn     sortv  P%  P\n"), std::string::npos) << out;
  // e4: count 3 of 4 (75 %), accepted; d4 lost for White: "?", rejected.
  EXPECT_NE(out.find("    e4          3   75"), std::string::npos) << out;
  EXPECT_NE(out.find("    d4?         1   25"), std::string::npos) << out;
  EXPECT_NE(out.find("  N\n"), std::string::npos) << out;
  EXPECT_NE(out.find("               moves considered {e4}\n"), std::string::npos) << out;
}

// Searches in the book code: a fixed shallow depth on an unlimited clock.
class BookSearch : public BookChoose {
 protected:
  void SetUp() override {
    BookChoose::SetUp();
    saved_[0] = clock_settings.time_mode;
    saved_[1] = clock_settings.my_time_left;
    saved_[2] = search_settings.depth_limit;
    clock_settings.time_mode = 1;
    clock_settings.my_time_left = 1 << 30;
    search_settings.depth_limit = 2;
    ClearAllTables();
  }
  void TearDown() override {
    clock_settings.time_mode = saved_[0];
    clock_settings.my_time_left = saved_[1];
    search_settings.depth_limit = saved_[2];
    clock_settings.tournament_mode = 0;
    search_settings.puzzling = false;
    book_state.trigger = 20;
    search_state.last_line.path_length = search_state.last_line.path_depth = 0;
    BookChoose::TearDown();
  }
  int saved_[3] = {0, 0, 0};
};

TEST_F(BookSearch, TournamentModeSearchesAmongRarelyPlayedBookMoves) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. d4 d5", "1-0"}, {"1. c4 e5", "1-0"}, {"1. Nf3 d5", "1-0"}}));
  clock_settings.tournament_mode = 1;
  // Every book move was played once, below the trigger: the search chooses among them.
  for (int i = 0; i < 3; ++i) {
    search_state.node_count = 0;
    const std::string move = Choose(kWhite);
    EXPECT_TRUE(move == "e4" || move == "d4" || move == "c4" || move == "Nf3") << move;
    EXPECT_GT(search_state.node_count, 0u) << "a search ran";
    EXPECT_EQ(search_state.limits, &NoLimits()) << "the book search's limits do not outlive it";
  }
  // A trigger of 1 is met: the weighted random choice, no search.
  book_state.trigger = 1;
  search_state.node_count = 0;
  const std::string move = Choose(kWhite);
  EXPECT_TRUE(move == "e4" || move == "d4" || move == "c4" || move == "Nf3") << move;
  EXPECT_EQ(search_state.node_count, 0u);
}

// The book's search among its moves runs inside the game search's book question and
// takes its input through that search's listener: here one that stops at the first poll.
class StopAtFirstPoll final : public ConsoleSearchListener {
 public:
  bool InputWaiting() override {
    ++polls;
    if (search_state.limits->among_book_moves) ++book_search_polls;
    return true;
  }
  void HandleInput(SearchWorker& st, int) override {
    ++handled;
    st.search_aborted = true;
  }
  int polls = 0;
  int book_search_polls = 0;
  int handled = 0;
};

TEST_F(BookSearch, TheBookSearchTakesInputThroughTheAskingSearchsListener) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. d4 d5", "1-0"}, {"1. c4 e5", "1-0"}, {"1. Nf3 d5", "1-0"}}));
  clock_settings.tournament_mode = 1;
  search_settings.depth_limit = 6;
  // Polled within the first thousand nodes, whatever the searches before left.
  search_state.nodes_per_second = 5000;
  search_state.check_interval = search_state.nodes_until_check = 1000;
  StopAtFirstPoll outer;
  testing::internal::CaptureStdout();
  const SearchResult r = Think(search_state, kWhite, SettingsLimits(SearchKind::kMove), outer);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("book moves {"), std::string::npos) << out;
  EXPECT_TRUE(r.book_move) << "the book decided, no game search followed";
  EXPECT_GE(outer.book_search_polls, 1) << "the book's search asked the game search's listener";
  EXPECT_EQ(outer.polls, outer.book_search_polls);
  EXPECT_EQ(outer.handled, outer.polls) << "every waiting line went to the asking listener";
}

TEST_F(BookSearch, ALosingBookSearchGivesTheCallersOwnRootListBack) {
  // After 1. e4 d5 the book knows only 2. Ba6, which loses the bishop.
  MakeBooks(Games({{"1. e4 d5 2. Ba6", "1-0"}}));
  const int side = Play({"e4", "d5"});
  book_state.random = 0;
  SearchWorker& st = search_state;
  for (const bool own_list : {true, false}) {
    SCOPED_TRACE(own_list);
    PrepareRootMoves(search_state, side);
    const std::vector<Move> before(st.list_end[0], st.list_end[1]);
    ASSERT_GT(before.size(), 20u);
    if (own_list) {
      // A caller's list of its own (as the annotator makes): three moves, Ba6 among them.
      Move* list = st.list_end[0];
      list[0] = ParseMove(st, "Nc3", 0, side, true);
      list[1] = ParseMove(st, "Ba6", 0, side, true);
      list[2] = ParseMove(st, "exd5", 0, side, true);
      st.list_end[1] = list + 3;
    }
    const std::vector<Move> given(st.list_end[0], st.list_end[1]);
    st.ply_state[1] = st.ply_state[0];
    PrepareSearchEvaluation(st, side);
    st.pv[1].path_length = 0;
    testing::internal::CaptureStdout();
    const int decided = ChooseBookMove(st, side, own_list ? 1 : 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(decided, 0) << out;
    EXPECT_NE(out.find("book moves {Ba6}"), std::string::npos) << out;
    EXPECT_EQ(std::vector<Move>(st.list_end[0], st.list_end[1]), own_list ? given : before);
  }
}

TEST_F(BookSearch, PuzzlingInTournamentModeExpectsTheOpponentToLeaveTheBook) {
  MakeBooks(Games({{"1. e4 e5", "0-1"}, {"1. e4 c5", "0-1"}, {"1. e4 e6", "0-1"}}));
  Play({"e4"});
  search_settings.puzzling = true;
  // Away from tournament mode the predicted move is a book move.
  for (int i = 0; i < 10; ++i) {
    const std::string move = Choose(kBlack);
    EXPECT_TRUE(move == "e5" || move == "c5" || move == "e6") << move;
  }
  clock_settings.tournament_mode = 1;
  std::string out;
  const std::string move = Choose(kBlack, &out);
  EXPECT_FALSE(move.empty());
  EXPECT_TRUE(move != "e5" && move != "c5" && move != "e6") << move;
  EXPECT_NE(out.find("               moves considered {only non-book moves}\n"), std::string::npos) << out;
}

TEST_F(BookChoose, AWidthBelowOneLeavesNoBookMove) {
  MakeBooks(Games({{"1. e4 e5", "1-0"}, {"1. d4 d5", "1-0"}}));
  play_settings.book_width = 0;
  EXPECT_EQ(Choose(kWhite), "");
  play_settings.book_width = 1;
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(Choose(kWhite));
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace tolvak
