// Placeholder until this concern is implemented.
#include "internal.h"

extern "C" int kavo_lookup_u8(const uint8_t *, uint8_t **, int) noexcept { return KAVO_ENCODING_ERROR; }
