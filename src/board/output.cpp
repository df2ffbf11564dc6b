/*
 * Formats messages and hands them to a replaceable sink, while console text bypasses the sink and
 * goes straight to standard output. Sink and display hook are shared by the whole program.
 */
#include "board/output.h"

#include <cstdarg>
#include <cstdio>

namespace tolvak {
namespace {

void DefaultSink(int, const char* text) {
  // The text is already formatted, so a percent sign in it must not be interpreted again.
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void NoBoardDisplay(bool) {}

MessageSink message_sink = DefaultSink;
BoardDisplayHook board_display_hook = NoBoardDisplay;

}  // namespace

int display_option_mask = 4095;

void PrintMessage(int message_class, const char* format, ...) {
  // Messages longer than this are cut; no message of the program comes near it.
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  message_sink(message_class, text);
}

void ConsolePrint(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  std::fflush(stdout);
}

// Null restores the default, so PrintMessage can call the pointer untested.
void SetMessageSink(MessageSink sink) { message_sink = sink ? sink : DefaultSink; }
void SetBoardDisplayHook(BoardDisplayHook hook) { board_display_hook = hook ? hook : NoBoardDisplay; }
void ShowBoardForDiagnostics(bool to_log) { board_display_hook(to_log); }

}  // namespace tolvak
