// Book move selection at the root: the legal moves both books know are scored, screened
// and selected by the settings; then one is played at once (weighted random), or the
// search chooses among them, or the book declines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/text_formats.h"
#include "search/time_control.h"
#include "shell/game_state.h"
#include "shell/search_display.h"

namespace tolvak {

namespace {

constexpr uint32_t kGoodBits = kBookGood | kBookAlways;
constexpr uint32_t kBadBits = kBookNever | kBookRarely;

uint32_t WonBit(int side) { return side == kWhite ? kBookWhiteWon : kBookBlackWon; }

// "?" never overrides a "!" or "!!".
void MarkRarely(BookCandidate& c) {
  if (!(c.flags & kGoodBits)) c.flags |= kBookRarely;
}

// Exchange sort, play percentage first, then sort value; equal moves keep their order.
void SortCandidates(BookCandidate* c, int n) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; ++i) {
      const bool before = c[i].play_percentage < c[i + 1].play_percentage ||
                          (c[i].play_percentage == c[i + 1].play_percentage && c[i].sortv < c[i + 1].sortv);
      if (before) {
        const BookCandidate t = c[i];
        c[i] = c[i + 1];
        c[i + 1] = t;
        swapped = true;
      }
    }
  }
}

int Percent(int count, int64_t total) {
  return static_cast<int>(static_cast<int64_t>(count) * 100 / (total > 0 ? total : 1));
}

const char* FlagText(uint32_t flags) {
  if (flags & kBookNever) return "??";
  if (flags & kBookRarely) return "? ";
  if (flags & kBookDrawish) return "= ";
  if (flags & kBookGood) return "! ";
  if (flags & kBookAlways) return "!!";
  return "  ";
}

void PrintHeading() {
  PrintMessage(kMsgGeneral, "  move     played    %%  score    learn     sortv  P%%  P\n");
}

// One line of the statistics listing. The final listing does not count play
// percentages and good marks toward "Y": by then they are already in the weights.
void PrintCandidateLine(SearchState& st, const BookCandidate& c, int side, int64_t total, bool final_listing) {
  const uint32_t accept = book_state.accept_mask, reject = book_state.reject_mask;
  bool yes;
  if ((c.flags & accept) && !(c.flags & reject)) {
    yes = true;
  } else if (c.flags & reject) {
    yes = false;
  } else if (final_listing) {
    yes = (c.flags & WonBit(side)) != 0;
  } else {
    yes = c.play_percentage || (c.flags & kGoodBits) || (c.flags & WonBit(side));
  }
  PrintMessage(kMsgGeneral, "%6s", MoveToSan(st, c.move, 1, side));
  PrintMessage(kMsgGeneral, "%s", FlagText(c.flags));
  PrintMessage(kMsgGeneral, "   %6d", c.count);
  PrintMessage(kMsgGeneral, "  %3d", Percent(c.count, total));
  PrintMessage(kMsgGeneral, "%s", ScoreText(c.score));
  PrintMessage(kMsgGeneral, "%9.2f", c.learn / 100.0);
  PrintMessage(kMsgGeneral, " %9.1f", static_cast<double>(c.sortv));
  PrintMessage(kMsgGeneral, " %3d", c.play_percentage);
  PrintMessage(kMsgGeneral, yes ? "  Y\n" : "  N\n");
}

void PrintMoveList(SearchState& st, const char* title, const BookCandidate* c, int n, int side) {
  PrintMessage(kMsgGeneral, "%s", title);
  for (int i = 0; i < n; ++i) PrintMessage(kMsgGeneral, "%s%s", i ? ", " : "", MoveToSan(st, c[i].move, 1, side));
  PrintMessage(kMsgGeneral, "}\n");
}

// The comment the search output may whisper or kibitz for a book move.
void BuildBookComment(SearchState& st, const BookCandidate* c, int n, int side, int64_t total) {
  if (n == 0) {
    search_state.last_line_text[0] = '\0';
    return;
  }
  size_t used = static_cast<size_t>(std::snprintf(search_state.last_line_text, sizeof search_state.last_line_text, "book moves ("));
  for (int i = 0; i < n && used < sizeof search_state.last_line_text; ++i) {
    used += static_cast<size_t>(std::snprintf(search_state.last_line_text + used, sizeof search_state.last_line_text - used, "%s%s %d%%",
                                              i ? ", " : "", MoveToSan(st, c[i].move, 1, side),
                                              Percent(c[i].count, total)));
  }
  if (used < sizeof search_state.last_line_text) std::snprintf(search_state.last_line_text + used, sizeof search_state.last_line_text - used, ")\n");
}

// The decided line: one move, in the record of ply 1 where the driver takes it.
void SetBookLine(SearchState& st, Move m) {
  PV& line = st.pv[1];
  line.path[1] = m;
  line.path_length = 1;
  line.path_source = 0;
  line.path_depth = 0;
}

// The console's display for the book's search among its moves, with the input handling
// of the game search whose book question runs it: the console's, the protocol's, the
// analysis's or the page's, whichever front end asked.
class BookSearchListener final : public ConsoleSearchListener {
 public:
  explicit BookSearchListener(SearchListener& outer) : outer_(outer) {}
  bool InputWaiting() override { return outer_.InputWaiting(); }
  void HandleInput(SearchWorker& st, int ply) override { outer_.HandleInput(st, ply); }

 private:
  SearchListener& outer_;
};

// A search restricted to the root list as it stands; the remembered line is dropped so
// that the search starts afresh. `outer`: the listener of the search that asks the book.
int SearchAmongBookMoves(int side, int search_kind, SearchListener& outer) {
  search_state.last_line.path_length = 0;
  search_state.last_line.path_depth = 0;
  search_state.easy_move = false;
  SearchLimits limits = SettingsLimits(search_kind == 2 ? SearchKind::kPonderPick : SearchKind::kMove);
  limits.root_list_ready = true;
  limits.among_book_moves = true;
  BookSearchListener listener(outer);
  return Think(search_state, side, limits, listener).score;
}

// The search's line becomes the book's decision (the driver copies it from ply 1).
int TakeSearchedLine(SearchState& st) {
  if (st.pv[0].path_length < 1) return 0;
  st.pv[1] = st.pv[0];
  return 1;
}

}  // namespace

BookChoiceSettings CurrentBookChoiceSettings() {
  return {book_state.accept_mask,
          book_state.reject_mask,
          book_state.random,
          play_settings.book_width,
          play_settings.weight_frequency,
          play_settings.weight_evaluation,
          play_settings.weight_learning};
}

void OrderBookCandidates(BookCandidate* c, int n, int side, const BookChoiceSettings& s) {
  if (n <= 0) return;
  int min_learn = c[0].learn, max_learn = c[0].learn;
  int min_score = c[0].score, max_score = c[0].score;
  int max_count = c[0].count;
  for (int i = 1; i < n; ++i) {
    if (c[i].learn < min_learn) min_learn = c[i].learn;
    if (c[i].learn > max_learn) max_learn = c[i].learn;
    if (c[i].score < min_score) min_score = c[i].score;
    if (c[i].score > max_score) max_score = c[i].score;
    if (c[i].count > max_count) max_count = c[i].count;
  }
  ++max_count;
  const int learn_range = max_learn - min_learn > 50 ? max_learn - min_learn : 50;
  const int score_range = max_score - min_score > 50 ? max_score - min_score : 50;
  for (int i = 0; i < n; ++i) {
    BookCandidate& b = c[i];
    b.sortv = s.weight_frequency * (static_cast<float>(b.count) / static_cast<float>(max_count)) * 1000.0f + 1.0f;
    if (min_learn < max_learn)
      b.sortv += static_cast<float>(b.learn - min_learn) / static_cast<float>(learn_range) * s.weight_learning * 1000.0f;
    if (min_score < max_score)
      b.sortv +=
          static_cast<float>(b.score - min_score) / static_cast<float>(score_range) * s.weight_evaluation * 1000.0f;

    const bool no_percentage = b.play_percentage == 0;
    if (b.learn <= -80 && no_percentage) MarkRarely(b);
    if (!(b.flags & WonBit(side)) && no_percentage) MarkRarely(b);
    if (b.count < max_count / 10 && no_percentage && s.random) MarkRarely(b);
    if (b.learn >= 100 && !(b.flags & kBadBits)) b.flags |= kBookGood;
    if (!no_percentage) b.flags |= kBookGood;

    if (b.flags & kGoodBits) b.sortv += 8000.0f;
    if (!(b.flags & kBadBits)) b.sortv += 4000.0f;
  }
  SortCandidates(c, n);
}

int ScreenBookCandidates(BookCandidate* c, int n) {
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if ((c[i].flags & kBadBits) && c[i].play_percentage == 0) continue;
    c[kept] = c[i];
    c[kept].sortv = static_cast<float>(static_cast<int64_t>(c[kept].sortv));
    ++kept;
  }
  return kept;
}

int SelectBookCandidates(const BookCandidate* c, int n, uint32_t accept, bool puzzling_now, BookCandidate* out,
                         bool* play_at_once) {
  *play_at_once = false;
  auto take = [&](uint32_t bits) {
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (c[i].flags & bits) out[k++] = c[i];
    return k;
  };
  if (!puzzling_now) {
    int k;
    if ((accept & kBookAlways) && (k = take(kBookAlways)) > 0) {
      *play_at_once = true;
      return k;
    }
    if ((accept & kBookGood) && (k = take(kBookGood)) > 0) {
      *play_at_once = true;
      return k;
    }
    if ((accept & kBookDrawish) && (k = take(kBookDrawish)) > 0) return k;
    if ((k = take(accept)) > 0) return k;
  }
  for (int i = 0; i < n; ++i) out[i] = c[i];
  return n;
}

void ApplyPlayPercentages(BookCandidate* c, int n) {
  int total_pct = 0;
  double rest = 0;
  for (int i = 0; i < n; ++i) {
    total_pct += c[i].play_percentage;
    if (c[i].play_percentage == 0) rest += c[i].sortv;
  }
  if (total_pct > 99) total_pct = 99;
  if (rest == 0) rest = 1000;
  for (int i = 0; i < n; ++i) {
    if (c[i].play_percentage == 0) continue;
    c[i].sortv = static_cast<float>(rest / (1.0 - total_pct * 0.01) * c[i].play_percentage * 0.01);
  }
}

void BookChoiceWeights(const BookCandidate* c, int n, double* weights) {
  const bool linear = n > 0 && c[0].play_percentage != 0;
  for (int i = 0; i < n; ++i) {
    const double v = c[i].sortv;
    weights[i] = linear ? v : v * v;
  }
}

int PickWeighted(const double* weights, int n, uint32_t r) {
  if (n <= 0) return -1;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) total = static_cast<int64_t>(static_cast<double>(total) + weights[i]);
  if (total < 1) total = 1;
  const int64_t signed_r = static_cast<int32_t>(r);
  int64_t k = (signed_r < 0 ? -signed_r : signed_r) % total;
  for (int i = 0; i < n; ++i) {
    k = static_cast<int64_t>(static_cast<double>(k) - weights[i]);
    if (k < 0) return i;
  }
  return n - 1;
}

int ChooseBookMove(SearchWorker& st, int side, int root_list_ready) {
  static BookCluster books_cluster;
  static BookCluster cluster;
  static BookRecord books_hits[kMaxBookCandidates];
  static BookCandidate candidates[kMaxBookCandidates];
  static BookCandidate selected[kMaxBookCandidates];

  // 1. Only near the book, and only with the main book (an in-memory book, which no
  // runner closes, is never consulted by a test run).
  if (game_record.moves_since_book > 3 || !MainBookOpen()) return 0;
  if (!open_files.book_file && test_run_flag) return 0;
  if (!root_list_ready) PrepareRootMoves(st, side);
  const Move* root = st.list_end[0];
  const int root_count = RootMoveCount(st);
  const int other = Flip(side);
  const uint64_t before = st.pos.hash_key;

  // 2. The small book's records of the root moves. A move into a draw silences the book
  // so that the search can judge the draw.
  int hits = 0;
  if (open_files.books_file && ReadBookCluster(open_files.books_file, before, &books_cluster)) {
    for (int i = 0; i < root_count; ++i) {
      const Move m = root[i];
      DoMove(st, 1, m, side);
      if (IsRepetitionInSearch(st, 2, other)) {
        UndoMove(st, 1, m, side);
        return 0;
      }
      const uint64_t key = BookKeyFromHashes(before, st.pos.hash_key, side);
      UndoMove(st, 1, m, side);
      const BookRecord* r = FindBookRecord(books_cluster, key);
      if (r && hits < kMaxBookCandidates) books_hits[hits++] = *r;
    }
  }

  // 3. The main book's cluster, extended by the small book's moves it lacks.
  if (open_files.book_file ? !ReadBookCluster(open_files.book_file, before, &cluster)
                           : !PolyglotCluster(*polyglot_main_book, st, 1, side, &cluster))
    return 0;
  for (int i = 0; i < hits; ++i) {
    if (FindBookRecord(cluster, books_hits[i].key) || cluster.count >= kBookClusterCapacity) continue;
    BookRecord r = books_hits[i];
    r.status &= 0xFF000000u;
    cluster.records[cluster.count++] = r;
  }

  // 4. Candidates.
  const bool puzzling_now = search_settings.puzzling;
  int n = 0;
  int64_t total_count = 0;
  for (int i = 0; i < root_count; ++i) {
    const Move m = root[i];
    DoMove(st, 1, m, side);
    if (IsRepetitionInSearch(st, 2, other)) {
      UndoMove(st, 1, m, side);
      return 0;
    }
    const uint64_t key = BookKeyFromHashes(before, st.pos.hash_key, side);
    const BookRecord* r = FindBookRecord(cluster, key);
    if (r) {
      BookCandidate& c = candidates[n++];
      c.move = m;
      c.flags = BookRecordFlags(*r);
      c.count = BookRecordCount(*r) + (puzzling_now ? 1 : 0);
      float learn = r->learn;
      if (learn > 1e6f) learn = 1e6f;
      if (learn < -1e6f) learn = -1e6f;
      c.learn = static_cast<int>(learn * 100.0f);
      st.ply_move[1] = m;
      const int material = side == kWhite ? st.pos.material_evaluation : -st.pos.material_evaluation;
      c.score = ScorePosition(st, 2, side, -999999, 999999) - material;
      c.play_percentage = 0;
      c.sortv = 0;
      for (int h = 0; h < hits; ++h) {
        if (books_hits[h].key != key) continue;
        c.flags |= BookRecordFlags(books_hits[h]);
        c.play_percentage = BookRecordCount(books_hits[h]);
        break;
      }
      total_count += c.count;
    }
    UndoMove(st, 1, m, side);
  }
  if (n == 0) return 0;

  // 5-9. Sort values, flags, bonuses, order.
  const BookChoiceSettings settings = CurrentBookChoiceSettings();
  OrderBookCandidates(candidates, n, side, settings);

  // 10-11. The listing and the screening.
  if (play_settings.show_book_statistics) {
    PrintMessage(kMsgGeneral, "  after screening, the following moves can be played\n");
    PrintHeading();
    for (int i = 0; i < n; ++i) PrintCandidateLine(st, candidates[i], side, total_count, false);
  }
  n = ScreenBookCandidates(candidates, n);

  // 12. The comment for the chess server.
  if (!puzzling_now) BuildBookComment(st, candidates, n, side, total_count);
  if (n == 0) return 0;

  // 13-14. Selection by the accept mask, cut to the width.
  bool play_at_once = false;
  int count = SelectBookCandidates(candidates, n, settings.accept, puzzling_now, selected, &play_at_once);
  if (count == 0) return 0;
  PrintMoveList(st, "               book moves {", selected, count, side);
  if (settings.width < 1) return 0;
  if (count > settings.width) count = settings.width;
  if (play_settings.show_book_statistics)
    PrintMoveList(st, "               moves considered {", selected, count, side);

  // 15. Play percentages.
  ApplyPlayPercentages(selected, count);
  if (play_settings.show_book_statistics) {
    PrintHeading();
    for (int i = 0; i < count; ++i) PrintCandidateLine(st, selected[i], side, total_count, true);
  }

  // 16. Decision.
  if (puzzling_now) {
    if (clock_settings.tournament_mode && !game_record.auto232_mode) {
      // Expect the opponent to leave the book: predict among the other moves.
      PrepareRootMoves(st, side);
      Move* list = st.list_end[0];
      int kept = 0;
      const int all = RootMoveCount(st);
      for (int i = 0; i < all; ++i) {
        bool in_book = false;
        for (int k = 0; k < count; ++k) in_book = in_book || selected[k].move == list[i];
        if (!in_book) list[kept++] = list[i];
      }
      st.list_end[1] = list + kept;
      PrintMessage(kMsgGeneral, "               moves considered {only non-book moves}\n");
      if (kept > 1) {
        SearchAmongBookMoves(side, 2, *st.listener);
        return TakeSearchedLine(st);
      }
      SetBookLine(st, selected[0].move);
      return 1;
    }
  } else if (!settings.random ||
             (clock_settings.tournament_mode && selected[count - 1].count < book_state.trigger)) {
    if (play_at_once) {
      SetBookLine(st, selected[0].move);
      return 1;
    }
    // The caller's root list is kept aside: when the book search is discarded, a caller
    // that prepared its own list (the annotator) searches that list, not the book moves.
    static Move caller_list[ROOT_LIST_SIZE];
    Move* list = st.list_end[0];
    std::memcpy(caller_list, list, sizeof(Move) * static_cast<size_t>(root_count));
    for (int i = 0; i < count; ++i) list[i] = selected[i].move;
    st.list_end[1] = list + count;
    const int value = SearchAmongBookMoves(side, 1, *st.listener);
    if (value < -50) {
      search_state.last_line.path_length = 0;
      search_state.last_line.path_depth = 0;
      std::memcpy(list, caller_list, sizeof(Move) * static_cast<size_t>(root_count));
      st.list_end[1] = list + root_count;
      return 0;
    }
    return TakeSearchedLine(st);
  }

  // 17. Weighted random choice.
  uint32_t r = NextRandom32();
  const int draws = (ReadClock(1) / 100) % 13;
  for (int i = 0; i < draws; ++i) r = NextRandom32();
  double weights[kMaxBookCandidates];
  BookChoiceWeights(selected, count, weights);
  const int chosen = PickWeighted(weights, count, r);
  const BookCandidate& c = selected[chosen];
  SetBookLine(st, c.move);
  PrintMessage(kMsgGeneral, "               book   0.0s    %3d%%   ", Percent(c.count, total_count));
  PrintMessage(kMsgGeneral, " %s", MoveToSan(st, c.move, 1, side));
  static const struct {
    uint32_t bit;
    const char* text;
  } kMarks[] = {{kBookNever, "??"}, {kBookRarely, "?"}, {kBookDrawish, "="}, {kBookGood, "!"}, {kBookAlways, "!!"}};
  for (const auto& mark : kMarks) {
    if ((c.flags & mark.bit) && (settings.accept & mark.bit)) {
      PrintMessage(kMsgGeneral, "%s", mark.text);
      break;
    }
  }
  PrintMessage(kMsgGeneral, "\n");
  return 1;
}

}  // namespace tolvak
