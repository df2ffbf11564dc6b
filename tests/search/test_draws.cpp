// Draw rules: repetition in the game and in the search, the fifty-move rule around its
// limit, bare minor pieces, the draw value's contempt, and positions without moves.
#include <gtest/gtest.h>

#include "shell/game_state.h"
#include "shell/draw_offers.h"
#include "shell/search_display.h"
#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

// Drives draw detection, the draw score, resignation and draw offers through the one global
// search_state. A test loads a FEN, may play moves or set counters on top of it, and then asks a
// rule function directly or runs SearchCurrent. Settings, clocks and game record are globals
// shared with other tests, so a changed value has to be put back by TearDown or by the test
// itself.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareEngine(); }
  void TearDown() override {
    computer_opponent = true;
    draw_score = 0;
    game_record.move_number = 1;
    clock_settings.opponent_time_left = clock_settings.my_time_left = 180000;
    clock_settings.increment = 0;
  }
  // A fixed-depth search of the position already on the board.
  int SearchCurrent(int depth) {
    // Loads nothing, so moves made with Play and a counter written into ply_state[0] still count.
    // The score is from the side to move's point of view.
    search_settings.depth_limit = depth;
    // The fifty-move loops search one position again with another counter; scores stored by the
    // previous search must not answer for this one.
    ClearAllTables();
    search_state.last_line.path_length = search_state.last_line.path_depth = 0;
    // The search starts at ply 1, so a counter a test has set in ply_state[0] has to be copied
    // there.
    search_state.ply_state[1] = search_state.ply_state[0];
    const int saved[] = {clock_settings.time_mode, clock_settings.my_time_left};
    clock_settings.time_mode = 1;
    // Time is in hundredths of a second, so this is about 124 days: the depth limit ends the
    // search, not the clock.
    clock_settings.my_time_left = 1 << 30;
    const int score =
        Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), ConsoleListener())
            .score;
    clock_settings.time_mode = saved[0];
    clock_settings.my_time_left = saved[1];
    search_settings.depth_limit = 0;
    return score;
  }
  // Takes the mover from the game record and then passes the turn, so moves must be given in
  // alternating order. Their legality is not checked here.
  void Play(Move m) {
    DoRootMove(search_state, m, game_record.side_to_move);
    game_record.side_to_move = Flip(game_record.side_to_move);
  }
  SearchWorker& st = search_state;
};

TEST_F(DrawTest, ThirdOccurrenceIsAGameDrawTheSecondIsNot) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const Move shuffle[] = {MakeMove(G1, F3, KNIGHT), MakeMove(G8, F6, KNIGHT), MakeMove(F3, G1, KNIGHT),
                          MakeMove(F6, G8, KNIGHT)};
  // Four plies bring back the start position with White to move. The set-up itself is the first
  // occurrence, so this pass makes the second and the next one the third.
  for (const Move m : shuffle) Play(m);
  EXPECT_EQ(GameRepetitionState(st, kWhite), 0) << "second occurrence";
  for (const Move m : shuffle) Play(m);
  EXPECT_EQ(GameRepetitionState(st, kWhite), 1) << "third occurrence";
  Play(MakeMove(E2, E4, PAWN));
  EXPECT_EQ(GameRepetitionState(st, kBlack), 0) << "a pawn move starts a new history";
}

TEST_F(DrawTest, LosingSideSteersIntoAGameRepetition) {
  // 1. Qc1 Kf8 2. Qd1: with Black to move, Kf8-e8 repeats the starting position.
  LoadPosition("4k3/8/8/8/8/8/8/3Q2K1 w - -");
  Play(MakeMove(D1, C1, QUEEN));
  Play(MakeMove(E8, F8, KING));
  Play(MakeMove(C1, D1, QUEEN));
  // Kf8-e8 makes only the second occurrence, which GameRepetitionState does not yet call a draw;
  // inside the search one repetition is enough.
  const int score = SearchCurrent(4);
  EXPECT_EQ(score, 0) << "a draw is worth more than a lost ending";
  EXPECT_EQ(st.pv[0].path[1], MakeMove(F8, E8, KING));

  // Without the history the same position is simply lost.
  LoadPosition("5k2/8/8/8/8/8/8/3Q2K1 b - -");
  EXPECT_LT(SearchCurrent(4), -500);
}

TEST_F(DrawTest, FiftyMoveRuleAroundItsLimit) {
  LoadPosition("4k3/8/8/8/8/8/8/3QK3 w - -");
  const struct {
    int reversible;
    bool draw_in_search;
  } cases[] = {{0, false}, {99, false}, {100, true}, {101, true}};
  // An empty history, so that only the rule itself can make the draw.
  st.rep_count[kWhite] = st.rep_count[kBlack] = 0;
  for (auto& list : st.rep_list)
    for (uint64_t& key : list) key = 0;
  for (const auto& c : cases) {
    // Written straight into the ply that is asked about, so the limit is tested without a search:
    // 99 is still play, 100 is a draw.
    st.ply_state[3].reversible_plies = static_cast<uint8_t>(c.reversible);
    EXPECT_EQ(IsRepetitionInSearch(st, 3, kWhite), c.draw_in_search) << c.reversible;
  }
  const struct {
    int reversible;
    bool drawn;
  } searches[] = {{0, false}, {98, true}, {99, true}, {100, true}, {101, true}};
  // With 98 at the root, White's move makes 99 and Black's reply 100, so the nodes at ply 3 are
  // draws. White has no pawn or capture to restart the count.
  for (const auto& c : searches) {
    LoadPosition("4k3/8/8/8/8/8/8/3QK3 w - -");
    // Must stand between the load, which sets up a new position, and SearchCurrent, which copies
    // the state to ply 1.
    st.ply_state[0].reversible_plies = static_cast<uint8_t>(c.reversible);
    // Deep enough that the third ply is a full-width node (the last plies are quiescence).
    const int score = SearchCurrent(5);
    if (c.drawn) {
      EXPECT_EQ(score, 0) << c.reversible;
    } else {
      EXPECT_GT(score, 500) << c.reversible;
    }
  }
  // The move that completes the hundred plies may still mate; the mate counts.
  for (const int reversible : {98, 99, 100, 101}) {
    LoadPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - -");
    st.ply_state[0].reversible_plies = static_cast<uint8_t>(reversible);
    // Ra8 leaves Black mated at ply 2, hence MATE_SCORE - 2. From 99 at the root the counter there
    // is already 100, so the mate has to be recognised ahead of the draw.
    EXPECT_EQ(SearchCurrent(3), MATE_SCORE - 2) << reversible;
    EXPECT_EQ(st.pv[0].path[1], MakeMove(A1, A8, ROOK));
  }
}

TEST_F(DrawTest, BareMinorsAreDrawnARookIsNot) {
  const struct {
    const char* fen;
    bool drawn;
  } cases[] = {
      {"8/8/3nk3/8/8/3BK3/8/8 w - -", true},
      {"8/8/3bk3/8/8/3NK3/8/8 b - -", true},
      {"8/8/4k3/8/8/3BK3/8/8 w - -", true},
      {"8/8/4k3/8/8/4K3/8/8 w - -", true},
      {"8/8/3nk3/8/8/3RK3/8/8 w - -", false},
      {"8/8/4k3/8/8/3BK3/P7/8 w - -", false},
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    // The repetition test also answers for material: these positions are freshly loaded, without
    // any repeated moves.
    EXPECT_EQ(IsRepetitionInSearch(st, 2, game_record.side_to_move), c.drawn) << c.fen;
    const int score = SearchCurrent(4);
    if (c.drawn) {
      EXPECT_EQ(score, 0) << c.fen;
    } else {
      // In both undrawn cases White is stronger and to move, so the score must be positive. The
      // bound is low because a rook against a knight is a small edge.
      EXPECT_GT(score, 50) << c.fen;
    }
  }
}

TEST_F(DrawTest, DrawValueCarriesContemptAgainstHumans) {
  computer_opponent = false;
  // With a zero base value the expected numbers are the contempt alone.
  draw_score = 0;
  const struct {
    int move;
    int opponent_time;
    int inc;
    int ending;
    int expected;
  } cases[] = {
      {20, 180000, 0, 2, -66}, {31, 180000, 0, 2, -33}, {31, 180000, 0, 3, 0},   {20, 2999, 0, 2, -50},
      {20, 1499, 0, 2, -100},  {20, 1499, 100, 2, -66}, {40, 2000, 0, 3, -50},
  };
  const int saved_phase = search_state.game_phase;
  // Early moves give -66; at move 31 it is -33 in phase 2 and 0 in phase 3. An opponent short of
  // time without increment replaces that value: 2999 gives -50 and 1499 gives -100, while an
  // increment of 100 brings back -66.
  for (const auto& c : cases) {
    game_record.move_number = c.move;
    clock_settings.opponent_time_left = c.opponent_time;
    clock_settings.increment = c.inc;
    search_state.game_phase = c.ending;
    EXPECT_EQ(DrawValue(search_state, 1), c.expected) << c.move << " " << c.opponent_time;
    EXPECT_EQ(DrawValue(search_state, 0), -c.expected);
  }
  // Neither SetUp nor TearDown resets the phase.
  search_state.game_phase = saved_phase;
  computer_opponent = true;
  // The last case leaves move 40 and a short opponent clock in place, yet against a computer the
  // plain draw_score is returned.
  draw_score = 25;
  EXPECT_EQ(DrawValue(search_state, 1), 25);
  EXPECT_EQ(DrawValue(search_state, 0), -25);
}

TEST_F(DrawTest, RootWithoutMovesOrWithKingsOnly) {
  // A nonzero value tells a scored draw from a plain zero and shows its sign: +10 with White to
  // move, -10 with Black to move.
  draw_score = 10;
  const struct {
    const char* fen;
    int expected;
    bool no_moves;
  } cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", kRootMatedScore, true},  // checkmated
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", -10, true},                 // stalemate, program plays Black
      {"8/8/4k3/8/8/3K4/8/8 w - -", 10, false},                  // kings only: every node a draw
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    CapturedMessages().clear();
    const int score = SearchCurrent(6);
    EXPECT_EQ(score, c.expected) << c.fen;
    EXPECT_EQ(CapturedMessages().find("(no moves)") != std::string::npos, c.no_moves) << c.fen;
    if (c.no_moves) {
      EXPECT_EQ(st.pv[0].path_length, 0);
      // Only the root itself is counted when it has no moves.
      EXPECT_EQ(st.node_count, 1u);
    } else {
      EXPECT_GE(st.pv[0].path_length, 1);
      // A drawn root must still supply a move to play.
      EXPECT_TRUE(IsLegalMove(st, 1, game_record.side_to_move, st.pv[0].path[1]));
    }
    EXPECT_EQ(CountPositionErrors(st, 0), 0) << "the position is unchanged";
  }
}

TEST_F(DrawTest, ResignsAfterFiveLosingMovesButNotWhenTheOpponentIsShort) {
  game_state.program_plays_white = 1;
  resign_count = draw_count = 0;
  clock_settings.opponent_time_left = 180000;
  for (int i = 0; i < 4; ++i) ConsiderResignOrDraw(-950);
  // Cleared after four losing scores, so the resignation text has to come from the fifth call.
  CapturedMessages().clear();
  ConsiderResignOrDraw(-950);
  EXPECT_EQ(CapturedMessages(), "0-1 {White resigns}\n");

  resign_count = 0;
  clock_settings.opponent_time_left = 2000;  // short of time, no increment: play on
  CapturedMessages().clear();
  // Eight calls are more than the five that resign above, so only the opponent's short clock holds
  // the program back.
  for (int i = 0; i < 8; ++i) ConsiderResignOrDraw(-950);
  EXPECT_EQ(CapturedMessages(), "");

  // A score that is not losing enough resets the count.
  clock_settings.opponent_time_left = 180000;
  resign_count = 0;
  for (int i = 0; i < 4; ++i) ConsiderResignOrDraw(-950);
  // Had -850 merely been skipped, the next -950 would be the fifth losing score and would resign;
  // after a reset it is the first.
  ConsiderResignOrDraw(-850);
  CapturedMessages().clear();
  ConsiderResignOrDraw(-950);
  EXPECT_EQ(CapturedMessages(), "");
  game_state.program_plays_white = 0;
}

TEST_F(DrawTest, DrawOffersOnlyInDeadEqualEndings) {
  game_state.program_plays_white = 1;
  const struct {
    const char* fen;
    int value;
    int expected;
  } cases[] = {
      {"8/8/3rk3/8/8/3RK3/8/8 w - -", 0, 1},   // equal pieces, no pawns, draw score
      {"8/8/3rk3/8/8/3RK3/8/8 w - -", 5, 0},   // a score other than the draw value
      {"8/8/3nk3/8/8/3BK3/8/8 w - -", 0, 2},   // bare minors
      {"8/8/3rk3/8/8/3QK3/8/8 w - -", 0, 0},   // unequal pieces
      {"8/8/3rk3/p7/8/3RK3/8/8 w - -", 0, 0},  // a pawn
  };
  // The value is handed in without a search. The result is 1 for an equal pawnless ending at the
  // draw value, 2 for bare minors and 0 for no offer.
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    EXPECT_EQ(DrawOfferCheck(c.value), c.expected) << c.fen << " " << c.value;
  }
  // The loop above ended on the position with a pawn, where no offer is made.
  LoadPosition(cases[0].fen);
  resign_count = draw_count = 0;
  const struct {
    bool xboard, server;
    const char* text;
  } modes[] = {{false, false, "\nI offer a draw.\n\n"}, {true, false, "offer draw\n"}, {false, true, "\n*draw\n"}};
  for (const auto& m : modes) {
    game_state.xboard_mode = m.xboard;
    game_state.ics_mode = m.server;
    CapturedMessages().clear();
    // The counts are cleared once before the loop, and still each of the three calls makes its
    // offer, worded for the console, xboard or the server.
    ConsiderResignOrDraw(0);
    EXPECT_EQ(CapturedMessages(), m.text);
  }
  // TearDown does not restore these flags; left set, they would change the output of later tests.
  game_state.xboard_mode = game_state.ics_mode = false;
  game_state.program_plays_white = 0;
}

}  // namespace
}  // namespace tolvak
