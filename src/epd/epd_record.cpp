// EPD line decoding, normalisation and canonical encoding. The decoder reads only up
// to the terminating NUL and rejects any text that is not a complete record.
#include <cstring>
#include <utility>

#include "epd/epd_kit.h"

namespace tolvak {

namespace {

// NUL does not count as space, so the loops that skip spaces stop at the terminator and never run
// past the text.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsOpcodeChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The letter's case gives the colour: 'N' gives a white piece and 'n' a black one of the same
// type. Anything else gives -1, which the decoder treats as a bad record.
int PieceFromLetter(char c) {
  static constexpr char kLower[7] = "pnbrqk";
  for (int t = 0; t < 6; ++t) {
    if (c == kKitPieceLetters[t]) return KitCode(kKitWhite, t);
    if (c == kLower[t]) return KitCode(kKitBlack, t);
  }
  return -1;
}

// Text builder for the encoder: grows in kit storage.
struct TextOut {
  char* data;
  size_t length, capacity;
  void Put(char c) {
    // One byte is held back for the NUL. With capacity 128, the put at length 127 first grows the
    // buffer to 256; the old NUL is not copied because it is rewritten below.
    if (length + 1 >= capacity) {
      size_t grown = capacity * 2;
      char* p = static_cast<char*>(EPDMemoryGrab(grown));
      std::memcpy(p, data, length);
      EPDMemoryFree(data);
      data = p;
      capacity = grown;
    }
    data[length++] = c;
    data[length] = 0;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
};

TextOut NewText() {
  TextOut t{static_cast<char*>(EPDMemoryGrab(128)), 0, 128};
  t.data[0] = 0;
  return t;
}

// Writes the four leading fields shared by EPDEncode and EncodeKitPosition, with no trailing
// space; EPDEncode puts one before each operation.
void PutFields(TextOut& t, const int16_t* squares, int active, int castling, int ep) {
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      int c = squares[8 * r + f];
      // Any code outside 0 to 11 counts as an empty square. A rank with only a white pawn on the
      // e-file comes out as "4P3": the run of four is flushed before the letter, the run of three
      // after the loop.
      if (c < 0 || c > 11) {
        ++empty;
        continue;
      }
      if (empty) t.Put(static_cast<char>('0' + empty));
      empty = 0;
      char letter = kKitPieceLetters[KitCodeType(c)];
      t.Put(KitCodeColour(c) == kKitWhite ? letter : static_cast<char>(letter - 'A' + 'a'));
    }
    if (empty) t.Put(static_cast<char>('0' + empty));
    if (r) t.Put('/');
  }
  t.Put(' ');
  t.Put(kKitColourLetters[(active == 0 || active == 1) ? active : 2]);
  t.Put(' ');
  if (castling & 15) {
    if (castling & kCastleWK) t.Put('K');
    if (castling & kCastleWQ) t.Put('Q');
    if (castling & kCastleBK) t.Put('k');
    if (castling & kCastleBQ) t.Put('q');
  } else {
    t.Put('-');
  }
  t.Put(' ');
  if (ep >= 0 && ep < 64) {
    // The low three bits are the file and the rest the rank: square 20 gives 4 and 2, written
    // "e3".
    t.Put(static_cast<char>('a' + (ep & 7)));
    t.Put(static_cast<char>('1' + (ep >> 3)));
  } else {
    t.Put('-');
  }
}

// The end is exclusive, and an empty range still gives an allocated empty string. The caller owns
// the result.
char* CopyRange(const char* start, const char* end) {
  size_t n = static_cast<size_t>(end - start);
  char* p = static_cast<char*>(EPDMemoryGrab(n + 1));
  std::memcpy(p, start, n);
  p[n] = 0;
  return p;
}

// The record's own storage takes ownership of the text.
void AppendOwnedOperand(EpdOperation* op, int kind, char* text) {
  EpdOperand* o = static_cast<EpdOperand*>(EPDMemoryGrab(sizeof(EpdOperand)));
  o->kind = static_cast<int16_t>(kind);
  o->text = text;
  o->next = nullptr;
  o->prev = op->tail;
  if (op->tail) op->tail->next = o; else op->head = o;
  op->tail = o;
}

// An operation still being read is not yet linked into the record, so it has to be freed
// separately.
EpdRecord* Reject(EpdRecord* r, EpdOperation* op) {
  EPDFreeOperation(op);
  EPDFreeRecord(r);
  return nullptr;
}

}  // namespace

// Returns a normalised record the caller must free, or nullptr when the text is null, blank or
// malformed at any point.
EpdRecord* DecodeEpdRecord(const char* text) {
  if (text == nullptr) return nullptr;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  if (!*p) return nullptr;
  EpdRecord* r = EPDNewRecord();

  // Piece placement, rank 8 first.
  int rank = 7, file = 0;
  for (;;) {
    char c = *p;
    if (c == 0) return Reject(r, nullptr);
    if (IsSpace(c)) break;
    if (c == '/') {
      // A slash is accepted only after exactly eight files and never after the last rank, so short
      // ranks and a ninth rank are both rejected.
      if (file != 8 || rank == 0) return Reject(r, nullptr);
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      if (file + (c - '0') > 8) return Reject(r, nullptr);
      file += c - '0';
    } else {
      int code = PieceFromLetter(c);
      if (code < 0 || file >= 8) return Reject(r, nullptr);
      EpdRecordSetSquare(*r, 8 * rank + file, code);
      ++file;
    }
    ++p;
  }
  if (rank != 0 || file != 8) return Reject(r, nullptr);

  // Active colour.
  while (IsSpace(*p)) ++p;
  if (*p == 'w' || *p == 'W') r->active = kKitWhite;
  else if (*p == 'b' || *p == 'B') r->active = kKitBlack;
  else return Reject(r, nullptr);
  ++p;
  if (!IsSpace(*p)) return Reject(r, nullptr);

  // Castling.
  while (IsSpace(*p)) ++p;
  if (!*p) return Reject(r, nullptr);
  if (*p == '-') {
    ++p;
  } else {
    static constexpr char kLetters[4] = {'K', 'Q', 'k', 'q'};
    int next = 0;
    while (*p && !IsSpace(*p)) {
      // The search starts after the last letter matched, which enforces the order KQkq and bars
      // repeats. "Kq" sets bits 0 and 3, giving 9; in "qK" the q moves next to 4, so the K is
      // rejected.
      int i = next;
      while (i < 4 && kLetters[i] != *p) ++i;
      if (i == 4) return Reject(r, nullptr);
      r->castling = static_cast<int16_t>(r->castling | (1 << i));
      next = i + 1;
      ++p;
    }
  }
  if (!IsSpace(*p)) return Reject(r, nullptr);

  // En-passant target.
  while (IsSpace(*p)) ++p;
  if (*p == '-') {
    ++p;
  } else {
    char f = *p;
    if (f >= 'A' && f <= 'H') f = static_cast<char>(f - 'A' + 'a');
    if (f < 'a' || f > 'h') return Reject(r, nullptr);
    // Reading one character ahead stays inside the text, since a NUL at p has already failed the
    // file check.
    char rk = p[1];
    if (rk < '1' || rk > '8') return Reject(r, nullptr);
    r->ep_square = static_cast<int16_t>((f - 'a') + 8 * (rk - '1'));
    p += 2;
  }
  // The text may end here: a record with no operations is complete.
  if (*p && !IsSpace(*p)) return Reject(r, nullptr);

  // Operations.
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (!*p) break;
    if (!IsOpcodeChar(*p)) return Reject(r, nullptr);
    const char* start = p;
    while (IsOpcodeChar(*p)) ++p;
    char* opcode = CopyRange(start, p);
    EpdOperation* op = EPDNewOperation(opcode);
    EPDMemoryFree(opcode);
    for (;;) {
      while (IsSpace(*p)) ++p;
      // Every operation needs its closing semicolon, so text that ends first is rejected.
      if (!*p) return Reject(r, op);
      if (*p == ';') {
        ++p;
        break;
      }
      if (*p == '"') {
        // Spaces and semicolons inside quotes belong to the operand. There is no escape, so the
        // next quote always ends it, and "" gives an empty operand.
        const char* s = ++p;
        while (*p && *p != '"') ++p;
        if (!*p) return Reject(r, op);
        AppendOwnedOperand(op, 0, CopyRange(s, p));
        ++p;
      } else {
        // The stopping space or semicolon is left for the outer loop to handle.
        const char* s = p;
        while (*p && !IsSpace(*p) && *p != ';') ++p;
        if (!*p) return Reject(r, op);
        AppendOwnedOperand(op, 1, CopyRange(s, p));
      }
    }
    EPDAppendOperation(r, op);
  }
  NormaliseEpdRecord(r);
  return r;
}

void NormaliseEpdRecord(EpdRecord* record) {
  // Neighbour-exchange sorts: equal keys keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (EpdOperation* op = record->head; op && op->next; op = op->next) {
      EpdOperation* nx = op->next;
      if (std::strcmp(op->opcode, nx->opcode) > 0) {
        // Exchange the contents rather than relinking: the list shape stays.
        std::swap(op->opcode, nx->opcode);
        // Head and tail must move together, or a later append would join the wrong operand list.
        std::swap(op->head, nx->head);
        std::swap(op->tail, nx->tail);
        swapped = true;
      }
    }
  }
  for (EpdOperation* op = record->head; op; op = op->next) {
    // Only these two opcodes have their operands sorted. Elsewhere order can carry meaning, as in
    // "ptp", whose operands the referee link reads as name and value pairs.
    if (std::strcmp(op->opcode, "am") != 0 && std::strcmp(op->opcode, "bm") != 0) continue;
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (EpdOperand* o = op->head; o && o->next; o = o->next) {
        EpdOperand* nx = o->next;
        if (std::strcmp(o->text, nx->text) > 0) {
          std::swap(o->text, nx->text);
          // The kind travels with its text so that quoted operands are still written with quotes.
          std::swap(o->kind, nx->kind);
          swapped = true;
        }
      }
    }
  }
}

// Sorts the caller's record in place before writing, so equal content in a different order encodes
// alike. The returned text is released with EPDMemoryFree.
char* EPDEncode(EpdRecord* record) {
  NormaliseEpdRecord(record);
  int16_t squares[64];
  for (int sq = 0; sq < 64; ++sq) squares[sq] = static_cast<int16_t>(EpdRecordSquare(*record, sq));
  TextOut t = NewText();
  PutFields(t, squares, record->active, record->castling, record->ep_square);
  for (const EpdOperation* op = record->head; op; op = op->next) {
    t.Put(' ');
    t.Put(op->opcode);
    for (const EpdOperand* o = op->head; o; o = o->next) {
      t.Put(' ');
      if (o->kind == 1) {
        t.Put(o->text);
      } else if (o->kind == 0) {
        t.Put('"');
        t.Put(o->text);
        t.Put('"');
      } else {
        EPDMemoryFree(t.data);
        EPDSwitchFault("EPDEncode");
      }
    }
    t.Put(';');
  }
  return t.data;
}

char* EncodeKitPosition() {
  TextOut t = NewText();
  PutFields(t, kit.position.board, kit.position.active, kit.position.castling, kit.position.ep_square);
  return t.data;
}

}  // namespace tolvak
