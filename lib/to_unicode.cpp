// Placeholder until this concern is implemented.
#include "internal.h"

extern "C" int kavo_to_unicode_8z4z(const char *, uint32_t **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_unicode_4z4z(const uint32_t *, uint32_t **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_unicode_44i(const uint32_t *, size_t, uint32_t *, size_t *, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_unicode_8z8z(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_unicode_8zlz(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_unicode_lzlz(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
