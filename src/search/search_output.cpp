// What the search tells the user: lines, trace lines, and the kibitz/whisper/post lines.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/text_formats.h"

namespace tolvak {

namespace {

// A piece of the shown line is cut at the first blank at or after this offset, so it can run
// longer by the rest of one word.
constexpr int kBreakColumn = 35;
constexpr int kContinuationIndent = 36;
constexpr uint32_t kBusyNodes = 5000;

// Appends printf-style text to a fixed buffer, never past its end.
struct TextBuilder {
  char* text;
  size_t size;
  // Index of the terminating zero, at most size - 1. It starts at 0, so the first Add overwrites
  // whatever the buffer holds.
  size_t used = 0;
  void Add(const char* format, const char* s) {
    if (used + 1 >= size) return;
    const int n = std::snprintf(text + used, size - used, format, s);
    // snprintf returns the length it wanted, not what it wrote. With size 8 and used 5, a
    // 4-character text has room for 2 characters and the zero, so used becomes 7 and later calls
    // return at once.
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
  void AddNumber(const char* format, int v) {
    if (used + 1 >= size) return;
    const int n = std::snprintf(text + used, size - used, format, v);
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
};

// Builds the command that replaces "kibitz" for whisper-level output: a tell to the channel when
// one is set, with its title if it has one, otherwise a plain whisper.
void ServerPrefix(char* prefix, size_t size) {
  if (ics_channel && ics_channel_title[0]) std::snprintf(prefix, size, "tell %d (%s) ", ics_channel, ics_channel_title);
  else if (ics_channel) std::snprintf(prefix, size, "tell %d", ics_channel);
  else std::snprintf(prefix, size, "whisper");
}

const char* Star() { return ics_mode ? "*" : ""; }

}  // namespace

// The line is played out on the shared search_state, so the board must stand at the root with
// `side` to move; step 5 restores it. The caller's line may come back longer, because step 2
// appends table moves to it.
void ShowVariation(int kind, int side, int elapsed, int score, PV& line) {
  SearchState& st = search_state;
  // Room for a full 64-ply line with move numbers; the server copy keeps what fits.
  char text[1024];
  text[0] = '\0';
  TextBuilder out{text, sizeof text};
  const bool numbers = (display_option_mask & kMsgMoveNum) != 0;
  int number = move_number;
  if (numbers) {
    out.AddNumber(" %d.", number);
    if (side == kBlack) out.Add("%s", " ...");
  }

  // 1. The line's moves, made on the board as they are written.
  int s = side;
  // Counts the moves standing on the board, which is how many step 5 has to take back and where
  // step 2 goes on.
  int made = 0;
  for (int ply = 1; ply <= line.path_length && ply < kPlyCutoff; ++ply) {
    const Move m = line.path[ply];
    if (numbers && ply > 1 && s == kWhite) out.AddNumber(" %d.", number);
    // The text is made before the move, while the board still shows the position it is played
    // from.
    out.Add(" %s", MoveToSan(st, m, ply, s));
    DoMove(st, ply, m, s);
    ++made;
    if (s == kBlack) ++number;
    s = Flip(s);
  }

  // 2. A line that ended at an exact table hit continues with the table's moves.
  if (line.path_source == 1) {
    for (int ply = made + 1; ply < kPlyCutoff; ++ply) {
      int alpha = -kInfinity;
      int beta = kInfinity;
      int threat = 0;
      // Probed for the move left in table_move[ply]; the window is wide open and the returned
      // bound is not used.
      TableProbe(st, ply, 0, s, &alpha, &beta, &threat);
      const Move m = st.table_move[ply];
      // Two positions can share a table entry, so the move is checked for legality before it
      // touches the board.
      if (!m || !IsLegalMove(st, ply, s, m)) break;
      bool repeated = false;
      // Compares moves, not positions: a rook going a1-a2, back a2-a1 and then a1-a2 again stops
      // at the third. Without this a cycle in the table would fill the line up to kPlyCutoff.
      for (int i = 1; i < ply; ++i)
        if (line.path[i] == m) repeated = true;
      if (repeated) break;
      line.path[ply] = m;
      // The path must hold each appended move, because the undo loop reads the moves from it.
      line.path_length = static_cast<uint8_t>(ply);
      if (numbers && ply > 1 && s == kWhite) out.AddNumber(" %d.", number);
      out.Add(" %s", MoveToSan(st, m, ply, s));
      DoMove(st, ply, m, s);
      ++made;
      if (s == kBlack) ++number;
      s = Flip(s);
    }
    out.Add("%s", " <HT>");
  } else if (line.path_source == 2) {
    out.Add("%s", " <EGTB>");
  }

  // 3. Kept for the server reports.
  std::snprintf(last_line_text, sizeof last_line_text, "%s", text);

  // 4. Header and the line in pieces broken at blanks.
  if (st.node_count > static_cast<uint32_t>(noise_level) || score > kMateThreshold) {
    const int cls = kind == 5 ? kMsgVariation : kMsgChanges;
    PrintMessage(cls, kind == 5 ? "               %2i-> %s%s   " : "               %2i   %s%s   ", current_iteration,
                 TimeText(elapsed), ScoreText(score));
    const char* rest = text[0] == ' ' ? text + 1 : text;
    bool continuation = false;
    while (true) {
      const size_t len = std::strlen(rest);
      const char* cut = nullptr;
      // The length test keeps rest + kBreakColumn inside the string. A first blank at offset 38
      // gives a piece of 38 characters, and the next starts at 39; with no blank left, the
      // remainder is printed whole.
      if (len >= static_cast<size_t>(kBreakColumn)) cut = std::strchr(rest + kBreakColumn, ' ');
      if (continuation) PrintMessage(cls, "%*s", kContinuationIndent, "");
      if (!cut) {
        PrintMessage(cls, "%s\n", rest);
        break;
      }
      PrintMessage(cls, "%.*s\n", static_cast<int>(cut - rest), rest);
      rest = cut + 1;
      continuation = true;
    }
    ReportToServer(kind, current_iteration, elapsed, score, st.node_count, 0, text);
  }

  // 5. Back to the root position.
  for (int ply = made; ply >= 1; --ply) {
    // s is the side to move after the last move, so it is flipped first to name the side that made
    // the move being undone.
    s = Flip(s);
    UndoMove(st, ply, line.path[ply], s);
  }
}

// Expects ply_move[ply] to be set but not yet made on the board, as the move text needs the
// position before it. Depth is shown in plies: one and a half PLY_UNITS prints as 1.50.
void TraceNode(SearchState& st, int ply, int depth, int side, int alpha, int beta, const char* tag, int phase) {
  for (int i = 1; i < ply; ++i) std::printf("  ");
  std::printf("%d  %s d:%5.2f [%s,", ply, MoveToSan(st, st.ply_move[ply], ply, side),
              static_cast<double>(depth) / PLY_UNITS, ScoreText(alpha));
  std::printf("%s] n:%d %s(%d)", ScoreText(beta), static_cast<int>(st.node_count), tag, phase);
  std::printf("\n");
}

// `kind` selects the message and the level it needs, and changes what other arguments mean: score
// is a number of moves for kind 1, extra is a cpu percentage for kind 2 and a re-search flag for
// kind 6.
void ReportToServer(int kind, int depth, int elapsed, int score, uint32_t nodes, int extra, const char* text) {
  if (puzzling) return;
  char prefix[160];  // "tell N (title) " with a title of up to 127 characters
  ServerPrefix(prefix, sizeof prefix);
  const int k = kibitz_level;
  const int w = whisper_level;
  const bool busy = nodes > kBusyNodes;
  switch (kind) {
    case 1:
      if (k > 0 && score > 0) std::printf("%skibitz mate in %d moves.\n\n", Star(), score);
      else if (w > 0 && score > 0) std::printf("%s%s mate in %d moves.\n\n", Star(), prefix, score);
      if (k > 0 && score < 0) std::printf("%s%s mated in %d moves.\n\n", Star(), prefix, -score);
      break;
    case 2:
    case 3: {
      if (kind == 2) {
        // elapsed is in hundredths of a second: 250000 nodes in 200 give 125000 per second. The
        // product is taken in 64 bits because nodes * 100 overflows 32 bits above about 42.9
        // million nodes.
        const int nps = elapsed ? static_cast<int>(static_cast<uint64_t>(nodes) * 100 / static_cast<uint64_t>(elapsed))
                                : static_cast<int>(nodes);
        if (k > 1) {
          std::printf("%skibitz d%d; %s; nps %d; time %s; cpu %d%%; p:%d\n", Star(), depth, ScoreTextSigned(score),
                      nps, TimeTextShort(elapsed), extra, predicted_count);
        } else if (w > 1) {
          std::printf("%s%s d%d; %s; nps %d; time %s; cpu %d%%; p:%d\n", Star(), prefix, depth,
                      ScoreTextSigned(score), nps, TimeTextShort(elapsed), extra, predicted_count);
        }
      }
      // Kind 2 sends its line whatever the node count, kind 3 only above kBusyNodes. A high enough
      // kibitz level takes precedence over whisper, so the line goes out once.
      if (k >= 3 && (busy || kind == 2)) std::printf("%skibitz pv:%s\n", Star(), text);
      else if (w >= 3 && (busy || kind == 2)) std::printf("%s%s pv:%s\n", Star(), prefix, text);
      break;
    }
    case 4:
      if (k >= 4) std::printf("%skibitz %s\n", Star(), text);
      else if (w >= 4) std::printf("%s%s %s\n", Star(), prefix, text);
      break;
    case 5:
      if (k > 4 && busy) {
        std::printf("%skibitz d%d-> %s %s %s\n", Star(), depth, TimeTextShort(elapsed), ScoreTextSigned(score), text);
      } else if (w > 4 && busy) {
        std::printf("%s%s d%d-> %s %s %s\n", Star(), prefix, depth, TimeTextShort(elapsed), ScoreTextSigned(score),
                    text);
      }
      break;
    case 6: {
      const char* who = nullptr;
      if (k > 5 && busy) who = "kibitz";
      else if (w > 5 && busy) who = prefix;
      if (who) {
        if (extra) {
          std::printf("%s%s d%d+ %s >(%s) %s <re-searching>\n", Star(), who, depth, TimeTextShort(elapsed),
                      ScoreTextSigned(score), text);
        } else {
          std::printf("%s%s d%d+ %s %s %s\n", Star(), who, depth, TimeTextShort(elapsed), ScoreTextSigned(score),
                      text);
        }
      }
      break;
    }
    default:
      break;
  }
  // Independent of the kibitz and whisper levels. Kind 1 is left out, since its score is a move
  // count and would be posted as an evaluation.
  if (post && kind > 1) {
    const char* shown = text;
    // The length test keeps text + 10 inside the string.
    if (std::strstr(text, "book") && std::strlen(text) > 10) shown = text + 10;
    // Front ends read a mate as 100000 + moves to mate (negative when being mated).
    int posted = score;
    // The distance to mate is in plies and is rounded up to moves: MATE_SCORE - 4 is posted as
    // 100002. An infinite score is a bound, not a mate, and passes unchanged.
    if (score > kMateThreshold && score < kInfinity) posted = 100000 + (MATE_SCORE - score + 1) / 2;
    if (score < -kMateThreshold && score > -kInfinity) posted = -100000 - (MATE_SCORE + score + 1) / 2;
    std::printf("\t%2d  %5d %7d %6u %s\n", depth, posted, elapsed, nodes, shown);
  }
  // Output to a pipe is buffered in blocks, so without the flush a front end would see the lines
  // late.
  std::fflush(stdout);
}

}  // namespace tolvak
