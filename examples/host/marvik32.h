/* The example host's callback library libMarvik32.so: it exports the engine's callback
 * Func3 and hands every report to the function the host program registers. */
#ifndef EXAMPLE_MARVIK32_H
#define EXAMPLE_MARVIK32_H

#include <stdint.h>

typedef void (*Marvik32Handler)(uint32_t code, void* record, void* user);

/* Registers the receiver of the engine's reports (null: reports are dropped). */
void Marvik32SetHandler(Marvik32Handler handler, void* user);

#endif
