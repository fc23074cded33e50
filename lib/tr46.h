// UTS #46 processing (tr46.cpp), in its steps: map and normalise the whole
// domain, then validate each label (the walk over the labels, walk.h, takes
// them in turn). What each label's validation finds is returned to the
// caller, which decides what to do with it.
#ifndef KAVO_TR46_H
#define KAVO_TR46_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "checks.h"
#include "label_syntax.h"
#include "dns_limits.h"
#include "memory.h"
#include "options.h"
#include "tables.h"

namespace kavo::internal {

// UTS #46 (IdnaMappingTable) statuses of the ASCII range, which every ASCII
// domain would otherwise look up once per character: A-Z are mapped to a-z;
// a-z, 0-9, "-" and "." are valid; everything else (U+0000..U+007F) is
// disallowed_STD3_valid. The tests hold this against the table.
constexpr bool ascii_is_upper(uint32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool ascii_is_valid(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
constexpr uint32_t ascii_mapped(uint32_t c) { return ascii_is_upper(c) ? c + ('a' - 'A') : c; }

// What UTS #46 section 4 step 1 does with a code point of a given status
// (its TR46_* flag, 0 when no record covers it) under the options: keep it,
// write its replacement, drop it, or stop. Under the STD3 rules the two STD3
// statuses are disallowed.
enum class mapping_action { keep, replace, drop, disallowed };
constexpr mapping_action mapping_action_of(unsigned status, options o) {
  if (status & TR46_VALID) return mapping_action::keep;
  if (status & TR46_MAPPED) return mapping_action::replace;
  if (status & TR46_IGNORED) return mapping_action::drop;
  if (status & TR46_DEVIATION) return o.transitional() ? mapping_action::replace : mapping_action::keep;
  if ((status & TR46_STD3_VALID) && !o.std3()) return mapping_action::keep;
  if ((status & TR46_STD3_MAPPED) && !o.std3()) return mapping_action::replace;
  return mapping_action::disallowed;
}

// The most code points the mapped domain may hold (UTS #46 processing stops
// with KAVO_TOO_BIG_DOMAIN at max_domain_codepoints).
inline constexpr size_t max_mapped_codepoints = max_domain_codepoints - 1;  // 254

// The mapped and normalised domain. Lives on the caller's stack; only a
// normalisation that outgrows nfc_local, or a domain longer than the DNS
// allows when the lengths are not tested, spills to the heap.
struct tr46_domain {
  std::array<uint32_t, max_mapped_codepoints + 1> mapped;  // + terminator
  std::array<uint32_t, 2 * (max_mapped_codepoints + 1)> nfc_local;
  owned<uint32_t> mapped_heap;
  owned<uint32_t> nfc_heap;
  const uint32_t *cps = nullptr;  // the normalised domain, terminated by 0
  size_t len = 0;                 // code points before the terminator
  bool ascii = false;             // every code point is below U+0080
};

// UTS #46 section 4 steps 1 and 2 (map, normalise) on a zero-terminated UTF-8
// domain: KAVO_OK, or KAVO_ENCODING_ERROR, KAVO_DISALLOWED,
// KAVO_TOO_BIG_DOMAIN (only when the options test the DNS lengths),
// KAVO_MALLOC.
// For display (UTS #46 section 4.2 ToUnicode), a disallowed code point is
// kept for the label's validation to refuse, and no length is tested.
enum class mapping_for { lookup, display };
int map_domain(const uint8_t *domain, tr46_domain *d, options o,
               mapping_for purpose = mapping_for::lookup) noexcept;
// The same for code points that are all scalar values (no zero among them).
int map_domain(std::span<const uint32_t> domain, tr46_domain *d, options o) noexcept;

// What UTS #46 section 4 steps 3 and 4 found out about one label.
struct tr46_label {
  int check = KAVO_OK;  // the validity check's code (processing goes on)
  bool alabel = false;  // the label begins with "xn--" and was decoded
  // The A-label is exactly what the encoder writes for its decoded form
  // (letters of either case taken as one; punycode_decode_canonical).
  bool canonical = false;
  // What the checks learned of the code points of a label that is not ASCII,
  // or of the decoded A-label (has_facts): the lookup's own checks of the
  // same label read them instead of the label.
  bool has_facts = false;
  label_facts facts;
  // UTS #46 alone: the label (an A-label decoded) holds a right-to-left
  // character, which makes the name a Bidi domain name.
  bool rtl = false;
  size_t decoded_len = 0;
  std::array<uint32_t, max_label_codepoints> decoded;
  // UTS #46 alone: an A-label that decodes to more than 63 code points (up
  // to max_long_label_codepoints) is held here instead.
  owned<uint32_t> long_decoded;

  std::span<const uint32_t> decoded_view() const {
    return {long_decoded ? long_decoded.get() : decoded.data(), decoded_len};
  }
};

// UTS #46 section 4 steps 3 and 4 for one label (no dot in it), given as code
// points of the normalised domain or as the bytes of a mapped ASCII domain.
// Returns a code that ends processing at once (the A-label does not decode),
// else KAVO_OK with the findings in *r.
int validate_label(std::span<const uint32_t> label, options o, tr46_label *r) noexcept;
int validate_label(std::span<const uint8_t> label, options o, tr46_label *r) noexcept;

// Where a name breaks CheckBidi: its label (0-based index, units [start,
// end) of the name), and the code point that breaks RFC 5893 section 2, at
// index `at` of the label as it was checked (decoded, for an A-label).
struct bidi_break {
  size_t label = 0;
  size_t start = 0;
  size_t end = 0;
  size_t at = 0;
  bool decoded = false;
  uint32_t codepoint = 0;
};

// UTS #46 section 4.1 CheckBidi for a Bidi domain name, mapped and
// normalised (code points, or ASCII bytes), whose labels validate_label
// passed: every label, an A-label decoded, is held to RFC 5893 section 2.
// KAVO_OK or KAVO_BIDI; on failure, when where is not null, the first label
// that breaks the rule and where (worked out only then).
int check_bidi_domain(std::span<const uint32_t> name, options o,
                      bidi_break *where = nullptr) noexcept;
int check_bidi_domain(std::span<const uint8_t> name, options o,
                      bidi_break *where = nullptr) noexcept;

// _kavo_check_label for a label of code points below U+0080 (or of ASCII
// bytes) and a check set of the UTS #46 kind (the bits of checks_tr46, the
// two UTS #46 bits, lenient): the same answer, without table lookups or
// normalisation.
template <class Char>
int check_ascii_label(int checks, std::span<const Char> label) noexcept;

}  // namespace kavo::internal

#endif
