// The label check sequence (label_checks.cpp): the check bits, the check sets
// that the options select, and the checks themselves.
#ifndef KAVO_CHECKS_H
#define KAVO_CHECKS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kavo.h"
#include "options.h"
#include "rtl_ranges.h"

namespace kavo::internal {

enum check_bits : int {
  CHECK_NFC = 0x0001,
  CHECK_2HYPHEN = 0x0002,
  CHECK_HYPHEN_STARTEND = 0x0004,
  CHECK_LEADING_COMBINING = 0x0008,
  CHECK_DISALLOWED = 0x0010,
  CHECK_CONTEXTJ = 0x0020,
  CHECK_CONTEXTJ_RULE = 0x0040,
  CHECK_CONTEXTO = 0x0080,
  CHECK_CONTEXTO_HAS_RULE = 0x0100,
  CHECK_CONTEXTO_RULE = 0x0200,
  CHECK_UNASSIGNED = 0x0400,
  CHECK_BIDI = 0x0800,
  CHECK_TR46_TRANSITIONAL = 0x1000,
  CHECK_TR46_NONTRANSITIONAL = 0x2000,
  CHECK_STD3_LENIENT = 0x4000,
  // UTS #46 alone without the STD3 rules: of the two STD3 statuses only
  // disallowed_STD3_valid counts as valid (disallowed_STD3_mapped is mapped,
  // UTS #46 section 5), which a decoded A-label may hold.
  CHECK_STD3_LENIENT_VALID = 0x8000,
  // Without CheckHyphens a label still may not begin with "xn--" (UTS #46
  // section 4.1, criterion 3 since Unicode 15.1): an A-label that decodes to
  // one would not decode back. It fails as the "--" in places 3 and 4.
  CHECK_NO_ALABEL_PREFIX = 0x10000,
};

// The fixed check sets.
// The label conversion to ASCII (RFC 5891 section 5.4): no hyphen test at the
// ends, and a CONTEXTO code point needs a rule but the rule does not run.
inline constexpr int checks_lookup = CHECK_NFC | CHECK_2HYPHEN | CHECK_LEADING_COMBINING |
                                     CHECK_DISALLOWED | CHECK_CONTEXTJ_RULE |
                                     CHECK_CONTEXTO_HAS_RULE | CHECK_UNASSIGNED | CHECK_BIDI;
static_assert(checks_lookup == 0x0D5B);
// UTS #46 section 4.1 criteria 1 to 3 and 5; the caller adds a UTS #46 mode
// bit and, without the STD3 rules, the leniency.
inline constexpr int checks_tr46 =
    CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND | CHECK_LEADING_COMBINING;
static_assert(checks_tr46 == 0x000F);
// Registration (RFC 5891 section 4.2), CONTEXTO rules included.
inline constexpr int checks_registration =
    CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND | CHECK_LEADING_COMBINING | CHECK_DISALLOWED |
    CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO_RULE | CHECK_UNASSIGNED | CHECK_BIDI;
static_assert(checks_registration == 0x0E5F);

// The check sets that a conversion's options select.
struct check_sets {
  int uts46_label;   // UTS #46 section 4.1 validation of a label that is no A-label
  int uts46_alabel;  // the same for a decoded A-label (always non-transitional)
  int conversion;    // the lookup's label conversion (none under transitional processing)
  // The conversion's checks that a label which UTS #46 validation passed
  // still needs: NFC, the leading mark and, when CheckHyphens ran, the
  // hyphens in places 3 and 4 cannot fail a second time. (The UTS #46 bit
  // stays: it also grants the STD3 leniency of CHECK_DISALLOWED.)
  int conversion_after_uts46;
};

// UTS #46 section 4.1 criteria 1 to 3 and 5, the statuses accepted by the
// processing mode (criteria 4 and 6) and, without the STD3 rules, the
// leniency for the two STD3 statuses; the lookup's conversion adds the
// IDNA2008 rules, and the non-transitional statuses when UTS #46 runs.
// With CheckHyphens false the UTS #46 hyphen tests are left out (but for
// the "xn--" prefix); UTS #46 alone adds CheckJoiners (the CONTEXTJ rules of
// RFC 5892 Appendix A.1 and A.2) and runs no conversion checks. Reads only
// the options that options::check_key holds.
constexpr check_sets derive_check_sets(options o) noexcept {
  const int lenient = o.std3()         ? 0
                      : o.uts46_only() ? CHECK_STD3_LENIENT_VALID
                                       : CHECK_STD3_LENIENT;
  const int mode = o.transitional() ? CHECK_TR46_TRANSITIONAL : CHECK_TR46_NONTRANSITIONAL;
  const int hyphens = CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND;
  const int hyphen_checks =
      o.check_hyphens() ? checks_tr46 : (checks_tr46 & ~hyphens) | CHECK_NO_ALABEL_PREFIX;
  const int uts46 = hyphen_checks | (o.uts46_only() ? CHECK_CONTEXTJ_RULE : 0) | lenient;
  check_sets s{};
  s.uts46_label = uts46 | mode;
  s.uts46_alabel = uts46 | CHECK_TR46_NONTRANSITIONAL;
  if (!o.transitional() && !o.uts46_only())
    s.conversion = checks_lookup | (o.uts46() ? CHECK_TR46_NONTRANSITIONAL : 0) | lenient;
  s.conversion_after_uts46 = s.conversion & ~(CHECK_NFC | CHECK_LEADING_COMBINING |
                                              (o.check_hyphens() ? CHECK_2HYPHEN : 0));
  return s;
}

static_assert(KAVO_TRANSITIONAL == 1 << 2 && KAVO_USE_STD3_ASCII_RULES < 1 << 10 &&
              KAVO_NO_TR46 < 1 << 10 && KAVO_UTS46 < 1 << 10 && KAVO_NO_CHECK_HYPHENS < 1 << 10);
inline constexpr auto check_set_table = [] {
  std::array<check_sets, options::check_key_count> t{};
  for (unsigned k = 0; k < t.size(); ++k) t[k] = derive_check_sets(options::of_check_key(k));
  return t;
}();
// The check sets of the options, found in the table that derive_check_sets
// filled (a lookup costs less than deriving them for every label).
constexpr check_sets check_sets_for(options o) noexcept { return check_set_table[o.check_key()]; }

// Where in a label a check failed: code points [index, index + count); a
// count of 0 when the failure is about the label as a whole.
struct check_site {
  size_t index = 0;
  size_t count = 0;
};

// For a label on which the check set fails with code: the code points that
// make it fail, as the failing check finds them. Only for the failure path.
check_site locate_check_failure(int checks, std::span<const uint32_t> label, int code) noexcept;

// Runs the selected checks in their fixed order; 0 or the first failure's code.
// The form without a ranges argument uses linked_unistring_ranges().
int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept;
int _kavo_check_label(int checks, const uint32_t *label, size_t n,
                      unistring_ranges ranges) noexcept;
// What the checks ask of the code points of a label, found in one pass that
// reads each code point's table byte once (codepoint_props). None of it
// depends on the mode or the leniency, so the facts found for one check set
// serve another (UTS #46 validation and the lookup's own checks read a label
// once). Each check then answers from these facts what its own pass over the
// label would answer; the checks that run rules still visit the positions,
// but only in a label that holds a code point they apply to.
struct label_facts {
  // Bit 8 * property + status index (the low six bits of the table byte) is
  // set when some code point has that IDNA2008 property and that UTS #46
  // status index.
  uint64_t kinds = 0;
  bool nfc_known = false;      // nfc_quick was found (the set asked for CHECK_NFC)
  bool nfc_quick = true;       // the NFC quick check passes
  bool rtl_candidate = false;  // a code point that may_be_rtl
  // Every code point is PVALID and valid in UTS #46, the quick check passes
  // and no code point may be right-to-left: then every check after the first
  // four passes, and the NFC check too (no surrogate or value above U+10FFFF
  // is PVALID).
  bool plain = false;
};

// The facts that the check set needs of a label.
label_facts find_label_facts(int checks, std::span<const uint32_t> label) noexcept;
// _kavo_check_label, from facts that find_label_facts found for this label
// (for any check set).
int check_label_with_facts(int checks, std::span<const uint32_t> label,
                           const label_facts &facts) noexcept;
// The same under the ranges given (both calls under the same ranges).
label_facts find_label_facts(int checks, std::span<const uint32_t> label,
                             unistring_ranges ranges) noexcept;
int check_label_with_facts(int checks, std::span<const uint32_t> label, const label_facts &facts,
                           unistring_ranges ranges) noexcept;

}  // namespace kavo::internal

#endif
