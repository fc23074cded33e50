// To Unicode for display, validated (UTS #46 section 4.2 ToUnicode).
#include "kavo.h"

// Placeholder until the validating conversion lands: decodes without
// validating.
extern "C" int kavo_to_unicode_display_u8(const uint8_t *src, uint8_t **dst, int flags,
                                          int *label_error) noexcept {
  char *out = nullptr;
  const int rc = kavo_to_unicode_8z8z(reinterpret_cast<const char *>(src), dst ? &out : nullptr, flags);
  if (rc != KAVO_OK) return rc;
  if (dst != nullptr) *dst = reinterpret_cast<uint8_t *>(out);
  if (label_error != nullptr) *label_error = 0;
  return KAVO_OK;
}
