// Pieces of the lookup shared by tr46.cpp, lookup.cpp and to_ascii.cpp.
//
// The lookup does not run UTS #46 processing and the label conversion as two
// separate passes over a UTF-8 string: it keeps the mapped, normalised domain
// as code points and walks its labels once, checking each label by UTS #46
// and converting it to ASCII in the same step. The results are those of
// tr46_preprocess followed by _kavo_label_to_ascii on each label of its output
// (the tests hold the two against each other); what is saved is the UTF-8
// round trip of the domain, a second Punycode decoding of every A-label, and
// the allocations in between.
//
// Further shortcuts, each held against the plain steps by the tests
// (tests/fast_paths_test.cpp, tests/lookup_reference.h):
//   - a name of ASCII bytes is mapped in place (16 bytes at a time), its
//     labels checked and limited on the bytes, its A-labels decoded from the
//     bytes (lookup.cpp, lookup_ascii_name); a short one whose labels need
//     nothing but mapping is recognised on bit masks of its dots and hyphens,
//     without a branch per label (short_ascii_name);
//   - every code point's UTS #46 status, IDNA2008 property and NFC facts come
//     from one byte of a direct table (codepoint_props), read once per pass;
//     the NFC quick check runs while the domain is mapped;
//   - UTS #46 validation and the conversion's checks read a label once
//     (_kavo_check_label_twice), and the checks that validation has passed
//     are not run again;
//   - a U-label's round trip through Punycode is decided without decoding
//     (_kavo_punycode_round_trips), and an A-label that the decoder finds
//     canonical is not encoded again (_kavo_punycode_decode_canonical);
//   - nothing is allocated but the result, unless a label needs normalising.
#ifndef KAVO_LOOKUP_H
#define KAVO_LOOKUP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "internal.h"
#include "memory.h"

// ---------------------------------------------------------------------------
// UTS #46 processing, split into its steps (tr46.cpp)
// ---------------------------------------------------------------------------

// The most code points the mapped domain may hold (UTS #46 processing stops
// with KAVO_TOO_BIG_DOMAIN at max_domain_codepoints).
inline constexpr size_t max_mapped_codepoints = max_domain_codepoints - 1;  // 254

// The mapped and normalised domain. Lives on the caller's stack; only a
// normalisation that outgrows nfc_local spills to the heap.
struct tr46_domain {
  std::array<uint32_t, max_mapped_codepoints + 1> mapped;  // + terminator
  std::array<uint32_t, 2 * (max_mapped_codepoints + 1)> nfc_local;
  owned<uint32_t> nfc_heap;
  const uint32_t *cps = nullptr;  // the normalised domain, terminated by 0
  size_t len = 0;                 // code points before the terminator
  bool ascii = false;             // every code point is below U+0080
};

// UTS #46 section 4 steps 1 and 2 (map, normalise) on a zero-terminated UTF-8
// domain: KAVO_OK, or KAVO_ENCODING_ERROR, KAVO_DISALLOWED,
// KAVO_TOO_BIG_DOMAIN, KAVO_MALLOC.
int tr46_map_domain(const uint8_t *domain, tr46_domain *d, int flags) noexcept;
// The same for code points that are all scalar values (no zero among them).
int tr46_map_codepoints(std::span<const uint32_t> domain, tr46_domain *d, int flags) noexcept;

// What UTS #46 found out about one label of the normalised domain.
struct tr46_label {
  int check = KAVO_OK;  // the label check's code (processing goes on)
  bool alabel = false;  // the label begins with "xn--" and was decoded
  // The conversion's own checks, run in the same pass when asked for and
  // the label is no ASCII label that is no A-label: their code, valid when
  // check is KAVO_OK.
  bool converted_checked = false;
  int converted_check = KAVO_OK;
  // The A-label is exactly what the encoder writes for its decoded form
  // (letters of either case taken as one; _kavo_punycode_decode_canonical).
  bool canonical = false;
  size_t decoded_len = 0;
  std::array<uint32_t, max_label_codepoints> decoded;
};

// UTS #46 section 4 steps 3 and 4 for one label (no dot in it). Returns a
// code that ends processing at once (the A-label does not decode, or its
// conversion fails), else KAVO_OK with the check's outcome in *r. A non-zero
// conversion_checks: the check set of the label conversion, to be run on the
// label (or the decoded A-label) as well when UTS #46 accepts it.
int tr46_check_label(std::span<const uint32_t> label, int flags, tr46_label *r,
                     int conversion_checks = 0) noexcept;

// _kavo_check_label for a label of code points below U+0080 and a check set
// of the TR46 kind (the bits of checks_tr46, the two TR46 bits, lenient):
// same answer, without table lookups or normalisation.
int tr46_check_ascii_label(int checks, std::span<const uint32_t> label) noexcept;

// The check set of UTS #46 validation for a label that is not an A-label, and
// for a decoded A-label (always non-transitional).
inline int tr46_checks_plain(int flags) noexcept {
  return checks_tr46 |
         ((flags & KAVO_TRANSITIONAL) ? CHECK_TR46_TRANSITIONAL : CHECK_TR46_NONTRANSITIONAL) |
         ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : CHECK_STD3_LENIENT);
}
inline int tr46_checks_alabel(int flags) noexcept {
  return checks_tr46 | CHECK_TR46_NONTRANSITIONAL |
         ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : CHECK_STD3_LENIENT);
}

// ---------------------------------------------------------------------------
// The lookup (lookup.cpp)
// ---------------------------------------------------------------------------

using domain_buffer = std::array<uint8_t, domain_buffer_bytes>;

// kavo_lookup_u8 without the null test and the final copy: runs the flags
// check on its own copy of flags, converts a non-null src into buf (zero
// terminated) and stores the length in *len. Nothing is stored on failure
// except into buf.
int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept;
// The same for a name of code points that are all scalar values, none of them
// zero: the result of lookup_into on its UTF-8 form.
int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           int flags) noexcept;

#endif
