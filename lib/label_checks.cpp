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

// What the checks of steps 5 to 11 and 13 need to know about a label, found
// in one pass that reads each code point's table byte once (codepoint_props).
// Each check then answers from these facts what its own pass over the label
// would answer; the rule-running checks still visit the positions, but only
// in a label that holds a code point they apply to.
struct label_facts {
  bool disallowed = false;        // DISALLOWED and not excused by STD3 leniency
  bool contextj = false;          // a CONTEXTJ code point
  bool contexto = false;          // a CONTEXTO code point
  bool contexto_no_rule = false;  // a CONTEXTO code point without a rule
  bool unassigned = false;        // an UNASSIGNED code point (none above U+10FFFF)
  bool dot = false;               // U+002E
  bool tr46_rejected = false;     // a code point whose UTS #46 status is not accepted
};

// RFC 5891 section 4.2.2 (with the UTS #46 leniency for the STD3 statuses),
// RFC 5892 sections 2.8 to 2.10, UTS #46 section 4.1 criteria 4 and 6: the
// statuses that step 13 accepts are valid, deviation unless transitional,
// and the two STD3 statuses when lenient; a value that no record covers has
// no status (flag 0) and is accepted by nothing.
label_facts find_facts(label_view label, bool transitional, bool std3_lenient) {
  const unsigned std3 = std3_lenient ? (TR46_STD3_VALID | TR46_STD3_MAPPED) : 0u;
  const unsigned accepted = TR46_VALID | (transitional ? 0u : TR46_DEVIATION) | std3;
  label_facts f;
  for (uint32_t cp : label) {
    const uint8_t props = codepoint_props(cp);
    const unsigned status = props_tr46_flag(props);
    switch (props_property(props)) {
      case PVALID:
        break;
      case CONTEXTJ:
        f.contextj = true;
        break;
      case CONTEXTO:
        f.contexto = true;
        if (!_kavo_contexto_has_rule(cp)) f.contexto_no_rule = true;
        break;
      case DISALLOWED:
        if ((status & std3) == 0) f.disallowed = true;
        break;
      default:
        f.unassigned = true;
        break;
    }
    if ((status & accepted) == 0) f.tr46_rejected = true;
    if (cp == full_stop) f.dot = true;
  }
  return f;
}

// RFC 5891 section 4.2.3.3, the rules of RFC 5892 Appendix A.1 and A.2.
int check_contextj_rule(label_view label) {
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contextj(label.data(), label.size(), i); rc != KAVO_OK) return rc;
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

constexpr int per_codepoint_checks = CHECK_DISALLOWED | CHECK_CONTEXTJ | CHECK_CONTEXTJ_RULE |
                                     CHECK_CONTEXTO | CHECK_CONTEXTO_HAS_RULE |
                                     CHECK_CONTEXTO_RULE | CHECK_UNASSIGNED |
                                     CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL;

// The facts a check set needs depend on its TR46 mode and leniency only.
struct facts_key {
  bool transitional;
  bool std3_lenient;
  bool operator==(const facts_key &) const = default;
};

facts_key key_of(int checks) {
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  // Transitional wins when both modes are asked for.
  return {(checks & CHECK_TR46_TRANSITIONAL) != 0, tr46 && (checks & CHECK_STD3_LENIENT) != 0};
}

// The check sequence. known: the facts of this label under key_of(checks),
// when a caller has found them already; *found receives them when they are
// looked for here.
int run_checks(int checks, label_view view, const label_facts *known, label_facts *found) {
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  const facts_key key = key_of(checks);

  if (checks & CHECK_NFC)
    if (int rc = check_nfc(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_2HYPHEN)
    if (int rc = check_2hyphen(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_HYPHEN_STARTEND)
    if (int rc = check_hyphen_startend(view); rc != KAVO_OK) return rc;
  if (checks & CHECK_LEADING_COMBINING)
    if (int rc = check_leading_combining(view); rc != KAVO_OK) return rc;

  label_facts f;
  if (known != nullptr) {
    f = *known;
  } else if (checks & per_codepoint_checks) {
    f = find_facts(view, key.transitional, key.std3_lenient);
    if (found != nullptr) *found = f;
  }
  if ((checks & CHECK_DISALLOWED) && f.disallowed) return KAVO_DISALLOWED;
  if ((checks & CHECK_CONTEXTJ) && f.contextj) return KAVO_CONTEXTJ;
  if ((checks & CHECK_CONTEXTJ_RULE) && f.contextj)
    if (int rc = check_contextj_rule(view); rc != KAVO_OK) return rc;
  if ((checks & CHECK_CONTEXTO) && f.contexto) return KAVO_CONTEXTO;
  if ((checks & CHECK_CONTEXTO_HAS_RULE) && f.contexto_no_rule) return KAVO_CONTEXTO_NO_RULE;
  if ((checks & CHECK_CONTEXTO_RULE) && f.contexto)
    if (int rc = check_contexto_rule(view); rc != KAVO_OK) return rc;
  if ((checks & CHECK_UNASSIGNED) && f.unassigned) return KAVO_UNASSIGNED;
  if (checks & CHECK_BIDI)
    if (int rc = _kavo_check_bidi(view.data(), view.size()); rc != KAVO_OK) return rc;
  if (tr46) {
    // UTS #46 section 4.1: a dot anywhere is reported before any status.
    if (f.dot) return KAVO_DOT_IN_LABEL;
    if (f.tr46_rejected)
      return key.transitional ? KAVO_INVALID_TRANSITIONAL : KAVO_INVALID_NONTRANSITIONAL;
  }
  return KAVO_OK;
}

}  // namespace

int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept {
  return run_checks(checks, label_view(label, n), nullptr, nullptr);
}

int _kavo_check_label_twice(int first, int second, const uint32_t *label, size_t n,
                            int *second_rc) noexcept {
  const label_view view(label, n);
  // The facts are found while the first set runs (it passes only after
  // looking for them, when it needs them); the second set reuses them when
  // its mode and leniency agree.
  label_facts found;
  if (int rc = run_checks(first, view, nullptr, &found); rc != KAVO_OK) return rc;
  const bool shared = (first & per_codepoint_checks) != 0 && key_of(first) == key_of(second);
  *second_rc = run_checks(second, view, shared ? &found : nullptr, nullptr);
  return KAVO_OK;
}
