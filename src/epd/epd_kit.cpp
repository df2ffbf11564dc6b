// Kit storage, vocabularies, records, games, tokens and the start-up / shut-down pair.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "egtb/tb_files.h"
#include "epd/epd_kit.h"

namespace tolvak {

namespace {
// Owns the kit's heap data: records with their operations and operands, games with their tags and
// played moves, and the tokens of the last split line. All of it comes from EPDMemoryGrab, which
// ends the program instead of returning null, so the builders link nodes without failure paths.
// Lists own their nodes and texts, and the free routines read a node's next pointer before
// releasing it. Games also hang on one file-wide list, through which KitShutdown releases those
// still alive. KitStartup sets the first position and then generates its moves.
const char* const kKitRefereeReplies[2] = {"fault", "reply"};
const char* const kKitRefereeRequests[2] = {"sign_on", "sign_off"};
}  // namespace

// Front of the doubly linked list of live games, newest first. The game without a prev is the one
// this points at, which KitFreeGame relies on.
static KitGame* kit_games_head = nullptr;

void EPDFatal(const char* message) {
  std::fprintf(stderr, "EPD Fatal error: %s.\n", message);
  std::fflush(stderr);
  std::exit(1);
}

void EPDSwitchFault(const char* routine) {
  std::fprintf(stderr, "Switch fault detected.\n");
  EPDFatal(routine);
}

// A size of zero becomes one byte, because malloc(0) may return null and that would be taken for
// exhaustion. The block is uninitialised, so a builder must set each field itself.
void* EPDMemoryGrab(size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) EPDFatal("EPDMemoryGrab");
  return p;
}

void EPDMemoryFree(void* block) { std::free(block); }

char* EPDStringGrab(const char* text) {
  size_t n = std::strlen(text);
  char* p = static_cast<char*>(EPDMemoryGrab(n + 1));
  std::memcpy(p, text, n + 1);
  return p;
}

char* EPDStringAppendChar(char* text, char c) {
  char s[2] = {c, 0};
  return EPDStringAppendStr(text, s);
}

// A null text counts as empty. The old text is released only after both copies, so s may point
// into it; afterwards the caller must use the returned pointer alone.
char* EPDStringAppendStr(char* text, const char* s) {
  size_t a = text ? std::strlen(text) : 0, b = std::strlen(s);
  char* p = static_cast<char*>(EPDMemoryGrab(a + b + 1));
  if (a) std::memcpy(p, text, a);
  std::memcpy(p + a, s, b + 1);
  EPDMemoryFree(text);
  return p;
}

// ---- Records ------------------------------------------------------------------

EpdRecord* EPDNewRecord() {
  EpdRecord* r = static_cast<EpdRecord*>(EPDMemoryGrab(sizeof(EpdRecord)));
  // Each byte holds two squares, so the empty code goes into both nibbles: 12 | (12 << 4) = 204.
  std::memset(r->packed_board, kKitEmpty | (kKitEmpty << 4), sizeof r->packed_board);
  r->active = 2;
  r->castling = 0;
  r->ep_square = -1;
  r->head = r->tail = nullptr;
  return r;
}

// Does not unlink: an operation still in a record must be taken out first, or its neighbours would
// point at freed memory. EPDFreeRecord can skip that because the whole list goes.
void EPDFreeOperation(EpdOperation* op) {
  if (op == nullptr) return;
  for (EpdOperand* o = op->head; o != nullptr;) {
    EpdOperand* next = o->next;
    EPDMemoryFree(o->text);
    EPDMemoryFree(o);
    o = next;
  }
  EPDMemoryFree(op->opcode);
  EPDMemoryFree(op);
}

void EPDFreeRecord(EpdRecord* record) {
  if (record == nullptr) return;
  for (EpdOperation* op = record->head; op != nullptr;) {
    EpdOperation* next = op->next;
    EPDFreeOperation(op);
    op = next;
  }
  EPDMemoryFree(record);
}

// The operations of `to` stay as they are.
void EPDCopyFields(EpdRecord* to, const EpdRecord* from) {
  std::memcpy(to->packed_board, from->packed_board, sizeof to->packed_board);
  to->active = from->active;
  to->castling = from->castling;
  to->ep_square = from->ep_square;
}

EpdOperation* EPDNewOperation(const char* opcode) {
  EpdOperation* op = static_cast<EpdOperation*>(EPDMemoryGrab(sizeof(EpdOperation)));
  op->opcode = EPDStringGrab(opcode);
  op->head = op->tail = nullptr;
  op->prev = op->next = nullptr;
  return op;
}

void EPDAppendOperand(EpdOperation* op, int kind, const char* text) {
  EpdOperand* o = static_cast<EpdOperand*>(EPDMemoryGrab(sizeof(EpdOperand)));
  o->kind = static_cast<int16_t>(kind);
  o->text = EPDStringGrab(text);
  o->next = nullptr;
  o->prev = op->tail;
  if (op->tail) op->tail->next = o; else op->head = o;
  op->tail = o;
}

// The record takes over op, which must not be in another list, since both its links are
// overwritten.
void EPDAppendOperation(EpdRecord* record, EpdOperation* op) {
  op->next = nullptr;
  op->prev = record->tail;
  if (record->tail) record->tail->next = op; else record->head = op;
  record->tail = op;
}

// A missing neighbour means op was at that end, so the record's head or tail moves instead.
static void UnlinkOperation(EpdRecord* record, EpdOperation* op) {
  if (op->prev) op->prev->next = op->next; else record->head = op->next;
  if (op->next) op->next->prev = op->prev; else record->tail = op->prev;
  op->prev = op->next = nullptr;
}

EpdOperation* EPDFindOperation(const EpdRecord* record, const char* mnemonic) {
  for (EpdOperation* op = record->head; op != nullptr; op = op->next)
    if (std::strcmp(op->opcode, mnemonic) == 0) return op;
  return nullptr;
}

// Removes the first operation with the mnemonic; true when there was one.
static bool RemoveFirstOperation(EpdRecord* record, const char* mnemonic) {
  EpdOperation* op = EPDFindOperation(record, mnemonic);
  if (op == nullptr) return false;
  UnlinkOperation(record, op);
  EPDFreeOperation(op);
  return true;
}

void EPDRemoveOperation(EpdRecord* record, int op_index) {
  if (op_index < 0 || op_index >= kEpdOpCount) return;
  RemoveFirstOperation(record, kEpdOpMnemonics[op_index]);
}

// The new operation goes to the tail, wherever the old one stood. The symbol is read after the
// removals, so it must not point into an operation being replaced.
void EPDSetOperationString(EpdRecord* record, int op_index, const char* symbol) {
  if (op_index < 0 || op_index >= kEpdOpCount) return;
  // A decoded record may repeat a mnemonic; the one set replaces every copy.
  while (RemoveFirstOperation(record, kEpdOpMnemonics[op_index])) {
  }
  EpdOperation* op = EPDNewOperation(kEpdOpMnemonics[op_index]);
  EPDAppendOperand(op, 1, symbol);
  EPDAppendOperation(record, op);
}

void EPDSetOperationInt(EpdRecord* record, int op_index, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  EPDSetOperationString(record, op_index, text);
}

// The copy belongs to the caller until it is appended; operand kinds are kept, so quoted strings
// stay quoted.
EpdOperation* EPDCopyOperation(const EpdOperation* op) {
  EpdOperation* copy = EPDNewOperation(op->opcode);
  for (const EpdOperand* o = op->head; o != nullptr; o = o->next) EPDAppendOperand(copy, o->kind, o->text);
  return copy;
}

int EPDOperationCount(const EpdRecord* record) {
  int n = 0;
  for (const EpdOperation* op = record->head; op != nullptr; op = op->next) ++n;
  return n;
}

int EPDOperandCount(const EpdOperation* op) {
  int n = 0;
  for (const EpdOperand* o = op->head; o != nullptr; o = o->next) ++n;
  return n;
}

// ---- Games ----------------------------------------------------------------------

KitGame* KitNewGame() {
  KitGame* g = static_cast<KitGame*>(EPDMemoryGrab(sizeof(KitGame)));
  // Each tag starts as an allocated empty text, so KitSetTag and KitFreeGame can release it
  // without asking whether it was set.
  for (char*& t : g->tags) t = EPDStringGrab("");
  // Index 3 is "*", a game without a result.
  g->termination = 3;
  g->head = g->tail = nullptr;
  g->prev = nullptr;
  g->next = kit_games_head;
  if (kit_games_head) kit_games_head->prev = g;
  kit_games_head = g;
  return g;
}

KitGame* KitNewestGame() { return kit_games_head; }

void KitFreeGame(KitGame* game) {
  if (game == nullptr) return;
  if (game->prev) game->prev->next = game->next; else kit_games_head = game->next;
  if (game->next) game->next->prev = game->prev;
  for (char* t : game->tags) EPDMemoryFree(t);
  for (PlayedMove* m = game->head; m != nullptr;) {
    PlayedMove* next = m->next;
    EPDMemoryFree(m);
    m = next;
  }
  EPDMemoryFree(game);
}

// The old text is released before value is read, so value must not be the pointer KitGetTag gave
// for the same index.
void KitSetTag(KitGame* game, int index, const char* value) {
  if (index < 0 || index >= 7) return;
  EPDMemoryFree(game->tags[index]);
  game->tags[index] = EPDStringGrab(value);
}

const char* KitGetTag(const KitGame* game, int index) {
  return (index < 0 || index >= 7) ? nullptr : game->tags[index];
}

int KitFindTag(const char* name) {
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(kKitTagNames[i], name) == 0) return i;
  return -1;
}

// Stores the kit position as it stands at the call, so the caller's order of this and EPDExecute
// decides whether the snapshot precedes or follows the move.
void KitAppendPlayedMove(KitGame* game, const KitMove& move) {
  PlayedMove* m = static_cast<PlayedMove*>(EPDMemoryGrab(sizeof(PlayedMove)));
  m->move = move;
  m->active = kit.position.active;
  m->castling = kit.position.castling;
  m->ep_square = kit.position.ep_square;
  m->clock = kit.position.clock;
  m->move_number = kit.position.move_number;
  m->king_square[0] = kit.position.king_square[0];
  m->king_square[1] = kit.position.king_square[1];
  // Same nibble layout as an EpdRecord: a White rook (3) on a1 and knight (1) on b1 give byte 0
  // the value 3 | (1 << 4) = 19.
  for (int i = 0; i < 32; ++i)
    m->packed_board[i] =
        static_cast<uint8_t>(kit.position.board[2 * i] | (kit.position.board[2 * i + 1] << 4));
  m->next = nullptr;
  m->prev = game->tail;
  if (game->tail) game->tail->next = m; else game->head = m;
  game->tail = m;
}

// An index outside 0 to 3 is ignored. The Result tag is not changed with it.
void KitSetTermination(KitGame* game, int index) {
  if (index >= 0 && index < 4) game->termination = index;
}

// ---- Tokens -----------------------------------------------------------------------

void KitFreeTokens() {
  while (kit.tokens != nullptr) {
    KitToken* next = kit.tokens->next;
    EPDMemoryFree(kit.tokens->text);
    EPDMemoryFree(kit.tokens);
    kit.tokens = next;
  }
}

// Plain comparisons also accept negative char values, which std::isspace does not.
static bool IsKitSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The old tokens go first, so line must not point into one of them. `tail` holds the address of
// the link to fill next, so the first token needs no special case.
int KitTokenize(const char* line) {
  KitFreeTokens();
  KitToken** tail = &kit.tokens;
  int n = 0;
  const char* p = line;
  while (*p) {
    while (IsKitSpace(*p)) ++p;
    // Trailing white space ends here, without producing an empty token.
    if (!*p) break;
    const char* start = p;
    while (*p && !IsKitSpace(*p)) ++p;
    KitToken* t = static_cast<KitToken*>(EPDMemoryGrab(sizeof(KitToken)));
    size_t len = static_cast<size_t>(p - start);
    t->text = static_cast<char*>(EPDMemoryGrab(len + 1));
    std::memcpy(t->text, start, len);
    t->text[len] = 0;
    t->next = nullptr;
    *tail = t;
    tail = &t->next;
    ++n;
  }
  return n;
}

// ---- Start-up and shut-down ---------------------------------------------------

void KitStartup() {
  kit.executed = 0;
  KitSetInitialPosition();
  GenerateKitMoves();
  InitTablebaseIds();
}

// Freeing the front game moves the list head on, which ends the loop. The board itself is left as
// it was.
void KitShutdown() {
  CloseTablebaseFiles();
  while (kit_games_head != nullptr) KitFreeGame(kit_games_head);
  KitFreeTokens();
  kit.executed = 0;
  kit.list_base = 0;
  kit.list_count = 0;
}

}  // namespace tolvak
