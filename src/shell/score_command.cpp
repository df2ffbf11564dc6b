// "score" (the evaluation broken into its terms) and "display <piece>" (the
// piece-square tables in force and the weak-pawn files).
#include <cstdio>
#include <cstring>

#include "shell/game_state.h"
#include "board/output.h"
#include "board/search_state.h"
#include "eval/eval.h"
#include "search/search.h"
#include "eval/eval_internal.h"
#include "search/text_formats.h"
#include "shell/commands.h"
#include "shell/search_display.h"
#include "search/worker.h"

namespace tolvak {

namespace {

// The evaluation is set up as for a search by the side not to move, with the root's
// PlyState in ply 1, so that what is shown is what the search would see.
void PrepareForDisplay(SearchWorker& st) {
  st.ply_state[1] = st.ply_state[0];
  PrepareSearchEvaluation(st, game_record.side_to_move, ConsoleListener());
}

// Both tables are read as 64 entries indexed rank * 8 + file. Ranks run from 7 down to 0, so the
// last rank is the top row, as on a board seen from White's side. A row takes 84 characters while
// each value fits in four: two blocks of 40 and a gap of 4.
void PrintTablePair(const int32_t* white, const int32_t* black) {
  PrintMessage(kMsgGeneral, "%s%s", "                 white                      ",
               "                 black\n");
  for (int rank = 7; rank >= 0; --rank) {
    char line[128];
    int n = 0;
    for (int f = 0; f < 8; ++f) n += std::snprintf(line + n, sizeof line - n, "%4d ", white[rank * 8 + f]);
    n += std::snprintf(line + n, sizeof line - n, "    ");
    for (int f = 0; f < 8; ++f) n += std::snprintf(line + n, sizeof line - n, "%4d ", black[rank * 8 + f]);
    PrintMessage(kMsgGeneral, "%s\n", line);
  }
}

// Uses the same field widths as PrintTablePair, so each flag stands under its column of the tables
// printed before it. Bit 7 is the leftmost column: 0x81 prints a 1 in the first and the last of
// the eight.
void PrintWeakFiles(uint8_t white, uint8_t black) {
  PrintMessage(kMsgGeneral, "%s%s", " -----------------weak-----------------",
               "      -----------------weak-----------------\n");
  char line[128];
  int n = 0;
  for (int bit = 128; bit >= 1; bit >>= 1) n += std::snprintf(line + n, sizeof line - n, "%4d ", (white & bit) ? 1 : 0);
  n += std::snprintf(line + n, sizeof line - n, "    ");
  for (int bit = 128; bit >= 1; bit >>= 1) n += std::snprintf(line + n, sizeof line - n, "%4d ", (black & bit) ? 1 : 0);
  PrintMessage(kMsgGeneral, "%s\n", line);
}

}  // namespace

// Like the display command below, this overwrites ply 1 and the evaluation state of search_state,
// so it leaves with 2 before touching either while the program is thinking or pondering.
int CommandScore(Position&) {
  if (game_state.thinking || game_state.pondering) return 2;
  SearchWorker& st = search_state;
  search_state.root_side = Flip(game_record.side_to_move);
  PrepareForDisplay(st);
  // Scored from White's side whoever is to move, as the printed note says. The wide window keeps
  // ordinary scores inside the bounds.
  const int total = ScorePosition(st, 1, kWhite, -99999, 99999);
  const int material = st.pos.material_evaluation;
  // Recompute the terms on their own; the record must be this position's before the
  // development term reads its shelter bytes.
  int pawns = 0, passed = 0, race = 0;
  // Order matters here: all_pawns is set before EvaluatePawns runs, and the passed-file bytes are
  // read from the pawn record only after that call.
  if (st.pos.w_pawn | st.pos.b_pawn) {
    st.eval.all_pawns = st.pos.w_pawn | st.pos.b_pawn;
    pawns = EvaluatePawns(st);
    const PawnHashEntry& rec = st.eval.pawn_record;
    if (rec.white_passed_files | rec.black_passed_files) passed = EvaluatePassedPawns(st);
    passed += OutsidePasserAdjustment(st);
    if ((st.pos.white_pieces == 0 && rec.white_passed_files) ||
        (st.pos.black_pieces == 0 && rec.black_passed_files)) {
      race = EvaluatePawnRaces(st, game_record.side_to_move);
    }
  } else {
    // Without pawns EvaluatePawns is not called, so the record is cleared by hand; otherwise the
    // development term would read the bytes of an earlier position.
    std::memset(&st.eval.pawn_record, 0, sizeof st.eval.pawn_record);
    st.eval.all_pawns = 0;
  }
  const int development = search_state.eval.opening_phase ? EvaluateDevelopment(st, 1) : 0;
  // This is a remainder, not a computed term, so the printed lines add up to the total by
  // construction. With a total of 85, material 100, development -12, pawns -8 and no passed or
  // race score, it is 85 - 100 + 12 + 8 = 5. A term added to the evaluation but not recomputed
  // above ends up here.
  const int pieces = total - material - development - pawns - passed - race;
  PrintMessage(kMsgGeneral, "note: scores are for the white side\n");
  PrintMessage(kMsgGeneral, "material evaluation.................%s\n", ScoreText(material));
  PrintMessage(kMsgGeneral, "development.........................%s\n", ScoreText(development));
  PrintMessage(kMsgGeneral, "pawn evaluation.....................%s\n", ScoreText(pawns));
  PrintMessage(kMsgGeneral, "passed pawn evaluation..............%s\n", ScoreText(passed));
  PrintMessage(kMsgGeneral, "passed pawn race evaluation.........%s\n", ScoreText(race));
  PrintMessage(kMsgGeneral, "interactive piece evaluation........%s\n", ScoreText(pieces));
  PrintMessage(kMsgGeneral, "total evaluation....................%s\n", ScoreText(total));
  return 1;
}

int CommandDisplayPieces(Position&) {
  if (game_state.thinking || game_state.pondering) return 2;
  SearchWorker& st = search_state;
  PrepareForDisplay(st);
  // Without a piece name the command prints nothing and still returns 1, as it does for a name
  // that matches no entry.
  const char* word = nargs > 1 ? args[1] : "";
  if (!*word) return 1;
  struct NamedTable {
    const char* name;
    const int32_t* white;
    const int32_t* black;
  };
  const NamedTable named[] = {
      {"pawn", search_state.eval.pawn_table_white, search_state.eval.pawn_table_black},
      {"knight", piece_tables.knight_table_white, piece_tables.knight_table_black},
      {"bishop", piece_tables.bishop_table_white, piece_tables.bishop_table_black},
      {"rook", piece_tables.rook_table_white, piece_tables.rook_table_black},
      {"queen", piece_tables.queen_table_white, piece_tables.queen_table_black},
      {"king", piece_tables.king_table_white, piece_tables.king_table_black},
  };
  // The loop does not stop at the first match, so a word that matches several names prints several
  // pairs.
  for (const NamedTable& t : named) {
    if (!WordMatches(word, t.name)) continue;
    PrintTablePair(t.white, t.black);
    // The pawn entry is recognised by its table pointer. The position is scored only for the pawn
    // record it leaves behind, from which the weak files are then read; the score itself is
    // dropped.
    if (t.white == search_state.eval.pawn_table_white) {
      ScorePosition(st, 1, game_record.side_to_move, -99999, 99999);
      PrintWeakFiles(st.eval.pawn_record.white_weak_files, st.eval.pawn_record.black_weak_files);
    }
  }
  return 1;
}

}  // namespace tolvak
