// Book, result and position learning and import: games played out of a book made from
// PGN change exactly the records the rules name, by exactly their amounts, and the logs
// written meanwhile replay into the same learned values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_internal.h"
#include "book_test_util.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"

namespace tolvak {
namespace {

TEST(LearnValue, ScaledByDepthAndRatingDifference) {
  const struct {
    int score, depth, rating;
    bool negative;
    int want;
  } cases[] = {
      {-120, 12, 0, true, -144},     // equal ratings: 0.1 per ply for a loss
      {100, 10, 0, false, 25},       // 0.025 for a win
      {-700, 25, 1000, true, -3990}, // score capped at 600, depth at 19, difference at 5 steps
      {200, 10, -1000, false, 500},  // a win against a much stronger opponent
      {100, 10, 199, false, 25},     // 199 / 200 is still step 0
      {100, 10, -199, false, 25},
      {100, 10, 200, false, 12},     // step 1: 0.012
      {-100, 10, -200, true, -75},   // a loss against a stronger opponent: 0.075
      {300, -3, 0, false, 0},        // no depth, nothing learned
      {50, 5, 0, true, 25},          // the row follows the flag given
      {600, 19, 1400, false, 0},     // far weaker opponent: a win teaches nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(LearnValueFactor(c.score, c.depth, c.rating, c.negative), c.want)
        << c.score << " " << c.depth << " " << c.rating;
}

// A book of three games that agree up to 2... Nc6 and then offer White three moves.
const char* kBookPgn =
    "[Site \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
    "[Site \"b\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 1-0\n\n"
    "[Site \"c\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. d4 exd4 0-1\n\n"
    "[Site \"d\"]\n[Result \"0-1\"]\n\n1. e4 c5 0-1\n\n";
const std::vector<std::string> kGame = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"};

class Learning : public BookScratch {
 protected:
  void SetUp() override {
    BookScratch::SetUp();
    saved_flags_ = play_settings.learning_flags;
    saved_since_ = game_record.moves_since_book;
    saved_ratings_[0] = game_loop_state.program_rating;
    saved_ratings_[1] = game_loop_state.opponent_rating;
    game_loop_state.program_rating = game_loop_state.opponent_rating = 0;
    play_settings.learning_flags = kLearnBook | kLearnPosition | kLearnResult;
    display_option_mask = 4095;
    Create(kBookPgn, {"20"});
    ASSERT_NE(open_files.book_file, nullptr);
    ASSERT_TRUE(BookFileWritable());
    open_files.book_learn_file = std::fopen("book.lrn", "ab");
    ASSERT_NE(open_files.book_learn_file, nullptr);
    SetPgnTag(pgn_tags.white, sizeof pgn_tags.white, "Tolvak 15.20");
    SetPgnTag(pgn_tags.black, sizeof pgn_tags.black, "Opponent");
  }
  void TearDown() override {
    play_settings.learning_flags = saved_flags_;
    game_record.moves_since_book = saved_since_;
    game_loop_state.program_rating = saved_ratings_[0];
    game_loop_state.opponent_rating = saved_ratings_[1];
    BookScratch::TearDown();
  }
  // The game so far in the game move file, with the side to move after it.
  void SetGame(const std::vector<std::string>& sans) {
    if (open_files.game_move_file) std::fclose(open_files.game_move_file);
    open_files.game_move_file = std::fopen("game.001", "wb+");
    ASSERT_NE(open_files.game_move_file, nullptr);
    for (size_t i = 0; i < sans.size(); ++i) WriteGameRecord(static_cast<int>(i), sans[i].c_str());
    const int n = static_cast<int>(sans.size());
    game_record.side_to_move = n % 2 == 0 ? kWhite : kBlack;
    game_record.move_number = n / 2 + 1;
    ASSERT_EQ(GameRecordCount(), n);
  }
  // The learn field of the book record of the last move of `line`.
  float LearnOf(const std::vector<std::string>& line) {
    const ParsedBook p = ParseBook(ReadBytes("book.bin"));
    EXPECT_TRUE(p.ok) << p.error;
    const uint64_t key = GameKeys(line).back().key;
    auto it = p.records.find(key);
    EXPECT_NE(it, p.records.end());
    return it == p.records.end() ? -12345.0f : it->second.learn;
  }
  std::vector<std::string> Prefix(size_t n) { return std::vector<std::string>(kGame.begin(), kGame.begin() + n); }
  // The numbers of the last book.lrn entry.
  std::vector<int> LastNumbers() {
    const std::string text = ReadBytes("book.lrn");
    const size_t open = text.rfind('{');
    int a = 0, b = 0, c = 0;
    if (open == std::string::npos || std::sscanf(text.c_str() + open, "{%d %d %d}", &a, &b, &c) != 3) return {};
    return {a, b, c};
  }
  // Runs the game loop's calls for the program's moves 1..n out of the book.
  std::string FeedScores(int program_side, const std::vector<int>& scores, const std::vector<int>& depths) {
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < scores.size(); ++i) {
      game_record.moves_since_book = static_cast<int>(i) + 1;
      LearnBook(search_state, program_side, scores[i], depths[i], 0, 0);
    }
    return testing::internal::GetCapturedStdout();
  }
  int saved_flags_ = 0, saved_since_ = 0, saved_ratings_[2] = {0, 0};
};

TEST_F(Learning, TheLearnedValueIsTheBestOrTheWorstScoreAsTheLineEnded) {
  struct Case {
    const char* what;
    std::vector<int> scores, depths;
    bool forced;  // learned by "end" after the moves given, instead of at the eleventh
    int want;
  };
  const std::vector<int> d12(10, 12);
  const Case cases[] = {
      {"rising: the best, with its depth", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 5},
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 3}, false, LearnValueFactor(100, 14, 0, false)},
      {"falling to -120: the worst", {50, 30, 10, -10, -30, -50, -70, -90, -110, -120, 0},
       {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, false, -144},
      {"the best came before the first worst", {40, -30, 10, -20}, {12, 12, 12, 12}, true,
       LearnValueFactor(-30, 12, 0, true)},
      {"all equal", {25, 25, 25}, {6, 9, 7}, true, LearnValueFactor(25, 9, 0, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play_settings.learning_flags |= kLearnBook;
    SetGame(kGame);
    const std::string out = FeedScores(kWhite, c.scores, c.depths);
    if (c.forced) {
      testing::internal::CaptureStdout();
      LearnBook(search_state, kWhite, c.scores.back(), 0, 0, 1);
      testing::internal::GetCapturedStdout();
    } else {
      EXPECT_NE(out.find("LearnBook() executed\n"), std::string::npos);
    }
    const std::vector<int> numbers = LastNumbers();
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], c.want);
    EXPECT_EQ(play_settings.learning_flags & kLearnBook, 0) << "learning runs once a game";
  }
}

TEST_F(Learning, TheValueIsSpreadBackOverTheBookMovesOfTheGame) {
  SetGame(kGame);
  game_record.moves_since_book = 5;
  for (int i = 1; i <= 5; ++i) book_state.learn_scores[i] = 0, book_state.learn_depths[i] = 0;
  // A final value of +3.00 pawns for a White program.
  LearnBook(search_state, kWhite, 300, 10, 1, 1);
  // Plies 4 (three book moves) and later get it whole, plies 1-3 a third, ply 0 (before
  // the two moves of ply 1) a sixth; Black's moves lose what White's gain. Book moves the
  // game did not play are untouched.
  const float want[6] = {0.5f, -1.0f, 1.0f, -1.0f, 3.0f, -3.0f};
  for (size_t ply = 0; ply < 6; ++ply) EXPECT_FLOAT_EQ(LearnOf(Prefix(ply + 1)), want[ply]) << ply;
  EXPECT_EQ(LearnOf({"e4", "e5", "Nf3", "Nc6", "Bc4"}), 0.0f);
  EXPECT_EQ(LearnOf({"e4", "c5"}), 0.0f);
  // The entry lists the game up to the last ply with a book move, White's view.
  const std::string lrn = ReadBytes("book.lrn");
  EXPECT_NE(lrn.find("[White \"Tolvak 15.20\"]\n[Black \"Opponent\"]\n[Date \""), std::string::npos) << lrn;
  EXPECT_NE(lrn.find("\"]\n e4 e5 Nf3 Nc6 Bb5 a6 {300 10 0}\n"), std::string::npos) << lrn;

  // A second game's learning averages with what is there. e5 and a6 (-1.00, -3.00) are
  // no longer playable, so ply 1 offers one move and only ply 4 divides: 1.50 from ply 4
  // on, 0.50 before.
  play_settings.learning_flags |= kLearnBook;
  game_record.moves_since_book = 5;
  LearnBook(search_state, kBlack, 150, 10, 1, 1);  // a Black program: +1.50 for Black
  EXPECT_FLOAT_EQ(LearnOf(Prefix(1)), (0.5f - 0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(2)), (-1.0f + 0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(5)), (3.0f - 1.5f) * 0.5f);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(6)), (-3.0f + 1.5f) * 0.5f);
  // The last playable book move is now Bb5: the entry ends there.
  EXPECT_NE(ReadBytes("book.lrn").find("\"]\n e4 e5 Nf3 Nc6 Bb5 {-150 10 0}\n"), std::string::npos);
}

TEST_F(Learning, UpdatesAveragePerRecord) {
  const std::vector<std::string> line = {"e4"};
  game_record.start_position_text[0] = '\0';
  ResetToStartPosition(search_state);
  const Move e4 = ParseMove(search_state, "e4", 0, kWhite, true);
  UpdateBookLearn(search_state, kWhite, e4, 0.5f);
  EXPECT_FLOAT_EQ(LearnOf(line), 0.5f);
  UpdateBookLearn(search_state, kWhite, e4, -0.3f);
  EXPECT_FLOAT_EQ(LearnOf(line), 0.1f);
  // A move the book does not hold changes nothing.
  const std::string before = ReadBytes("book.bin");
  UpdateBookLearn(search_state, kWhite, ParseMove(search_state, "a3", 0, kWhite, true), 1.0f);
  EXPECT_EQ(ReadBytes("book.bin"), before);
}

TEST_F(Learning, NothingIsLearnedBeforeTheEleventhMoveOrWithoutABookToWrite) {
  SetGame(kGame);
  const std::string before = ReadBytes("book.bin");
  std::string out = FeedScores(kWhite, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, std::vector<int>(10, 8));
  EXPECT_EQ(out.find("LearnBook()"), std::string::npos);
  EXPECT_EQ(ReadBytes("book.bin"), before);
  EXPECT_EQ(ReadBytes("book.lrn"), "");
  // Moves 12 and later do not learn either.
  game_record.moves_since_book = 12;
  LearnBook(search_state, kWhite, 100, 8, 0, 0);
  EXPECT_EQ(ReadBytes("book.bin"), before);
  // Forced with a single recorded score: learning is used up, nothing written.
  game_record.moves_since_book = 1;
  testing::internal::CaptureStdout();
  LearnBook(search_state, kWhite, 100, 0, 0, 1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("LearnBook() executed"), std::string::npos);
  EXPECT_EQ(play_settings.learning_flags & kLearnBook, 0);
  EXPECT_EQ(ReadBytes("book.bin"), before);
  // A read-only book.bin is never written.
  play_settings.learning_flags |= kLearnBook;
  std::fclose(open_files.book_file);
  open_files.book_file = std::fopen("book.bin", "rb");
  EXPECT_FALSE(BookFileWritable());
  game_record.moves_since_book = 5;
  LearnBook(search_state, kWhite, 300, 10, 1, 1);
  LearnResult(search_state, kWhite);
  EXPECT_EQ(ReadBytes("book.bin"), before);
  EXPECT_EQ(ReadBytes("book.lrn"), "");
}

TEST_F(Learning, ALostGameMarksTheLosersLastChoiceNeverToBePlayed) {
  // White lost: its latest position with several playable book moves is ply 4.
  SetGame(kGame);
  testing::internal::CaptureStdout();
  LearnResult(search_state, kWhite);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("LearnResult() executed"), std::string::npos);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(5)), -999.0f);
  for (size_t n : {1, 2, 3, 4, 6}) EXPECT_EQ(LearnOf(Prefix(n)), 0.0f) << n;
  EXPECT_NE(ReadBytes("book.lrn").find("\"]\n e4 e5 Nf3 Nc6 Bb5 {-99900 10 0}\n"), std::string::npos);
  EXPECT_EQ(play_settings.learning_flags & kLearnResult, 0);
  // Now Bb5 no longer counts as playable: with learning restored, White's last choice
  // is gone (ply 4 has two playable moves left, Bc4 and d4, so it is still ply 4).
  play_settings.learning_flags |= kLearnResult;
  LearnResult(search_state, kWhite);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(5)), (-999.0f - 999.0f) * 0.5f);

  // Black lost: Black chose at ply 1 (e5 or c5).
  play_settings.learning_flags |= kLearnResult;
  LearnResult(search_state, kBlack);
  EXPECT_FLOAT_EQ(LearnOf(Prefix(2)), -999.0f);
  EXPECT_EQ(LastNumbers(), (std::vector<int>{99900, 10, 0}));

  // A loser who never had a choice: no change, no entry.
  play_settings.learning_flags |= kLearnResult;
  SetGame({"d4", "d5", "c4"});
  const std::string lrn = ReadBytes("book.lrn");
  const std::string book = ReadBytes("book.bin");
  LearnResult(search_state, kWhite);
  EXPECT_EQ(ReadBytes("book.lrn"), lrn);
  EXPECT_EQ(ReadBytes("book.bin"), book);
}

TEST_F(Learning, ImportReplaysTheLogIntoTheSameLearnedValues) {
  SetGame(kGame);
  game_record.moves_since_book = 5;
  LearnBook(search_state, kWhite, -230, 9, 1, 1);
  play_settings.learning_flags |= kLearnResult;
  LearnResult(search_state, kWhite);
  play_settings.learning_flags |= kLearnResult;
  LearnResult(search_state, kBlack);
  const std::string learned = ReadBytes("book.bin");
  const std::string log = ReadBytes("book.lrn");
  WriteBytes("saved.lrn", log);

  // Cleared and imported again: the same records, the same log.
  const uint64_t game_key = search_state.pos.hash_key;
  const int mask = display_option_mask;
  testing::internal::CaptureStdout();
  const char* words[] = {"saved.lrn", "clear"};
  ImportLearnFile(search_state, 2, words);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("added 3 learned book lines to book.bin"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes("book.bin"), learned);
  EXPECT_EQ(ReadBytes("book.lrn"), log);
  // General messages stay off after an import; every other class is as it was.
  EXPECT_EQ(display_option_mask, mask & ~kMsgGeneral);
  EXPECT_EQ(search_state.pos.hash_key, game_key);
  EXPECT_EQ(game_loop_state.program_rating, 0);

  // "clear" alone on an empty log resets every learned value.
  WriteBytes("empty.lrn", "");
  testing::internal::CaptureStdout();
  const char* clear_words[] = {"empty.lrn", "clear"};
  ImportLearnFile(search_state, 2, clear_words);
  testing::internal::GetCapturedStdout();
  for (const auto& [key, rec] : ParseBook(ReadBytes("book.bin")).records) EXPECT_EQ(rec.learn, 0.0f);
  EXPECT_EQ(ReadBytes("book.lrn"), "");
}

TEST_F(Learning, ImportHeaderLinesNameThePlayersByTheWordsTheyHold) {
  struct Case {
    const char* headers;
    const char* white;  // the names the entry is logged with again
    const char* black;
  };
  const Case cases[] = {
      {"[White \"A\"]\n[Black \"B\"]\n[Date \"2026.01.01\"]\n", "A", "B"},
      // A line holding both words names both players.
      {"[White \"A\"]\n[Black \"Whiteside\"]\n[Date \"x\"]\n", "Whiteside", "Whiteside"},
      {"[Event \"Black and White\"]\n[Round \"1\"]\n[Date \"x\"]\n", "Black and White", "Black and White"},
      // Without a bracket and a quoted text a line names nobody.
      {"White \"A\"\n[White B]\n[Date \"x\"]\n", "Tolvak 15.20", "Opponent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    WriteBytes("in.lrn", std::string(c.headers) + " e4 e5 Nf3 {30 10 0}\n");
    const size_t before = ReadBytes("book.lrn").size();
    testing::internal::CaptureStdout();
    const char* words[] = {"in.lrn"};
    ImportLearnFile(search_state, 1, words);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("added 1 learned book lines"), std::string::npos) << out;
    const std::string logged = ReadBytes("book.lrn").substr(before);
    const std::string want = std::string("[White \"") + c.white + "\"]\n[Black \"" + c.black + "\"]\n[Date ";
    EXPECT_EQ(logged.substr(0, want.size()), want) << logged;
    // The game's own names are back afterwards.
    EXPECT_STREQ(pgn_tags.white, "Tolvak 15.20");
    EXPECT_STREQ(pgn_tags.black, "Opponent");
  }
}

TEST_F(Learning, ImportRefusesWhatItCannotReadAndStopsAtTheFirstBadEntry) {
  const std::string book = ReadBytes("book.bin");
  struct Case {
    const char* what;
    const char* file;
    const char* content;  // nullptr: no such file
    const char* message;
  };
  const Case cases[] = {
      {"missing", "none.lrn", nullptr, "unable to open none.lrn for input"},
      {"its own log", "book.lrn", "", "is book.lrn itself"},
      {"garbage", "junk.lrn", "\x01\x02garbage\nmore\nlines\nZz9 Qq0 {1 2 3}\n", "import stopped"},
      {"no numbers", "cut.lrn", "[White \"a\"]\n[Black \"b\"]\n[Date \"x\"]\n e4 e5\n", "added 0 learned book lines"},
      {"a directory", ".", nullptr, "unable to open . for input"},
  };
  for (const Case& c : cases) {
    if (c.content) WriteBytes(c.file, c.content);
    testing::internal::CaptureStdout();
    const char* words[] = {c.file};
    ImportLearnFile(search_state, 1, words);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(ReadBytes("book.bin"), book) << c.what;
  }
}

class PositionLearning : public Learning {
 protected:
  void SetUp() override {
    Learning::SetUp();
    open_files.position_file = std::fopen("position.bin", "wb+");
    ASSERT_NE(open_files.position_file, nullptr);
    const unsigned char empty[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::fwrite(empty, 1, 8, open_files.position_file);
    std::fflush(open_files.position_file);
    open_files.position_learn_file = std::fopen("position.lrn", "ab");
    std::fputs("position\n", open_files.position_learn_file);
    std::fflush(open_files.position_learn_file);
    saved_line_ = search_state.last_line;
  }
  void TearDown() override {
    search_state.last_line = saved_line_;
    Learning::TearDown();
  }
  // The game position after `sans` with a searched line of `depth` plies starting with `first`.
  void SetPosition(const std::vector<std::string>& sans, const char* first, int depth) {
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    int side = kWhite;
    for (const std::string& s : sans) {
      DoRootMove(search_state, ParseMove(search_state, s.c_str(), 0, side, true), side);
      side = Flip(side);
    }
    game_record.side_to_move = side;
    search_state.last_line.path[1] = ParseMove(search_state, first, 0, side, true);
    search_state.last_line.path_length = 1;
    search_state.last_line.path_depth = static_cast<uint8_t>(depth);
  }
  PV saved_line_;
};

TEST_F(PositionLearning, ASuddenDropStoresThePosition) {
  const struct {
    int previous, score, since, depth;
    bool stored;
  } cases[] = {
      {10, -30, 0, 6, true},    // a drop of 40
      {10, -22, 0, 6, false},   // 32 is not enough
      {-250, -400, 0, 6, false},
      {-200, -233, 0, 6, true},
      {10, -30, 10, 6, true},
      {10, -30, 11, 6, false},  // too far from the book
      {10, -30, 0, 0, false},   // no depth searched: nothing to store
  };
  int stored = 0;
  for (const auto& c : cases) {
    SetPosition({"Nf3"}, "d5", c.depth);
    game_record.moves_since_book = c.since;
    testing::internal::CaptureStdout();
    StorePositionLearning(search_state, kBlack, c.previous, c.score);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.stored) ++stored;
    const std::string bin = ReadBytes("position.bin");
    EXPECT_EQ(Word(bin, 0), static_cast<uint32_t>(stored)) << c.previous << " " << c.score;
    EXPECT_EQ(bin.size(), 8u + 16u * static_cast<size_t>(stored));
    EXPECT_EQ(out.find("learning position") != std::string::npos, c.stored) << out;
  }
  const std::string bin = ReadBytes("position.bin");
  const uint64_t w = Word(bin, 8) | (static_cast<uint64_t>(Word(bin, 12)) << 32);
  const uint64_t key = Word(bin, 16) | (static_cast<uint64_t>(Word(bin, 20)) << 32);
  EXPECT_EQ(w >> 63, 0u);                                          // Black to move
  EXPECT_EQ(static_cast<int>((w >> 43) & 0x1FFFF) - 65536, -30);  // the score
  EXPECT_EQ((w >> 16) & 0x7FFFFFF, search_state.last_line.path[1]);             // the move
  EXPECT_EQ(w & 0xFFFF, 5u * 60);                                  // one ply less than searched
  EXPECT_EQ(key, search_state.pos.hash_key);
  const std::string lrn = ReadBytes("position.lrn");
  EXPECT_EQ(lrn.rfind("position\n[Black \"Opponent\"]\n[White \"Tolvak 15.20\"]\n[Date \"", 0), 0u) << lrn;
  EXPECT_NE(lrn.find("\"]\nsetboard rnbqkbnr/pppppppp////5N/PPPPPPPP/RNBQKB1R/ b KQkq\n{-30 " +
                     std::to_string(search_state.last_line.path[1]) + " 360}\n"),
            std::string::npos)
      << lrn;
}

TEST_F(PositionLearning, TheRingWrapsAfter65536Entries) {
  std::string full = std::string(8, '\0') + std::string(16 * 65536, 'x');
  full.replace(0, 4, std::string("\x00\x00\x01\x00", 4));  // count 65536
  full.replace(4, 4, std::string("\xFF\xFF\x00\x00", 4));  // last 65535
  std::fclose(open_files.position_file);
  WriteBytes("position.bin", full);
  open_files.position_file = std::fopen("position.bin", "rb+");
  SetPosition({"e4"}, "e5", 4);
  testing::internal::CaptureStdout();
  StorePositionLearning(search_state, kBlack, 50, -50);
  testing::internal::GetCapturedStdout();
  const std::string bin = ReadBytes("position.bin");
  ASSERT_EQ(bin.size(), full.size());
  EXPECT_EQ(Word(bin, 0), 65536u);
  EXPECT_EQ(Word(bin, 4), 0u);
  EXPECT_EQ(Word(bin, 16) | (static_cast<uint64_t>(Word(bin, 20)) << 32), search_state.pos.hash_key);
  EXPECT_EQ(bin.substr(24), full.substr(24));

  // A header no ring can have: reported, nothing written.
  std::fclose(open_files.position_file);
  full.replace(0, 4, std::string("\x71\x11\x01\x00", 4));
  WriteBytes("position.bin", full);
  open_files.position_file = std::fopen("position.bin", "rb+");
  testing::internal::CaptureStdout();
  StorePositionLearning(search_state, kBlack, 50, -50);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadBytes("position.bin"), full);
}

TEST_F(PositionLearning, StoredPositionsEnterTheTableAsExactScores) {
  SetPosition({"e4", "e5"}, "Nf3", 7);
  testing::internal::CaptureStdout();
  StorePositionLearning(search_state, kWhite, 40, -80);
  testing::internal::GetCapturedStdout();
  const uint64_t key = search_state.pos.hash_key;
  ClearAllTables();
  const TableEntry& e = DepthTable(kWhite)[static_cast<uint32_t>(key) & (main_trans_table.entries - 1)];
  const int saved_target = search_state.target_time;
  search_state.target_time = 99;
  game_record.moves_since_book = 0;
  LoadPositionLearning(search_state);
  EXPECT_NE(EntryKeyWord(e) & 0xFFFFFFFFFFFFULL, key >> 16) << "a search shorter than a second loads nothing";
  search_state.target_time = 100;
  game_record.moves_since_book = 10;
  LoadPositionLearning(search_state);
  EXPECT_NE(EntryKeyWord(e) & 0xFFFFFFFFFFFFULL, key >> 16) << "ten moves out of the book load nothing";
  game_record.moves_since_book = 9;
  LoadPositionLearning(search_state);
  search_state.target_time = saved_target;
  EXPECT_EQ(EntryKeyWord(e), (key >> 16) | (6ULL * 60 << 48));
  EXPECT_EQ(e.word1, ((static_cast<uint64_t>(-80 + 65536)) << 21) | (3ULL << 59));
  // The probe finds it: an exact score at the stored depth.
  int alpha = -1000, beta = 1000, threat = 0;
  search_state.ply_state[1] = search_state.ply_state[0];
  EXPECT_EQ(TableProbe(search_state, 1, 6 * 60, kWhite, &alpha, &beta, &threat), kProbeExact);
  EXPECT_EQ(alpha, -80);
  ClearAllTables();
}

TEST_F(PositionLearning, ImportedPositionsMatchTheLearnedOnes) {
  const struct {
    std::vector<std::string> sans;
    const char* move;
    int side, previous, score;
  } learned[] = {{{"Nf3"}, "d5", kBlack, 20, -40}, {{"e4", "c5", "Nf3"}, "d6", kBlack, 0, -90},
                 {{"d4", "d5", "c4", "e6"}, "Nc3", kWhite, 30, -10}};
  testing::internal::CaptureStdout();
  for (const auto& l : learned) {
    SetPosition(l.sans, l.move, 5);
    StorePositionLearning(search_state, l.side, l.previous, l.score);
  }
  testing::internal::GetCapturedStdout();
  const std::string bin = ReadBytes("position.bin");
  const std::string lrn = ReadBytes("position.lrn");
  WriteBytes("saved.lrn", lrn);
  testing::internal::CaptureStdout();
  const char* words[] = {"saved.lrn", "clear"};
  ImportLearnFile(search_state, 2, words);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("added 3 new positions to position.bin\n      3 total positions in position.bin\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadBytes("position.lrn"), lrn);
  // The log holds the searched depth, one ply more than the ring stores for a learned position.
  const std::string imported = ReadBytes("position.bin");
  ASSERT_EQ(imported.size(), bin.size());
  EXPECT_EQ(imported.substr(0, 8), bin.substr(0, 8));
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = 8 + 16 * i;
    EXPECT_EQ(Word(imported, at), Word(bin, at) + 60) << i;
    EXPECT_EQ(imported.substr(at + 4, 12), bin.substr(at + 4, 12)) << i;
  }
  // A bad entry stops the import; entries before it stay.
  WriteBytes("bad.lrn", lrn.substr(0, lrn.find("{")) + "{1 2 x}\n");
  testing::internal::CaptureStdout();
  const char* bad[] = {"bad.lrn"};
  ImportLearnFile(search_state, 1, bad);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("added 0 new positions"), std::string::npos);
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// The hooks the game loop calls, and the resignation the draw code records, reach the
// learning routines: a call with a search depth only records, one with depth 0 (end of
// game) learns at once.
TEST_F(PositionLearning, TheGameHooksReachTheLearningRoutines) {
  const GameLearningHooks saved_game = game_loop_state.learning;
  InstallBookHooks();
  ASSERT_NE(game_loop_state.learning.learn_book, nullptr);
  SetGame(kGame);
  game_state.program_plays_white = kWhite;
  for (int i = 1; i <= 4; ++i) {
    game_record.moves_since_book = i;
    game_loop_state.learning.learn_book(kWhite, -40 * i, 8);
  }
  EXPECT_EQ(ReadBytes("book.lrn"), "");
  testing::internal::CaptureStdout();
  game_loop_state.learning.learn_book(kWhite, -160, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LastNumbers(), (std::vector<int>{LearnValueFactor(-160, 8, 0, true), 8, 0}));

  testing::internal::CaptureStdout();
  RecordResignation("0-1");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("LearnResult() executed"), std::string::npos);
  EXPECT_STREQ(pgn_tags.result, "0-1");
  EXPECT_EQ(LastNumbers()[0], -99900);

  SetPosition({"e4"}, "e5", 3);
  game_record.moves_since_book = 0;
  testing::internal::CaptureStdout();
  game_loop_state.learning.learn_position(kBlack, 30, -30);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Word(ReadBytes("position.bin"), 0), 1u);
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "*");
  game_loop_state.learning = saved_game;
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// A position.lrn entry whose set-up is refused (no kings, a pawn on the last rank) is
// skipped with a word; nothing is stored for it, least of all the start position.
TEST_F(PositionLearning, ImportSkipsEntriesWhoseSetUpIsRefused) {
  const std::string header = "[Black \"b\"]\n[White \"w\"]\n[Date \"2026.01.01\"]\n";
  const std::string good = header + "setboard rnbqkbnr/pppppppp////5N/PPPPPPPP/RNBQKB1R/ b KQkq\n{-40 1234 300}\n";
  const std::string no_kings = header + "setboard 8/8/8/3q4/8/8/8/8/ w\n{10 1 60}\n";
  const std::string last_rank = header + "setboard 3Pk3/8/8/8/8/8/8/4K3/ b\n{20 2 60}\n";
  WriteBytes("in.lrn", "position\n" + no_kings + good + last_rank);
  testing::internal::CaptureStdout();
  const char* words[] = {"in.lrn", "clear"};
  ImportLearnFile(search_state, 2, words);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t skipped = 0;
  for (size_t at = out.find("the position is refused; entry skipped"); at != std::string::npos;
       at = out.find("the position is refused; entry skipped", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, 2u) << out;
  EXPECT_NE(out.find("added 1 new positions to position.bin\n      1 total positions"), std::string::npos) << out;
  // The one record is the knight's position, and the log holds only its entry.
  SetPosition({"Nf3"}, "d5", 2);
  const std::string bin = ReadBytes("position.bin");
  ASSERT_EQ(bin.size(), 8u + 16u);  // the header and one record
  const uint64_t key = Word(bin, 16) | (static_cast<uint64_t>(Word(bin, 20)) << 32);
  EXPECT_EQ(key, search_state.pos.hash_key);
  EXPECT_EQ(ReadBytes("position.lrn").find("setboard 8/"), std::string::npos);
  EXPECT_EQ(ReadBytes("position.lrn").find("3Pk3"), std::string::npos);
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// A game that never met the book (here one from a set-up position, whose moves the
// replay from the start cannot make) learns nothing and writes no book.lrn entry, not
// even one without moves.
TEST_F(Learning, AGameOutsideTheBookLeavesNoEntry) {
  SetGame({"Kf2", "Kf7", "Kg3", "Kg6", "Kh4", "Kh6"});
  const std::string before = ReadBytes("book.bin");
  const std::string out = FeedScores(kWhite, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, std::vector<int>(10, 8));
  testing::internal::CaptureStdout();
  game_record.moves_since_book = 11;
  LearnBook(search_state, kWhite, 100, 8, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadBytes("book.bin"), before);
  EXPECT_EQ(ReadBytes("book.lrn"), "");
  // The same scores after a book game do write one (the check above can fail).
  play_settings.learning_flags |= kLearnBook;
  SetGame(kGame);
  FeedScores(kWhite, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, std::vector<int>(10, 8));
  testing::internal::CaptureStdout();
  game_record.moves_since_book = 11;
  LearnBook(search_state, kWhite, 100, 8, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(ReadBytes("book.lrn").find(" e4 e5"), std::string::npos);
  (void)out;
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A full disk (/dev/full) under the learning logs: said once per file, and the learning
// that can still be done is done.
TEST_F(PositionLearning, AFullDiskIsSaidOnceAndPlayGoesOn) {
  if (FILE* probe = std::fopen("/dev/full", "a")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  std::fclose(open_files.book_learn_file);
  open_files.book_learn_file = std::fopen("/dev/full", "a");
  std::fclose(open_files.position_learn_file);
  open_files.position_learn_file = std::fopen("/dev/full", "a");
  std::string out;
  for (int game = 0; game < 2; ++game) {
    play_settings.learning_flags |= kLearnBook;
    SetGame(kGame);
    FeedScores(kWhite, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, std::vector<int>(10, 8));
    testing::internal::CaptureStdout();
    game_record.moves_since_book = 11;
    LearnBook(search_state, kWhite, 100, 8, 0, 0);
    SetPosition({"Nf3"}, "d5", 5);
    game_record.moves_since_book = 1;
    StorePositionLearning(search_state, kBlack, 20, -40);
    out += testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(Occurrences(out, "writing " + dir_ + "/book.lrn failed, disk probably full"), 1u) << out;
  EXPECT_EQ(Occurrences(out, "writing " + dir_ + "/position.lrn failed, disk probably full"), 1u) << out;
  // The book and the ring were written all the same.
  EXPECT_GT(LearnOf({"e4"}), 0.0f);
  int count = 0, last = 0;
  ASSERT_TRUE(ReadPositionHeader(open_files.position_file, &count, &last));
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace tolvak
