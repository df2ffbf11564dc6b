#include "search/draw.h"

#include "board/search_state.h"
#include "search/worker.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak {

int draw_score = 0;
bool computer_opponent = false;

namespace {

constexpr int kFiftyMovePlies = 100;
constexpr int kBareMinorWeight = 5;  // piece weight below this: at most one minor piece
constexpr int kEndingPhase = 3;
constexpr int kContemptEarly = 66;     // up to move 30 against a human
constexpr int kContemptMiddle = 33;    // after move 30 in the middle game
constexpr int kOpponentShort = 3000;   // 30 s
constexpr int kOpponentVeryShort = 1500;

bool BareMinors(const Position& pos) {
  return pos.white_pawns == 0 && pos.black_pawns == 0 && pos.white_pieces < kBareMinorWeight &&
         pos.black_pieces < kBareMinorWeight;
}

}  // namespace

bool IsRepetitionInSearch(SearchState& st, int ply, int side) {
  const int reversible = st.ply_state[ply].reversible_plies;
  if (reversible >= kFiftyMovePlies) return true;
  if (BareMinors(st.pos)) return true;
  uint64_t* list = st.rep_list[side];
  const int slot = st.rep_count[side] + (ply - 1) / 2;
  // The list holds the game positions since the last irreversible move plus the search
  // path; a longer reversible stretch than it can hold is cut short, never overrun.
  if (slot < 0 || slot >= kRepetitionListSize) return false;
  list[slot] = st.pos.hash_key;
  if (reversible <= 1) return false;
  const uint64_t key = st.pos.hash_key;
  int first = slot - reversible / 2;
  if (first < 0) first = 0;
  for (int i = slot - 1; i >= first; --i)
    if (list[i] == key) return true;
  return false;
}

int GameRepetitionState(const SearchState& st, int side) {
  if (st.ply_state[0].reversible_plies >= kFiftyMovePlies) return 2;
  int count = 0;
  int end = st.rep_count[side];
  if (end > kRepetitionListSize) end = kRepetitionListSize;
  for (int i = 0; i < end; ++i)
    if (st.rep_list[side][i] == st.pos.hash_key) ++count;
  return count == 3 ? 1 : 0;
}

namespace {

int DrawValueWith(int game_phase, int increment, int opponent_time_left, int root_side_to_move) {
  int d = draw_score;
  if (!computer_opponent) {
    if (game_record.move_number <= 30)
      d = draw_score - kContemptEarly;
    else if (game_phase != kEndingPhase) d = draw_score - kContemptMiddle;
    if (increment == 0) {
      if (opponent_time_left < kOpponentShort) d = draw_score - 50;
      if (opponent_time_left < kOpponentVeryShort) d = draw_score - 100;
    }
  }
  return root_side_to_move ? d : -d;
}

}  // namespace

int DrawValue(const SearchState& st, int root_side_to_move) {
  return DrawValueWith(st.game_phase, clock_settings.increment, clock_settings.opponent_time_left,
                       root_side_to_move);
}

void RefreshDrawValue(SearchWorker& st) {
  st.eval.draw_value = DrawValueWith(st.game_phase, st.clock.increment, st.clock.opponent_time_left, 1);
}

}  // namespace tolvak
