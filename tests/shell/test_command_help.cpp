// "help <command>": every command of the interpreter's table has a short help, and
// "help" shows it for any command word that is not one of the long topics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/search_state.h"
#include "shell/commands.h"
#include "shell/console.h"

#include "support/run_line.h"
#include "search/worker.h"

namespace tolvak {
namespace {

// Whether `word` is one of the "|"-separated words at the start of a usage line.
bool UsageNames(const char* usage, const std::string& word) {
  const std::string names(usage, std::strcspn(usage, " "));
  size_t start = 0;
  for (;;) {
    const size_t bar = names.find('|', start);
    if (names.substr(start, bar == std::string::npos ? std::string::npos : bar - start) == word) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

TEST(CommandHelp, EveryCommandOfTheTableHasItsOwnHelp) {
  ASSERT_GT(CommandTableSize(), 0);
  for (int i = 0; i < CommandTableSize(); i++) {
    for (int k = 0; const char* word = CommandTableWord(i, k); k++) {
      const CommandHelpText help = HelpForCommand(word);
      ASSERT_NE(help.usage, nullptr) << word;
      ASSERT_NE(help.text, nullptr) << word;
      EXPECT_TRUE(UsageNames(help.usage, word)) << word << ": " << help.usage;
      const size_t n = std::strlen(help.text);
      EXPECT_GT(n, 4u) << word;
      EXPECT_EQ(help.text[n - 1], '.') << word << ": a sentence";
    }
  }
  EXPECT_EQ(HelpForCommand("e4").usage, nullptr);
}

class HelpCommand : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTables();
    InstallConsole();
    ResetToStartPosition(search_state);
  }
};

TEST_F(HelpCommand, ShowsTheShortHelpOfACommand) {
  // The long topics keep their pages; these are the ones without a pause.
  const char* topics[] = {"analyze", "annotate", "display", "edit", "list", "pgn", "test", "time"};
  for (int i = 0; i < CommandTableSize(); i++) {
    const char* word = CommandTableWord(i, 0);
    bool topic = false;
    for (const char* t : topics) topic = topic || std::strcmp(word, t) == 0;
    if (topic || std::strcmp(word, "book") == 0 || std::strcmp(word, "setboard") == 0) continue;
    const CommandHelpText help = HelpForCommand(word);
    EXPECT_EQ(RunLine(std::string("help ") + word).out, std::string(help.usage) + "\n        " + help.text + "\n")
        << word;
  }
  EXPECT_EQ(RunLine("help st").out,
            "st <seconds>\n        sets the absolute search time per move (fractions to 0.01; 0: none).\n");
  // An abbreviation selects what the interpreter would run.
  EXPECT_EQ(RunLine("help q").out, "end|quit\n        ends the program.\n");
  EXPECT_NE(RunLine("help time").out.find("        time 60/30/sd/30\n"), std::string::npos);
  EXPECT_EQ(RunLine("help display").out.rfind("display changes   -> display variation when it changes.\n", 0), 0u);
  EXPECT_EQ(RunLine("help xyz").out, "no help available for that command\n");
  // The rc-file is read as "tolvak.rc", or ".tolvakrc" when that is missing.
  for (const char* page : {"help list", "help pgn"}) {
    const std::string out = RunLine(page).out;
    EXPECT_NE(out.find("\"tolvak.rc\" (or \".tolvakrc\""), std::string::npos) << out;
  }
}

TEST_F(HelpCommand, ShowsTheHelpOfTheEpdCommands) {
  // The summary lists epdhelp; these words run through the epd table, not the interpreter's.
  const struct {
    const char* line;
    const char* starts;
  } cases[] = {
      {"help epdhelp", "epdhelp: Display available epdglue commands\n\nThis command takes no parameters."},
      {"help epdcert", "epdcert: Try to display a certain evaluation\n\n"},
      {"help epdlrec", "epdlrec: Load a selected EPD record from a file\n\n"},
      {"help epdxyz", "no help available for that command\n"},
      {"help epd", "no help available for that command\n"},
  };
  for (const auto& c : cases) {
    const std::string out = RunLine(c.line).out;
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << c.line << ":\n" << out;
  }
}

}  // namespace
}  // namespace tolvak
