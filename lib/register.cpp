// Placeholder until this concern is implemented.
#include "internal.h"

extern "C" int kavo_register_u8(const char *, const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_register_ul(const char *, const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
