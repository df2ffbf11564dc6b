// Numbers typed as command arguments. A word is taken only when all of it is a
// number of the kind asked for; anything else is refused, so that a command can
// answer with its usage line and change nothing (a stray word must not become 0).
// The value of an accepted word is the one ParseInt, ParseDecimal and
// ParseClockTime give, so the numbers front ends send read exactly as before.
#pragma once

namespace tolvak {

// "12", "-3", "+7": an optional sign and digits; saturates to the int range.
bool ReadIntArg(const char* word, int* value);
// An integer, or one with a fraction: "1.5", ".5", "-2.25", "3.".
bool ReadDecimalArg(const char* word, double* value);
// Digits and colons, starting with a digit: "5", "2:30", "1:00:00"; the value in the
// unit of the last group (seconds of "2:30"), as ParseClockTime reads it.
bool ReadClockArg(const char* word, int* value);

}  // namespace tolvak
