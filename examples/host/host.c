/* A small host for the engine library: it loads "Tolvak 15-20.eng", registers its
 * report records, sets an option, runs one search and prints what the engine reports.
 *
 *   tolvak-example-host [-d depth | -t seconds] [-l lines] [-c contempt] [-m "e2e4 e7e5"] ENGINE [FEN]
 *
 * Without a FEN the search starts from the initial position. The callbacks arrive
 * through Func3 in the host's own libMarvik32.so (marvik32.c), which this program links,
 * so the engine finds it already loaded. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "marvik32.h"
#include "tolvak_eng.h"

/* The entry points this host uses. */
typedef struct Engine {
  TolvakEng1 Eng1;
  TolvakEngInt Eng2;
  TolvakEngText Eng6;
  TolvakEngText Eng7;
  TolvakEng9 Eng9;
  TolvakEng13 Eng13;
  TolvakEng14 Eng14;
} Engine;

/* The host's records and what it has heard so far. */
typedef struct Host {
  TolvakLineReport line;
  TolvakMoveReport move;
  TolvakDepthReport depth;
  TolvakNodeReport node;
  TolvakMemoryReport memory;
  int started;     /* report 341 arrived */
  int line_reports;
  int move_reports;
  int node_reports;
  uint32_t nodes;
} Host;

/* ISO C has no cast from an object pointer to a function pointer: copy the bytes. */
static int Lookup(void* library, const char* name, void* function, size_t size) {
  void* address = dlsym(library, name);
  if (!address) {
    fprintf(stderr, "example-host: %s\n", dlerror());
    return 0;
  }
  memcpy(function, &address, size);
  return 1;
}

static void MoveText(const TolvakHostMove* m, char* out) {
  out[0] = (char)('a' + m->from / 8);
  out[1] = (char)('1' + m->from % 8);
  out[2] = (char)('a' + m->to / 8);
  out[3] = (char)('1' + m->to % 8);
  out[4] = m->promote >= 2 && m->promote <= 5 ? "qnbr"[m->promote - 2] : '\0';
  out[5] = '\0';
}

static void PrintScore(int value, int kind) {
  if (kind == TOLVAK_ENG_KIND_CENTIPAWNS) printf("score cp %d", value);
  else if (kind == TOLVAK_ENG_KIND_MATE) printf("score mate %d", value);
  else printf("score none");
}

static void PrintMoves(const TolvakHostMove* moves, int count) {
  char text[6];
  int i;
  for (i = 0; i < count && i < TOLVAK_ENG_MAX_LINE_MOVES; ++i) {
    MoveText(&moves[i], text);
    printf(" %s", text);
  }
}

/* Func3's receiver: runs on the thread that called Eng9. */
static void OnReport(uint32_t code, void* record, void* user) {
  Host* host = (Host*)user;
  const TolvakLineReport* line = (const TolvakLineReport*)record;
  int k;
  switch (code) {
    case TOLVAK_ENG_REPORT_START:
      host->started = 1;
      break;
    case TOLVAK_ENG_REPORT_DEPTH:
      printf("depth %d\n", ((const TolvakDepthReport*)record)->iteration);
      break;
    case TOLVAK_ENG_REPORT_MOVE:
      ++host->move_reports;
      break;
    case TOLVAK_ENG_REPORT_NODES:
      ++host->node_reports;
      host->nodes = ((const TolvakNodeReport*)record)->nodes;
      break;
    case TOLVAK_ENG_REPORT_LINE:
      ++host->line_reports;
      if (!(line->content & TOLVAK_ENG_HAS_SCORE)) break; /* a refusal: reported at the end */
      printf("info time %u ", (unsigned)line->main_seconds);
      PrintScore(line->main_value, line->main_kind);
      printf(" pv");
      PrintMoves(line->main_line, line->main_count);
      printf("\n");
      for (k = 0; (line->content & TOLVAK_ENG_HAS_LINE_LIST) && k < line->line_count; ++k) {
        printf("  line %d ", k + 1);
        PrintScore(line->line_values[k], line->line_kinds[k]);
        printf(" pv");
        PrintMoves(line->lines[k], line->line_lengths[k]);
        printf("\n");
      }
      break;
    default:
      printf("unknown report %u\n", (unsigned)code);
  }
}

/* The placement, side, castling and en-passant fields of a FEN into the request. */
static int RequestFromFen(const char* fen, TolvakSearchRequest* r) {
  static const char letters[] = "KQNBRP";
  int file = 0, rank = 7;
  const char* p = fen;
  for (; *p && *p != ' '; ++p) {
    if (*p == '/') {
      --rank;
      file = 0;
    } else if (*p >= '1' && *p <= '8') {
      file += *p - '0';
    } else {
      const char upper = (char)(*p >= 'a' ? *p - 32 : *p);
      const char* at = strchr(letters, upper);
      if (!at || !*at || file > 7 || rank < 0) return 0;
      r->board[TOLVAK_ENG_SQUARE(file, rank)] =
          (uint8_t)((TOLVAK_ENG_KING + (at - letters)) + (*p == upper ? 0 : TOLVAK_ENG_BLACK));
      ++file;
    }
  }
  while (*p == ' ') ++p;
  r->black_to_move = *p == 'b';
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
  for (; *p && *p != ' '; ++p) {
    if (*p == 'K') r->castling |= TOLVAK_ENG_WHITE_KING_SIDE;
    if (*p == 'Q') r->castling |= TOLVAK_ENG_WHITE_QUEEN_SIDE;
    if (*p == 'k') r->castling |= TOLVAK_ENG_BLACK_KING_SIDE;
    if (*p == 'q') r->castling |= TOLVAK_ENG_BLACK_QUEEN_SIDE;
  }
  while (*p == ' ') ++p;
  if (*p >= 'a' && *p <= 'h') r->ep_file = (uint8_t)(*p - 'a' + 1);
  return 1;
}

/* "e2e4 e7e8q ..." into the request's game moves. */
static int AddGameMoves(const char* text, TolvakSearchRequest* r) {
  static const char promotions[] = "qnbr"; /* in the order of the host codes 2 to 5 */
  const char* p = text;
  while (*p) {
    TolvakHostMove* m;
    if (*p == ' ') {
      ++p;
      continue;
    }
    if (r->move_count >= TOLVAK_ENG_MAX_GAME_MOVES || strlen(p) < 4) return 0;
    m = &r->moves[r->move_count++];
    m->from = TOLVAK_ENG_SQUARE(p[0] - 'a', p[1] - '1');
    m->to = TOLVAK_ENG_SQUARE(p[2] - 'a', p[3] - '1');
    p += 4;
    if (*p && *p != ' ') {
      const char* at = strchr(promotions, *p++);
      m->promote = at ? (uint8_t)(TOLVAK_ENG_QUEEN + (at - promotions)) : 0;
    }
  }
  return 1;
}

/* Sets the option called `name` in a copy of the engine's block and hands it back. */
static int SetOption(const Engine* eng, const char* name, int32_t value) {
  static unsigned char copy[512];
  TolvakOptionBlock* block = eng->Eng13();
  uint32_t i;
  memcpy(copy, block, sizeof copy);
  block = (TolvakOptionBlock*)copy;
  for (i = 0; i < block->count; ++i) {
    TolvakOptionDescriptor* d = TOLVAK_ENG_DESCRIPTOR(block, i);
    if (strcmp(TOLVAK_ENG_OPTION_NAME(d), name) == 0) {
      d->value = value;
      d->changed = 1;
      return eng->Eng14(block) > 0;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  static Host host;
  static TolvakSearchRequest request;
  Engine eng;
  void* library;
  int depth = 6, seconds = 0, lines = 1, contempt = 0, have_contempt = 0, option, result, ok;
  const char* moves = NULL;

  while ((option = getopt(argc, argv, "d:t:l:c:m:")) != -1) {
    switch (option) {
      case 'd': depth = atoi(optarg); break;
      case 't': seconds = atoi(optarg); break;
      case 'l': lines = atoi(optarg); break;
      case 'c': contempt = atoi(optarg); have_contempt = 1; break;
      case 'm': moves = optarg; break;
      default: return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "usage: %s [-d depth | -t seconds] [-l lines] [-c contempt] [-m moves] ENGINE [FEN]\n", argv[0]);
    return 2;
  }

  /* 1. Load the engine; it needs libMarvik32.so, which this program has loaded. */
  library = dlopen(argv[optind], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "example-host: cannot load the engine: %s\n", dlerror());
    return 1;
  }
  ok = Lookup(library, "Eng1", &eng.Eng1, sizeof eng.Eng1) && Lookup(library, "Eng2", &eng.Eng2, sizeof eng.Eng2) &&
       Lookup(library, "Eng6", &eng.Eng6, sizeof eng.Eng6) && Lookup(library, "Eng7", &eng.Eng7, sizeof eng.Eng7) &&
       Lookup(library, "Eng9", &eng.Eng9, sizeof eng.Eng9) && Lookup(library, "Eng13", &eng.Eng13, sizeof eng.Eng13) &&
       Lookup(library, "Eng14", &eng.Eng14, sizeof eng.Eng14);
  if (!ok) return 1;

  /* 2. Register the records and size the tables (16 MB). */
  Marvik32SetHandler(OnReport, &host);
  if (eng.Eng1(&host.line, &host.move, &host.depth, &host.node, &host.memory, 16384, 0) != TOLVAK_ENG_INIT_DONE) {
    fprintf(stderr, "example-host: the engine did not initialise\n");
    return 1;
  }
  printf("engine %s by %s, tables %u KB\n", eng.Eng7(), eng.Eng6(), (unsigned)host.memory.kilobytes);
  if (have_contempt && !SetOption(&eng, "Contempt value", contempt)) fprintf(stderr, "example-host: no contempt option\n");

  /* 3. The request: the position, the game moves, the kind of search. */
  if (optind + 1 < argc) {
    if (!RequestFromFen(argv[optind + 1], &request)) fprintf(stderr, "example-host: odd FEN, sent as read\n");
  } else {
    request.new_game = 1;
  }
  if (moves && !AddGameMoves(moves, &request)) fprintf(stderr, "example-host: too many moves\n");
  request.lines_wanted = (int16_t)lines;
  if (seconds > 0) {
    request.mode = TOLVAK_ENG_MODE_TIMED;
    request.time_left = seconds;
    request.moves_to_control = TOLVAK_ENG_WHOLE_GAME;
  } else {
    request.mode = TOLVAK_ENG_MODE_DEPTH;
    request.depth_limit = (int16_t)depth;
  }

  /* 4. Search; the reports arrive while Eng9 runs. The last line report is the answer. */
  result = eng.Eng9(&request);
  if (!host.started) {
    printf("result none (no start report)\n");
  } else if (!(host.line.content & TOLVAK_ENG_HAS_SCORE)) {
    printf("result refused\n");
  } else {
    char best[6] = "none";
    if (host.line.main_count > 0) MoveText(&host.line.main_line[0], best);
    printf("result bestmove %s ", best);
    PrintScore(host.line.main_value, host.line.main_kind);
    printf(" value %d lines %d\n", result, host.line.line_count);
  }
  printf("reports: %d line, %d move, %d node\n", host.line_reports, host.move_reports, host.node_reports);

  /* 5. Release. */
  eng.Eng2();
  dlclose(library);
  return 0;
}
