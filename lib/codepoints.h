// UTF-8 labels to code points (codepoints.cpp).
#ifndef KAVO_CODEPOINTS_H
#define KAVO_CODEPOINTS_H

#include <cstddef>
#include <cstdint>

#include "kavo.h"

namespace kavo::internal {

// UTF-8 bytes to a newly allocated code-point array (released with
// free_keeping_errno), normalised to NFC when nfc is non-zero and the quick check
// says it may be needed. Nothing is stored on failure.
int _kavo_utf8_to_codepoints(const uint8_t *s, size_t len, uint32_t **out, size_t *outlen,
                             bool nfc) noexcept;
bool _kavo_all_ascii(const uint8_t *s, size_t len) noexcept;

// The code points of a label: in the array of the record when they fit, else
// on the heap (held by the record). Records of this kind live on the stack.
struct codepoint_label {
  static constexpr size_t local_size = 64;
  uint32_t local[local_size];
  uint32_t *heap = nullptr;  // released by the destructor
  const uint32_t *cps = nullptr;
  size_t n = 0;
  codepoint_label() = default;
  codepoint_label(const codepoint_label &) = delete;
  codepoint_label &operator=(const codepoint_label &) = delete;
  ~codepoint_label();
};

// _kavo_utf8_to_codepoints into a codepoint_label: the same codes, the same
// code points, and no allocation for a label of up to 64 bytes that needs no
// normalisation.
int utf8_to_label(const uint8_t *s, size_t len, codepoint_label *out, bool nfc) noexcept;

}  // namespace kavo::internal

#endif
