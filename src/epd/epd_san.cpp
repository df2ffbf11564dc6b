// SAN writing in the canonical and the many historical styles, and the strict and
// flexible readers built on the writer: a text is read by finding the style and the
// move that write it.
#include <algorithm>
#include <cstring>

#include "epd/epd_kit.h"

namespace tolvak {

namespace {

struct SanBuffer {
  char* out;
  int length;
  void Put(char c) {
    if (length >= kSanMax) EPDFatal("EPDSANEncodeChar: overflow");
    out[length++] = c;
    out[length] = 0;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
};

constexpr const char* kCaptureMarks[5] = {"x", "", ":", "*", "-"};
constexpr const char* kCheckMarks[3] = {"+", "", "ch"};
constexpr const char* kMateMarks[4] = {"#", "", "+", "++"};
constexpr const char* kCastleK[4] = {"O-O", "0-0", "OO", "00"};
constexpr const char* kCastleQ[4] = {"O-O-O", "0-0-0", "OOO", "000"};

inline char FileLetter(int sq) { return static_cast<char>('a' + (sq & 7)); }
inline char RankDigit(int sq) { return static_cast<char>('1' + (sq >> 3)); }

}  // namespace

char* KitMoveToSanStyled(const KitMove& m, const SanStyle& st, char* out) {
  SanBuffer b{out, 0};
  out[0] = 0;
  if (m.flags & kMoveIllegal) b.Put('*');
  const int type = KitCodeType(m.piece);
  const bool castle = m.special == kSpecialCastleK || m.special == kSpecialCastleQ;
  const bool capture = m.captured != kKitEmpty;
  if (castle && st.castling != 4) {
    b.Put(m.special == kSpecialCastleK ? kCastleK[st.castling] : kCastleQ[st.castling]);
  } else {
    if (type != kKitPawn) b.Put(kKitPieceLetters[type]);
    bool need_file = (m.flags & kMoveNeedFile) != 0, need_rank = (m.flags & kMoveNeedRank) != 0;
    bool any = need_file || need_rank;
    bool put_file = st.origin_file == 1 || (st.origin_file == 0 ? need_file : any);
    bool put_rank = st.origin_rank == 1 || (st.origin_rank == 0 ? need_rank : any);
    if (type == kKitPawn && capture) put_file = true;
    if (put_file) b.Put(FileLetter(m.from));
    if (put_rank) b.Put(RankDigit(m.from));
    // The non-capture mark takes the place of the capture mark, origin shown or not.
    if (capture) {
      b.Put(kCaptureMarks[st.capture]);
    } else if (st.non_capture == 1) {
      b.Put('-');
    }
    b.Put(FileLetter(m.to));
    if (!(type == kKitPawn && capture && st.pawn_target == 1)) b.Put(RankDigit(m.to));
    if (m.special >= kSpecialPromoN && m.special <= kSpecialPromoQ) {
      char letter = kKitPieceLetters[kKitKnight + m.special - kSpecialPromoN];
      switch (st.promotion) {
        case 0: b.Put('='); b.Put(letter); break;
        case 1: b.Put(letter); break;
        case 2: b.Put('/'); b.Put(letter); break;
        default: b.Put('('); b.Put(letter); b.Put(')'); break;
      }
    }
    if (m.special == kSpecialEnPassant && st.ep_suffix == 1) b.Put("ep");
  }
  if (m.flags & kMoveMate) {
    b.Put(kMateMarks[st.mate]);
  } else if (m.flags & kMoveCheck) {
    b.Put(kCheckMarks[st.check]);
  }
  if ((m.flags & kMoveStalemate) && st.stalemate == 1) b.Put('=');
  if (st.lower_case == 1)
    for (int i = 0; i < b.length; ++i)
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

char* KitMoveToSan(const KitMove& move, char* out) {
  static constexpr SanStyle kCanonical{};
  return KitMoveToSanStyled(move, kCanonical, out);
}

namespace {

// A character no style can write rules a text out before the style search.
bool SanCharPossible(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // the lower-case style
  if (c >= '0' && c <= '8') return true;
  return c != 0 && std::strchr("abcdefghnrqkoxp:*-=/()+#", c) != nullptr;
}

}  // namespace

const KitMove* DecodeSan(const char* text, bool strict) {
  if (text == nullptr) return nullptr;
  size_t len = strnlen(text, kSanMax + 1);
  if (len == 0 || len > kSanMax) return nullptr;
  KitMove* list = KitCurrentList();
  const int n = kit.list_count;
  char san[kSanMax + 1];
  for (int i = 0; i < n; ++i)
    if (std::strcmp(KitMoveToSan(list[i], san), text) == 0) return &list[i];
  if (strict) return nullptr;
  for (size_t i = 0; i < len; ++i)
    if (!SanCharPossible(text[i])) return nullptr;
  char lower[kSanMax + 1];
  for (size_t i = 0; i <= len; ++i)
    lower[i] = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];

  bool any_capture = false, any_check = false, any_castle = false, any_promo = false, any_pawn = false;
  bool any_mate = false, any_ep = false, any_stalemate = false, any_quiet = false, any_nofile = false,
       any_norank = false;
  for (int i = 0; i < n; ++i) {
    const KitMove& m = list[i];
    any_capture |= m.captured != kKitEmpty;
    any_check |= (m.flags & kMoveCheck) != 0;
    any_castle |= m.special == kSpecialCastleK || m.special == kSpecialCastleQ;
    any_promo |= m.special >= kSpecialPromoN;
    any_pawn |= KitCodeType(m.piece) == kKitPawn;
    any_mate |= (m.flags & kMoveMate) != 0;
    any_ep |= m.special == kSpecialEnPassant;
    any_stalemate |= (m.flags & kMoveStalemate) != 0;
    any_quiet |= m.captured == kKitEmpty;
    any_nofile |= (m.flags & kMoveNeedFile) == 0;
    any_norank |= (m.flags & kMoveNeedRank) == 0;
  }
  const int limit[12] = {any_capture ? 5 : 1, 2,         any_check ? 3 : 1,    any_castle ? 5 : 1,
                         any_promo ? 4 : 1,   any_pawn ? 2 : 1, any_mate ? 4 : 1, any_ep ? 2 : 1,
                         any_stalemate ? 2 : 1, any_quiet ? 2 : 1, any_nofile ? 3 : 1, any_norank ? 3 : 1};
  // The result is the first match in odometer order (capture mark fastest), moves in
  // list order within one combination. A field that cannot change a move's text
  // leaves it unchanged at 0, which ranks lowest, so each move only needs the
  // combinations of the fields that apply to it: the smallest matching rank over
  // all moves, ties to the earlier move, is the odometer's first match.
  long weight[12];
  weight[0] = 1;
  for (int f = 1; f < 12; ++f) weight[f] = weight[f - 1] * limit[f - 1];
  long best_rank = -1;
  const KitMove* best = nullptr;
  for (int i = 0; i < n; ++i) {
    const KitMove& m = list[i];
    const bool capture = m.captured != kKitEmpty;
    const bool applies[12] = {capture,
                              true,
                              (m.flags & kMoveCheck) != 0,
                              m.special == kSpecialCastleK || m.special == kSpecialCastleQ,
                              m.special >= kSpecialPromoN,
                              capture && KitCodeType(m.piece) == kKitPawn,
                              (m.flags & kMoveMate) != 0,
                              m.special == kSpecialEnPassant,
                              (m.flags & kMoveStalemate) != 0,
                              !capture,
                              true,
                              true};
    int fields[12];
    int count = 0;
    for (int f = 0; f < 12; ++f)
      if (applies[f] && limit[f] > 1) fields[count++] = f;
    int field[12] = {};
    for (;;) {
      long rank = 0;
      for (int k = 0; k < count; ++k) rank += field[fields[k]] * weight[fields[k]];
      if (best_rank < 0 || rank < best_rank) {
        SanStyle st{field[0], field[1], field[2], field[3], field[4],  field[5],
                    field[6], field[7], field[8], field[9], field[10], field[11]};
        if (std::strcmp(KitMoveToSanStyled(m, st, san), st.lower_case ? lower : text) == 0) {
          best_rank = rank;
          best = &m;
        }
      }
      int k = 0;
      while (k < count && ++field[fields[k]] >= limit[fields[k]]) field[fields[k++]] = 0;
      if (k == count) break;
    }
  }
  return best;
}

void SortMovesBySan() {
  KitMove* list = KitCurrentList();
  const int n = kit.list_count;
  char a[kSanMax + 1], b[kSanMax + 1];
  // Insertion sort: lists are short and the order of equal texts must not matter.
  for (int i = 1; i < n; ++i) {
    KitMove m = list[i];
    KitMoveToSan(m, a);
    int j = i - 1;
    while (j >= 0 && std::strcmp(KitMoveToSan(list[j], b), a) > 0) {
      list[j + 1] = list[j];
      --j;
    }
    list[j + 1] = m;
  }
}

}  // namespace tolvak
