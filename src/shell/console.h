// Console input and output: the message sink with its log copy, the pending input
// buffer and line reader, the non-blocking input test, and small text parsers.
#pragma once
#include <cstdint>
#include <cstdio>

namespace tolvak {

constexpr int kPendingSize = 512;  // pending input buffer, NUL included

extern bool ansi_highlighting;
extern int alarm_character;  // 7 = bell, 0 = none
extern bool batch_mode;
extern char log_file_path[160];  // path of the open log, for "log n"

// Installs the shell's message sink and turns on the polling of the console's input
// during a search. Called once by Main.
void InstallConsole();
// The console search listener's input question: InputAvailable once the console is
// installed, never before.
bool ConsoleInputWaiting();

// The message sink: console by display option, log copy under the logging rule.
void ShellMessageSink(int message_class, const char* text);

// Call after writing and flushing the log or the game move file: the first failed write
// to each (a full disk) is reported on the console, once; play goes on.
void CheckFileWrite(FILE* file);

// Input stream: standard input, or a file named by "input" (or the rc-file).
// SetInputFile takes ownership of an open descriptor; UseStandardInput closes it.
void SetInputFile(int fd);
void UseStandardInput();
bool InputIsConsole();  // the input stream is standard input
// Opens a command file for reading: the descriptor, -1 when it cannot be opened,
// -2 when it is a directory (which would fail only at the first read).
int OpenCommandFile(const char* name);

// One raw read into the pending buffer; false at end of input (back to stdin).
bool FillPendingInput();
// Discards pending raw input (the "exit" command).
void ClearPendingInput();
// Hands the raw input read but not yet taken as lines to a reader of its own (UCI
// mode, whose lines may be longer than a console line): copies at most size bytes
// into out, empties the buffer and returns the count.
int TakePendingInput(char* out, int size);
// 1 a line was taken into line (kLineSize bytes), 0 none ready (not waiting),
// -1 end of input.
int ReadInputLine(bool wait, char* line);
// Non-zero when a line is (or may be) waiting; never blocks.
int InputAvailable();
// The same test for console input redirected from a file or a pipe too, which
// InputAvailable leaves for after the search.
int PollInput();

// Base-60 time text ("30", "1:30", "1:30:00") to a count of its smallest unit;
// other characters are reported and skipped. Saturates instead of overflowing.
int ParseClockTime(const char* text);

// Leading decimal integer of text (sign allowed), clamped to the int range; 0 if none.
int ParseInt(const char* text);
// Leading decimal number of text ("0.5", "2", "-1.25"), 0 if none; never locale-bound.
double ParseDecimal(const char* text);

// Reverse video on/off: the terminal codes to place in a formatted line, "" when
// highlighting is off or standard output is no terminal.
const char* HighlightOn();
const char* HighlightOff();

// Test seams: reset the reader to a pristine state on the given descriptor.
void ResetInputForTest(int fd);

}  // namespace tolvak
