// Placeholder until this concern is implemented.
#include "internal.h"

extern "C" int kavo_lookup_ul(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_ascii_8z(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_ascii_lz(const char *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_ascii_4z(const uint32_t *, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_ascii_4i_alloc(const uint32_t *, size_t, char **, int) noexcept { return KAVO_ENCODING_ERROR; }
extern "C" int kavo_to_ascii_4i(const uint32_t *, size_t, char *, int) noexcept { return KAVO_ENCODING_ERROR; }
