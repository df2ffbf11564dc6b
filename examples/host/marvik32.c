/*
 * Func3 hands each engine report straight to the one registered handler, on the caller's thread,
 * and returns 0 either way.
 */
#include "marvik32.h"

#include "tolvak_eng.h"

static Marvik32Handler current_handler;
static void* current_user;

void Marvik32SetHandler(Marvik32Handler handler, void* user) {
  current_handler = handler;
  current_user = user;
}

int Func3(uint32_t code, uint32_t word16, uint32_t word8, void* record) {
  (void)word16;
  (void)word8;
  if (current_handler) current_handler(code, record, current_user);
  return 0;
}
