// Whole-word checks in front of the shell's number readers.
#include "shell/numeric_args.h"

#include "shell/console.h"

namespace tolvak {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past an optional sign and a run of digits; *digits tells whether there were any.
const char* SkipSignedDigits(const char* p, bool* digits) {
  if (*p == '-' || *p == '+') p++;
  const char* start = p;
  while (IsDigit(*p)) p++;
  *digits = p != start;
  return p;
}

}  // namespace

bool ReadIntArg(const char* word, int* value) {
  if (!word) return false;
  bool digits = false;
  const char* end = SkipSignedDigits(word, &digits);
  if (!digits || *end) return false;
  *value = ParseInt(word);
  return true;
}

bool ReadDecimalArg(const char* word, double* value) {
  if (!word) return false;
  bool digits = false;
  const char* p = SkipSignedDigits(word, &digits);
  if (*p == '.') {
    const char* fraction = ++p;
    while (IsDigit(*p)) p++;
    digits = digits || p != fraction;
  }
  if (!digits || *p) return false;
  *value = ParseDecimal(word);
  return true;
}

bool ReadClockArg(const char* word, int* value) {
  if (!word || !IsDigit(*word)) return false;
  for (const char* p = word; *p; p++)
    if (!IsDigit(*p) && *p != ':') return false;
  *value = ParseClockTime(word);
  return true;
}

}  // namespace tolvak
