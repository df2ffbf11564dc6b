// What the console shows of a search: lines, trace lines, statistics and the
// kibitz/whisper/post lines.
#include "shell/game_state.h"
#include "shell/search_display.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "egtb/tb_probe.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/time_control.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/threads.h"
#include "shell/console.h"
#include "shell/ponder.h"

namespace tolvak {

bool post = false;
// The two levels are thresholds for ReportToServer: above 0 lets mate announcements out, from 2
// the end-of-search summary, from 3 its line of play, from 4 plain text, from 5 variations and
// from 6 fail highs. Where both levels would allow a message, the kibitz form is normally tested
// first and the whisper form is its else branch.
int kibitz_level = 0;
int whisper_level = 0;
int ics_channel = 0;
char ics_channel_title[128] = "";

namespace {

// A line is broken at the first blank at or after this offset, so it is a minimum length for a
// piece and not a maximum.
constexpr int kBreakColumn = 35;
// Puts the later pieces of a broken line under the "variation" heading that IterationsStarting
// prints.
constexpr int kContinuationIndent = 36;
// Variations, fail highs and lines of kind 3 are kibitzed or whispered only above this node count,
// which keeps very short searches from flooding the server. The post output does not look at it.
constexpr uint32_t kBusyNodes = 5000;

// Appends printf-style text to a fixed buffer, never past its end.
struct TextBuilder {
  // The buffer belongs to the caller, who must also terminate it before the first Add, because a
  // builder that is never added to writes nothing.
  char* text;
  size_t size;
  size_t used = 0;
  void Add(const char* format, const char* s) {
    if (used + 1 >= size) return;
    // snprintf returns the length it wanted, not the length it wrote, so the advance is clamped.
    // With size 10 and used 7, a five-character text has room for two and the terminator; used
    // becomes 9, and later calls return at once.
    const int n = std::snprintf(text + used, size - used, format, s);
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
  void AddNumber(const char* format, int v) {
    if (used + 1 >= size) return;
    const int n = std::snprintf(text + used, size - used, format, v);
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
};

// The title is included only when a channel is set, and channel 0 falls back to a plain whisper.
// The result is cut to the caller's buffer if it does not fit.
void ServerPrefix(char* prefix, size_t size) {
  if (ics_channel && ics_channel_title[0]) std::snprintf(prefix, size, "tell %d (%s) ", ics_channel, ics_channel_title);
  else if (ics_channel) std::snprintf(prefix, size, "tell %d", ics_channel);
  else std::snprintf(prefix, size, "whisper");
}

const char* Star() { return game_state.ics_mode ? "*" : ""; }

}  // namespace

namespace {

// The line as the console shows it (kept in last_line_text for the server reports),
// then the header and the line broken at blanks, and the server's copy.
void ShowLine(SearchWorker& st, int kind, int side, int elapsed, int score, const PV& line) {
  // Room for a full 64-ply line with move numbers; the server copy keeps what fits.
  char text[1024];
  // Needed for an empty line with move numbers off: nothing is added then, yet the text is still
  // copied and printed below.
  text[0] = '\0';
  TextBuilder out{text, sizeof text};
  const bool numbers = (display_option_mask & kMsgMoveNum) != 0;
  // Goes up after each black move. With Black to move at move 12, three plies come out as " 12.
  // ... Nf6 13. e4 e5": the header part writes the first number, and the loop writes one only
  // before later white moves.
  int number = game_record.move_number;
  if (numbers) {
    out.AddNumber(" %d.", number);
    if (side == kBlack) out.Add("%s", " ...");
  }

  // 1. The line's moves, made on the board as they are written.
  int s = side;
  // Counts the moves really made, which can be fewer than path_length because the loop also stops
  // at kPlyCutoff. The undo loop at the end relies on it.
  int made = 0;
  for (int ply = 1; ply <= line.path_length && ply < kPlyCutoff; ++ply) {
    const Move m = line.path[ply];
    if (numbers && ply > 1 && s == kWhite) out.AddNumber(" %d.", number);
    // The text has to be produced before DoMove, since a move's notation depends on the position
    // it is played from.
    out.Add(" %s", MoveToSan(st, m, ply, s));
    DoMove(st, ply, m, s);
    ++made;
    if (s == kBlack) ++number;
    s = Flip(s);
  }
  // The mark shows where the end of the line came from; other values of path_source add none. The
  // text is then saved in last_line_text even when the node count is too low for the line to be
  // shown.
  if (line.path_source == 1) out.Add("%s", " <HT>");
  else if (line.path_source == 2) out.Add("%s", " <EGTB>");

  // 2. Kept for the server reports.
  std::snprintf(st.last_line_text, sizeof st.last_line_text, "%s", text);

  // 3. Header and the line in pieces broken at blanks.
  if (st.node_count > static_cast<uint32_t>(search_settings.noise_level) || score > kMateThreshold) {
    // Kind 5 is printed in the variation class and carries an arrow after the iteration; the other
    // kinds go out in the changes class without it.
    const int cls = kind == 5 ? kMsgVariation : kMsgChanges;
    PrintMessage(cls, kind == 5 ? "               %2i-> %s%s   " : "               %2i   %s%s   ",
                 st.current_iteration, TimeText(elapsed), ScoreText(score));
    // Each element was added with a blank in front, so the first one is skipped to keep the text
    // directly behind the header.
    const char* rest = text[0] == ' ' ? text + 1 : text;
    bool continuation = false;
    while (true) {
      const size_t len = std::strlen(rest);
      const char* cut = nullptr;
      // The length test keeps the search from starting beyond the terminator. In a text of 80
      // characters with blanks at 33, 37 and 75, the first piece ends at 37; the rest starts at 38
      // and is searched from 73, so it ends at 75, and the last four characters are printed whole.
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
    // The server gets the unbroken text. The call sits inside the noise test, so a line the
    // console suppresses is not reported either.
    ReportToServer(kind, st.current_iteration, elapsed, score, SearchNodes(st), 0, text);
  }

  // 4. Back to the root position.
  for (int ply = made; ply >= 1; --ply) {
    // After the forward loop s is the side that would move next, so it is flipped before each undo
    // to name the side that made that move. After three moves from a white root s is black, and
    // the flip gives white for ply 3.
    s = Flip(s);
    UndoMove(st, ply, line.path[ply], s);
  }
}

// The "--" line of a fail low, with the move that is searched first again.
void ShowFailLow(SearchWorker& st, int side) {
  // Nothing is shown once the search is being stopped, because no second search of the move will
  // follow.
  if (st.node_count <= static_cast<uint32_t>(search_settings.noise_level) || st.time_up || st.search_aborted)
    return;
  PrintMessage(kMsgVariation, "               %2i   %s     --   ", st.current_iteration,
               TimeText(ReadClock(clock_settings.clock_kind) - st.search_start));
  if (display_option_mask & kMsgMoveNum) {
    PrintMessage(kMsgVariation, "%d. ", game_record.move_number);
    if (side == kBlack) PrintMessage(kMsgVariation, "... ");
  }
  // Reads the first move of the root list through list_end[0], so the list must not be empty and
  // the board must be at the root.
  PrintMessage(kMsgVariation, "%s\n", MoveToSan(st, *st.list_end[0], 1, side));
}

// The "++" line of a fail high.
void ShowFailHigh(SearchWorker& st, Move move, int side, int elapsed, int value) {
  // A mate score is shown however few nodes were searched, as in ShowLine.
  if (st.node_count <= static_cast<uint32_t>(search_settings.noise_level) && value <= kMateThreshold) return;
  const char* san = MoveToSan(st, move, 1, side);
  char text[64];
  int used = 0;
  PrintMessage(kMsgChanges, "               %2i   %s     ++   ", st.current_iteration, TimeText(elapsed));
  if (display_option_mask & kMsgMoveNum) {
    PrintMessage(kMsgChanges, "%d. ", game_record.move_number);
    if (side == kBlack) PrintMessage(kMsgChanges, "... ");
    // The length is kept so that the move is appended behind the number. For Black at move 12 the
    // text becomes " 12. ... Nf6!!"; with numbers off used stays 0 and the text starts at the
    // move's own blank.
    used = std::snprintf(text, sizeof text, side == kBlack ? " %d. ..." : " %d.", game_record.move_number);
  }
  PrintMessage(kMsgChanges, "%s!!\n", san);
  std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " %s!!", san);
  // The extra value -1 only has to be nonzero: it selects the form of the kind 6 message that
  // announces a new search.
  ReportToServer(6, st.current_iteration, elapsed, value, SearchNodes(st), -1, text);
}

}  // namespace

bool ConsoleSearchListener::InputWaiting() { return ConsoleInputWaiting(); }
void ConsoleSearchListener::HandleInput(SearchWorker& st, int ply) { HandleInputDuringSearch(st, ply); }
Move ConsoleSearchListener::BookMove(SearchWorker& st, int side, bool root_list_ready) {
  return BookRootMove(st, side, root_list_ready);
}
void ConsoleSearchListener::LoadLearnedPositions(SearchWorker& st, int) { LoadPositionLearning(st); }
bool ConsoleSearchListener::HasTablebases() { return open_files.tablebases_ready; }
bool ConsoleSearchListener::ProbeTablebase(SearchWorker& st, int ply, int side, int* score) {
  // The probe goes through one position of the tablebase kit and one cache of open files:
  // helper threads ask through this listener too, one at a time.
  static std::mutex probing;
  std::lock_guard<std::mutex> lock(probing);
  // HasTablebases and LookUpTablebase are both virtual and both called with the lock held. A
  // derived listener can replace the lookup and stay serialized, but neither override may call
  // ProbeTablebase, since the mutex is not recursive.
  return HasTablebases() && LookUpTablebase(st, ply, side, score);
}
bool ConsoleSearchListener::LookUpTablebase(SearchWorker& st, int ply, int side, int* score) {
  return TablebaseProbe(st, ply, side, score) != 0;
}

bool ConsoleSearchListener::Pondering() { return game_state.pondering; }
bool ConsoleSearchListener::Thinking() { return game_state.thinking; }

void ConsoleSearchListener::NoLegalMoves(SearchWorker&) {
  PrintMessage(kMsgChanges | kMsgVariation, "              depth   time  score   variation\n");
  PrintMessage(kMsgChanges | kMsgVariation, "                                    (no moves)\n");
}
void ConsoleSearchListener::IterationsStarting(SearchWorker&, int first_iteration) {
  PrintMessage(kMsgChanges | kMsgVariation, "              depth   time  score   variation (%d)\n",
               first_iteration);
}
void ConsoleSearchListener::NewBestLine(SearchWorker& st, int kind, int side, int elapsed, int score, PV& line) {
  // Shows the line as it was handed over, without the table extension that ShowVariation does
  // first.
  ShowLine(st, kind, side, elapsed, score, line);
}
void ConsoleSearchListener::FailHigh(SearchWorker& st, Move move, int side, int elapsed, int value) {
  ShowFailHigh(st, move, side, elapsed, value);
}
void ConsoleSearchListener::FailLow(SearchWorker& st, int side) { ShowFailLow(st, side); }
void ConsoleSearchListener::RootMoveStarted(SearchWorker& st, int index, int count) {
  if (st.node_count > static_cast<uint32_t>(search_settings.noise_level) &&
      (display_option_mask & kMsgMoves)) {
    char moves_text[32];
    // The index counts from 0 and is shown from 1, so index 4 of 38 moves reads "5/38".
    std::snprintf(moves_text, sizeof moves_text, "%d/%d", index + 1, count);
    std::printf("               %2i   %s%7s   ", st.current_iteration,
                TimeText(ReadClock(clock_settings.clock_kind) - st.search_start), moves_text);
    if (display_option_mask & kMsgMoveNum)
      std::printf(st.root_side == kWhite ? "%d. " : "%d. ... ", game_record.move_number);
    // The line ends in a carriage return, so the next output overwrites it; the trailing blanks
    // wipe what a longer move text left behind. Without a newline the text could stay in the
    // stdout buffer, hence the flush.
    std::printf("%s      \r", MoveToSan(st, st.ply_move[1], 1, st.root_side));
    std::fflush(stdout);
  }
}
void ConsoleSearchListener::BookMovePlayed(SearchWorker& st, Move move, int side) {
  // Outside analyze mode a book move is not reported from here.
  if (game_state.analyze_mode) ReportToServer(4, 0, 0, 0, 0, 0, MoveToSan(st, move, 1, side));
}
void ConsoleSearchListener::Progress(SearchWorker& st, int elapsed) {
  std::printf("               %2i   %s\r", st.current_iteration, TimeText(elapsed));
  std::fflush(stdout);
}
void ConsoleSearchListener::SearchDone(SearchWorker& st) { PrintSearchStatistics(st); }
void ConsoleSearchListener::TimeAllocated(SearchWorker& st, bool sudden_death, int surplus, int target,
                                          int limit) {
  // The surplus is left out under sudden death; the rest of the line is the same in both cases and
  // is built up from separate calls until the newline at the end.
  if (!sudden_death) PrintMessage(kMsgGeneral, "              time surplus %s  ", TimeText(surplus));
  else PrintMessage(kMsgGeneral, "              ");
  PrintMessage(kMsgGeneral, "time limit %s", TimeTextShort(target));
  PrintMessage(kMsgGeneral, " (%s)", TimeTextShort(limit));
  if (clock_settings.usage_percent) {
    PrintMessage(kMsgGeneral, "/");
    PrintMessage(kMsgGeneral, "(%d)", clock_settings.usage_percent);
  }
  if (st.easy_move) PrintMessage(kMsgGeneral, " [easy move]");
  PrintMessage(kMsgGeneral, "\n");
}
void ConsoleSearchListener::TraceNode(SearchWorker& st, int ply, int depth, int side, int alpha, int beta,
                                      const char* tag, int phase) {
  // The qualification is required: inside the class the plain name finds this member, which would
  // call itself without end.
  tolvak::TraceNode(st, ply, depth, side, alpha, beta, tag, phase);
}
void ConsoleSearchListener::TableScoresCleared(SearchWorker&) {
  PrintMessage(kMsgGeneral, "              clearing hash tables\n");
}
void ConsoleSearchListener::DrawnAtRoot(SearchWorker&) {
  PrintMessage(kMsgGeneral, "Drawn at root, trying for swindle.\n");
}
void ConsoleSearchListener::BogusLineMove(SearchWorker&, int ply, Move move) {
  PrintMessage(kMsgAlways, "ERROR, not installing bogus move at ply=%d\n", ply);
  PrintMessage(kMsgAlways, "not installing from=%d  to=%d  piece=%d\n", MoveFrom(move), MoveTo(move),
               MovePiece(move));
}
void ConsoleSearchListener::TraceIteration(SearchWorker&, int iteration) {
  std::printf("==================================\n");
  std::printf("=      search iteration %2d       =\n", iteration);
  std::printf("==================================\n");
}
// Each root move with its sort key and the evaluation after it, five to a line.
void ConsoleSearchListener::TraceRootList(SearchWorker& st, int side, const Move* moves, int count) {
  std::printf("produced %d moves at root\n", count);
  for (int i = 0; i < count; ++i) {
    DoMove(st, 1, moves[i], side);
    // Set before the evaluation so that ply 1 names the move just made. It is not restored, so
    // ply_move[1] holds the last root move when the trace is done.
    st.ply_move[1] = moves[i];
    // The position is scored for the opponent, who is now to move, and negated to give the value
    // for the root side.
    const int eval = -ScorePosition(st, 2, Flip(side), -99999, 99999);
    UndoMove(st, 1, moves[i], side);
    // Written after UndoMove because the notation needs the position before the move.
    std::printf("%s", MoveToSan(st, moves[i], 1, side));
    std::printf("/%d/%d  ", st.sort_keys[i], eval);
    if (i % 5 == 4) std::printf("\n");
  }
  std::printf("\n");
}
void ConsoleSearchListener::TraceNoMoves(SearchWorker&, int ply) {
  std::printf("Search() no moves!  ply=%d\n", ply);
}

SearchListener& ConsoleListener() {
  // One listener is built on the first call and lives until the program ends, so callers may keep
  // the reference.
  static ConsoleSearchListener console;
  return console;
}

void PrintSearchStatistics(const SearchWorker& st) {
  const int elapsed = st.search_end - st.search_start;
  // The material balance is stored from White's side and turned to the root side's view. The
  // division by 100 drops the fraction, so -250 is shown as -2.
  const int material = st.root_side == kWhite ? st.pos.material_evaluation : -st.pos.material_evaluation;
  PrintMessage(kMsgStats, "              time=%s  cpu=%d%%  mat=%d", TimeTextShort(elapsed), st.cpu_percent,
               material / 100);
  PrintMessage(kMsgStats, "  n=%u", st.node_count);
  // In 64 bits: a search of some minutes has more than 42 million first-move cut-offs.
  PrintMessage(kMsgStats, "  fh=%u%%",
               static_cast<unsigned>(static_cast<uint64_t>(st.first_move_fail_highs) * 100 /
                                     (st.fail_highs ? st.fail_highs : 1)));
  PrintMessage(kMsgStats, "  nps=%d\n", st.nodes_per_second);
  PrintMessage(kMsgExtStats, "              ext-> checks=%d recaps=%d pawns=%d 1rep=%d\n", st.check_ext_count,
               st.recapture_ext_count, st.pawn_push_ext_count, st.one_reply_ext_count);
  PrintMessage(kMsgExtStats, "              predicted=%d  nodes=%u  evals=%u\n", game_state.predicted_count,
               st.node_count, st.eval_count);
  PrintMessage(kMsgExtStats, "              endgame tablebase-> probes done=%d  successful=%d\n", st.tb_probes,
               st.tb_hits);
  // The added 1 keeps the division defined when nothing was probed. It also means that 999 hits in
  // 999 probes show as 99%, from 99900 / 1000.
  PrintMessage(kMsgExtStats, "              hashing-> trans/ref=%d%%  pawn=%d%%  used=w%d%% b%d%%\n",
               static_cast<int>(static_cast<uint64_t>(st.hash_hits) * 100 / (st.hash_probes + 1ULL)),
               static_cast<int>(static_cast<uint64_t>(st.pawn_hits) * 100 / (st.pawn_probes + 1ULL)),
               st.white_used_percent, st.black_used_percent);
}

void ShowVariation(SearchWorker& st, int kind, int side, int elapsed, int score, PV& line) {
  // The extension is written into the caller's line, so the added moves are still there after the
  // call.
  ExtendLineFromTable(st, side, line);
  ShowLine(st, kind, side, elapsed, score, line);
}

void TraceNode(SearchWorker& st, int ply, int depth, int side, int alpha, int beta, const char* tag, int phase) {
  // Two blanks for each ply beyond the first, so the trace reads as a tree.
  for (int i = 1; i < ply; ++i) std::printf("  ");
  std::printf("%d  %s d:%5.2f [%s,", ply, MoveToSan(st, st.ply_move[ply], ply, side),
              static_cast<double>(depth) / PLY_UNITS, ScoreText(alpha));
  std::printf("%s] n:%d %s(%d)", ScoreText(beta), static_cast<int>(st.node_count), tag, phase);
  std::printf("\n");
}

void ReportToServer(int kind, int depth, int elapsed, int score, uint32_t nodes, int extra, const char* text) {
  // Puzzling silences the post lines too, not only the messages for the server.
  if (search_settings.puzzling) return;
  char prefix[160];  // "tell N (title) " with a title of up to 127 characters
  ServerPrefix(prefix, sizeof prefix);
  const int k = kibitz_level;
  const int w = whisper_level;
  const bool busy = nodes > kBusyNodes;
  switch (kind) {
    case 1:
      // For kind 1 the score argument is a number of moves, positive when giving mate, and not an
      // evaluation.
      if (k > 0 && score > 0) std::printf("%skibitz mate in %d moves.\n\n", Star(), score);
      else if (w > 0 && score > 0) std::printf("%s%s mate in %d moves.\n\n", Star(), prefix, score);
      if (k > 0 && score < 0) std::printf("%s%s mated in %d moves.\n\n", Star(), prefix, -score);
      break;
    case 2:
    case 3: {
      if (kind == 2) {
        // Elapsed time is in hundredths of a second: 3000000 nodes in 250 give 1200000 per second.
        // The product is formed in 64 bits because nodes * 100 passes 32 bits above some 42
        // million nodes. With no time elapsed the node count itself stands in for the rate.
        const int nps = elapsed ? static_cast<int>(static_cast<uint64_t>(nodes) * 100 / static_cast<uint64_t>(elapsed))
                                : static_cast<int>(nodes);
        if (k > 1) {
          std::printf("%skibitz d%d; %s; nps %d; time %s; cpu %d%%; p:%d\n", Star(), depth,
                      ScoreTextSigned(score), nps, TimeTextShort(elapsed), extra, game_state.predicted_count);
        } else if (w > 1) {
          std::printf("%s%s d%d; %s; nps %d; time %s; cpu %d%%; p:%d\n", Star(), prefix, depth,
                      ScoreTextSigned(score), nps, TimeTextShort(elapsed), extra, game_state.predicted_count);
        }
      }
      // Kind 2 sends its line whatever the node count, while kind 3 needs a busy search.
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
      // Stays null when neither level allows the message, and then nothing is sent.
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
  // Post output depends on neither level. Kind 1 is left out because its score is a move count and
  // would be misread as an evaluation.
  if (post && kind > 1) {
    const char* shown = text;
    // The length test keeps the skipped ten characters within the string.
    if (std::strstr(text, "book") && std::strlen(text) > 10) shown = text + 10;
    // Front ends read a mate as 100000 + moves to mate (negative when being mated).
    int posted = score;
    // The distance to mate is in plies and is rounded up to moves: MATE_SCORE - 5 gives (5 + 1) /
    // 2 = 3 and posts 100003, while -MATE_SCORE + 4 gives (4 + 1) / 2 = 2 and posts -100002.
    // Scores at or beyond kInfinity are posted unchanged.
    if (score > kMateThreshold && score < kInfinity) posted = 100000 + (MATE_SCORE - score + 1) / 2;
    if (score < -kMateThreshold && score > -kInfinity) posted = -100000 - (MATE_SCORE + score + 1) / 2;
    std::printf("\t%2d  %5d %7d %6u %s\n", depth, posted, elapsed, nodes, shown);
  }
  // One flush covers everything printed above, so a program reading through a pipe gets the lines
  // at once.
  std::fflush(stdout);
}

void ConsoleSearchListener::BadTableMove(SearchWorker&, int ply) {
  PrintMessage(kMsgGeneral, "bad move from hash table, ply=%d\n", ply);
}
void ConsoleSearchListener::BadSelectionPhase(SearchWorker&, int, int phase, bool evasions) {
  PrintMessage(kMsgAlways, "oops!  next_status.phase is bad! [%s %d]\n", evasions ? "evasion" : "normal", phase);
}
void ConsoleSearchListener::PhaseEntered(SearchWorker&, int phase) {
  // Entering any other phase prints nothing.
  if (phase == kPhaseEnding) PrintMessage(kMsgGeneral, "end-game phase\n");
  else if (phase == kPhaseMiddle) PrintMessage(kMsgGeneral, "middle-game phase\n");
}
void ConsoleSearchListener::BehindOnTime(SearchWorker&, double factor, int divisor) {
  PrintMessage(kMsgGeneral, "tolvak is behind %4.1f on time, reducing by 1/%d.\n", factor, divisor);
}
void ConsoleSearchListener::TraceRepetition(SearchWorker&, int ply) {
  std::printf("draw by repetition detected, ply=%d.\n", ply);
}

}  // namespace tolvak
