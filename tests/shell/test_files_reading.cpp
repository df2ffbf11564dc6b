// Reading games: move words as game files write them, long lines, and which tags a
// "read" keeps; the editor's answer to a blank line; "load" finding its set-up line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/game_files.h"
#include "shell/game_state.h"
#include "search/worker.h"

namespace tolvak {
namespace {

class FilesReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeTables(); }

  void SetUp() override {
    open_files.game_move_file = std::tmpfile();
    ASSERT_NE(open_files.game_move_file, nullptr);
    game_record.start_position_text[0] = '\0';
    ResetToStartPosition(search_state);
    game_record.side_to_move = kWhite;
    game_record.move_number = 1;
    game_state.xboard_mode = false;
    ResetPgnTags();
    char name[] = "/tmp/tolvak_files_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    std::fclose(open_files.game_move_file);
    open_files.game_move_file = nullptr;
    std::remove(path_.c_str());
  }

  void WriteFile(const std::string& text) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  static int Run(int (*handler)(Position&), const std::string& line) {
    std::snprintf(command_line_buffer, kLineSize, "%s", line.c_str());
    SplitArguments(command_line_buffer, " \t;=/");
    return handler(search_state.pos);
  }

  // "read" (or "reada") of the file, its console output returned.
  std::string Read(const char* command = "read") const {
    testing::internal::CaptureStdout();
    Run(CommandRead, std::string(command) + " " + path_);
    return testing::internal::GetCapturedStdout();
  }

  static std::vector<std::string> Records() {
    std::vector<std::string> records;
    char text[32];
    for (int k = 0; k < GameRecordCount(); ++k) records.push_back(ReadGameRecord(k, text, sizeof text) ? text : "");
    return records;
  }

  std::string path_;
};

TEST_F(FilesReading, MoveWordsAsGameFilesWriteThem) {
  struct Case {
    const char* setup;  // position to read the word in ("" = the initial position)
    const char* text;
    const char* san;  // the move it must name, nullptr for none
  } cases[] = {
      {"", "Nf3!", "Nf3"},
      {"", "e4!?", "e4"},
      {"", "12.d4?!", "d4"},
      {"", "1...e4??", "e4"},
      {"", "Nf3!!", "Nf3"},
      {"", "?", nullptr},
      {"", "!", nullptr},
      {"", "1-0", nullptr},
      {"", "0-1", nullptr},
      {"", "e4!x", nullptr},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "0-0", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "12.0-0", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "12.0-0-0", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "0-0-0!", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "O-O?", "O-O"},
      {"5k2/8/8/8/8/8/8/4K2R w K", "0-0+", "O-O"},
      {"5k2/8/8/8/8/8/8/4K2R w K", "12...0-0+", "O-O"},
  };
  for (const Case& c : cases) {
    if (c.setup[0] != '\0') {
      testing::internal::CaptureStdout();
      Run(CommandSetboard, std::string("setboard ") + c.setup);
      testing::internal::GetCapturedStdout();
    } else {
      ResetToStartPosition(search_state);
      game_record.side_to_move = kWhite;
    }
    const int m = ParseMoveText(search_state, c.text, 0, game_record.side_to_move);
    if (c.san == nullptr) {
      EXPECT_EQ(m, 0) << c.text;
    } else {
      ASSERT_GT(m, 0) << c.text;
      EXPECT_STREQ(MoveToSan(search_state, static_cast<Move>(m), 0, game_record.side_to_move), c.san)
          << c.text;
    }
  }
}

// The word-by-word reader takes the words of game text the same way.
TEST_F(FilesReading, WordByWordReaderTakesGameTextWords) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("1.e4! e5?! 2.Nf3 Nc6 3.Bc4 Bc5 4.0-0 ?? 4...Nf6!! exit", file);
  std::rewind(file);
  std::vector<std::string> seen;
  for (int m; (m = ReadNextMove(search_state, file, game_record.side_to_move, false)) > 0;) {
    seen.push_back(MoveToSan(search_state, static_cast<Move>(m), 0, game_record.side_to_move));
    DoRootMove(search_state, static_cast<Move>(m), game_record.side_to_move);
    game_record.side_to_move = Flip(game_record.side_to_move);
  }
  std::fclose(file);
  EXPECT_EQ(seen, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "Nf6"}));
}

// Databases write a game's move text on one line; however the line falls against the
// reader's buffer, every move is read and none is split.
TEST_F(FilesReading, MoveTextOnOneLongLine) {
  std::string moves;
  for (int n = 1; n <= 100; ++n) moves += std::to_string(n) + (n % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
  ASSERT_GT(moves.size(), 2u * kLineSize);
  for (int pad = 0; pad < 12; ++pad) {
    WriteFile("[Event \"long\"]\n\n" + std::string(static_cast<size_t>(pad), ' ') + moves + "1/2-1/2\n");
    Read();
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 200u) << pad;
    for (size_t k = 0; k < records.size(); ++k) {
      const char* want = (k / 2) % 2 == 0 ? (k % 2 == 0 ? "Nf3" : "Nf6") : (k % 2 == 0 ? "Ng1" : "Ng8");
      ASSERT_EQ(records[k], want) << "pad " << pad << " record " << k;
    }
    EXPECT_EQ(game_record.move_number, 101);
    EXPECT_STREQ(pgn_tags.result, "1/2-1/2");
  }
}

// The rest of an overlong tag line is dropped, not read as move text.
TEST_F(FilesReading, OverlongTagLineIsCut) {
  WriteFile("[Annotator \"" + std::string(600, 'a') + " e4 d4\"]\n[White \"Zed\"]\n\n1. Nf3 d5 *\n");
  Read();
  EXPECT_EQ(Records(), (std::vector<std::string>{"Nf3", "d5"}));
  EXPECT_STREQ(pgn_tags.white, "Zed");
}

// Tags the file does not give stay as they were set ("pgn", the rc-file); the result of
// the game that was on the board does not.
TEST_F(FilesReading, ReadKeepsTagsTheFileLeavesOut) {
  Run(CommandPgn, "pgn Event Club Open");
  Run(CommandPgn, "pgn WhiteElo 2100");
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "1-0");
  WriteFile("[White \"Ann\"]\n\n1. e4 e5\n");
  Read();
  EXPECT_STREQ(pgn_tags.event, "Club Open ");
  EXPECT_STREQ(pgn_tags.white_elo, "2100");
  EXPECT_STREQ(pgn_tags.white, "Ann");
  EXPECT_STREQ(pgn_tags.result, "*");
  // Appending keeps the result as it stands.
  SetPgnTag(pgn_tags.result, sizeof pgn_tags.result, "0-1");
  WriteFile("2. Nf3\n");
  Read("reada");
  EXPECT_STREQ(pgn_tags.result, "0-1");
  EXPECT_EQ(Records(), (std::vector<std::string>{"e4", "e5", "Nf3"}));
}

TEST_F(FilesReading, LoadFindsTheSetupAfterItsTitle) {
  WriteFile("title;first\nsetboard 4k3/8/8/8/8/8/8/R3K3 w Q\n"
            "title second problem\r\nsolution e4\nsetboard;4k3/8/8/8/8/8/8/4K2R b K\r\n");
  testing::internal::CaptureStdout();
  Run(CommandLoad, "load " + path_ + " second");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(search_state.pos.board[H1], ROOK);
  EXPECT_EQ(game_record.side_to_move, kBlack);
  testing::internal::CaptureStdout();
  Run(CommandLoad, "load " + path_ + " first");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(search_state.pos.board[A1], ROOK);
  EXPECT_EQ(game_record.side_to_move, kWhite);
}

// The editor reads its words through the console input path; a blank line is a word
// like any other that is not an editor word.
TEST_F(FilesReading, EditorAnswersABlankLine) {
  const std::string words = "#\n\n \nKe1\nc\nKe8\ne4\n.\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], words.data(), words.size()), static_cast<ssize_t>(words.size()));
  close(fds[1]);
  ResetInputForTest(fds[0]);
  testing::internal::CaptureStdout();
  Run(CommandEdit, "edit");
  const std::string output = testing::internal::GetCapturedStdout();
  ResetInputForTest(0);
  close(fds[0]);
  EXPECT_EQ(output, "unrecognized piece \nunrecognized piece \n");
  EXPECT_EQ(search_state.pos.board[E4], -PAWN);
}

// A set-up with Black to move starts the game record with a pass; an en-passant capture
// the set-up gives Black must survive it, also when the game is replayed from its start.
TEST_F(FilesReading, SetupWithBlackToMoveKeepsItsEnPassantCapture) {
  for (const char* line : {"setboard r3k3/8/8/8/4Pp2/8/8/4K2R b Kq e3", "setboard 4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"}) {
    Run(CommandSetboard, line);
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(game_record.side_to_move, kBlack) << line;
      EXPECT_EQ(search_state.ply_state[0].ep_square, E3) << line;
      EXPECT_EQ(CountPositionErrors(search_state, 0), 0) << line;
      const Move m = ParseMove(search_state, "xe3", 0, kBlack, true);
      ASSERT_NE(m, 0u) << line;
      EXPECT_EQ(MoveCaptured(m), PAWN) << line;
      ASSERT_EQ(search_state.rep_count[kBlack], 1) << line;
      EXPECT_EQ(search_state.rep_list[kBlack][0], search_state.pos.hash_key) << line;
      ReplayGame(search_state, GameRecordCount(), true);
    }
  }
}

// "savepos" may come in while the program thinks or ponders, when the board holds a
// position of the search tree: the game position is written.
TEST_F(FilesReading, SaveposDuringASearchWritesTheGamePosition) {
  Run(CommandSetboard, "setboard r3k3/8/8/8/4Pp2/8/8/4K2R b Kq e3");
  game_state.display_position = search_state.pos;
  const std::string want = "setboard r3k////4Pp///4K2R/ b Kq e3\nFEN save complete.\n";
  for (bool* flag : {&game_state.thinking, &game_state.pondering}) {
    // A search move made on the board: the king steps aside.
    search_state.pos.board[E8] = EMPTY;
    search_state.pos.board[D8] = -KING;
    *flag = true;
    testing::internal::CaptureStdout();
    Run(CommandSavepos, "savepos");
    const std::string during = testing::internal::GetCapturedStdout();
    *flag = false;
    EXPECT_EQ(during, want);
    search_state.pos = game_state.display_position;
  }
  testing::internal::CaptureStdout();
  Run(CommandSavepos, "savepos");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

}  // namespace
}  // namespace tolvak
