// The rules on a label's ASCII spelling that every path shares: the A-label
// prefix and the hyphen rules. They take bytes or code points.
#ifndef KAVO_LABEL_SYNTAX_H
#define KAVO_LABEL_SYNTAX_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "kavo.h"
#include "dns_limits.h"

namespace kavo::internal {

// The A-label prefix "xn--" (RFC 5890 section 2.3.2.1), exactly as written:
// the lookup, UTS #46 processing and registration take no other case.
template <class Char>
constexpr bool has_alabel_prefix(std::span<const Char> s) {
  return s.size() >= alabel_prefix_len && s[0] == 'x' && s[1] == 'n' && s[2] == '-' && s[3] == '-';
}
inline bool has_alabel_prefix(const uint8_t *s, size_t len) {
  return has_alabel_prefix(std::span<const uint8_t>(s, len));
}
// Decoding to Unicode takes the prefix in any case of its letters.
template <class Char>
constexpr bool has_alabel_prefix_any_case(std::span<const Char> s) {
  return s.size() >= alabel_prefix_len && (s[0] | 0x20) == 'x' && (s[1] | 0x20) == 'n' &&
         s[2] == '-' && s[3] == '-';
}

// Where a label that begins at start ends in a name of units cut at U+002E.
template <class Char>
constexpr size_t end_at_dot(std::span<const Char> name, size_t start) {
  size_t end = start;
  while (end < name.size() && name[end] != Char{'.'}) ++end;
  return end;
}

// RFC 5891 section 4.2.3.1 and UTS #46 section 4.1 criterion 2: "--" in the
// third and fourth positions.
template <class Char>
constexpr bool has_hyphens_3_4(std::span<const Char> label) {
  return label.size() >= 4 && label[2] == '-' && label[3] == '-';
}
// RFC 5891 section 4.2.3.1 and UTS #46 section 4.1 criterion 3: "-" first or
// last.
template <class Char>
constexpr bool has_hyphen_at_end(std::span<const Char> label) {
  return !label.empty() && (label.front() == '-' || label.back() == '-');
}
// Both hyphen rules, in their order: KAVO_2HYPHEN, KAVO_HYPHEN_STARTEND or
// KAVO_OK.
template <class Char>
constexpr int check_hyphen_rules(std::span<const Char> label) {
  if (has_hyphens_3_4(label)) return KAVO_2HYPHEN;
  if (has_hyphen_at_end(label)) return KAVO_HYPHEN_STARTEND;
  return KAVO_OK;
}

// Where a label breaks the hyphen rule that failed with code: the "--" in
// the third and fourth places, or the "-" that begins or ends it.
struct hyphen_site {
  size_t index = 0;
  size_t count = 0;
};
template <class Char>
constexpr hyphen_site hyphen_rule_site(std::span<const Char> label, int code) {
  if (code == KAVO_2HYPHEN) return {2, 2};
  return {label.empty() || label.front() == '-' ? 0 : label.size() - 1, label.empty() ? 0u : 1u};
}

// The hyphen rules for all labels of a name of n < 64 bytes at once, on bit
// masks of the positions of its dots and hyphens (bit i for byte i): false
// when check_hyphen_rules passes every label; true when some label may fail
// it (each label must then be looked at). The first and last byte of each
// label are found from the dots; for an empty label they fall on a dot or on
// the end, which is no hyphen.
constexpr bool hyphen_rules_may_fail(uint64_t dots, uint64_t hyphens, size_t n) {
  const uint64_t firsts = (dots << 1) | 1;
  const uint64_t lasts = (dots | (uint64_t{1} << n)) >> 1;
  // A hyphen first or last, or the third of a label followed by another.
  return (hyphens & (firsts | lasts | ((firsts << 2) & (hyphens >> 1)))) != 0;
}

}  // namespace kavo::internal

#endif
