// The bidi rule of RFC 5893 section 2, applied to one label by itself.
#include <unictype.h>

#include "bidi.h"

namespace kavo::internal {

namespace {

bool is_rtl_class(int cls) { return cls == UC_BIDI_R || cls == UC_BIDI_AL || cls == UC_BIDI_AN; }

// What one code point after the first does to a right-to-left label.
enum class bidi_effect {
  may_end,       // may follow and end the label (rules 2 and 3)
  may_not_end,   // may follow but not end it: ES, CS, ET, ON, BN
  not_allowed,   // may not occur in the label (rule 2)
};

// RFC 5893 section 2 rules 2 and 3.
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

}  // namespace

bool has_rtl_character(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept {
  // Only a code point that may_be_rtl is worth asking libunistring about.
  for (size_t i = 0; i < n; ++i)
    if (may_be_rtl(label[i], ranges) && is_rtl_class(uc_bidi_category(label[i]))) return true;
  return false;
}

bool has_rtl_character(const uint32_t *label, size_t n) noexcept {
  return has_rtl_character(label, n, linked_unistring_ranges());
}

int _kavo_check_bidi(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept {
  if (n == 0) return KAVO_OK;
  // Rule 1: the first character decides the label's direction. A label that
  // begins with anything but R or AL passes exactly when it holds no R, AL or
  // AN: without one it is not examined, and with one it fails, whether it
  // begins with L (rule 5 lets no R, AL or AN follow in a left-to-right
  // label) or with another class (rule 1).
  const int first = uc_bidi_category(label[0]);
  if (first != UC_BIDI_R && first != UC_BIDI_AL)
    return is_rtl_class(first) || has_rtl_character(label + 1, n - 1, ranges) ? KAVO_BIDI : KAVO_OK;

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
        return KAVO_BIDI;
    }
  }
  return ends_properly ? KAVO_OK : KAVO_BIDI;
}

int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept {
  return _kavo_check_bidi(label, n, linked_unistring_ranges());
}

int bidi_rule_failure(std::span<const uint32_t> label, size_t *at) noexcept {
  const size_t n = label.size();
  if (n == 0) return KAVO_OK;
  const int first = uc_bidi_category(label[0]);
  if (first != UC_BIDI_R && first != UC_BIDI_AL) {
    // Rule 1, or an R, AL or AN in a left-to-right label (rule 5).
    for (size_t i = 0; i < n; ++i)
      if (is_rtl_class(uc_bidi_category(label[i]))) {
        *at = i;
        return KAVO_BIDI;
      }
    return KAVO_OK;
  }
  // Rule 2: a class that may not occur; rule 3: the code point that ends the
  // label improperly.
  for (size_t i = 1; i < n; ++i)
    if (in_rtl_label(uc_bidi_category(label[i])) == bidi_effect::not_allowed) {
      *at = i;
      return KAVO_BIDI;
    }
  if (n > 1 && in_rtl_label(uc_bidi_category(label[n - 1])) == bidi_effect::may_not_end) {
    *at = n - 1;
    return KAVO_BIDI;
  }
  return KAVO_OK;
}

}  // namespace kavo::internal
