// The bidi rule of RFC 5893 section 2, applied to one label by itself.
#include <unictype.h>

#include "internal.h"

namespace {

bool is_rtl_class(int cls) { return cls == UC_BIDI_R || cls == UC_BIDI_AL || cls == UC_BIDI_AN; }

// What one code point after the first does to a label of either direction.
enum class bidi_effect {
  may_end,       // may follow and end the label (rules 3 and 6)
  may_not_end,   // may follow but not end it: ES, CS, ET, ON, BN
  not_allowed,   // may not occur in a label of this direction (rules 2 and 5)
};

bidi_effect neutral_or_not_allowed(int cls) {
  switch (cls) {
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

// RFC 5893 section 2 rules 2 and 3.
bidi_effect in_rtl_label(int cls) {
  switch (cls) {
    case UC_BIDI_R:
    case UC_BIDI_AL:
    case UC_BIDI_EN:
    case UC_BIDI_AN:
    case UC_BIDI_NSM:
      return bidi_effect::may_end;
    default:
      return neutral_or_not_allowed(cls);
  }
}

// RFC 5893 section 2 rules 5 and 6.
bidi_effect in_ltr_label(int cls) {
  switch (cls) {
    case UC_BIDI_L:
    case UC_BIDI_EN:
    case UC_BIDI_NSM:
      return bidi_effect::may_end;
    default:
      return neutral_or_not_allowed(cls);
  }
}

}  // namespace

bool has_rtl_character(const uint32_t *label, size_t n) noexcept {
  // Only a code point that may_be_rtl is worth asking libunistring about.
  for (size_t i = 0; i < n; ++i)
    if (may_be_rtl(label[i]) && is_rtl_class(uc_bidi_category(label[i]))) return true;
  return false;
}

int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept {
  // Only a label that holds R, AL or AN is examined; the empty label passes.
  if (!has_rtl_character(label, n)) return KAVO_OK;

  // Rule 1: the first character decides the label's direction.
  bidi_effect (*effect)(int);
  switch (uc_bidi_category(label[0])) {
    case UC_BIDI_R:
    case UC_BIDI_AL:
      effect = in_rtl_label;
      break;
    case UC_BIDI_L:
      effect = in_ltr_label;
      break;
    default:
      return KAVO_BIDI;
  }

  // The label ends properly when its last code point may end it; a trailing
  // NSM counts as such whatever stands before it.
  bool ends_properly = true;
  for (size_t i = 1; i < n; ++i) {
    switch (effect(uc_bidi_category(label[i]))) {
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
