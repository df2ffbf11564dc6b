// Runs one command line through the interpreter and captures what it prints.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/search_state.h"
#include "shell/commands.h"
#include "search/worker.h"

namespace tolvak {

struct Result {
  int code;
  std::string out;
};

inline Result RunLine(const std::string& line) {
  std::snprintf(command_line_buffer, kLineSize, "%s", line.c_str());
  testing::internal::CaptureStdout();
  const int code = ExecuteCommand(search_state.pos);
  return {code, testing::internal::GetCapturedStdout()};
}

}  // namespace tolvak
