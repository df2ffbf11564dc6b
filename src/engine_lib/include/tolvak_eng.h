/* tolvak_eng.h: the C interface of the engine library "Tolvak 15-20.eng".
 *
 * A host loads the library (dlopen, or links it), registers five report records with
 * Eng1, runs searches with Eng9 and receives the engine's reports through Func3, which
 * its own library libMarvik32.so exports. The records are owned by the host; the engine
 * writes only the fields named below. Integers in the records are little-endian and sit
 * at fixed byte offsets; the structures below have exactly those offsets (checked at
 * compile time) and need no packing pragma.
 *
 * Pure C99 with <stdint.h>; usable from C++ as well. */
#ifndef TOLVAK_ENG_H
#define TOLVAK_ENG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File names: the engine library and the host library it needs at load time. */
#define TOLVAK_ENG_FILE_NAME "Tolvak 15-20.eng"
#define TOLVAK_ENG_HOST_LIBRARY "libMarvik32.so"

/* Callback codes (first argument of Func3) and the record each one carries. */
enum {
  TOLVAK_ENG_REPORT_LINE = 340,  /* line report: a new main line or line list */
  TOLVAK_ENG_REPORT_START = 341, /* line report: a search request has arrived */
  TOLVAK_ENG_REPORT_MOVE = 342,  /* move report: the root move now searched */
  TOLVAK_ENG_REPORT_NODES = 343, /* node report */
  TOLVAK_ENG_REPORT_DEPTH = 344  /* depth report: a new iteration */
};

/* Eng1 results. */
enum { TOLVAK_ENG_INIT_DONE = 0, TOLVAK_ENG_INIT_BUSY = 1, TOLVAK_ENG_INIT_NO_MEMORY = 2 };

/* Content flags of the line report (offset 20). A report without TOLVAK_ENG_HAS_SCORE
 * (and with score kind TOLVAK_ENG_KIND_NONE) answers a request the engine refused. */
enum {
  TOLVAK_ENG_HAS_MAIN_LINE = 0x1,
  TOLVAK_ENG_HAS_LINE_LIST = 0x2,
  TOLVAK_ENG_HAS_SCORE = 0x10,
  TOLVAK_ENG_HAS_TIME = 0x10000,
  TOLVAK_ENG_HAS_LIST_EXTRA = 0x20000
};

/* Score kinds. */
enum {
  TOLVAK_ENG_KIND_NONE = 0,       /* refused request: no search, no score */
  TOLVAK_ENG_KIND_CENTIPAWNS = 1, /* value in centipawns for the side to move; a draw reads 0 */
  TOLVAK_ENG_KIND_MATE = 2        /* value: moves to the mate given (> 0) or received (< 0) */
};

/* Host piece codes (low four bits); a black man has TOLVAK_ENG_BLACK added. */
enum {
  TOLVAK_ENG_EMPTY = 0,
  TOLVAK_ENG_KING = 1,
  TOLVAK_ENG_QUEEN = 2,
  TOLVAK_ENG_KNIGHT = 3,
  TOLVAK_ENG_BISHOP = 4,
  TOLVAK_ENG_ROOK = 5,
  TOLVAK_ENG_PAWN = 6,
  TOLVAK_ENG_BLACK = 8
};

/* Castling bits of the request. */
enum {
  TOLVAK_ENG_WHITE_QUEEN_SIDE = 1,
  TOLVAK_ENG_WHITE_KING_SIDE = 2,
  TOLVAK_ENG_BLACK_QUEEN_SIDE = 4,
  TOLVAK_ENG_BLACK_KING_SIDE = 8
};

/* Search modes of the request. */
enum {
  TOLVAK_ENG_MODE_TIMED = 0,
  TOLVAK_ENG_MODE_DEPTH = 2, /* 3 works the same */
  TOLVAK_ENG_MODE_PONDER = 4,
  TOLVAK_ENG_PONDER_FLAG = 2, /* value of TolvakSearchRequest.ponder that asks for pondering */
  TOLVAK_ENG_WHOLE_GAME = 32767 /* moves_to_control: sudden death */
};

#define TOLVAK_ENG_MAX_LINE_MOVES 32
#define TOLVAK_ENG_MAX_LINES 64
#define TOLVAK_ENG_MAX_GAME_MOVES 512

/* Host square: 8 x file + rank, a1 = 0, a8 = 7, b1 = 8, h8 = 63. */
#define TOLVAK_ENG_SQUARE(file, rank) ((uint8_t)(8 * (file) + (rank)))

/* A move: from and to squares, a zero byte, the promotion piece (2 to 5) or 0. */
typedef struct TolvakHostMove {
  uint8_t from;
  uint8_t to;
  uint8_t zero;
  uint8_t promote;
} TolvakHostMove;

/* First argument of Eng1. The words at 8 and 16 come back as Func3's third and second
 * arguments; bytes 0 to 7 and 12 to 15 belong to the host. */
typedef struct TolvakLineReport {
  uint8_t host[8];
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  uint32_t content; /* TOLVAK_ENG_HAS_... flags */
  uint8_t unused24[64];
  int16_t zero;       /* 88 */
  int16_t main_count; /* 90: moves of the main line, 0 to 32 */
  TolvakHostMove main_line[TOLVAK_ENG_MAX_LINE_MOVES]; /* 92 */
  uint32_t main_seconds;                                 /* 220: elapsed seconds */
  uint8_t unused224[2];
  int16_t line_count;                                     /* 226: listed lines, 0 in a single-line report */
  int16_t line_lengths[TOLVAK_ENG_MAX_LINES];             /* 228 */
  TolvakHostMove lines[TOLVAK_ENG_MAX_LINES][TOLVAK_ENG_MAX_LINE_MOVES]; /* 356 */
  int16_t line_values[TOLVAK_ENG_MAX_LINES];              /* 8548 */
  int16_t line_kinds[TOLVAK_ENG_MAX_LINES];               /* 8676 */
  uint32_t line_seconds[TOLVAK_ENG_MAX_LINES];            /* 8804 */
  uint8_t unused9060[2];
  int16_t cleared; /* 9062 */
  uint8_t unused9064[1024];
  int16_t main_value; /* 10088 */
  int16_t main_kind;  /* 10090 */
} TolvakLineReport;

/* The four small reports: host bytes, the two host words, then the engine's fields. */
typedef struct TolvakMoveReport {
  uint8_t host[8];
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  int16_t position; /* 20: in the root list, from 1 */
  int16_t count;    /* 22: root moves */
  TolvakHostMove move;
  uint32_t unused28;
} TolvakMoveReport;

typedef struct TolvakDepthReport {
  uint8_t host[8];
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  int16_t iteration; /* 20: move and node reports are sent only while it is above 5 */
  int16_t zero;
  uint32_t unused24[2];
} TolvakDepthReport;

typedef struct TolvakNodeReport {
  uint8_t host[8];
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  uint32_t nodes; /* 20 */
  uint32_t zero[2];
} TolvakNodeReport;

typedef struct TolvakMemoryReport {
  uint8_t host[8];
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  uint32_t kilobytes; /* 20: written by Eng1 */
  uint32_t unused24[2];
} TolvakMemoryReport;

/* Argument of Eng9. Board: a host piece code per host square. */
typedef struct TolvakSearchRequest {
  uint8_t host[24];
  uint8_t board[64];    /* 24 */
  uint8_t new_game;     /* 88: non-zero ignores the board: the initial position */
  uint8_t black_to_move; /* 89 */
  uint8_t ep_file;      /* 90: 1 = a-file ... 8 = h-file, 0 none */
  uint8_t castling;     /* 91: TOLVAK_ENG_..._SIDE bits */
  TolvakHostMove moves[TOLVAK_ENG_MAX_GAME_MOVES]; /* 92: game moves played from that position */
  int16_t move_count;   /* 2140 */
  int16_t lines_wanted; /* 2142: 2 or more: the line-list search */
  int16_t unused2144;
  int16_t mode;         /* 2146: TOLVAK_ENG_MODE_... */
  int32_t time_left;    /* 2148: seconds */
  int32_t increment;    /* 2152: seconds per move */
  uint8_t unused2156[4];
  int16_t moves_to_control; /* 2160 */
  int16_t unused2162;
  int16_t depth_limit; /* 2164: plies, fixed-depth modes */
  int16_t ponder;      /* 2166: TOLVAK_ENG_PONDER_FLAG to ponder */
} TolvakSearchRequest;

/* The option block (Eng13, Eng14). On this 64-bit platform its pointer fields are 32-bit
 * byte offsets from the start of the block or descriptor that holds them. */
typedef struct TolvakOptionBlock {
  uint32_t size;  /* 28 */
  uint32_t zero;
  uint32_t words[3]; /* the line report's words at 8, 12, 16 */
  uint32_t count;    /* option descriptors: 3 */
  uint32_t first;    /* offset of the first descriptor from the block */
} TolvakOptionBlock;

typedef struct TolvakOptionDescriptor {
  uint32_t size;    /* 40 */
  uint32_t changed; /* 1 when the value differs from the default */
  uint32_t type;    /* 1 on/off, 2 integer */
  uint32_t name_length; /* with the terminating zero */
  uint32_t name;        /* offset of the name text from the descriptor */
  uint32_t value_size;  /* 4 */
  int32_t default_value;
  int32_t value;
  int32_t min;
  int32_t max;
} TolvakOptionDescriptor;

/* The descriptors follow each other from block->first; the name of each is a C text. */
#define TOLVAK_ENG_DESCRIPTOR(block, i)                                                    \
  ((TolvakOptionDescriptor*)((unsigned char*)(block) + (block)->first +                    \
                             (size_t)(i) * sizeof(TolvakOptionDescriptor)))
#define TOLVAK_ENG_OPTION_NAME(descriptor) ((const char*)(descriptor) + (descriptor)->name)

/* --- the entry points --- */
int32_t Eng1(TolvakLineReport* line, TolvakMoveReport* move, TolvakDepthReport* depth, TolvakNodeReport* node,
             TolvakMemoryReport* memory, uint32_t memory_kb, uint32_t unused);
int32_t Eng2(void);              /* release; 0 when not initialised */
void Eng3(void);                 /* stop the running search (any thread) */
int32_t Eng4(void);              /* searching? */
int32_t Eng5(void);              /* initialised? */
const char* Eng6(void);          /* author */
const char* Eng7(void);          /* "Tolvak 15.20" */
int32_t Eng8(void);              /* 2400 */
int32_t Eng9(const TolvakSearchRequest* request); /* one whole search; its score */
int32_t Eng10(void);             /* ponder hit (any thread); 1 */
void Eng11(void);                /* nothing */
int32_t Eng12(void);             /* 8272 */
TolvakOptionBlock* Eng13(void);  /* the engine's option block */
int32_t Eng14(const TolvakOptionBlock* block); /* take the host's option values; 40 x options */
int32_t Eng15(void);             /* empty the hash tables, at most once between searches */

/* The same functions as pointer types, for hosts that look them up with dlsym. */
typedef int32_t (*TolvakEng1)(TolvakLineReport*, TolvakMoveReport*, TolvakDepthReport*, TolvakNodeReport*,
                              TolvakMemoryReport*, uint32_t, uint32_t);
typedef int32_t (*TolvakEngInt)(void);    /* Eng2, Eng4, Eng5, Eng8, Eng10, Eng12, Eng15 */
typedef void (*TolvakEngVoid)(void);      /* Eng3, Eng11 */
typedef const char* (*TolvakEngText)(void); /* Eng6, Eng7 */
typedef int32_t (*TolvakEng9)(const TolvakSearchRequest*);
typedef TolvakOptionBlock* (*TolvakEng13)(void);
typedef int32_t (*TolvakEng14)(const TolvakOptionBlock*);

/* The callback the host's libMarvik32.so exports. Called on the thread that runs Eng9,
 * with the record's words at 16 and 8; its result is ignored. */
int Func3(uint32_t code, uint32_t word16, uint32_t word8, void* record);

/* Layout checks for the compiler that builds the host. */
#if defined(__cplusplus)
#define TOLVAK_ENG_LAYOUT(cond, what) static_assert(cond, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TOLVAK_ENG_LAYOUT(cond, what) _Static_assert(cond, what)
#endif
#ifdef TOLVAK_ENG_LAYOUT
TOLVAK_ENG_LAYOUT(sizeof(TolvakHostMove) == 4, "host move: 4 bytes");
TOLVAK_ENG_LAYOUT(sizeof(TolvakLineReport) == 10092, "line report: 10092 bytes");
TOLVAK_ENG_LAYOUT(offsetof(TolvakLineReport, line_seconds) == 8804, "line report layout");
TOLVAK_ENG_LAYOUT(offsetof(TolvakLineReport, main_value) == 10088, "line report layout");
TOLVAK_ENG_LAYOUT(sizeof(TolvakMoveReport) == 32 && sizeof(TolvakDepthReport) == 32, "small reports: 32 bytes");
TOLVAK_ENG_LAYOUT(sizeof(TolvakNodeReport) == 32 && sizeof(TolvakMemoryReport) == 32, "small reports: 32 bytes");
TOLVAK_ENG_LAYOUT(sizeof(TolvakSearchRequest) == 2168, "search request: 2168 bytes");
TOLVAK_ENG_LAYOUT(offsetof(TolvakSearchRequest, ponder) == 2166, "search request layout");
TOLVAK_ENG_LAYOUT(sizeof(TolvakOptionBlock) == 28 && sizeof(TolvakOptionDescriptor) == 40, "option layout");
#undef TOLVAK_ENG_LAYOUT
#endif

#ifdef __cplusplus
}
#endif

#endif /* TOLVAK_ENG_H */
