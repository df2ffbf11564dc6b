// The one output routine for messages. The console program filters by the display
// options and copies to the log; the engine library reports to its host instead.
// Both install their own sink; the core only formats.
#pragma once
#include <cstdio>

namespace tolvak {

// Message classes: a message is shown when class & display_option_mask != 0.
constexpr int kMsgTime = 1;
constexpr int kMsgChanges = 2;
constexpr int kMsgVariation = 4;
constexpr int kMsgStats = 8;
constexpr int kMsgExtStats = 16;
constexpr int kMsgMoves = 32;
constexpr int kMsgMoveNum = 64;
constexpr int kMsgGeneral = 128;
constexpr int kMsgAlways = 4095;

// The display options (bits 0-7; bits 8-11 are never cleared). Initially 4095.
extern int display_option_mask;

void PrintMessage(int message_class, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text that goes straight to the console (usage lines, CheckPosition's pictures).
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where formatted messages go; the default writes every class to standard output.
using MessageSink = void (*)(int message_class, const char* text);
void SetMessageSink(MessageSink sink);

// Board display hook used by diagnostics (captured king, failed position check):
// to_log = true writes into the log file, false onto the console. Default: no-op.
using BoardDisplayHook = void (*)(bool to_log);
void SetBoardDisplayHook(BoardDisplayHook hook);
void ShowBoardForDiagnostics(bool to_log);

}  // namespace tolvak
