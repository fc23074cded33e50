// The lookup (RFC 5891 section 5, with UTS #46 processing in front), in
// three files: label_to_ascii.cpp converts one label, lookup.cpp walks the
// labels of a domain, ascii_name.cpp looks up a name of ASCII bytes on its
// bytes.
//
// The lookup does not run UTS #46 processing and the label conversion as two
// separate passes over a UTF-8 string: it keeps the mapped, normalised domain
// as code points and walks its labels once, asking UTS #46 about each label
// and converting it to ASCII in the same step. The results are those of
// tr46_preprocess followed by label_to_ascii on each label of its
// output (tests/lookup_reference.h states those steps plainly, and the tests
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

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "internal.h"
#include "tr46.h"

namespace kavo::internal {

using domain_buffer = std::array<uint8_t, domain_buffer_bytes>;
using label_buffer = std::array<uint8_t, max_label_bytes>;

// The first len bytes of the working buffer, as text to hand over.
inline std::string_view text_of(const domain_buffer &buf, size_t len) {
  return {reinterpret_cast<const char *>(buf.data()), len};
}

// ---------------------------------------------------------------------------
// Label conversion to ASCII (label_to_ascii.cpp)
// ---------------------------------------------------------------------------

// The label conversion's checks (RFC 5891 section 5.4, and the UTS #46
// validity criteria when non-transitional), for completed flags. Under
// KAVO_TRANSITIONAL the conversion runs none of them.
inline int lookup_checks(int flags) noexcept {
  return checks_lookup | ((flags & KAVO_NONTRANSITIONAL) ? CHECK_TR46_NONTRANSITIONAL : 0) |
         ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : CHECK_STD3_LENIENT);
}

// Converts one label of len UTF-8 bytes into dst; *dstlen holds the capacity
// on entry and the bytes written on return. No terminator is written.
int label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                   int flags) noexcept;

// The same for a label of code points. tr46: what UTS #46 processing found
// for this label, when the label comes from its output (then it is in NFC,
// and an A-label has been decoded and validated), or null.
int codepoint_label_to_ascii(std::span<const uint32_t> label, const tr46_label *tr46, uint8_t *dst,
                             size_t *dstlen, int flags) noexcept;

// An A-label of ASCII bytes that UTS #46 processing has decoded and validated
// (tr46), converted the same way.
int validated_alabel_to_ascii(std::span<const uint8_t> label, const tr46_label &tr46, uint8_t *dst,
                              size_t *dstlen, int flags) noexcept;

// ---------------------------------------------------------------------------
// A name of ASCII bytes (ascii_name.cpp)
// ---------------------------------------------------------------------------

// Returned by lookup_ascii_name for a name that holds a byte of 0x80 or
// above: it is not for that path.
inline constexpr int not_plain_ascii = 1;

// lookup_into for a name under UTS #46 processing whose bytes are all ASCII
// (else not_plain_ascii), done on the bytes in buf.
int lookup_ascii_name(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept;

// ---------------------------------------------------------------------------
// The walk over a domain (lookup.cpp)
// ---------------------------------------------------------------------------

// kavo_lookup_u8 without the null test and the final copy: runs the flags
// check on its own copy of flags, converts a non-null src into buf (zero
// terminated) and stores the length in *len. Nothing is stored on failure
// except into buf.
int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept;
// The same for a name of code points that are all scalar values, none of them
// zero: the result of lookup_into on its UTF-8 form.
int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           int flags) noexcept;

}  // namespace kavo::internal

#endif
