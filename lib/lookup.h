// The lookup (RFC 5891 section 5, with UTS #46 processing in front):
// label_to_ascii.cpp converts one label, lookup.cpp takes a domain through
// the walk over its labels (walk.h), ascii_name.cpp looks up a name of ASCII
// bytes on its bytes.
//
// The lookup does not run UTS #46 processing and the label conversion as two
// separate passes over a UTF-8 string: it keeps the mapped, normalised domain
// as code points and walks its labels once, asking UTS #46 about each label
// and converting it to ASCII in the same step. The results are those of
// UTS #46 processing into a new string followed by the label conversion
// of each label of it (tests/lookup_reference.h states those steps plainly, and the tests
// hold the two against each other); what is saved is the UTF-8 round trip of
// the domain, a second Punycode decoding of every A-label, and the
// allocations in between.
//
// Further shortcuts, each held against the plain steps by the tests
// (tests/fast_paths_test.cpp):
//   - a name of ASCII bytes is mapped in place, 16 bytes at a time, its
//     labels checked and limited on the bytes, its A-labels decoded from the
//     bytes (ascii_name.cpp); a short one whose labels need nothing but
//     mapping is recognised on bit masks of its dots and hyphens;
//   - every code point's UTS #46 status, IDNA2008 property and NFC facts come
//     from one byte of a direct table (codepoint_props), read once per pass;
//     the NFC quick check runs while the domain is mapped;
//   - the checks that UTS #46 validation has passed are not run again, and
//     the facts its checks found of a label's code points serve the
//     lookup's own checks (tr46_label::facts): a label is read once;
//   - a U-label's round trip through Punycode is decided without decoding
//     (punycode_round_trips), and an A-label that the decoder finds
//     canonical is not encoded again (punycode_decode_canonical);
//   - nothing is allocated but the result, unless a label needs normalising.
#ifndef KAVO_LOOKUP_H
#define KAVO_LOOKUP_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "dns_limits.h"
#include "memory.h"
#include "options.h"

namespace kavo::internal {

// The working buffer that a looked-up name is built in: room on the stack
// for any name within the DNS limits, and on the heap for the longer names
// that UTS #46 alone allows without VerifyDnsLength.
class domain_buffer {
 public:
  domain_buffer() = default;
  domain_buffer(const domain_buffer &) = delete;
  domain_buffer &operator=(const domain_buffer &) = delete;

  uint8_t *data() { return data_; }
  const uint8_t *data() const { return data_; }
  uint8_t &operator[](size_t i) { return data_[i]; }
  size_t capacity() const { return capacity_; }
  // Room for n bytes, keeping what is there: KAVO_OK or KAVO_MALLOC.
  int reserve(size_t n) noexcept {
    if (n <= capacity_) return KAVO_OK;
    size_t grown = std::max(n, 2 * capacity_);
    auto *p = static_cast<uint8_t *>(std::malloc(grown));
    if (p == nullptr) return KAVO_MALLOC;
    std::memcpy(p, data_, capacity_);
    heap_.reset(p);
    data_ = p;
    capacity_ = grown;
    return KAVO_OK;
  }

 private:
  std::array<uint8_t, domain_buffer_bytes> local_;
  owned<uint8_t> heap_;
  uint8_t *data_ = local_.data();
  size_t capacity_ = local_.size();
};

// The first len bytes of the working buffer, as text to hand over.
inline std::string_view text_of(const domain_buffer &buf, size_t len) {
  return {reinterpret_cast<const char *>(buf.data()), len};
}

// The lookup of a name under UTS #46 processing done on its bytes in buf
// (ascii_name.cpp), when they are all ASCII: true with the lookup's code in
// *rc (and on success its length in *len); false, with nothing stored, when
// a byte is 0x80 or above.
bool lookup_ascii_name(const uint8_t *src, domain_buffer *buf, size_t *len, options o,
                       int *rc) noexcept;

// kavo_lookup_u8 without the null test, the flags check and the final copy:
// converts a non-null src into buf (zero terminated) and stores the length in
// *len. Nothing is stored on failure except into buf.
int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, options o) noexcept;
// The same for a name of code points that are all scalar values, none of them
// zero: the result of lookup_into on its UTF-8 form.
int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           options o) noexcept;

}  // namespace kavo::internal

#endif
