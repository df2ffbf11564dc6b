/*
 * Turns the score of the program's own search into a draw offer, a resignation or nothing.
 * ConsiderResignOrDraw first asks DrawOfferCheck about the position on the board, then updates run
 * counters that persist between calls, and finally prints the chosen action. A resignation
 * replaces an offer found earlier in the same call. The counters stand for consecutive scores, so
 * one search should be passed in once.
 */
#include "shell/draw_offers.h"

#include "board/output.h"
#include "board/search_state.h"
#include "book/book.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/game_state.h"

namespace tolvak {

uint8_t resign_threshold = 9;
uint8_t resign_count_limit = 5;
uint8_t draw_count_limit = 10;
uint8_t resign_count = 0;
uint8_t draw_count = 0;

namespace {

constexpr int kBareMinorWeight = 5;  // piece weight below this: at most one minor piece
constexpr int kOpponentShort = 3000;  // 30 s
constexpr int kMatedSoon = -32753;    // mated within 15 plies

}  // namespace

int DrawOfferCheck(int value) {
  const SearchState& pos_state = search_state;
  const Position& pos = pos_state.pos;
  // Equality is exact: a score one unit off the draw value, or a single pawn on the board, gives
  // 0.
  if (pos.white_pawns || pos.black_pawns || value != DrawValue(pos_state, game_state.program_plays_white))
    return 0;
  if (pos.white_pieces < kBareMinorWeight && pos.black_pieces < kBareMinorWeight) return 2;
  return pos.white_pieces == pos.black_pieces ? 1 : 0;
}

void ConsiderResignOrDraw(int value) {
  // Only 1 becomes an offer; the dead draw, 2, starts out as no action.
  enum { kNone, kOffer, kResign } action = DrawOfferCheck(value) == 1 ? kOffer : kNone;
  const bool clock_allows =
      clock_settings.increment > 200 || clock_settings.opponent_time_left >= kOpponentShort;
  if (clock_allows && resign_threshold != 0) {
    // With a threshold of 9, -901 counts and -900 resets the run. A score from kMatedSoon up to
    // -kMateThreshold meets neither test and resets it too.
    if (value < kMatedSoon || (value > -kMateThreshold && value < -100 * resign_threshold)) {
      ++resign_count;
      if (resign_count >= resign_count_limit) action = kResign;
    } else {
      resign_count = 0;
    }
  }
  if (clock_allows) {
    if (value == DrawValue(search_state, 1) && game_record.moves_since_book > 3) {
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
    if (game_state.xboard_mode) PrintMessage(kMsgAlways, "tellics resign\n");
    const char* result = game_state.program_plays_white ? "0-1" : "1-0";
    PrintMessage(kMsgAlways,
                 game_state.program_plays_white ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
    RecordResignation(result);
  } else if (action == kOffer) {
    if (game_state.xboard_mode)
      PrintMessage(kMsgAlways, "offer draw\n");
    else if (game_state.ics_mode)
      PrintMessage(kMsgAlways, "\n*draw\n");
    else PrintMessage(kMsgAlways, "\nI offer a draw.\n\n");
  }
}

}  // namespace tolvak
