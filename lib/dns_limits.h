// The limits that the DNS puts on names and labels (RFC 1034 section 3.1,
// RFC 5890 section 2.3.2.1).
#ifndef KAVO_DNS_LIMITS_H
#define KAVO_DNS_LIMITS_H

#include <cstddef>

#include "kavo.h"

namespace kavo::internal {

inline constexpr size_t max_label_bytes = 63;      // an ASCII label
inline constexpr size_t alabel_prefix_len = 4;     // "xn--"
inline constexpr size_t max_punycode_bytes = max_label_bytes - alabel_prefix_len;  // 59
inline constexpr size_t max_label_codepoints = 63; // decoded label
inline constexpr size_t max_domain_codepoints = 255;
inline constexpr size_t domain_buffer_bytes = 256; // 255 bytes + terminator

// The most bytes a looked-up name may hold: 255 on the wire less 2, or less 1
// when the label that ends it is the empty one after a final dot.
constexpr size_t max_name_bytes(bool ends_in_empty_label) {
  return ends_in_empty_label ? max_domain_codepoints - 1 : max_domain_codepoints - 2;
}

// The label-length rule: a label of n units (the bytes of an ASCII label, the
// code points of a decoded one) is no longer than a DNS label may be. Each
// caller answers a label that does not fit with its own code.
constexpr bool label_fits(size_t n) { return n <= max_label_bytes; }
static_assert(max_label_codepoints == max_label_bytes);

}  // namespace kavo::internal

#endif
