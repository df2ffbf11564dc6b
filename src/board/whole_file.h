// A file written whole or not at all: a failed write (a full disk, a file size limit)
// never leaves a damaged or empty file where a good one stood. Any saving code can use
// it; it knows nothing about what is written.
#pragma once
#include <cstdio>

namespace tolvak {

struct WholeFileWriter {
  FILE* file = nullptr;  // write through this between Begin and Finish
  int error = 0;         // errno of the first failure, 0 while all went well
  char target[4096];     // the file that is replaced
  char temp[4096];       // the file written first; empty when writing straight to target
};

// Opens `name` for writing. A regular file, or one that does not exist yet, is written to
// a temporary file in the same folder (a symbolic link is followed, so the link stays);
// anything else (/dev/full, a pipe, a terminal) is written directly. False when nothing
// could be opened (w.error tells why); nothing has changed on disk then.
bool BeginWholeFile(WholeFileWriter& w, const char* name);
// Flushes, syncs and closes; only when every write succeeded does the temporary file take
// the target's place. False (w.error set) when anything failed: the old file is left as
// it was and the temporary file removed.
bool FinishWholeFile(WholeFileWriter& w);

}  // namespace tolvak
