// The EPD kit: a self-contained chess library with its own board, move generator,
// SAN writer and readers, EPD records and game lists. It shares nothing with the
// engine's board code, so its answers can be used to check the engine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvak {

// ---- Squares, colours, pieces ------------------------------------------------
// Kit squares: a1 = 0, b1 = 1, ..., h8 = 63 (8 * rank + file).
constexpr int kKitWhite = 0;
constexpr int kKitBlack = 1;
constexpr int kKitPawn = 0, kKitKnight = 1, kKitBishop = 2, kKitRook = 3, kKitQueen = 4, kKitKing = 5;
// Colour-piece codes: White 0-5, Black 6-11, 12 empty.
constexpr int kKitEmpty = 12;
constexpr int KitCode(int colour, int type) { return colour * 6 + type; }
constexpr int KitCodeColour(int code) { return code / 6; }
constexpr int KitCodeType(int code) { return code % 6; }

constexpr int kCastleWK = 1, kCastleWQ = 2, kCastleBK = 4, kCastleBQ = 8;

// ---- Fixed vocabularies ------------------------------------------------------
constexpr int kEpdOpCount = 51;
inline constexpr const char* kEpdOpMnemonics[kEpdOpCount] = {
    "acd", "acn", "acs", "am", "bm", "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7",
    "c8", "c9", "cc", "ce", "dm", "draw_accept", "draw_claim", "draw_offer", "draw_reject",
    "eco", "fmvn", "hmvc", "id", "nic", "noop", "pm", "ptp", "pv", "rc", "refcom", "refreq",
    "resign", "sm", "sv", "tcgs", "tcri", "tcsi", "ts", "v0", "v1", "v2", "v3", "v4", "v5",
    "v6", "v7", "v8", "v9"};
// Indices of the operations the kit itself sets.
enum EpdOp : int {
  kOpAcd = 0, kOpAcn = 1, kOpAcs = 2, kOpAm = 3, kOpBm = 4, kOpC0 = 5, kOpCc = 15, kOpCe = 16,
  kOpDm = 17, kOpDrawAccept = 18, kOpDrawClaim = 19, kOpDrawOffer = 20, kOpDrawReject = 21,
  kOpEco = 22, kOpFmvn = 23, kOpHmvc = 24, kOpId = 25, kOpNic = 26, kOpNoop = 27, kOpPm = 28,
  kOpPtp = 29, kOpPv = 30, kOpRc = 31, kOpRefcom = 32, kOpRefreq = 33, kOpResign = 34,
  kOpSm = 35, kOpSv = 36, kOpTcgs = 37, kOpTcri = 38, kOpTcsi = 39, kOpTs = 40, kOpV0 = 41
};
// Entry 2 names the colour of a record that was never given one.
inline constexpr const char* kKitColourLetters[3] = {"w", "b", "-"};
inline constexpr char kKitPieceLetters[7] = "PNBRQK";
inline constexpr const char* kKitColourNames[2] = {"White", "Black"};
inline constexpr const char* kKitTagNames[7] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
inline constexpr const char* kKitTerminations[4] = {"1-0", "0-1", "1/2-1/2", "*"};
inline constexpr const char* kKitRefereeCommands[7] = {"conclude", "disconnect", "execute", "fault",
                                                      "inform",   "respond",    "reset"};

// ---- Fatal errors and storage ------------------------------------------------
// Ends the program with exit status 1 after "EPD Fatal error: %s.\n" on stderr.
[[noreturn]] void EPDFatal(const char* message);
// "Switch fault detected.\n" then the fatal report naming the routine.
[[noreturn]] void EPDSwitchFault(const char* routine);
void* EPDMemoryGrab(size_t bytes);
void EPDMemoryFree(void* block);
char* EPDStringGrab(const char* text);  // an owned copy
char* EPDStringAppendChar(char* text, char c);     // releases text, returns a new copy
char* EPDStringAppendStr(char* text, const char* s);

// ---- Records -----------------------------------------------------------------
struct EpdOperand {
  int16_t kind;  // 0 quoted string, 1 unquoted symbol, -1 not set
  char* text;
  EpdOperand* prev;
  EpdOperand* next;
};

struct EpdOperation {
  char* opcode;
  EpdOperand* head;
  EpdOperand* tail;
  EpdOperation* prev;
  EpdOperation* next;
};

struct EpdRecord {
  uint8_t packed_board[32];  // square 2i in the low nibble of byte i, 2i+1 in the high
  int16_t active;            // 0 White, 1 Black, 2 none
  int16_t castling;
  int16_t ep_square;  // -1 none
  EpdOperation* head;
  EpdOperation* tail;
};

inline int EpdRecordSquare(const EpdRecord& r, int sq) {
  return (sq & 1) ? (r.packed_board[sq >> 1] >> 4) : (r.packed_board[sq >> 1] & 15);
}
inline void EpdRecordSetSquare(EpdRecord& r, int sq, int code) {
  uint8_t& b = r.packed_board[sq >> 1];
  b = (sq & 1) ? static_cast<uint8_t>((b & 0x0F) | (code << 4)) : static_cast<uint8_t>((b & 0xF0) | code);
}

EpdRecord* EPDNewRecord();
void EPDFreeRecord(EpdRecord* record);
void EPDCopyFields(EpdRecord* to, const EpdRecord* from);  // board, colour, castling, ep
EpdOperation* EPDFindOperation(const EpdRecord* record, const char* mnemonic);
void EPDRemoveOperation(EpdRecord* record, int op_index);  // the first with that mnemonic
void EPDSetOperationInt(EpdRecord* record, int op_index, long value);
void EPDSetOperationString(EpdRecord* record, int op_index, const char* symbol);
EpdOperation* EPDNewOperation(const char* opcode);
void EPDAppendOperand(EpdOperation* op, int kind, const char* text);
void EPDAppendOperation(EpdRecord* record, EpdOperation* op);
EpdOperation* EPDCopyOperation(const EpdOperation* op);
void EPDFreeOperation(EpdOperation* op);
int EPDOperationCount(const EpdRecord* record);
int EPDOperandCount(const EpdOperation* op);

// Decoding returns a normalised record or nullptr; the text is read only up to its NUL.
EpdRecord* DecodeEpdRecord(const char* text);
void NormaliseEpdRecord(EpdRecord* record);
// A new text (free with EPDMemoryFree) holding the canonical form, without a line end.
char* EPDEncode(EpdRecord* record);
// Canonical four-field text of the kit position (a new text, free with EPDMemoryFree).
char* EncodeKitPosition();

// ---- Kit position, moves and history ----------------------------------------
struct KitPosition {
  int16_t board[64];
  int16_t active;
  int16_t castling;
  int16_t ep_square;
  int16_t clock;
  int16_t move_number;
  int16_t king_square[2];
};

constexpr uint16_t kMoveIllegal = 0x01, kMoveCheck = 0x02, kMoveMate = 0x04, kMoveStalemate = 0x08,
                   kMoveExecuted = 0x10, kMoveNeedFile = 0x40, kMoveNeedRank = 0x80,
                   kMoveNoMoves = 0x100;
enum KitSpecial : int16_t {
  kSpecialNone = 0, kSpecialEnPassant = 1, kSpecialCastleK = 2, kSpecialCastleQ = 3,
  kSpecialPromoN = 4, kSpecialPromoB = 5, kSpecialPromoR = 6, kSpecialPromoQ = 7
};

struct KitMove {
  uint16_t flags;
  int16_t from;
  int16_t to;
  int16_t piece;     // moving colour-piece code
  int16_t captured;  // 12 none
  int16_t special;
};

constexpr int kKitTreeSize = 16384;
constexpr int kKitTreeLimit = 16127;  // no list may start beyond this move
constexpr int kKitHistorySize = 512;

struct KitToken {
  char* text;
  KitToken* next;
};

// The kit's current position, its move tree and the tokens of the last line it split.
struct KitState {
  KitPosition position;
  KitMove tree[kKitTreeSize];
  int list_base = 0;   // first move of the current list
  int list_count = 0;  // moves in the current list
  int executed = 0;    // moves executed now (history depth)
  KitToken* tokens = nullptr;
};
extern KitState kit;

inline KitMove* KitCurrentList() { return kit.tree + kit.list_base; }

void KitStartup();
void KitShutdown();
void KitSetInitialPosition();
void KitLoadFromRecord(const EpdRecord* record);
EpdRecord* KitMakeRecord();
// Sets up a board from codes (64 entries) and fields; king squares found on the board.
void KitSetPosition(const int16_t board[64], int active, int castling, int ep_square, int clock,
                    int move_number);

bool KitSquareAttacked(int square, int by_colour);
void EPDGeneratePL();
void GenerateKitMoves();
void EPDExecute(KitMove* move);  // move must be in the current list
void UndoKitMove();
void UndoAllKitMoves();
void EPDExecuteUpdate(const KitMove& move);
bool KitPositionLegal();
bool KitInCheck();
bool KitCheckmated();
bool KitStalemated();
bool KitInsufficientMaterial();
const KitMove* KitMateInOne();  // nullptr when there is none
uint64_t CountKitPositions(int depth);

// ---- SAN ----------------------------------------------------------------------
struct SanStyle {
  int capture;       // 0 "x", 1 none, 2 ":", 3 "*", 4 "-"
  int lower_case;    // 1 the whole text in lower case
  int check;         // 0 "+", 1 none, 2 "ch"
  int castling;      // 0 O-O, 1 0-0, 2 OO, 3 00, 4 king move
  int promotion;     // 0 "=Q", 1 "Q", 2 "/Q", 3 "(Q)"
  int pawn_target;   // 0 square, 1 file only (pawn captures)
  int mate;          // 0 "#", 1 none, 2 "+", 3 "++"
  int ep_suffix;     // 1 "ep"
  int stalemate;     // 1 "="
  int non_capture;   // 1 "-" between origin and destination
  int origin_file;   // 0 when needed, 1 always, 2 whenever any origin part is needed
  int origin_rank;
};
constexpr int kSanMax = 15;
// Writes into out (at least 16 bytes); returns out.
char* KitMoveToSanStyled(const KitMove& move, const SanStyle& style, char* out);
char* KitMoveToSan(const KitMove& move, char* out);
// The matching move of the current list, or nullptr.
const KitMove* DecodeSan(const char* text, bool strict);
void SortMovesBySan();

// ---- Games ---------------------------------------------------------------------
struct PlayedMove {
  KitMove move;
  int16_t active, castling, ep_square, clock, move_number, king_square[2];
  uint8_t packed_board[32];
  PlayedMove* prev;
  PlayedMove* next;
};

struct KitGame {
  char* tags[7];
  int termination;  // index into kKitTerminations
  PlayedMove* head;
  PlayedMove* tail;
  KitGame* prev;
  KitGame* next;
};

KitGame* KitNewGame();
// The game created last (the kit links new games at the front), or nullptr.
KitGame* KitNewestGame();
void KitFreeGame(KitGame* game);
void KitSetTag(KitGame* game, int index, const char* value);
const char* KitGetTag(const KitGame* game, int index);
int KitFindTag(const char* name);
void KitAppendPlayedMove(KitGame* game, const KitMove& move);
void KitSetTermination(KitGame* game, int index);

// ---- Token list (glue command line) ------------------------------------------
int KitTokenize(const char* line);  // replaces the token list, returns the count
void KitFreeTokens();

}  // namespace tolvak
