// The label check sequence: the IDNA2008 label rules (RFC 5891 section 5.4 on
// the derived property of RFC 5892) and the validity criteria of UTS #46
// section 4.1, each switched on by a bit of the caller's check set and run in
// one fixed order. The first failing check decides the result.
#include <unictype.h>
#include <uninorm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "checks.h"

#include "bidi.h"
#include "context_rules.h"
#include "label_syntax.h"
#include "memory.h"
#include "output.h"
#include "tables.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

using label_view = std::span<const uint32_t>;

constexpr uint32_t full_stop = 0x002E;

using enum idna_property_value;

constexpr unsigned kinds_bits = props_status_mask | 0x07u << props_property_shift;

// The byte of label_facts::kinds that holds a property's status indices.
constexpr unsigned kinds_shift(idna_property_value property) {
  return 8 * static_cast<unsigned>(property);
}

// The status indices (bit i for index i) of the code points with a property.
unsigned statuses_with(const label_facts &f, idna_property_value property) {
  return static_cast<unsigned>(f.kinds >> kinds_shift(property)) & 0xFFu;
}

// The status indices of all code points.
unsigned all_statuses(const label_facts &f) {
  uint64_t k = f.kinds;
  k |= k >> 32;
  k |= k >> 16;
  k |= k >> 8;
  return static_cast<unsigned>(k) & 0xFFu;
}

// True when the flags of the status index have no bit of mask.
bool status_lacks(unsigned status, unsigned mask) { return (tr46_status_flags[status] & mask) == 0; }

// True when the flags of one of the status indices (bit i for index i) have
// no bit of mask.
bool some_status_lacks(unsigned statuses, unsigned mask) {
  for (; statuses != 0; statuses &= statuses - 1)
    if (status_lacks(static_cast<unsigned>(std::countr_zero(statuses)), mask)) return true;
  return false;
}

// The statuses that the UTS #46 leniency for the STD3 rules accepts, when the
// check set asks for a UTS #46 mode and grants it.
unsigned std3_leniency(int checks) {
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  if (!tr46) return 0u;
  if (checks & CHECK_STD3_LENIENT) return TR46_STD3_VALID | TR46_STD3_MAPPED;
  return (checks & CHECK_STD3_LENIENT_VALID) ? TR46_STD3_VALID : 0u;
}

// UTS #46 section 4.1 criteria 4 and 6: the statuses accepted are valid,
// deviation unless transitional (transitional wins when both modes are asked
// for), and the two STD3 statuses when lenient; a value that no record
// covers has no status (flag 0) and is accepted by nothing.
unsigned accepted_statuses(int checks) {
  const bool transitional = (checks & CHECK_TR46_TRANSITIONAL) != 0;
  return TR46_VALID | (transitional ? 0u : TR46_DEVIATION) | std3_leniency(checks);
}

constexpr size_t nowhere = SIZE_MAX;

// The first code point of a label for which pred(cp, props) holds, or nowhere.
template <class Pred>
size_t first_where(label_view label, Pred pred) {
  for (size_t i = 0; i < label.size(); ++i)
    if (pred(label[i], codepoint_props(label[i]))) return i;
  return nowhere;
}

// The kind of "a": PVALID, and valid, which every UTS #46 mode accepts.
uint64_t plain_kind() { return uint64_t{1} << (codepoint_props('a') & kinds_bits); }

// A label whose code points are all starters with NFC_Quick_Check Yes (the
// bits of codepoint_props say which) passes the quick check; any other label
// asks nfc_quick_check, when the NFC check is wanted (nfc).
template <unistring_ranges ranges>
label_facts find_facts(label_view label, bool nfc) {
  label_facts f;
  unsigned not_starter = 0;  // bit 7: not known to be of class 0; bit 6: QC No or Maybe
  for (uint32_t cp : label) {
    const uint8_t props = codepoint_props(cp);
    f.kinds |= uint64_t{1} << (props & kinds_bits);
    not_starter |= props ^ props_ccc_zero;
    f.rtl_candidate |= may_be_rtl(cp, ranges);
  }
  f.nfc_known = nfc;
  if (nfc && (not_starter & (props_nfc_qc | props_ccc_zero)) != 0)
    f.nfc_quick = nfc_quick_check(label.data(), label.size()) != 0;
  f.plain = (f.kinds & ~plain_kind()) == 0 && f.nfc_quick && !f.rtl_candidate;
  return f;
}

// The checks that read the facts.
constexpr int checks_using_facts =
    CHECK_NFC | CHECK_DISALLOWED | CHECK_CONTEXTJ | CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO |
    CHECK_CONTEXTO_HAS_RULE | CHECK_CONTEXTO_RULE | CHECK_UNASSIGNED | CHECK_BIDI |
    CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL;

template <unistring_ranges ranges>
label_facts facts_for(int checks, label_view label) {
  if (!(checks & checks_using_facts)) return {};
  return find_facts<ranges>(label, (checks & CHECK_NFC) != 0);
}

// UTS #46 section 4.1 criterion 1: the label is in NFC. (Out of line, as is
// check_by_facts: the path of a plain label then saves no registers.)
[[gnu::noinline]] int check_nfc(label_view label, const label_facts &f) {
  // A label of scalar values that the quick check passes is its own NFC form;
  // no normalisation and no allocation needed. (The normaliser turns a value
  // that is no scalar into U+FFFD, so such a label takes the long way.)
  if (f.nfc_quick && all_scalar_values(label)) return KAVO_OK;

  size_t len = 0;
  owned<uint32_t> normalized(u32_normalize(UNINORM_NFC, label.data(), label.size(), nullptr, &len));
  if (!normalized) return conversion_failure(KAVO_NFC);
  bool same = len == label.size() && std::equal(label.begin(), label.end(), normalized.get());
  return same ? KAVO_OK : KAVO_NOT_NFC;
}

// RFC 5891 section 4.2.3.2, UTS #46 section 4.1 criterion 5.
int check_leading_combining(label_view label) {
  return !label.empty() && uc_is_general_category(label.front(), UC_CATEGORY_M)
             ? KAVO_LEADING_COMBINING
             : KAVO_OK;
}

// RFC 5891 section 4.2.3.3, the rules of RFC 5892 Appendix A.1 and A.2; the
// position that fails in *at.
int check_contextj_rule(label_view label, size_t *at = nullptr) {
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contextj(label.data(), label.size(), i); rc != KAVO_OK) {
      if (at != nullptr) *at = i;
      return rc;
    }
  return KAVO_OK;
}

// RFC 5892 sections 2.8 to 2.10: the first CONTEXTO code point that no rule
// covers, or nowhere.
size_t contexto_without_rule(label_view label) {
  return first_where(label, [](uint32_t cp, uint8_t props) {
    return props_property(props) == CONTEXTO && !_kavo_contexto_has_rule(cp);
  });
}

// RFC 5891 section 4.2.3.3, the rules of RFC 5892 Appendix A.3 to A.9. One
// scan record serves every position, so the whole-label rules look at the
// label once, not once per digit or dot. The position that fails in *at.
int check_contexto_rule(label_view label, size_t *at = nullptr) {
  contexto_scan scan{label.data(), label.size()};
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = check_contexto_scan(&scan, i); rc != KAVO_OK) {
      if (at != nullptr) *at = i;
      return rc;
    }
  return KAVO_OK;
}

// A code point that RFC 5891 section 4.2.2 disallows, but for the statuses
// that the UTS #46 leniency (std3) accepts: the per-code-point form of the
// test that check_by_facts makes on a label's facts.
bool is_disallowed_under(uint8_t props, unsigned std3) {
  return props_property(props) == DISALLOWED && status_lacks(props_status(props), std3);
}

// The checks after the first four, for a label that is not plain.
template <unistring_ranges ranges>
[[gnu::noinline]] int check_by_facts(int checks, label_view view, const label_facts &f) {
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  const unsigned std3 = std3_leniency(checks);

  // RFC 5891 section 4.2.2, with the UTS #46 leniency for the STD3 statuses.
  if ((checks & CHECK_DISALLOWED) && some_status_lacks(statuses_with(f, DISALLOWED), std3))
    return KAVO_DISALLOWED;
  const bool contextj = statuses_with(f, CONTEXTJ) != 0;
  const bool contexto = statuses_with(f, CONTEXTO) != 0;
  if ((checks & CHECK_CONTEXTJ) && contextj) return KAVO_CONTEXTJ;
  if ((checks & CHECK_CONTEXTJ_RULE) && contextj)
    if (int rc = check_contextj_rule(view); rc != KAVO_OK) return rc;
  if ((checks & CHECK_CONTEXTO) && contexto) return KAVO_CONTEXTO;
  if ((checks & CHECK_CONTEXTO_HAS_RULE) && contexto && contexto_without_rule(view) != nowhere)
    return KAVO_CONTEXTO_NO_RULE;
  if ((checks & CHECK_CONTEXTO_RULE) && contexto)
    if (int rc = check_contexto_rule(view); rc != KAVO_OK) return rc;
  // Every property from UNASSIGNED up: what no record covers.
  if ((checks & CHECK_UNASSIGNED) && (f.kinds >> kinds_shift(UNASSIGNED)) != 0)
    return KAVO_UNASSIGNED;
  // A label without R, AL and AN passes the bidi rule unexamined.
  if ((checks & CHECK_BIDI) && f.rtl_candidate)
    if (int rc = _kavo_check_bidi(view.data(), view.size(), ranges); rc != KAVO_OK) return rc;
  if (tr46) {
    // UTS #46 section 4.1: a dot anywhere is reported before any status.
    if (std::find(view.begin(), view.end(), full_stop) != view.end()) return KAVO_DOT_IN_LABEL;
    if (some_status_lacks(all_statuses(f), accepted_statuses(checks)))
      return (checks & CHECK_TR46_TRANSITIONAL) ? KAVO_INVALID_TRANSITIONAL
                                                : KAVO_INVALID_NONTRANSITIONAL;
  }
  return KAVO_OK;
}

// The check sequence, f being the facts of the label (facts_for checks).
template <unistring_ranges ranges>
int run_checks(int checks, label_view view, const label_facts &f) {
  if ((checks & CHECK_NFC) && !f.plain)
    if (int rc = check_nfc(view, f); rc != KAVO_OK) return rc;
  if ((checks & CHECK_2HYPHEN) && has_hyphens_3_4(view)) return KAVO_2HYPHEN;
  if ((checks & CHECK_NO_ALABEL_PREFIX) && has_alabel_prefix(view)) return KAVO_2HYPHEN;
  if ((checks & CHECK_HYPHEN_STARTEND) && has_hyphen_at_end(view)) return KAVO_HYPHEN_STARTEND;
  if (checks & CHECK_LEADING_COMBINING)
    if (int rc = check_leading_combining(view); rc != KAVO_OK) return rc;
  return f.plain ? KAVO_OK : check_by_facts<ranges>(checks, view, f);
}

// _kavo_check_label, and the checks from facts found before, under the
// ranges given. Each way is compiled on its own, so that the one under
// proven ranges tests no more than the ranges themselves; the other is kept
// out of line, so that the entry points stay as small as they were.
template <unistring_ranges ranges>
int check_label(int checks, label_view view) {
  return run_checks<ranges>(checks, view, facts_for<ranges>(checks, view));
}

template <unistring_ranges ranges>
int check_with_facts(int checks, label_view view, const label_facts &facts) {
  // Facts found for a set without the NFC check know nothing of NFC.
  if ((checks & CHECK_NFC) && !facts.nfc_known) return check_label<ranges>(checks, view);
  return run_checks<ranges>(checks, view, facts);
}

[[gnu::noinline]] int check_label_not_proven(int checks, label_view view) {
  return check_label<unistring_ranges::not_proven>(checks, view);
}

[[gnu::noinline]] label_facts find_facts_not_proven(label_view view, bool nfc) {
  return find_facts<unistring_ranges::not_proven>(view, nfc);
}

[[gnu::noinline]] int check_with_facts_not_proven(int checks, label_view view,
                                                  const label_facts &facts) {
  return check_with_facts<unistring_ranges::not_proven>(checks, view, facts);
}

}  // namespace

int _kavo_check_label(int checks, const uint32_t *label, size_t n,
                      unistring_ranges ranges) noexcept {
  const label_view view(label, n);
  if (ranges != unistring_ranges::proven) return check_label_not_proven(checks, view);
  return check_label<unistring_ranges::proven>(checks, view);
}

int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept {
  return _kavo_check_label(checks, label, n, linked_unistring_ranges());
}

label_facts find_label_facts(int checks, std::span<const uint32_t> label,
                             unistring_ranges ranges) noexcept {
  const bool nfc = (checks & CHECK_NFC) != 0;
  if (ranges != unistring_ranges::proven) return find_facts_not_proven(label, nfc);
  return find_facts<unistring_ranges::proven>(label, nfc);
}

label_facts find_label_facts(int checks, std::span<const uint32_t> label) noexcept {
  return find_label_facts(checks, label, linked_unistring_ranges());
}

int check_label_with_facts(int checks, std::span<const uint32_t> label, const label_facts &facts,
                           unistring_ranges ranges) noexcept {
  if (ranges != unistring_ranges::proven) return check_with_facts_not_proven(checks, label, facts);
  return check_with_facts<unistring_ranges::proven>(checks, label, facts);
}

int check_label_with_facts(int checks, std::span<const uint32_t> label,
                           const label_facts &facts) noexcept {
  return check_label_with_facts(checks, label, facts, linked_unistring_ranges());
}

namespace {

// The longest run of non-starters before a character that is normalised to
// find out whether it composes with what precedes it (UAX #15 section 13
// lets a stream-safe text have 30); longer runs are not tried, which keeps
// the search linear.
constexpr size_t nfc_probe_limit = 32;

// Where check_nfc fails: the first character that keeps the label from being
// in NFC (UTS #46 section 4.1 criterion 1), one that never occurs in NFC, one
// whose combining class is out of canonical order, or one that composes with
// what comes before it.
size_t where_not_nfc(label_view label) {
  int last_class = 0;
  size_t starter = 0;
  for (size_t i = 0; i < label.size(); ++i) {
    const uint32_t cp = label[i];
    if (!is_scalar_value(cp)) return i;
    const nfc_qc_range *qc = _kavo_nfc_qc_find(cp);
    const int cls = canonical_combining_class(cp);
    if (qc != nullptr && qc->value == 1) return i;  // NFC_Quick_Check No
    if (cls != 0 && cls < last_class) return i;
    if (qc != nullptr && i > starter && i - starter <= nfc_probe_limit) {
      // Maybe: it is out of place if it composes with the text before it.
      const label_view piece = label.subspan(starter, i + 1 - starter);
      std::array<uint32_t, 2 * nfc_probe_limit> local;
      size_t len = local.size();
      uint32_t *r = u32_normalize(UNINORM_NFC, piece.data(), piece.size(), local.data(), &len);
      owned<uint32_t> heap(r != local.data() ? r : nullptr);
      if (r != nullptr && !std::equal(piece.begin(), piece.end(), r, r + len)) return i;
    }
    if (cls == 0) starter = i;
    last_class = cls;
  }
  return nowhere;
}

// The position where the checks fail with code, or nowhere when the failure
// is about the label as a whole.
size_t where_checks_fail(int checks, label_view label, int code) {
  switch (code) {
    case KAVO_NOT_NFC:
      return (checks & CHECK_NFC) ? where_not_nfc(label) : nowhere;
    case KAVO_LEADING_COMBINING:
      return (checks & CHECK_LEADING_COMBINING) && !label.empty() ? 0 : nowhere;
    case KAVO_DISALLOWED: {
      const unsigned std3 = std3_leniency(checks);
      return first_where(label,
                         [&](uint32_t, uint8_t props) { return is_disallowed_under(props, std3); });
    }
    case KAVO_CONTEXTJ:
    case KAVO_CONTEXTJ_NO_RULE: {
      if (checks & CHECK_CONTEXTJ)
        return first_where(label,
                           [](uint32_t, uint8_t props) { return props_property(props) == CONTEXTJ; });
      size_t at = nowhere;
      check_contextj_rule(label, &at);
      return at;
    }
    case KAVO_CONTEXTO:
    case KAVO_CONTEXTO_NO_RULE: {
      if (checks & CHECK_CONTEXTO)
        return first_where(label,
                           [](uint32_t, uint8_t props) { return props_property(props) == CONTEXTO; });
      if (code == KAVO_CONTEXTO_NO_RULE && (checks & CHECK_CONTEXTO_HAS_RULE))
        if (const size_t at = contexto_without_rule(label); at != nowhere) return at;
      size_t at = nowhere;
      check_contexto_rule(label, &at);
      return at;
    }
    case KAVO_UNASSIGNED:
      return first_where(
          label, [](uint32_t, uint8_t props) { return props_property(props) >= UNASSIGNED; });
    case KAVO_BIDI: {
      if (!(checks & CHECK_BIDI)) return nowhere;
      const size_t at = bidi_failure_at(label);
      return at < label.size() ? at : nowhere;
    }
    case KAVO_DOT_IN_LABEL:
      return first_where(label, [](uint32_t cp, uint8_t) { return cp == full_stop; });
    case KAVO_INVALID_TRANSITIONAL:
    case KAVO_INVALID_NONTRANSITIONAL: {
      const unsigned accepted = accepted_statuses(checks);
      return first_where(label, [&](uint32_t, uint8_t props) {
        return status_lacks(props_status(props), accepted);
      });
    }
    default:
      return nowhere;
  }
}

}  // namespace

check_site locate_check_failure(int checks, std::span<const uint32_t> label, int code) noexcept {
  // The hyphen rules name the hyphens themselves.
  if (code == KAVO_2HYPHEN || code == KAVO_HYPHEN_STARTEND) {
    const hyphen_site h = hyphen_rule_site(label, code);
    return {h.index, h.count};
  }
  const size_t at = where_checks_fail(checks, label, code);
  if (at == nowhere) return {};
  return {at, 1};
}

}  // namespace kavo::internal
