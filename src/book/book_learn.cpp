// Book learning and result learning: the scores of the program's first ten moves out of
// the book become one learned value, spread back over the book moves of the game in
// their book.bin records; a lost game marks the loser's last choice among book moves as
// never to be played. Every learning event is also appended to book.lrn.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/output.h"
#include "book/book.h"
#include "book/book_internal.h"
#include "shell/commands.h"
#include "shell/game_files.h"
#include "shell/game_loop.h"
#include "shell/game_state.h"

namespace tolvak {

namespace {

constexpr float kPlayableLearn = -0.8f;  // moves learned worse than this are no real choice
constexpr float kNeverPlayLearn = -999.0f;
constexpr int kLineWrap = 60;

// Walks the game from its start, calling visit(ply, side, move) in the position before
// each move (move 0 for a pass). Stops at the first text that is no legal move.
template <typename Visit>
void ReplayMoves(SearchState& st, const GameMoves& moves, Visit visit) {
  ResetToStartPosition(st);
  int side = kWhite;
  for (int ply = 0; ply < moves.count && ply < kLearnMaxPlies; ++ply) {
    const char* text = moves.text[ply];
    if (std::strcmp(text, "pass") == 0) {
      visit(ply, side, Move{0});
      side = Flip(side);
      continue;
    }
    const Move m = text[0] ? ParseMove(st, text, 0, side, true) : 0;
    if (!m) break;
    visit(ply, side, m);
    DoRootMove(st, m, side);
    side = Flip(side);
  }
}

// For every ply, how many book moves with a learned value above -0.8 the position had;
// returns the last ply at which there was one (-1 for none).
int CountPlayableBookMoves(SearchState& st, const GameMoves& moves, int* counts) {
  static BookCluster cluster;
  for (int i = 0; i < kLearnMaxPlies; ++i) counts[i] = 0;
  int last_book_ply = -1;
  ReplayMoves(st, moves, [&](int ply, int side, Move m) {
    if (!m) return;
    if (!ReadBookCluster(open_files.book_file, st.pos.hash_key, &cluster)) return;
    Move list[kMaxGeneratedMoves];
    Move* end = GenCaptures(st, 0, side, list);
    end = GenNonCaptures(st, 0, side, end);
    for (Move* p = list; p < end; ++p) {
      const uint64_t key = BookKeyOfMove(st, 0, side, *p);
      for (int i = 0; i < cluster.count; ++i) {
        if (cluster.records[i].key == key && cluster.records[i].learn > kPlayableLearn) {
          ++counts[ply];
          last_book_ply = ply;
        }
      }
    }
  });
  return last_book_ply;
}

void LocalDate(int* year, int* month, int* day) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

bool CanLearnInBook() { return open_files.book_file && BookFileWritable(); }

}  // namespace

void LoadGameMoves(GameMoves* moves) {
  int records = GameRecordCount();
  if (records > kLearnMaxPlies) records = kLearnMaxPlies;
  int n = 0;
  for (; n < records; ++n)
    if (!ReadGameRecord(n, moves->text[n], sizeof moves->text[n])) break;
  moves->count = n;
}

void AppendBookLearnEntry(const GameMoves& moves, int last_ply, int value, int depth, int rating_difference) {
  if (!open_files.book_learn_file) return;
  int year, month, day;
  LocalDate(&year, &month, &day);
  std::fprintf(open_files.book_learn_file, "[White \"%s\"]\n", pgn_tags.white);
  std::fprintf(open_files.book_learn_file, "[Black \"%s\"]\n", pgn_tags.black);
  std::fprintf(open_files.book_learn_file, "[Date \"%4d.%02d.%02d\"]\n", year, month, day);
  char line[128] = "";
  size_t length = 0;
  for (int ply = 0; ply <= last_ply && ply < moves.count; ++ply) {
    char word[16];
    std::sscanf(moves.text[ply], "%15s", word);
    length += static_cast<size_t>(std::snprintf(line + length, sizeof line - length, " %s", word));
    if (length > kLineWrap) {
      std::fprintf(open_files.book_learn_file, "%s\n", line);
      line[0] = '\0';
      length = 0;
    }
  }
  const bool ok =
      std::fprintf(open_files.book_learn_file, "%s {%d %d %d}\n", line, value, depth, rating_difference) > 0;
  FinishLearnWrite(open_files.book_learn_file, kBookLrnFile, ok);
}

int LearnValueFactor(int score, int depth, int rating_difference, bool negative) {
  static constexpr float kLosing[11] = {0.00625f, 0.0125f, 0.025f, 0.05f, 0.075f, 0.1f,
                                        0.15f,    0.2f,    0.25f,  0.3f,  0.35f};
  static constexpr float kWinning[11] = {0.25f, 0.2f, 0.15f, 0.1f, 0.05f, 0.025f, 0.012f, 0.006f, 0.003f, 0.001f, 0.0f};
  int i = rating_difference / 200;
  if (i < -5) i = -5;
  if (i > 5) i = 5;
  int k = depth < 0 ? 0 : (depth > 19 ? 19 : depth);
  const float factor = negative ? kLosing[i + 5] : kWinning[i + 5];
  const int s = score < -600 ? -600 : (score > 600 ? 600 : score);
  return static_cast<int>(static_cast<float>(s) * (static_cast<float>(k) * factor));
}

void UpdateBookLearn(SearchState& st, int side, Move m, float value) {
  static BookCluster cluster;
  if (!open_files.book_file) return;
  if (!ReadBookCluster(open_files.book_file, st.pos.hash_key, &cluster)) return;
  const uint64_t key = BookKeyOfMove(st, 0, side, m);
  BookRecord* r = FindBookRecord(cluster, key);
  if (!r) return;
  r->learn = r->learn == 0.0f ? value : (r->learn + value) * 0.5f;
  WriteBookCluster(open_files.book_file, cluster);
}

void LearnBookFromMoves(SearchState& st, const GameMoves& moves, int program_colour, int value, int depth,
                        int value_is_final, int force) {
  // 1-3. Record the first ten scores out of the book; learn at the eleventh move or when forced.
  if (!CanLearnInBook() || !(play_settings.learning_flags & kLearnBook)) return;
  if (!force && game_record.moves_since_book <= 10) {
    if (game_record.moves_since_book > 0) {
      book_state.learn_scores[game_record.moves_since_book] = value;
      book_state.learn_depths[game_record.moves_since_book] = depth;
    }
    return;
  }
  if (!force && game_record.moves_since_book != 11) return;
  if (game_record.moves_since_book < 1) return;

  // 4-5. Once per game.
  PrintMessage(kMsgGeneral, "LearnBook() executed\n");
  play_settings.learning_flags &= ~kLearnBook;
  const int n = game_record.moves_since_book > 10 ? 10 : game_record.moves_since_book;
  if (n < 2) return;

  // 6-7. The line ended on the way up (the best score) or on the way down (the worst).
  int best = book_state.learn_scores[1], worst = book_state.learn_scores[1], w = 1;
  for (int i = 2; i <= n; ++i) {
    if (book_state.learn_scores[i] > best) best = book_state.learn_scores[i];
    if (book_state.learn_scores[i] < worst) {
      worst = book_state.learn_scores[i];
      w = i;
    }
  }
  bool up = false;
  for (int i = w; i <= n; ++i) up = up || book_state.learn_scores[i] == best;
  const int v = up ? best : worst;
  int d = depth;
  for (int i = 1; i <= n; ++i)
    if (book_state.learn_scores[i] == v && book_state.learn_depths[i] > d) d = book_state.learn_depths[i];

  // 8.
  const int rating_difference = game_loop_state.program_rating - game_loop_state.opponent_rating;
  const int learned = value_is_final ? value : LearnValueFactor(v, d, rating_difference, v < 0);

  GameStateGuard guard;
  // 9. Which positions of the game offered several playable book moves.
  static int counts[kLearnMaxPlies];
  const int last_book_ply = CountPlayableBookMoves(st, moves, counts);
  // A game that never met the book has nothing to teach it, and no entry to log.
  if (last_book_ply < 0) return;

  // 10. The deepest book position takes the whole value; each earlier position with a
  // choice divides it among the moves it offered.
  static float share[kLearnMaxPlies];
  float x = static_cast<float>(learned) / 100.0f;
  for (int ply = kLearnMaxPlies - 1; ply >= 0; --ply) {
    share[ply] = x;
    if (counts[ply] > 1) x = x / static_cast<float>(counts[ply]);
  }

  // 11. The program's moves gain the value, the opponent's lose it.
  ReplayMoves(st, moves, [&](int ply, int side, Move m) {
    if (!m) return;
    UpdateBookLearn(st, side, m, side == program_colour ? share[ply] : -share[ply]);
  });

  // 12. The entry in book.lrn, from White's point of view.
  AppendBookLearnEntry(moves, last_book_ply, program_colour == kWhite ? learned : -learned, d,
                       game_loop_state.program_rating - game_loop_state.opponent_rating);
}

void LearnBook(SearchState& st, int program_colour, int value, int depth, int value_is_final, int force) {
  static GameMoves moves;
  // Only what the game move file holds is read, and only when learning will happen.
  if (!CanLearnInBook() || !(play_settings.learning_flags & kLearnBook)) return;
  moves.count = 0;
  if (force || game_record.moves_since_book == 11) LoadGameMoves(&moves);
  LearnBookFromMoves(st, moves, program_colour, value, depth, value_is_final, force);
}

void LearnResultFromMoves(SearchState& st, const GameMoves& moves, int loser) {
  if (!CanLearnInBook() || !(play_settings.learning_flags & kLearnResult)) return;
  PrintMessage(kMsgGeneral, "LearnResult() executed\n");
  play_settings.learning_flags &= ~kLearnResult;

  GameStateGuard guard;
  static int counts[kLearnMaxPlies];
  CountPlayableBookMoves(st, moves, counts);

  // The loser's latest position with a real choice among book moves.
  int target = -1;
  for (int ply = loser == kWhite ? kLearnMaxPlies - 2 : kLearnMaxPlies - 1; ply >= 0; ply -= 2) {
    if (counts[ply] > 1) {
      target = ply;
      break;
    }
  }
  if (target < 0) return;
  ReplayMoves(st, moves, [&](int ply, int side, Move m) {
    if (ply == target && m) UpdateBookLearn(st, side, m, kNeverPlayLearn);
  });
  AppendBookLearnEntry(moves, target, loser == kWhite ? -99900 : 99900, 10, 0);
}

void LearnResult(SearchState& st, int loser) {
  static GameMoves moves;
  if (!CanLearnInBook() || !(play_settings.learning_flags & kLearnResult)) return;
  LoadGameMoves(&moves);
  LearnResultFromMoves(st, moves, loser);
}

}  // namespace tolvak
