#include "search/draw.h"

#include "board/output.h"
#include "board/search_state.h"
#include "search/worker.h"
#include "search/hooks.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak {

int draw_score = 0;
bool computer_opponent = false;
uint8_t resign_threshold = 9;
uint8_t resign_count_limit = 5;
uint8_t draw_count_limit = 10;
uint8_t resign_count = 0;
uint8_t draw_count = 0;

namespace {

constexpr int kFiftyMovePlies = 100;
constexpr int kBareMinorWeight = 5;  // piece weight below this: at most one minor piece
constexpr int kEndingPhase = 3;
constexpr int kContemptEarly = 66;     // up to move 30 against a human
constexpr int kContemptMiddle = 33;    // after move 30 in the middle game
constexpr int kOpponentShort = 3000;   // 30 s
constexpr int kOpponentVeryShort = 1500;
constexpr int kMatedSoon = -32753;     // mated within 15 plies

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
    if (move_number <= 30) d = draw_score - kContemptEarly;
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
  return DrawValueWith(st.game_phase, increment, opponent_time_left, root_side_to_move);
}

void RefreshDrawValue(SearchWorker& st) {
  st.eval.draw_value = DrawValueWith(st.game_phase, st.clock.increment, st.clock.opponent_time_left, 1);
}

int DrawOfferCheck(int value) {
  const SearchState& pos_state = search_state;
  const Position& pos = pos_state.pos;
  if (pos.white_pawns || pos.black_pawns || value != DrawValue(pos_state, program_plays_white)) return 0;
  if (pos.white_pieces < kBareMinorWeight && pos.black_pieces < kBareMinorWeight) return 2;
  return pos.white_pieces == pos.black_pieces ? 1 : 0;
}

void ConsiderResignOrDraw(int value) {
  enum { kNone, kOffer, kResign } action = DrawOfferCheck(value) == 1 ? kOffer : kNone;
  const bool clock_allows = increment > 200 || opponent_time_left >= kOpponentShort;
  if (clock_allows && resign_threshold != 0) {
    if (value < kMatedSoon || (value > -kMateThreshold && value < -100 * resign_threshold)) {
      ++resign_count;
      if (resign_count >= resign_count_limit) action = kResign;
    } else {
      resign_count = 0;
    }
  }
  if (clock_allows) {
    if (value == DrawValue(search_state, 1) && moves_since_book > 3) {
      ++draw_count;
      if (draw_count >= draw_count_limit) {
        draw_count = 0;
        return;
      }
    } else {
      draw_count = 0;
    }
  }
  if (action == kResign) {
    if (xboard_mode) PrintMessage(kMsgAlways, "tellics resign\n");
    const char* result = program_plays_white ? "0-1" : "1-0";
    PrintMessage(kMsgAlways, program_plays_white ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
    if (search_hooks.record_resignation) search_hooks.record_resignation(result);
  } else if (action == kOffer) {
    if (xboard_mode) PrintMessage(kMsgAlways, "offer draw\n");
    else if (ics_mode) PrintMessage(kMsgAlways, "\n*draw\n");
    else PrintMessage(kMsgAlways, "\nI offer a draw.\n\n");
  }
}

}  // namespace tolvak
