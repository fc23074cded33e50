// The label check sequence: the IDNA2008 label rules (RFC 5891 section 5.4 on
// the derived property of RFC 5892) and the validity criteria of UTS #46
// section 4.1, each switched on by a bit of the caller's check set and run in
// one fixed order. The first failing check decides the result.
#include <algorithm>
#include <cerrno>
#include <span>

#include <unictype.h>
#include <uninorm.h>

#include "internal.h"
#include "memory.h"

namespace {

using label_view = std::span<const uint32_t>;

constexpr uint32_t hyphen = 0x002D;
constexpr uint32_t full_stop = 0x002E;

bool is_scalar_value(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// UTS #46 section 4.1 criterion 1: the label is in NFC.
int check_nfc(label_view label) {
  // A label of scalar values that the quick check passes is its own NFC form;
  // no normalisation and no allocation needed. (The normaliser turns a value
  // that is no scalar into U+FFFD, so such a label takes the long way.)
  if (std::all_of(label.begin(), label.end(), is_scalar_value) &&
      nfc_quick_check(label.data(), label.size()) != 0)
    return KAVO_OK;

  size_t len = 0;
  owned<uint32_t> normalized(u32_normalize(UNINORM_NFC, label.data(), label.size(), nullptr, &len));
  if (!normalized) return errno == ENOMEM ? KAVO_MALLOC : KAVO_NFC;
  bool same = len == label.size() && std::equal(label.begin(), label.end(), normalized.get());
  return same ? KAVO_OK : KAVO_NOT_NFC;
}

// RFC 5891 section 4.2.3.1, UTS #46 section 4.1 criterion 2.
int check_2hyphen(label_view label) {
  return label.size() >= 4 && label[2] == hyphen && label[3] == hyphen ? KAVO_2HYPHEN : KAVO_OK;
}

// RFC 5891 section 4.2.3.1, UTS #46 section 4.1 criterion 3.
int check_hyphen_startend(label_view label) {
  return !label.empty() && (label.front() == hyphen || label.back() == hyphen)
             ? KAVO_HYPHEN_STARTEND
             : KAVO_OK;
}

// RFC 5891 section 4.2.3.2, UTS #46 section 4.1 criterion 5.
int check_leading_combining(label_view label) {
  return !label.empty() && uc_is_general_category(label.front(), UC_CATEGORY_M)
             ? KAVO_LEADING_COMBINING
             : KAVO_OK;
}

bool std3_status(uint32_t cp) {
  tr46_entry entry{};
  if (_kavo_tr46_lookup(cp, &entry) != 0) return false;
  return _kavo_tr46_is(&entry, TR46_STD3_VALID) || _kavo_tr46_is(&entry, TR46_STD3_MAPPED);
}

// RFC 5891 section 4.2.2. Without the STD3 ASCII rules, UTS #46 accepts the
// code points whose status is disallowed_STD3_valid or disallowed_STD3_mapped;
// the lenient bit grants that only together with a TR46 mode.
int check_disallowed(label_view label, bool std3_lenient) {
  for (uint32_t cp : label)
    if (_kavo_is_disallowed(cp) && !(std3_lenient && std3_status(cp))) return KAVO_DISALLOWED;
  return KAVO_OK;
}

int check_contextj(label_view label) {
  for (uint32_t cp : label)
    if (_kavo_is_contextj(cp)) return KAVO_CONTEXTJ;
  return KAVO_OK;
}

// RFC 5891 section 4.2.3.3, the rules of RFC 5892 Appendix A.1 and A.2.
int check_contextj_rule(label_view label) {
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contextj(label.data(), label.size(), i); rc != KAVO_OK) return rc;
  return KAVO_OK;
}

int check_contexto(label_view label) {
  for (uint32_t cp : label)
    if (_kavo_is_contexto(cp)) return KAVO_CONTEXTO;
  return KAVO_OK;
}

int check_contexto_has_rule(label_view label) {
  for (uint32_t cp : label)
    if (_kavo_is_contexto(cp) && !_kavo_contexto_has_rule(cp)) return KAVO_CONTEXTO_NO_RULE;
  return KAVO_OK;
}

// RFC 5891 section 4.2.3.3, the rules of RFC 5892 Appendix A.3 to A.9. One
// scan record serves every position, so the whole-label rules look at the
// label once, not once per digit or dot.
int check_contexto_rule(label_view label) {
  contexto_scan scan{label.data(), label.size()};
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contexto_scan(&scan, i); rc != KAVO_OK) return rc;
  return KAVO_OK;
}

// RFC 5891 section 5.4.
int check_unassigned(label_view label) {
  for (uint32_t cp : label)
    if (_kavo_is_unassigned(cp)) return KAVO_UNASSIGNED;
  return KAVO_OK;
}

// UTS #46 section 4.1 criteria 4 and 6. A code point that the table does not
// cover (above U+10FFFF) has no status to accept.
int check_tr46(label_view label, bool transitional, bool std3_lenient) {
  if (std::find(label.begin(), label.end(), full_stop) != label.end()) return KAVO_DOT_IN_LABEL;
  for (uint32_t cp : label) {
    tr46_entry entry{};
    bool known = _kavo_tr46_lookup(cp, &entry) == 0;
    bool accepted = known && (_kavo_tr46_is(&entry, TR46_VALID) ||
                              (!transitional && _kavo_tr46_is(&entry, TR46_DEVIATION)) ||
                              (std3_lenient && (_kavo_tr46_is(&entry, TR46_STD3_VALID) ||
                                                _kavo_tr46_is(&entry, TR46_STD3_MAPPED))));
    if (!accepted) return transitional ? KAVO_INVALID_TRANSITIONAL : KAVO_INVALID_NONTRANSITIONAL;
  }
  return KAVO_OK;
}

}  // namespace

int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept {
  const label_view view(label, n);
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  const bool std3_lenient = tr46 && (checks & CHECK_STD3_LENIENT) != 0;

  if (checks & CHECK_NFC)
    if (int rc = check_nfc(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_2HYPHEN)
    if (int rc = check_2hyphen(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_HYPHEN_STARTEND)
    if (int rc = check_hyphen_startend(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_LEADING_COMBINING)
    if (int rc = check_leading_combining(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_DISALLOWED)
    if (int rc = check_disallowed(view, std3_lenient); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTJ)
    if (int rc = check_contextj(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTJ_RULE)
    if (int rc = check_contextj_rule(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTO)
    if (int rc = check_contexto(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTO_HAS_RULE)
    if (int rc = check_contexto_has_rule(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTO_RULE)
    if (int rc = check_contexto_rule(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_UNASSIGNED)
    if (int rc = check_unassigned(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_BIDI)
    if (int rc = _kavo_check_bidi(label, n); rc != KAVO_OK) return rc;
  if (tr46) {
    // Transitional wins when both modes are asked for.
    const bool transitional = (checks & CHECK_TR46_TRANSITIONAL) != 0;
    if (int rc = check_tr46(view, transitional, std3_lenient); rc != KAVO_OK) return rc;
  }
  return KAVO_OK;
}
