// The bidi rule of RFC 5893 section 2: the library's looser reading of it,
// applied to one label by itself, and the rule exactly as written, for the
// labels of a Bidi domain name.
#include "bidi.h"

#include <unictype.h>

namespace kavo::internal {

namespace {

bool is_rtl_class(int cls) { return cls == UC_BIDI_R || cls == UC_BIDI_AL || cls == UC_BIDI_AN; }

// The index of the first code point of class R, AL or AN at or after from,
// or n. Only a code point that may_be_rtl is worth asking libunistring about.
[[gnu::always_inline]] inline size_t first_rtl_character(const uint32_t *label, size_t from,
                                                          size_t n,
                                                          unistring_ranges ranges) noexcept {
  for (size_t i = from; i < n; ++i)
    if (may_be_rtl(label[i], ranges) && is_rtl_class(uc_bidi_category(label[i]))) return i;
  return n;
}

// What one code point after the first does to a right-to-left label under
// the looser rule.
enum class bidi_effect {
  may_end,       // may follow and end the label (rules 2 and 3)
  may_not_end,   // may follow but not end it: ES, CS, ET, ON, BN
  not_allowed,   // may not occur in the label (rule 2)
};

// RFC 5893 section 2 rules 2 and 3, as the looser rule reads them: NSM ends
// a label whatever stands before it.
bidi_effect in_rtl_label(int cls) {
  switch (cls) {
    case UC_BIDI_R:
    case UC_BIDI_AL:
    case UC_BIDI_EN:
    case UC_BIDI_AN:
    case UC_BIDI_NSM:
      return bidi_effect::may_end;
    case UC_BIDI_ES:
    case UC_BIDI_CS:
    case UC_BIDI_ET:
    case UC_BIDI_ON:
    case UC_BIDI_BN:
      return bidi_effect::may_not_end;
    default:
      return bidi_effect::not_allowed;
  }
}

// The looser rule. With locate, *at receives where a failing label breaks
// it (bidi_failure_at); without it nothing but the check is compiled.
template <bool locate>
[[gnu::always_inline]] inline int check_bidi_loose(const uint32_t *label, size_t n,
                                                   unistring_ranges ranges,
                                                   [[maybe_unused]] size_t *at) noexcept {
  if (n == 0) return KAVO_OK;
  // Rule 1: the first character decides the label's direction. A label that
  // begins with anything but R or AL passes exactly when it holds no R, AL or
  // AN: without one it is not examined, and with one it fails, whether it
  // begins with L (rule 5 lets no R, AL or AN follow in a left-to-right
  // label) or with another class (rule 1).
  const int first = uc_bidi_category(label[0]);
  if (first != UC_BIDI_R && first != UC_BIDI_AL) {
    if (is_rtl_class(first)) {
      if constexpr (locate) *at = 0;
      return KAVO_BIDI;
    }
    const size_t rtl = first_rtl_character(label, 1, n, ranges);
    if (rtl == n) return KAVO_OK;
    if constexpr (locate) *at = first == UC_BIDI_L ? rtl : 0;
    return KAVO_BIDI;
  }

  // Rules 2 and 3. The label ends properly when its last code point may end
  // it; a trailing NSM counts as such whatever stands before it.
  bool ends_properly = true;
  for (size_t i = 1; i < n; ++i) {
    switch (in_rtl_label(uc_bidi_category(label[i]))) {
      case bidi_effect::may_end:
        ends_properly = true;
        break;
      case bidi_effect::may_not_end:
        ends_properly = false;
        break;
      case bidi_effect::not_allowed:
        if constexpr (locate) *at = i;
        return KAVO_BIDI;
    }
  }
  if (ends_properly) return KAVO_OK;
  if constexpr (locate) {
    // The trailing run of neutrals; the first code point (R or AL) ends it.
    size_t i = n;
    while (in_rtl_label(uc_bidi_category(label[i - 1])) != bidi_effect::may_end) --i;
    *at = i;
  }
  return KAVO_BIDI;
}

// What one code point after the first does to a label under RFC 5893 as
// written.
enum class strict_effect {
  ends,         // may end the label: R, AL, EN, AN (rule 3); L, EN (rule 6)
  extends,      // NSM: may follow whatever ends the label (rules 3 and 6)
  neutral,      // ES, CS, ET, ON, BN: may occur, but not end the label
  not_allowed,  // rule 2 or rule 5
};

strict_effect neutral_or_not_allowed(int cls) {
  switch (cls) {
    case UC_BIDI_NSM:
      return strict_effect::extends;
    case UC_BIDI_ES:
    case UC_BIDI_CS:
    case UC_BIDI_ET:
    case UC_BIDI_ON:
    case UC_BIDI_BN:
      return strict_effect::neutral;
    default:
      return strict_effect::not_allowed;
  }
}

// RFC 5893 section 2 rules 2 and 3.
strict_effect in_strict_rtl_label(int cls) {
  if (cls == UC_BIDI_R || cls == UC_BIDI_AL || cls == UC_BIDI_EN || cls == UC_BIDI_AN)
    return strict_effect::ends;
  return neutral_or_not_allowed(cls);
}

// RFC 5893 section 2 rules 5 and 6.
strict_effect in_strict_ltr_label(int cls) {
  if (cls == UC_BIDI_L || cls == UC_BIDI_EN) return strict_effect::ends;
  return neutral_or_not_allowed(cls);
}

int bidi_failure(size_t *at, size_t i) noexcept {
  if (at) *at = i;
  return KAVO_BIDI;
}

}  // namespace

bool has_rtl_character(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept {
  return first_rtl_character(label, 0, n, ranges) != n;
}

bool has_rtl_character(const uint32_t *label, size_t n) noexcept {
  return has_rtl_character(label, n, linked_unistring_ranges());
}

int _kavo_check_bidi(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept {
  return check_bidi_loose<false>(label, n, ranges, nullptr);
}

int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept {
  return _kavo_check_bidi(label, n, linked_unistring_ranges());
}

size_t bidi_failure_at(std::span<const uint32_t> label) noexcept {
  size_t at = label.size();
  check_bidi_loose<true>(label.data(), label.size(), linked_unistring_ranges(), &at);
  return at;
}

namespace {

template <class Char>
int bidi_strict(std::span<const Char> label, size_t *at) noexcept {
  if (label.empty()) return KAVO_OK;
  // Rule 1: the first character is L, R or AL, and decides the direction.
  const int first = uc_bidi_category(label[0]);
  const bool rtl = first == UC_BIDI_R || first == UC_BIDI_AL;
  if (!rtl && first != UC_BIDI_L) return bidi_failure(at, 0);
  const auto effect = rtl ? in_strict_rtl_label : in_strict_ltr_label;

  // Rules 2 and 5 (the classes allowed), rule 4 (EN and AN not both; in a
  // left-to-right label rule 5 already excludes AN), rules 3 and 6 (the
  // last code point that is not NSM ends the label).
  bool ends_properly = true;
  bool en = false;
  bool an = false;
  for (size_t i = 1; i < label.size(); ++i) {
    const int cls = uc_bidi_category(label[i]);
    switch (effect(cls)) {
      case strict_effect::ends:
        ends_properly = true;
        break;
      case strict_effect::extends:
        break;
      case strict_effect::neutral:
        ends_properly = false;
        break;
      case strict_effect::not_allowed:
        return bidi_failure(at, i);
    }
    en = en || cls == UC_BIDI_EN;
    an = an || cls == UC_BIDI_AN;
    if (en && an) return bidi_failure(at, i);
  }
  if (ends_properly) return KAVO_OK;
  if (at) {
    // The first neutral after the last code point that may end the label;
    // the first code point (R, AL or L) is one.
    size_t neutral = label.size();
    for (size_t i = label.size(); i > 0; --i) {
      const strict_effect e = effect(uc_bidi_category(label[i - 1]));
      if (e == strict_effect::ends) break;
      if (e == strict_effect::neutral) neutral = i - 1;
    }
    *at = neutral;
  }
  return KAVO_BIDI;
}

}  // namespace

int check_bidi_strict(std::span<const uint32_t> label, size_t *at) noexcept {
  return bidi_strict(label, at);
}
int check_bidi_strict(std::span<const uint8_t> label, size_t *at) noexcept {
  return bidi_strict(label, at);
}

}  // namespace kavo::internal
