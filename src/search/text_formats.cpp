// The shared text formats. Each routine formats into its own static buffer, so two
// different routines can appear in one printf line but a routine cannot appear twice.
#include "search/text_formats.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/output.h"

namespace tolvak {
namespace {

// Appends formatted text, never past the end: a line of 64 long moves still fits in
// FormatPV's buffer, and anything beyond the buffer is cut instead of overrun.
void Append(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* buffer, size_t size, const char* format, ...) {
  size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer + used, size - used, format, ap);
  va_end(ap);
}

// Mate texts share the rule of both score formats: moves to mate from the distance in plies.
int MovesToMate(int score) { return (MATE_SCORE - std::abs(score)) / 2; }

const char* SquareText(int piece) {
  static constexpr const char* kWhite[8] = {"  ", "P ", "N ", "K ", "  ", "B ", "R ", "Q "};
  static constexpr const char* kBlack[8] = {"  ", "*P", "*N", "*K", "  ", "*B", "*R", "*Q"};
  if (piece > 0 && piece < 8) return kWhite[piece];
  if (piece < 0 && piece > -8) return kBlack[-piece];
  return "  ";
}

}  // namespace

const char* ScoreText(int score) {
  static char text[32];
  if (std::abs(score) <= kMateThreshold - 1) {
    std::snprintf(text, sizeof text, "%7.2f", score / 100.0);
  } else if (score >= kInfinity) {
    std::snprintf(text, sizeof text, " +infnty");
  } else if (score <= -kInfinity) {
    std::snprintf(text, sizeof text, " -infnty");
  } else if (score == MATE_SCORE - 2) {
    std::snprintf(text, sizeof text, "   Mate");
  } else if (score == -(MATE_SCORE - 1)) {
    std::snprintf(text, sizeof text, "  -Mate");
  } else if (score > 0) {
    std::snprintf(text, sizeof text, "  Mat%.2d", MovesToMate(score));
  } else {
    std::snprintf(text, sizeof text, " -Mat%.2d", MovesToMate(score));
  }
  return text;
}

const char* ScoreTextSigned(int score) {
  static char text[32];
  if (std::abs(score) <= kMateThreshold - 1) {
    std::snprintf(text, sizeof text, "%+.2f", score / 100.0);
  } else if (score >= kInfinity) {
    std::snprintf(text, sizeof text, "+infnty");
  } else if (score <= -kInfinity) {
    std::snprintf(text, sizeof text, "-infnty");
  } else if (score == MATE_SCORE - 2) {
    std::snprintf(text, sizeof text, "Mate");
  } else if (score == -(MATE_SCORE - 1)) {
    std::snprintf(text, sizeof text, "-Mate");
  } else if (score > 0) {
    std::snprintf(text, sizeof text, "Mat%.2d", MovesToMate(score));
  } else {
    std::snprintf(text, sizeof text, "-Mat%.2d", MovesToMate(score));
  }
  return text;
}

// Clock values are unsigned on purpose: a clock that ran below zero prints as a large
// number rather than as a malformed "-1:-5".
const char* ClockText(int hundredths) {
  static char text[32];
  unsigned t = static_cast<unsigned>(hundredths);
  std::snprintf(text, sizeof text, "%3u:%02u", t / 360000, (t / 6000) % 60);
  return text;
}

const char* TimeText(int hundredths) {
  static char text[32];
  if (hundredths > 5999) {
    unsigned t = static_cast<unsigned>(hundredths);
    std::snprintf(text, sizeof text, "%3u:%02u", t / 6000, (t / 100) % 60);
  } else {
    std::snprintf(text, sizeof text, "%6.2f", hundredths / 100.0);
  }
  return text;
}

const char* TimeTextShort(int hundredths) {
  static char text[32];
  if (hundredths > 5999) {
    unsigned t = static_cast<unsigned>(hundredths);
    std::snprintf(text, sizeof text, "%u:%02u", t / 6000, (t / 100) % 60);
  } else {
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
  }
  return text;
}

void DisplayBoard(FILE* out, Position pos) {
  if (out == nullptr) return;
  std::fprintf(out, "\n       +---+---+---+---+---+---+---+---+\n");
  for (int rank = 7; rank >= 0; --rank) {
    std::fprintf(out, "   %2d  ", rank + 1);
    for (int file = 0; file < 8; ++file) std::fprintf(out, "| %s", SquareText(pos.board[SquareOf(rank, file)]));
    std::fprintf(out, "|\n");
    std::fprintf(out, "       +---+---+---+---+---+---+---+---+\n");
  }
  std::fprintf(out, "         a   b   c   d   e   f   g   h\n\n");
}

const char* FormatPV(SearchState& st, int side, const PV& line) {
  static char text[4096];
  text[0] = '\0';
  const bool numbers = (display_option_mask & kMsgMoveNum) != 0;
  int number = game_record.move_number;
  if (numbers) {
    Append(text, sizeof text, " %d.", number);
    if (side == kBlack) Append(text, sizeof text, " ...");
  }
  // path_length can never exceed the line's capacity in a sound search; clamp anyway
  // so that a damaged record cannot walk the plies off the end of the state arrays.
  int length = line.path_length;
  if (length > MAX_PLIES - 2) length = MAX_PLIES - 2;
  int made = 0;
  int s = side;
  for (int i = 1; i <= length; ++i) {
    Move m = line.path[i];
    if (m == 0) break;
    if (numbers && i > 1 && s == kWhite) Append(text, sizeof text, " %d.", number);
    Append(text, sizeof text, " %s", MoveToSan(st, m, i, s));
    DoMove(st, i, m, s);
    ++made;
    if (s == kBlack) ++number;
    s = Flip(s);
  }
  for (int i = made; i >= 1; --i) {
    s = Flip(s);
    UndoMove(st, i, line.path[i], s);
  }
  return text;
}

const char* MoveToCoordinates(Move m) {
  static char text[8];
  // Promotions are written with the upper-case piece letter (e7e8Q).
  static constexpr char kPromotion[8] = {' ', ' ', 'N', ' ', ' ', 'B', 'R', 'Q'};
  if (m == 0) {
    std::snprintf(text, sizeof text, "null");
    return text;
  }
  int from = MoveFrom(m);
  int to = MoveTo(m);
  text[0] = static_cast<char>('a' + File(from));
  text[1] = static_cast<char>('1' + Rank(from));
  text[2] = static_cast<char>('a' + File(to));
  text[3] = static_cast<char>('1' + Rank(to));
  int promote = MovePromote(m);
  if (promote != 0 && kPromotion[promote] != ' ') {
    text[4] = kPromotion[promote];
    text[5] = '\0';
  } else {
    text[4] = '\0';
  }
  return text;
}

void ShowSearchProgress(const SearchState& st, int ply) {
  if (ply > MAX_PLIES - 1) ply = MAX_PLIES - 1;
  char line[4096];
  line[0] = '\0';
  for (int p = 1; p <= ply; ++p) {
    const Move* first = st.list_end[p - 1];
    const Move* last = st.list_end[p];
    int generated = 0;
    int left = 0;
    if (first != nullptr && last != nullptr && last >= first) {
      generated = static_cast<int>(last - first);
      for (int i = 0; i < generated; ++i) {
        if (p == 1) {
          if (i < ROOT_LIST_SIZE && st.root_move_searched[i] == 0) ++left;
        } else if (first[i] != 0) {
          ++left;
        }
      }
    }
    Append(line, sizeof line, "%d:%d/%d  ", p, left, generated);
    if (p % 8 == 0) Append(line, sizeof line, "\n");
  }
  Append(line, sizeof line, "\n");
  PrintMessage(kMsgAlways, "%s", line);
}

}  // namespace tolvak
