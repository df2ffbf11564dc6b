/* Loads the engine library the way a careless host would (lazy binding, no host library
 * of its own loaded), then initialises it and runs a two-ply search, so that a Func3 the
 * loader cannot find would show at the first report. Prints the loader's message and
 * exits with 3 when loading fails; otherwise prints the engine's name and, when the host
 * library found is the test recorder, the number of reports it received.
 *
 *   load_check ENGINE */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tolvak_eng.h"

static void* Find(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (!address) fprintf(stderr, "load_check: %s\n", dlerror());
  return address;
}

int main(int argc, char** argv) {
  static TolvakLineReport line;
  static TolvakMoveReport move;
  static TolvakDepthReport depth;
  static TolvakNodeReport node;
  static TolvakSearchRequest request;
  TolvakEng1 eng1;
  TolvakEng9 eng9;
  TolvakEngInt eng2;
  TolvakEngText eng7;
  size_t (*count)(void);
  void* address[5];
  void* library;
  int i;

  if (argc != 2) {
    fprintf(stderr, "usage: load_check ENGINE\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "load_check: %s\n", dlerror());
    return 3;
  }
  address[0] = Find(library, "Eng1");
  address[1] = Find(library, "Eng2");
  address[2] = Find(library, "Eng7");
  address[3] = Find(library, "Eng9");
  for (i = 0; i < 4; ++i)
    if (!address[i]) return 1;
  memcpy(&eng1, &address[0], sizeof eng1);
  memcpy(&eng2, &address[1], sizeof eng2);
  memcpy(&eng7, &address[2], sizeof eng7);
  memcpy(&eng9, &address[3], sizeof eng9);
  printf("loaded: %s\n", eng7());

  if (eng1(&line, &move, &depth, &node, NULL, 1024, 0) != TOLVAK_ENG_INIT_DONE) return 1;
  request.new_game = 1;
  request.mode = TOLVAK_ENG_MODE_DEPTH;
  request.depth_limit = 2;
  eng9(&request);
  printf("main line moves: %d\n", line.main_count);
  /* The recorder's call count, looked up through the engine's own dependencies. */
  address[4] = dlsym(library, "Marvik32Count");
  if (address[4]) {
    memcpy(&count, &address[4], sizeof count);
    printf("reports: %u\n", (unsigned)count());
  }
  eng2();
  return 0;
}
