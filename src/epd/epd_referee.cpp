// The referee link ("epdcomm"): the program plays the games a referee conducts. The
// referee's commands arrive as EPD records in <base>.pc1, the program's requests and
// replies go to <base>.pc0, one record a line. Either file may be a named pipe; the run
// ends when the referee's input ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "epd/epd_glue_internal.h"
#include "epd/epd_kit.h"

namespace tolvak {

namespace {

enum RefereeCommand { kConclude, kDisconnect, kExecute, kFault, kInform, kRespond, kReset, kNoCommand };

struct Link {
  FILE* out = nullptr;
  FILE* in = nullptr;
  KitGame* game = nullptr;     // the game being played, from "reset" on
  FILE* move_file = nullptr;   // its game move file, the program's while the link runs
  char move_file_name[32] = {};
  char pgn_name[32] = {};
  bool keep_going = true;
  bool faulted = false;        // ended by a message, not by the end of the input
};

RefereeCommand CommandOf(const EpdRecord* record) {
  const EpdOperation* op = EPDFindOperation(record, "refcom");
  if (op == nullptr || op->head == nullptr) return kNoCommand;
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(op->head->text, kKitRefereeCommands[i]) == 0) return static_cast<RefereeCommand>(i);
  return kNoCommand;
}

void CloseLinkGame(Link& link) {
  if (link.move_file != nullptr) {
    std::fclose(link.move_file);
    link.move_file = nullptr;
    std::remove(link.move_file_name);
  }
  *glue_host.game_move_file = nullptr;
  KitFreeGame(link.game);
  link.game = nullptr;
}

void Reset(Link& link) {
  KitSetInitialPosition();
  glue_host.start_program_game();
  if (link.move_file != nullptr) std::fclose(link.move_file);
  std::remove(link.move_file_name);
  link.move_file = std::fopen(link.move_file_name, "w+");
  *glue_host.game_move_file = link.move_file;
  KitFreeGame(link.game);
  link.game = KitNewGame();
}

void Inform(Link& link, const EpdRecord* record) {
  const EpdOperation* ptp = EPDFindOperation(record, "ptp");
  if (link.game == nullptr || ptp == nullptr) return;
  for (const EpdOperand* name = ptp->head; name != nullptr && name->next != nullptr; name = name->next->next) {
    const int tag = KitFindTag(name->text);
    if (tag >= 0) KitSetTag(link.game, tag, name->next->text);
  }
  const char* result = KitGetTag(link.game, 6);
  if (result[0] == '\0') {
    KitSetTermination(link.game, 3);
    return;
  }
  for (int t = 0; t < 4; ++t)
    if (std::strcmp(result, kKitTerminations[t]) == 0) KitSetTermination(link.game, t);
}

// The move in the program and in the link game (the kit keeps the game's position), when
// both read the text as the same move; otherwise nothing happens.
bool PlayMove(Link& link, const char* text) {
  if (link.game == nullptr || text == nullptr) return false;
  const Move m = glue_host.parse_move(text);
  if (m == 0) return false;
  GenerateKitMoves();
  const KitMove* k = DecodeSan(text, false);
  if (k == nullptr || KitMoveForEngineMove(m) != k) return false;
  KitAppendPlayedMove(link.game, *k);
  EPDExecute(const_cast<KitMove*>(k));
  KitKeepPositionOnly();
  glue_host.play_move(m, text);
  return true;
}

const char* MoveText(const EpdRecord* record) {
  const EpdOperation* sm = EPDFindOperation(record, "sm");
  return sm != nullptr && sm->head != nullptr ? sm->head->text : nullptr;
}

EpdRecord* Respond(Link& link, const EpdRecord* record) {
  if (link.game == nullptr) return nullptr;
  if (EPDFindOperation(record, "sm") != nullptr && !PlayMove(link, MoveText(record))) return nullptr;
  GenerateKitMoves();
  if (kit.list_count == 0) {
    EpdRecord* reply = KitMakeRecord();
    EPDSetOperationString(reply, kOpRefreq, "reply");
    return reply;
  }
  EpdSearchOutcome result{};
  // The search's tablebase probes set up their positions in the kit.
  const KitPosition kept = kit.position;
  glue_host.think(&result);
  KitSetPosition(kept.board, kept.active, kept.castling, kept.ep_square, kept.clock, kept.move_number);
  GenerateKitMoves();
  const Move m = result.pv_length > 0 ? result.pv[0] : 0;
  const KitMove* k = m != 0 ? KitMoveForEngineMove(m) : nullptr;
  EpdRecord* reply = KitMakeRecord();
  EPDSetOperationString(reply, kOpRefreq, "reply");
  if (k == nullptr) return reply;
  const std::string san = KitSan(*k);
  EPDSetOperationString(reply, kOpSm, san.c_str());
  KitAppendPlayedMove(link.game, *k);
  EPDExecute(const_cast<KitMove*>(k));
  KitKeepPositionOnly();
  glue_host.play_move(m, san.c_str());
  return reply;
}

// The link game's moves in SAN, each written in the position it was played in.
bool LinkGameSans(const KitGame& game, std::vector<std::string>* sans) {
  for (const PlayedMove* p = game.head; p != nullptr; p = p->next) {
    int16_t board[64];
    for (int sq = 0; sq < 64; ++sq)
      board[sq] = static_cast<int16_t>((sq & 1) ? p->packed_board[sq >> 1] >> 4 : p->packed_board[sq >> 1] & 15);
    KitSetPosition(board, p->active, p->castling, p->ep_square, p->clock, p->move_number);
    GenerateKitMoves();
    const KitMove* found = nullptr;
    for (int i = 0; i < kit.list_count && found == nullptr; ++i) {
      const KitMove& k = KitCurrentList()[i];
      if (k.from == p->move.from && k.to == p->move.to && k.special == p->move.special) found = &k;
    }
    if (found == nullptr) return false;
    sans->push_back(KitSan(*found));
  }
  return true;
}

bool Conclude(Link& link) {
  if (link.game == nullptr) return false;
  std::vector<std::string> sans;
  if (!LinkGameSans(*link.game, &sans)) return false;
  const PlayedMove* first = link.game->head;
  const std::string text =
      PgnText(*link.game, sans, first ? first->move_number : 1, first ? first->active : kKitWhite);
  FILE* f = std::fopen(link.pgn_name, "ab");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) return false;
  CloseLinkGame(link);
  return true;
}

// One referee command; the reply to send, or nullptr.
EpdRecord* EPDCommHandler(Link& link, const EpdRecord* record) {
  switch (CommandOf(record)) {
    case kReset:
      Reset(link);
      return nullptr;
    case kInform:
      Inform(link, record);
      return nullptr;
    case kExecute:
      PlayMove(link, MoveText(record));
      return nullptr;
    case kRespond:
      return Respond(link, record);
    case kConclude:
      if (!Conclude(link)) {
        link.keep_going = false;
        link.faulted = true;
      }
      return nullptr;
    case kDisconnect:
      CloseLinkGame(link);
      return nullptr;
    case kFault:
      GluePrintLine("EPDCommHandler: refcom fault");
      link.keep_going = false;
      link.faulted = true;
      return nullptr;
    case kNoCommand:
      break;
  }
  link.keep_going = false;
  link.faulted = true;
  return nullptr;
}

bool IsPipe(const char* name) {
  struct stat s;
  return stat(name, &s) == 0 && S_ISFIFO(s.st_mode);
}

bool SendLine(Link& link, const char* text) {
  return std::fputs(text, link.out) >= 0 && std::fputc('\n', link.out) != EOF && std::fflush(link.out) == 0;
}

// True when the run ended at the end of the referee's input.
bool RunLink(const char* base) {
  Link link;
  const short pid = static_cast<short>(getpid());
  std::snprintf(link.move_file_name, sizeof link.move_file_name, "h%05hd.pml", pid);
  std::snprintf(link.pgn_name, sizeof link.pgn_name, "c%05hd.pgn", pid);
  const std::string out_name = std::string(base) + ".pc0";
  const std::string in_name = std::string(base) + ".pc1";
  KitSetInitialPosition();
  link.out = std::fopen(out_name.c_str(), "a+");
  if (link.out == nullptr) return false;
  // Read-only when it is a pipe: held open for writing too, it would never end.
  link.in = std::fopen(in_name.c_str(), IsPipe(in_name.c_str()) ? "r" : "a+");
  if (link.in == nullptr) {
    std::fclose(link.out);
    return false;
  }
  EpdRecord* sign_on = KitMakeRecord();
  EPDSetOperationString(sign_on, kOpRefreq, "sign_on");
  char* text = EPDEncode(sign_on);
  bool sent = SendLine(link, text);
  EPDMemoryFree(text);
  EPDFreeRecord(sign_on);
  static char line[kEpdLineSize];
  while (sent && link.keep_going) {
    const LineRead got = ReadEpdLine(link.in, line, sizeof line);
    if (got == LineRead::kEnd) break;
    EpdRecord* record = got == LineRead::kLine ? DecodeEpdRecord(line) : nullptr;
    if (record == nullptr || CommandOf(record) == kNoCommand) {
      EPDFreeRecord(record);
      link.faulted = true;
      break;
    }
    EpdRecord* reply = EPDCommHandler(link, record);
    EPDFreeRecord(record);
    if (reply != nullptr && link.keep_going) {
      char* reply_text = EPDEncode(reply);
      sent = SendLine(link, reply_text);
      EPDMemoryFree(reply_text);
    }
    EPDFreeRecord(reply);
  }
  if (!sent) {
    GluePrintf("Can't write to %s\n", out_name.c_str());
    link.faulted = true;
  }
  // An unfinished game keeps its move file; the game itself is dropped.
  if (link.move_file != nullptr) std::fclose(link.move_file);
  *glue_host.game_move_file = nullptr;
  KitFreeGame(link.game);
  std::fclose(link.in);
  std::fclose(link.out);
  return !link.faulted;
}

}  // namespace

bool GlueComm(int, const char* const* w) {
  GluePrintLine("Duplex slave mode begin");
  FILE* kept_file = *glue_host.game_move_file;
  KitGame* kept_game = glue_current_game;
  *glue_host.game_move_file = nullptr;
  glue_current_game = nullptr;
  glue_host.save_program_game();
  RunLink(w[1]);
  glue_host.restore_program_game();
  *glue_host.game_move_file = kept_file;
  glue_current_game = kept_game;
  GluePrintLine("Duplex slave mode end");
  // Every way out of the link (the end of the referee's input included) clears the
  // continue flag, so the command always reports the end of the link as its fault line.
  return false;
}

}  // namespace tolvak
