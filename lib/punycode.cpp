// Placeholder until this concern is implemented.
#include "internal.h"

extern "C" int _kavo_punycode_encode(size_t, const uint32_t *, size_t *, char *) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int _kavo_punycode_decode(size_t, const char *, size_t *, uint32_t *) noexcept { return KAVO_ENCODING_ERROR; }
