/* A stand-in for the host's libMarvik32.so, used only when the engine library is linked:
 * it gives "Tolvak 15-20.eng" its recorded dependency on libMarvik32.so and a definition
 * of the Func3 it imports. It is never installed and lies outside the engine library's
 * search path, so at load time the host's own library is the one that is found. */
#include "tolvak_eng.h"

int Func3(uint32_t code, uint32_t word16, uint32_t word8, void* record) {
  (void)code;
  (void)word16;
  (void)word8;
  (void)record;
  return 0;
}
