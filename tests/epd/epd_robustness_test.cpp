// Damaged and random text through the EPD decoder and the SAN readers: no crash, and
// whatever is accepted must survive a round trip.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kit_test_util.h"

namespace tolvak {
namespace {

// Feeds damaged text to the EPD decoder and the SAN readers, and checks the flexible reader
// against an exhaustive search. Mutate makes one to four random edits to a valid text, so that
// many results stay close to the border between accepted and rejected. The generators have fixed
// seeds, so a failing text comes up again on the next run. The tests share the kit's current move
// list: the readers return pointers into it, and comparing pointers shows that the very same move
// was found.
std::string Mutate(std::string s, std::mt19937& rng) {
  static const char kAlphabet[] = " \t\n;\"/-12345678abcdefghKQRBNPkqrbnpwWxX=+#O0acdbmid_";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // The position may equal the length, which lets an insertion append. Erasing and replacing
    // need a real character, so they do nothing there.
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    char c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
    switch (rng() % 4) {
      case 0: s.insert(s.begin() + static_cast<long>(at), c); break;
      case 1: if (at < s.size()) s.erase(at, 1); break;
      case 2: if (at < s.size()) s[at] = c; break;
      default: s = s.substr(0, at); break;
    }
  }
  return s;
}

TEST(EpdRobustness, DamagedLinesDecodeOrAreRejected) {
  KitStartup();
  const std::string seeds[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4; id \"start\";",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - acd 7; pv e5 Qf3; c0 \"kiwi pete\";",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 am Kd2 exd6;",
  };
  std::mt19937 rng(2024);
  int accepted = 0, rejected = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = Mutate(seeds[i % 3], rng);
    EpdRecord* r = DecodeEpdRecord(text.c_str());
    if (r == nullptr) {
      ++rejected;
      continue;
    }
    ++accepted;
    char* once = EPDEncode(r);
    EpdRecord* again = DecodeEpdRecord(once);
    // An assertion rather than an expectation, because the record is encoded and freed further
    // down.
    ASSERT_NE(again, nullptr) << text << " -> " << once;
    char* twice = EPDEncode(again);
    ASSERT_STREQ(once, twice) << text;
    KitLoadFromRecord(r);
    // Damage can leave a well-formed line with an impossible position, so moves are generated only
    // after this check.
    if (KitPositionLegal()) {
      GenerateKitMoves();
      // Strict reading must return the entry that wrote the text, so two moves with the same SAN
      // would fail here.
      for (int k = 0; k < kit.list_count; ++k)
        ASSERT_EQ(DecodeSan(San(KitCurrentList()[k]).c_str(), true), &KitCurrentList()[k]) << once;
    }
    EPDMemoryFree(once);
    EPDMemoryFree(twice);
    EPDFreeRecord(again);
    EPDFreeRecord(r);
  }
  // Both outcomes must be common, or the mutations test nothing.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(rejected, 1000);
  // Random bytes, including long lines, are rejected without reading past the end.
  for (int i = 0; i < 2000; ++i) {
    std::string junk(1 + rng() % 5000, ' ');
    // Bytes run from 1 to 255. A zero would end the C string early and hide the rest of the junk
    // from the decoder.
    for (char& c : junk) c = static_cast<char>(1 + rng() % 255);
    EpdRecord* r = DecodeEpdRecord(junk.c_str());
    // The result goes in unchecked, so EPDFreeRecord has to accept a null pointer.
    EPDFreeRecord(r);
  }
  KitShutdown();
}

TEST(EpdRobustness, MoveTextOfAnyContent) {
  KitStartup();
  ASSERT_TRUE(LoadKit("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -"));
  std::mt19937 rng(99);
  std::vector<std::string> sans;
  for (int k = 0; k < kit.list_count; ++k) sans.push_back(San(KitCurrentList()[k]));
  int matched = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = Mutate(sans[static_cast<size_t>(i) % sans.size()], rng);
    for (bool strict : {true, false}) {
      const KitMove* m = DecodeSan(text.c_str(), strict);
      if (m == nullptr) continue;
      ++matched;
      ASSERT_GE(m, KitCurrentList());
      ASSERT_LT(m, KitCurrentList() + kit.list_count);
      // The strict reader may match only the exact text the kit writes; the flexible one may
      // accept other spellings, so its text is not compared.
      if (strict) {
        EXPECT_EQ(San(*m), text);
      }
    }
  }
  EXPECT_GT(matched, 100);
  KitShutdown();
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

// The flexible reader searches per move; the plain odometer over every combination
// must find the same move for any text.
const KitMove* OdometerDecode(const std::string& text) {
  // Tries the styles in counting order and, within each style, the moves in list order. When a
  // text fits several moves, the earliest style decides before the place in the list does, and the
  // reader under test must settle such ties the same way.
  KitMove* list = KitCurrentList();
  const int n = kit.list_count;
  bool cap = false, chk = false, cas = false, pro = false, pawn = false, mate = false, ep = false, stale = false,
       quiet = false, nofile = false, norank = false;
  for (int i = 0; i < n; ++i) {
    const KitMove& m = list[i];
    cap |= m.captured != kKitEmpty;
    chk |= (m.flags & kMoveCheck) != 0;
    cas |= m.special == kSpecialCastleK || m.special == kSpecialCastleQ;
    // Relies on the promotion codes being the highest values of special.
    pro |= m.special >= kSpecialPromoN;
    pawn |= KitCodeType(m.piece) == kKitPawn;
    mate |= (m.flags & kMoveMate) != 0;
    ep |= m.special == kSpecialEnPassant;
    stale |= (m.flags & kMoveStalemate) != 0;
    quiet |= m.captured == kKitEmpty;
    nofile |= (m.flags & kMoveNeedFile) == 0;
    norank |= (m.flags & kMoveNeedRank) == 0;
  }
  // A limit of 1 pins a digit at 0 when no move in the list has the feature, which keeps the
  // search small. With every feature present there are 345,600 styles, each tried on all moves.
  const int limit[12] = {cap ? 5 : 1, 2, chk ? 3 : 1, cas ? 5 : 1, pro ? 4 : 1, pawn ? 2 : 1,
                         mate ? 4 : 1, ep ? 2 : 1, stale ? 2 : 1, quiet ? 2 : 1, nofile ? 3 : 1, norank ? 3 : 1};
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  int f[12] = {};
  char san[kSanMax + 1];
  for (;;) {
    SanStyle st{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]};
    for (int i = 0; i < n; ++i)
      if ((st.lower_case ? lower : text) == KitMoveToSanStyled(list[i], st, san)) return &list[i];
    // The first digit turns fastest. With a limit of 5 it runs from 0 to 4, then returns to 0 and
    // carries one into the next digit; a carry out of the twelfth means that all styles have been
    // tried.
    int k = 0;
    while (k < 12 && ++f[k] >= limit[k]) f[k++] = 0;
    if (k == 12) return nullptr;
  }
}

TEST(EpdRobustness, FlexibleReaderEqualsOdometerSearch) {
  KitStartup();
  // Together these bring in an en-passant capture, a mate by Ra8, castling with promotions, and a
  // stalemate by Qc7, so that the optional style digits get used.
  const char* positions[] = {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "7k/8/6K1/8/8/8/8/R7 w - -",
                             "r3k3/1P6/8/8/8/8/8/R3K2R w KQq -", "k7/8/1Q6/8/8/8/8/7K w - -"};
  std::mt19937 rng(5);
  int found = 0, compared = 0;
  for (const char* fen : positions) {
    ASSERT_TRUE(LoadKit(fen));
    std::vector<std::string> sans;
    for (int k = 0; k < kit.list_count; ++k) sans.push_back(San(KitCurrentList()[k]));
    const std::string extra[] = {"O-O", "0-0-0", "oo", "Kg1", "KC1", "b8q", "b7a8=Q+", "bxa8(R)", "exd", "e5xd6ep",
                                 "Ra8++", "Qc7=", "a1a8", "Rh1ch", "E5-E6"};
    std::vector<std::string> texts(std::begin(extra), std::end(extra));
    texts.insert(texts.end(), sans.begin(), sans.end());
    for (int i = 0; i < 40; ++i) texts.push_back(Mutate(sans[static_cast<size_t>(i) % sans.size()], rng));
    for (const std::string& t : texts) {
      // The odometer's buffer holds at most kSanMax characters, so longer texts are left out of
      // the comparison.
      if (t.size() > static_cast<size_t>(kSanMax) || t.empty()) continue;
      const KitMove* want = OdometerDecode(t);
      EXPECT_EQ(DecodeSan(t.c_str(), false), want) << fen << " text " << t;
      found += want != nullptr;
      ++compared;
    }
  }
  // Two readers that both returned null for everything would agree, so a minimum of real matches
  // is required.
  EXPECT_GT(found, 30);
  EXPECT_GT(compared, 150);
  KitShutdown();
}

}  // namespace
}  // namespace tolvak
