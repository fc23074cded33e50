// The bidi rule of RFC 5893 section 2 (bidi.cpp), in two forms: the
// library's looser reading of it, which judges a label by itself
// (_kavo_check_bidi), and the rule exactly as RFC 5893 states it, which
// UTS #46 section 4.1 (CheckBidi) applies to every label of a Bidi domain
// name.
#ifndef KAVO_BIDI_H
#define KAVO_BIDI_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "kavo.h"
#include "rtl_ranges.h"

namespace kavo::internal {

// The looser rule. The forms without a ranges argument use
// linked_unistring_ranges().
int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept;
int _kavo_check_bidi(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;

// Whether a label holds a code point of class R, AL or AN.
bool has_rtl_character(const uint32_t *label, size_t n) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;

// RFC 5893 section 1.4: a domain name is a Bidi domain name when some label
// of it holds a code point of class R, AL or AN; this asks it of one label.
inline bool has_rtl_character(std::span<const uint32_t> label) noexcept {
  return has_rtl_character(label.data(), label.size());
}

// RFC 5893 section 2, all six rules, for one label of a Bidi domain name:
// a label without R, AL or AN is examined too (rules 1, 5 and 6). An empty
// label passes. Returns KAVO_OK or KAVO_BIDI. On failure, and only then, it
// stores in *at (when at is not null) the index of the code point that
// breaks the rule; the rules are taken in this order:
//   - rule 1, the first code point is not L, R or AL: 0;
//   - rules 2 and 5, a class the label's direction does not allow, and rule
//     4, EN and AN both in a right-to-left label: the first code point, from
//     the start, that is not allowed or that makes both EN and AN present;
//   - rules 3 and 6, the label ends improperly: the first ES, CS, ET, ON or
//     BN after its last code point of a class that may end it (R, AL, EN, AN
//     in a right-to-left label, L, EN in a left-to-right one), which is where
//     the label stops ending properly: NSMs may follow what ends it.
int check_bidi_strict(std::span<const uint32_t> label, size_t *at = nullptr) noexcept;
// The same for a label of ASCII bytes (each byte its code point).
int check_bidi_strict(std::span<const uint8_t> label, size_t *at = nullptr) noexcept;

// For a label that fails _kavo_check_bidi, the index of the code point that
// breaks the looser rule, worked out only when asked:
//   - a label that begins with neither R nor AL and holds R, AL or AN: 0 when
//     it does not begin with L either (rule 1), else its first code point of
//     class R, AL or AN (rule 5);
//   - a right-to-left label holding a class that may not follow: the first
//     such code point (rule 2);
//   - a right-to-left label that ends improperly: the first code point of
//     the trailing run of ES, CS, ET, ON and BN (rule 3 as the looser rule
//     reads it: NSM may end any label, so it ends no such run).
// A label that passes gives label.size().
size_t bidi_failure_at(std::span<const uint32_t> label) noexcept;

}  // namespace kavo::internal

#endif
