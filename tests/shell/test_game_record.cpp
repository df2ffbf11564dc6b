// The game record and the game-control, set-up and editor commands, run on the real
// board: replays, passes, take-backs, mirrors, set-up text and the board editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/perft.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"
#include "shell/ponder.h"

namespace tolvak {
namespace {

// Each test runs on the program's global state: search_state, game_record, open_files and
// game_state. SetUp puts back only the board, side, move number, start text, record file and
// xboard_mode, so a test that changes another global, such as force_mode, hint_text or the clock,
// has to restore it itself or the next test inherits it.
class GameRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }

  void SetUp() override {
    open_files.game_move_file = std::tmpfile();
    ASSERT_NE(open_files.game_move_file, nullptr);
    // The start text must be emptied before the reset, because ResetToStartPosition loads a stored
    // set-up when there is one. In the other order a test would begin from the position of the
    // last "setboard" or edit.
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
    game_state.xboard_mode = false;
  }
  // A tmpfile deletes itself when closed, so no record survives into the next test. The pointer is
  // cleared so that nothing can write through the closed stream.
  void TearDown() override {
    std::fclose(open_files.game_move_file);
    open_files.game_move_file = nullptr;
  }

  // Runs one command line through its handler, as the interpreter would after its split.
  static int Run(int (*handler)(Position&), const char* line) {
    std::snprintf(command_line_buffer, kLineSize, "%s", line);
    // The slash, the equals sign and the semicolon are separators along with blanks, which matters
    // for arguments such as a FEN or "1/2-1/2".
    SplitArguments(command_line_buffer, " \t;=/");
    return handler(search_state.pos);
  }

  // The handler's return value is dropped here, so tests that need it call Run. Googletest allows
  // one stdout capture at a time, so this can't be used while a test is already capturing.
  static std::string Captured(int (*handler)(Position&), const char* line) {
    testing::internal::CaptureStdout();
    Run(handler, line);
    return testing::internal::GetCapturedStdout();
  }

  // Plays moves as the main loop does: record, make, switch sides.
  static void Play(const std::vector<const char*>& moves) {
    for (const char* text : moves) {
      Move m = ParseMove(search_state, text, 0, game_record.side_to_move, true);
      // A fatal assertion in a helper leaves only the helper: the test itself goes on with the
      // moves played so far, and its later checks will usually fail too.
      ASSERT_NE(m, 0u) << text;
      // The slot follows from kWhite being 1 and kBlack 0: at move 1 White writes slot 2 - 1 - 1 =
      // 0 and Black slot 2 - 0 - 1 = 1, and White's third move goes to slot 4. The SAN is made
      // before the move is, since it describes the move in the position it is played from.
      WriteGameRecord(2 * game_record.move_number - game_record.side_to_move - 1,
                      MoveToSan(search_state, m, 0, game_record.side_to_move));
      DoRootMove(search_state, m, game_record.side_to_move);
      // The number rises after Black's move only, so this test has to come before the side is
      // flipped.
      if (game_record.side_to_move == kBlack) ++game_record.move_number;
      game_record.side_to_move = Flip(game_record.side_to_move);
    }
  }

  // A slot that can't be read gives an empty string, so a missing record shows up as a failed
  // comparison with the expected text.
  static std::string Record(int k) {
    char text[32];
    return ReadGameRecord(k, text, sizeof text) ? text : "";
  }

  static std::string Text() {
    char text[256];
    PositionText(search_state, game_record.side_to_move, text, sizeof text, true);
    return text;
  }

  static uint64_t Perft(int depth, int side) { return PerftFromGamePosition(search_state, depth, side); }
};

TEST_F(GameRecord, RecordsAreTenBytesAtTheirSlots) {
  Play({"e4", "e5", "Nf3"});
  // The record is read here straight from the stream, so pending writes are flushed first and the
  // position goes back to the start. Each record is the move right-aligned in nine characters plus
  // a newline, which makes 30 bytes for three moves. Reading one byte less than the buffer holds
  // keeps the text zero-terminated.
  std::fflush(open_files.game_move_file);
  std::rewind(open_files.game_move_file);
  char bytes[64] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes - 1, open_files.game_move_file);
  EXPECT_EQ(got, 30u);
  EXPECT_STREQ(bytes, "       e4\n       e5\n      Nf3\n");
  EXPECT_EQ(GameRecordCount(), 3);
}

TEST_F(GameRecord, BlackThenWhiteAtTheStartTakesThePassBack) {
  Run(CommandBlack, "black");
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(Record(0), "pass");
  EXPECT_EQ(GameRecordCount(), 1);
  // A turn change right after a pass removes that pass. Were it recorded as a second one, it would
  // fill slot 1, the count would be 2 and the game would stand at move 2.
  Run(CommandWhite, "white");
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(GameRecordCount(), 0);
}

TEST_F(GameRecord, PassInMidGameIsRecordedAndReplayed) {
  Play({"e4", "e5"});
  Run(CommandWhite, "white");  // already white to move: nothing happens
  EXPECT_EQ(GameRecordCount(), 2);
  Run(CommandBlack, "black");  // White gives the turn away
  // The pass takes White's slot for move 2, which is 2 * 2 - 1 - 1 = 2, and Nc6 then goes to slot
  // 3. Without a record in slot 2 the replay would read Nc6 as White's move; with it the replay
  // covers all 4 records and ends at move 3.
  EXPECT_EQ(Record(2), "pass");
  EXPECT_EQ(game_record.move_number, 2);
  Play({"Nc6"});
  EXPECT_EQ(game_record.move_number, 3);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  const Position before = search_state.pos;
  EXPECT_EQ(ReplayGame(search_state, GameRecordCount(), true), 4);
  EXPECT_EQ(std::memcmp(before.board, search_state.pos.board, sizeof before.board), 0);
  EXPECT_EQ(game_record.move_number, 3);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

// Giving the turn away ends the right to take en passant: the square goes, the
// signature follows, and the position stays consistent.
TEST_F(GameRecord, PassDropsTheEnPassantSquare) {
  Play({"e4", "a6", "e5", "d5"});
  // These two assertions make sure the capture exists before the pass; otherwise the checks below
  // would succeed without testing anything.
  ASSERT_EQ(search_state.ply_state[0].ep_square, D6);
  ASSERT_NE(ParseMove(search_state, "exd6", 0, kWhite, true), 0u);
  Run(CommandBlack, "black");
  Run(CommandWhite, "white");  // takes the pass back: White to move again
  EXPECT_EQ(game_record.side_to_move, kWhite);
  // Taking the pass back restores the turn but not the square, so exd6 no longer parses as a move.
  EXPECT_EQ(search_state.ply_state[0].ep_square, 0);
  EXPECT_EQ(ParseMove(search_state, "exd6", 0, kWhite, true), 0u);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
  // The pass and its take-back must not pile up repetition entries: one position is listed for
  // White, so a later return to it is not counted too often.
  EXPECT_EQ(search_state.rep_count[kWhite], 1);
}

TEST_F(GameRecord, UndoRemoveAndReset) {
  Play({"e4"});
  testing::internal::CaptureStdout();
  Run(CommandUndo, "undo");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(search_state.pos.board[E2], PAWN);
  EXPECT_NE(out.find("NOTICE: "), std::string::npos);

  Play({"d4", "d5"});
  // "undo" above took back one half-move, while "remove" takes back a whole pair, so both d4 and
  // d5 are gone and it is White's turn at move 1 again.
  Run(CommandRemove, "remove");
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(search_state.pos.board[D2], PAWN);
  EXPECT_EQ(search_state.pos.board[D7], -PAWN);

  Play({"d4", "d5", "c4", "e6", "Nc3"});
  EXPECT_EQ(game_record.move_number, 3);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  // The side to move is kept from the current game and only the number is given, so Black at move
  // 2 means replaying 2 * (2 - 1) + 1 = 3 records. The pawn still on e7 shows that e6, the fourth
  // record, was left out.
  Run(CommandReset, "reset 2");  // black to move at move 2: after 1. d4 d5 2. c4
  EXPECT_EQ(game_record.move_number, 2);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(search_state.pos.board[C4], PAWN);
  EXPECT_EQ(search_state.pos.board[E7], -PAWN);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);

  // reset 0 keeps the position and sets move 1.
  const Position before = search_state.pos;
  Run(CommandReset, "reset 0");
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(std::memcmp(before.board, search_state.pos.board, sizeof before.board), 0);
  EXPECT_EQ(Captured(CommandReset, "reset"), "usage:  reset <movenumber>\n");
}

// Resetting to the move the game is at replays every record of the file, silently.
TEST_F(GameRecord, ResetToTheCurrentMoveReplaysEverything) {
  Play({"e4", "e5", "Nf3", "Nc6"});
  ASSERT_EQ(StoredRecordCount(), 4);
  testing::internal::CaptureStdout();
  // With White to move, move 3 needs 2 * (3 - 1) = 4 records, exactly the number stored. This is
  // the upper limit: a replay that read one record more would find nothing there and report an
  // illegal move.
  Run(CommandReset, "reset 3");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(search_state.pos.board[C6], -KNIGHT);
  EXPECT_EQ(game_record.move_number, 3);
  EXPECT_EQ(game_record.side_to_move, kWhite);
}

TEST_F(GameRecord, ResetStopsAtAnIllegalRecord) {
  Play({"e4", "e5", "Nf3"});
  // Slot 1 is overwritten in place while Nf3 stays in slot 2. The replay plays e4, fails on the
  // second record and stops there, so e5 is not on the board and the position is still consistent.
  WriteGameRecord(1, "Ke2");  // not a legal reply for Black
  testing::internal::CaptureStdout();
  Run(CommandReset, "reset 3");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR!  move Ke2 is illegal\n"), std::string::npos) << out;
  EXPECT_EQ(search_state.pos.board[E4], PAWN);
  EXPECT_EQ(search_state.pos.board[E7], -PAWN);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST_F(GameRecord, ForceReplacesTheLastHalfMove) {
  Play({"e4", "e5"});
  // The last half-move is Black's, so it is taken back and the new text is played and recorded for
  // Black in the same slot. Move number and side therefore end as they were, at move 2 with White
  // to move.
  Run(CommandForce, "force c5");
  EXPECT_EQ(Record(1), "c5");
  EXPECT_EQ(search_state.pos.board[C5], -PAWN);
  EXPECT_EQ(search_state.pos.board[E7], -PAWN);
  EXPECT_EQ(game_record.move_number, 2);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  const Position before = search_state.pos;
  testing::internal::CaptureStdout();
  // The old move has to be off the board before the new one can be judged, so a refused move means
  // putting c5 back. Record, number, side and board are all checked for that.
  Run(CommandForce, "force Qh5");  // not legal for Black in place of c5
  std::string out = testing::internal::GetCapturedStdout();
  // The take-back reports the clock once; putting the game back says nothing more.
  EXPECT_EQ(out, "NOTICE: 60 moves to next time control\nillegal move.\n");
  EXPECT_EQ(Record(1), "c5");
  EXPECT_EQ(game_record.move_number, 2);
  EXPECT_EQ(game_record.side_to_move, kWhite);
  EXPECT_EQ(std::memcmp(before.board, search_state.pos.board, sizeof before.board), 0);
  EXPECT_EQ(Captured(CommandForce, "force"), "usage:  force <move>\n");
  EXPECT_EQ(Run(CommandForce, "force e4") == 1, true);
  // A front end sends "force" without a move to stop the program from playing, so in xboard mode
  // the bare word sets force_mode and returns 3 where the console gets the usage line. SetUp does
  // not reset force_mode, hence the clean-up at the end.
  game_state.xboard_mode = true;
  EXPECT_EQ(Run(CommandForce, "force"), 3);
  EXPECT_TRUE(game_state.force_mode);
  game_state.xboard_mode = false;
  game_state.force_mode = false;
}

TEST_F(GameRecord, HistoryListsPairsAndMarksAnOpenMove) {
  Play({"e4", "e5", "Nf3", "Nc6", "Bb5"});
  // Five records leave move 3 without a reply, and its row ends in dots in the black column. Once
  // a6 fills slot 5 the same row is printed as a full pair.
  EXPECT_EQ(Captured(CommandHistory, "history"),
            "    white       black\n"
            "  1  e4          e5        \n"
            "  2  Nf3         Nc6       \n"
            "  3  Bb5       "
            "  ...\n");
  Play({"a6"});
  EXPECT_EQ(Captured(CommandHistory, "history"),
            "    white       black\n"
            "  1  e4          e5        \n"
            "  2  Nf3         Nc6       \n"
            "  3  Bb5         a6        \n");
}

TEST_F(GameRecord, MoveNumberAndResultCommands) {
  EXPECT_EQ(Captured(CommandMn, "mn 12"), "move number set to 12\n");
  EXPECT_EQ(game_record.move_number, 12);
  EXPECT_EQ(Captured(CommandMn, "mn"), "usage:  mn <move_number>\n");
  ResetPgnTags();
  // The cases share one tag and depend on their order. "2-0" is no result and leaves the "1-0" of
  // the case before it, and "result" without a value leaves "1/2-1/2" in the same way.
  struct Case {
    const char* line;
    const char* result;
  } cases[] = {{"result 1-0", "1-0"}, {"result 2-0", "1-0"}, {"result 1/2-1/2", "1/2-1/2"},
               {"result", "1/2-1/2"}, {"result 0-1", "0-1"}};
  for (const Case& c : cases) {
    Run(CommandResult, c.line);
    EXPECT_STREQ(pgn_tags.result, c.result) << c.line;
  }
}

// A lost game (by the program's colour) goes to result learning; a won, drawn or
// unknown one does not.
TEST_F(GameRecord, ResultLearnsOnlyFromALoss) {
  // The variable is static so that the lambda can set it without a capture, which lets the lambda
  // serve as a plain function pointer. The hook receives the losing side, 1 for White and 0 for
  // Black, so -1 can stand for "not called".
  static int learned_side = -1;
  game_loop_state.learning.learn_result = [](int side) { learned_side = side; };
  struct Case {
    int program_white;
    const char* line;
    int learned_side;  // -1: not called
  } cases[] = {{1, "result 0-1", 1},     {1, "result 1-0", -1}, {0, "result 1-0", 0},
               {0, "result 0-1", -1},    {1, "result 1/2-1/2", -1}, {0, "result 1/2-1/2", -1},
               {0, "result 1-0-1", -1},  {1, "result", -1}};
  for (const Case& c : cases) {
    learned_side = -1;
    game_state.program_plays_white = c.program_white;
    Run(CommandResult, c.line);
    EXPECT_EQ(learned_side, c.learned_side) << c.line << " program white " << c.program_white;
  }
  // The hook is global and would otherwise go on firing in later tests that set a result.
  game_loop_state.learning.learn_result = nullptr;
}

// "hint" shows the pondered move's text; the "none" of no prediction is shown at the
// console but not to a front end, which would take it for an illegal hint move.
TEST_F(GameRecord, HintShowsThePredictionText) {
  // The front-end rule covers only the word "none": a real prediction goes to both kinds of user,
  // promotion and check signs included, and an empty text prints nothing for either.
  struct Case {
    const char* text;
    bool xboard;
    const char* out;
  } cases[] = {{"none", false, "Hint: none\n"}, {"none", true, ""},        {"Nf3", false, "Hint: Nf3\n"},
               {"exd8=Q+", true, "Hint: exd8=Q+\n"}, {"", false, ""}};
  for (const Case& c : cases) {
    std::snprintf(hint_text, sizeof hint_text, "%s", c.text);
    game_state.xboard_mode = c.xboard;
    EXPECT_EQ(Captured(CommandHint, "hint"), c.out) << c.text << " " << c.xboard;
  }
  game_state.xboard_mode = false;
  std::snprintf(hint_text, sizeof hint_text, "none");
}

// Move numbers far past the game neither overflow nor make the file or the listings huge.
TEST_F(GameRecord, AbsurdMoveNumbersStayBounded) {
  Play({"e4", "e5", "Nf3"});
  // The number is held between 1 and 6000. Record slots are computed as about twice the move
  // number, so 2000000000 would overflow an int and point far beyond any real game.
  EXPECT_EQ(Captured(CommandMn, "mn 2000000000"), "move number set to 6000\n");
  EXPECT_EQ(Captured(CommandMn, "mn -5"), "move number set to 1\n");
  Run(CommandMn, "mn 2000000000");
  // The list follows the records and not the move number, so with the number at 6000 it still ends
  // at the open second move.
  EXPECT_EQ(Captured(CommandHistory, "history"),
            "    white       black\n  1  e4          e5        \n  2  Nf3       "
            "  ...\n");
  testing::internal::CaptureStdout();
  Run(CommandReset, "reset 2147483647");
  const std::string out = testing::internal::GetCapturedStdout();
  // The replay runs out of records after Nf3 and reads an empty text as the fourth move, which is
  // why the message has two blanks between "move" and "is". The count of 3 below shows that the
  // file was not padded up to the requested move.
  EXPECT_NE(out.find("ERROR!  move  is illegal"), std::string::npos) << out;
  EXPECT_EQ(search_state.pos.board[F3], KNIGHT);  // the whole recorded game was replayed
  EXPECT_EQ(StoredRecordCount(), 3);
}

TEST_F(GameRecord, DrawSettingWords) {
  struct Case {
    const char* line;
    bool accept;
    const char* reply;
  } cases[] = {{"draw accept", true, "accept draw offers\n"},
               {"draw decline", false, "decline draw offers\n"},
               {"draw acc", false, "usage: draw accept|decline\n"}};
  // An unknown word must leave the setting alone. "acc" comes after "decline", so a handler that
  // accepted the abbreviation would turn the setting on and be caught.
  for (const Case& c : cases) {
    EXPECT_EQ(Captured(CommandDraw, c.line), c.reply);
    EXPECT_EQ(play_settings.accept_draws, c.accept) << c.line;
  }
}

// A draw offer is taken when the program's draw value is at least its last score, from
// move 40 on with draw offers accepted, and only while the opponent's clock allows it.
TEST_F(GameRecord, DrawOffers) {
  // Two rows mark the exact limit at move 39: against a draw value of -300 a last score of -300 is
  // accepted and -299 is declined. The row at move 40 with offers switched off also declines at
  // -299, so the move number alone is not enough.
  struct Case {
    int move;
    bool accept;
    int last_score;
    int opponent_time;
    bool xboard;
    const char* reply;
    const char* result;
  } cases[] = {
      {40, true, -500, 180000, false, "Draw accepted.\n1/2-1/2 {Draw agreed}\n", "1/2-1/2"},
      {40, true, -500, 180000, true, "tellics draw\noffer draw\n", "1/2-1/2"},
      {39, true, -299, 180000, false, "Draw declined.\n", "*"},  // before move 40 a draw is -300
      {39, true, -300, 180000, false, "Draw accepted.\n1/2-1/2 {Draw agreed}\n", "1/2-1/2"},
      {40, false, -299, 180000, false, "Draw declined.\n", "*"},
      {40, true, -500, 999, false, "Draw declined.\n", "*"},  // opponent short of time
      {40, true, 500, 180000, true, "tellics decline\nDecline\n", "*"},
  };
  const int saved_score = search_state.last_iteration_score;
  const int saved_time = clock_settings.opponent_time_left;
  for (const Case& c : cases) {
    // The tag has to start at "*" for each case; a result left by an accepted offer would make the
    // following declined one look accepted.
    ResetPgnTags();
    game_record.move_number = c.move;
    play_settings.accept_draws = c.accept;
    search_state.last_iteration_score = c.last_score;
    clock_settings.opponent_time_left = c.opponent_time;
    game_state.xboard_mode = c.xboard;
    EXPECT_EQ(Captured(CommandDraw, "draw"), c.reply) << c.move << " " << c.last_score;
    EXPECT_STREQ(pgn_tags.result, c.result);
  }
  game_state.xboard_mode = false;
  play_settings.accept_draws = false;
  search_state.last_iteration_score = saved_score;
  clock_settings.opponent_time_left = saved_time;
}

TEST_F(GameRecord, PgnTagCommand) {
  ResetPgnTags();
  struct Case {
    const char* line;
    const char* usage;
  } cases[] = {{"pgn Event Club Open 2026", ""}, {"pgn WhiteElo 2400 extra", ""},
               {"pgn Round 7", ""},              {"pgn White Ann Smith", ""},
               {"pgn Annotator Someone", ""},    {"pgn Event", "usage:  pgn <tag> <value>\n"}};
  for (const Case& c : cases) EXPECT_EQ(Captured(CommandPgn, c.line), c.usage) << c.line;
  // Event and player names take all the remaining words, each followed by a blank, which explains
  // the trailing one. The rating takes only its first word, so "extra" is lost. An unknown tag
  // such as Annotator is passed over without a message, and a missing value prints the usage line.
  EXPECT_STREQ(pgn_tags.event, "Club Open 2026 ");
  EXPECT_STREQ(pgn_tags.white_elo, "2400");
  EXPECT_STREQ(pgn_tags.round, "7");
  EXPECT_STREQ(pgn_tags.white, "Ann Smith ");
  EXPECT_STREQ(pgn_tags.black, "Tolvak 15.20");
}

TEST_F(GameRecord, WordByWordMoveReader) {
  FILE* file = std::tmpfile();
  std::fputs("1. e4 e5 2.Nf3 ?? Kd5 Nc6 exit Bb5", file);
  std::rewind(file);
  // Skipping what is no move: e4, then e5 for Black, Nf3 for White.
  int side = kWhite;
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    int m = ReadNextMove(search_state, file, side, false);
    ASSERT_GT(m, 0);
    seen.push_back(MoveToSan(search_state, static_cast<Move>(m), 0, side));
    DoRootMove(search_state, static_cast<Move>(m), side);
    side = Flip(side);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"e4", "e5", "Nf3"}));
  // With accept-any, the non-move "??" and the illegal Kd5 come back as 0.
  EXPECT_EQ(ReadNextMove(search_state, file, kBlack, true), 0);
  EXPECT_EQ(ReadNextMove(search_state, file, kBlack, true), 0);
  EXPECT_GT(ReadNextMove(search_state, file, kBlack, true), 0);
  EXPECT_EQ(ReadNextMove(search_state, file, kWhite, true), -1);  // exit
  // The word "exit" gives -1 without closing the stream, so Bb5 behind it can still be read. The
  // end of the file gives the same -1, and a caller can't tell the two apart by the value.
  EXPECT_GT(ReadNextMove(search_state, file, kWhite, true), 0);
  EXPECT_EQ(ReadNextMove(search_state, file, kWhite, true), -1);  // end of file
  std::fclose(file);
}

TEST_F(GameRecord, GoSwapsNamesSoTheProgramPlaysTheSideToMove) {
  ResetPgnTags();
  // After the tag reset the program is named as Black while White is to move, so "go" has to
  // exchange the names. The second call finds the program already on the moving side and must not
  // swap them back.
  EXPECT_EQ(Run(CommandGo, "go"), -1);
  EXPECT_STREQ(pgn_tags.white, "Tolvak 15.20");
  EXPECT_STREQ(pgn_tags.black, "unknown");
  EXPECT_EQ(Run(CommandGo, "go"), -1);  // already the program's side
  EXPECT_STREQ(pgn_tags.white, "Tolvak 15.20");
}

// Mirroring twice gives the original board back, and every mirror is consistent.
TEST_F(GameRecord, FlipAndFlopAreInvolutions) {
  const char* positions[] = {
      "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq",
      "setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "setboard rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ",
  };
  for (const char* line : positions) {
    SCOPED_TRACE(line);
    Run(CommandSetboard, line);
    const Position original = search_state.pos;
    for (auto mirror : {CommandFlip, CommandFlop}) {
      Run(mirror, "mirror");
      EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
      // The board must differ after one mirror; otherwise a command that did nothing would pass
      // the check after the second.
      EXPECT_NE(std::memcmp(original.board, search_state.pos.board, sizeof original.board), 0);
      Run(mirror, "mirror");
      // Only the squares are compared. Flop may drop castling rights on the way, and those don't
      // come back with the second mirror.
      EXPECT_EQ(std::memcmp(original.board, search_state.pos.board, sizeof original.board), 0);
      EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
    }
  }
}

// A mirrored castling right would have no king and rook behind it; it is dropped.
TEST_F(GameRecord, MirrorDropsRightsThatNoLongerFit) {
  Run(CommandSetboard, "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq");
  Run(CommandFlop, "flop");  // kings to d1/d8
  EXPECT_EQ(search_state.ply_state[0].castle_white, 0);
  EXPECT_EQ(search_state.ply_state[0].castle_black, 0);
  Run(CommandSetboard, "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq");
  Run(CommandFlip, "flip");  // colours change places; the rights of each side still fit
  // The value 3 stands for both castling rights of a side. Flip leaves each king on the e-file
  // with its rooks in the corners, while flop moves the king to the d-file, where no right can
  // hold.
  EXPECT_EQ(search_state.ply_state[0].castle_white, 3);
  EXPECT_EQ(search_state.ply_state[0].castle_black, 3);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST_F(GameRecord, MirroredTreesMatchWithoutCastling) {
  Run(CommandSetboard, "setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -");
  // The position has no castling rights, so flop loses nothing and the trees must agree. After the
  // flip the colours have changed places, and the count has to be taken for Black to reach the
  // same tree.
  const uint64_t tree = Perft(4, kWhite);
  EXPECT_EQ(tree, 46255u);  // 14 + 191 + 2812 + 43238, the cumulative count
  Run(CommandFlop, "flop");
  EXPECT_EQ(Perft(4, kWhite), tree);
  Run(CommandFlip, "flip");
  EXPECT_EQ(Perft(4, kBlack), tree);
}

TEST_F(GameRecord, SetupTextOfPositions) {
  struct Case {
    const char* setboard;
    const char* text;
    const char* fen;
  } cases[] = {
      {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
       "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR/ w KQkq",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"setboard 4k3/8/8/8/8/8/8/4K2R w K", "4k///////4K2R/ w K", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
      // No black pawn can take on e3, so the square is dropped.
      {"setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
       "rnbqkbnr/pppppppp///4P//PPPP1PPP/RNBQKBNR/ b KQkq",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"setboard 8/8/8/3pP3/8/8/8/K6k w - d6", "///3pP////K6k/ w  d6", "8/8/8/3pP3/8/8/8/K6k w - d6 0 1"},
      {"setboard 7k/8/8/8/8/8/8/K7 w -", "7k///////K/ w ", "7k/8/8/8/8/8/8/K7 w - - 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setboard);
    Run(CommandSetboard, c.setboard);
    // The set-up text leaves out trailing empty squares and writes an empty rank as its slash
    // alone, so "4k3" becomes "4k" and "4K2R" stays whole. Missing rights leave just a blank,
    // which gives the two blanks before "d6". The stored start text must be identical, since
    // resets and replays are built on it.
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(std::string(game_record.start_position_text), c.text);
    char fen[160];
    // The conversion puts back what the short form leaves out: "4k" is filled up with 3, an empty
    // rank becomes 8, and missing rights or en-passant square become dashes.
    ASSERT_TRUE(
        StartTextToFen(game_record.start_position_text, game_record.side_to_move, 1, fen, sizeof fen));
    EXPECT_STREQ(fen, c.fen);
  }
}

// Every set-up survives the trip through the stored start text: loading the text
// again gives the same board, rights and en-passant square.
TEST_F(GameRecord, StartTextRoundTrip) {
  const char* lines[] = {
      "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq",
      "setboard r3k2r/8/8/8/8/8/8/R3K2R w Kq",
      "setboard 8/8/8/3pP3/8/8/8/K6k w - d6",
      "setboard rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6",
      "setboard 4k3/8/8/8/8/8/8/4K3 b -",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Run(CommandSetboard, line);
    // Copies are needed because the reset below overwrites both the board and the state at ply 0.
    const Position pos = search_state.pos;
    const PlyState ps = search_state.ply_state[0];
    ResetToStartPosition(search_state);
    EXPECT_EQ(std::memcmp(pos.board, search_state.pos.board, sizeof pos.board), 0);
    EXPECT_EQ(ps.castle_white, search_state.ply_state[0].castle_white);
    EXPECT_EQ(ps.castle_black, search_state.ply_state[0].castle_black);
    EXPECT_EQ(ps.ep_square, search_state.ply_state[0].ep_square);
    EXPECT_EQ(pos.hash_key, search_state.pos.hash_key);
  }
}

// A placement that does not fit is refused and the game goes on as it was.
TEST_F(GameRecord, RefusedSetupChangesNothing) {
  Play({"e4", "e5", "Nf3"});
  const Position before = search_state.pos;
  // Both placements need nine squares on the first rank given: 4 + 4 + 1 in one and nine letters
  // in the other. The refusal has to come before the record, the start text or the board is
  // touched, and each of them is checked.
  for (const char* line : {"setboard 44P/8/8/8/8/8/8/8 w", "setboard rnbqkbnrr/8/8/8/8/8/8/8 w"}) {
    testing::internal::CaptureStdout();
    Run(CommandSetboard, line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "more than 8 squares on one rank\n");
    EXPECT_EQ(std::memcmp(&before, &search_state.pos, sizeof before), 0);
    EXPECT_EQ(game_record.move_number, 2);
    EXPECT_EQ(game_record.side_to_move, kBlack);
    EXPECT_EQ(GameRecordCount(), 3);
    EXPECT_STREQ(game_record.start_position_text, "");
  }
}

TEST_F(GameRecord, SetboardWithBlackToMoveRecordsAPass) {
  Run(CommandSetboard, "setboard 4k3/8/8/8/8/8/4P3/4K3 b -");
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(game_record.move_number, 1);
  EXPECT_EQ(Record(0), "pass");
  EXPECT_STREQ(game_record.start_position_text, "4k//////4P/4K/ b ");
  // Replaying the record from the stored start reaches the same position.
  Play({"Kd7", "e4"});
  const Position before = search_state.pos;
  // The pass in slot 0 keeps the parity right: Kd7 is in slot 1 as a Black move and e4 in slot 2
  // as White's. The replay has to take the pass along, or Kd7 would be tried for White.
  ReplayGame(search_state, GameRecordCount(), true);
  EXPECT_EQ(std::memcmp(before.board, search_state.pos.board, sizeof before.board), 0);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  EXPECT_EQ(game_record.move_number, 2);
}

TEST_F(GameRecord, ParseMoveTextCases) {
  struct Case {
    const char* text;
    int expected;  // -1 exit, 0 no move, 1 a move
  } cases[] = {
      {"e4", 1}, {"12.Nf3", 1}, {"1...e4", 1}, {"1-0", 0}, {"0-1", 0}, {"1/2-1/2", 0}, {"*", 0},
      {"...", 0}, {"$1", 0},    {"exit", -1},  {"12.exit", -1}, {"Ke2", 0}, {"xyz", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    int r = ParseMoveText(search_state, c.text, 0, kWhite);
    // A legal move comes back as its positive encoded value, which is folded to 1 here; 0 and -1
    // are compared as they are. "12.exit" gives -1 because the move number is stripped before the
    // word is looked at, and Ke2 gives 0 because White's own pawn is on that square.
    EXPECT_EQ(r > 0 ? 1 : r, c.expected) << c.text;
  }
}

// The editor reads its words through the console input path.
class Editor : public GameRecord {
 protected:
  // Runs one editing session on the given words and keeps its console output in output_. The words
  // go into the pipe before anyone reads, so they must fit the pipe's buffer or the write would
  // block. Closing the write end first lets the editor see the end of input, and input is switched
  // back to descriptor 0 before the read end closes.
  void Feed(const std::string& words) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], words.data(), words.size()), static_cast<ssize_t>(words.size()));
    close(fds[1]);
    ResetInputForTest(fds[0]);
    testing::internal::CaptureStdout();
    Run(CommandEdit, "edit");
    output_ = testing::internal::GetCapturedStdout();
    ResetInputForTest(0);
    close(fds[0]);
  }
  std::string output_;
};

TEST_F(Editor, CastlingRightsFollowKingsAndRooks) {
  // Here "#" clears the board, "c" changes the colour being placed and "." ends the session, which
  // starts with White. A king on e1 with a rook on a1 alone gives the value 2, the queen's side
  // right, written as "Q" in the start text.
  Feed("#\nKe1\nRa1\nc\nKe8\n.\n");
  EXPECT_EQ(search_state.ply_state[0].castle_white, 2);
  EXPECT_EQ(search_state.ply_state[0].castle_black, 0);
  EXPECT_EQ(search_state.pos.board[E8], -KING);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
  EXPECT_STREQ(game_record.start_position_text, "4k///////R3K/ w Q");
}

TEST_F(Editor, FullInitialSetupGivesAllRightsShuffledGivesNone) {
  Feed("#\nRa1\nNb1\nBc1\nQd1\nKe1\nBf1\nNg1\nRh1\na2\nb2\nc2\nd2\ne2\nf2\ng2\nh2\n"
       "black\nRa8\nNb8\nBc8\nQd8\nKe8\nBf8\nNg8\nRh8\na7\nb7\nc7\nd7\ne7\nf7\ng7\nh7\nend\n");
  EXPECT_EQ(search_state.ply_state[0].castle_white, 3);
  EXPECT_EQ(search_state.ply_state[0].castle_black, 3);
  // The count is cumulative, 20 + 400 + 8902, the known figures for the initial position. It
  // confirms that the edited board plays like the real one, rights included.
  EXPECT_EQ(Perft(3, kWhite), 9322u);
  // Knights and bishops exchanged: all home ranks full but not the initial arrangement.
  Feed("Bb1\nNc1\nBg1\nNf1\nc\nBb8\nNc8\nBg8\nNf8\n.\n");
  // The kings and rooks have not moved, so it is the shuffled minor pieces alone that cost both
  // sides their rights.
  EXPECT_EQ(search_state.ply_state[0].castle_white, 0);
  EXPECT_EQ(search_state.ply_state[0].castle_black, 0);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST_F(Editor, WordsAndTheirMessages) {
  // A bare square places a pawn of the current colour and "x" empties a square. Letters count by
  // case, so "k" is no king. Each bad word is reported or passed over and the session goes on,
  // which is why the pieces placed earlier are still there at the end.
  Feed("e4\nxd2\nc\nxd7\nPe5\nZz9\nk\nKi9\nqueen\ni9\n.\n");
  EXPECT_EQ(search_state.pos.board[E4], PAWN);
  EXPECT_EQ(search_state.pos.board[D2], EMPTY);
  EXPECT_EQ(search_state.pos.board[D7], EMPTY);
  EXPECT_EQ(search_state.pos.board[E5], -PAWN);
  EXPECT_NE(output_.find("unrecognized piece k\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("unrecognized square Ki9\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("unrecognized piece queen\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("unrecognized square i9\n"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("Zz9"), std::string::npos) << output_;
}

TEST_F(Editor, EndOfInputFinishesAsADotWould) {
  Feed("#\nKe1\nc\nKe8\n");
  EXPECT_EQ(search_state.pos.board[E1], KING);
  EXPECT_EQ(search_state.pos.board[E8], -KING);
  EXPECT_EQ(search_state.pos.board[D1], EMPTY);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST_F(Editor, UnplayablePositionsAreRefusedAndTheOldOneKept) {
  // Each edit would leave a position the game cannot go on from.
  const char* const kEdits[] = {
      "#\nKe1\n.\n",                // no black king
      "Kd1\n.\n",                    // two white kings
      "Pa1\n.\n",                    // a pawn on the first rank
      "#\nKe1\nc\nKe8\nc\nQe2\n.\n",  // White to move while Black's king is in check
  };
  // The bound is the number of entries in kEdits and has to grow with them. Every round starts
  // from the initial position, so one set of checks fits all edits: the queen on d1 would be gone
  // after "Kd1" and the rook on a1 after "Pa1".
  for (int i = 0; i < 4; ++i) {
    ResetToStartPosition(search_state);
    Feed(kEdits[i]);
    EXPECT_EQ(search_state.pos.board[E1], KING) << kEdits[i];
    EXPECT_EQ(search_state.pos.board[D1], QUEEN) << kEdits[i];
    EXPECT_EQ(search_state.pos.board[A1], ROOK) << kEdits[i];
    EXPECT_EQ(search_state.pos.board[E8], -KING) << kEdits[i];
    EXPECT_EQ(CountPositionErrors(search_state, 0), 0) << kEdits[i];
    EXPECT_NE(output_.find("the position before editing is kept."), std::string::npos) << kEdits[i];
  }
}

}  // namespace
}  // namespace tolvak
