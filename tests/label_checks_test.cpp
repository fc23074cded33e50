// The label check sequence: each check bit, the order in which the checks
// run, the STD3 leniency, and the check sets that the library's callers use.
#include <cerrno>
#include <cstdio>
#include <string>

#include <unictype.h>
#include <uninorm.h>

#include "checks.h"
#include "bidi.h"
#include "codepoints.h"
#include "context_rules.h"
#include "dns_limits.h"
#include "label_syntax.h"
#include "options.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "utf8.h"
#include "test_util.h"
#define KAVO_TEST_INTERPOSE_U32_NORMALIZE
#include "unistring_faults.h"
#include "unistring_release.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;

// The normaliser as the label checks see it: counts its calls and can be told
// to fail, so the tests can tell whether the NFC check normalised at all and
// how it maps a failure. Everything else goes to libunistring's own function.
namespace {
int &normalize_calls = kavo_test::unistring::u32_normalize.calls;
int &normalize_fail_errno = kavo_test::unistring::u32_normalize.fail_errno;
}  // namespace

namespace {

struct Case {
  int checks;
  std::u32string label;
  int expected;
};

std::string checks_hex(int checks) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(checks));
  return buf;
}

// Each case is checked as the linked libunistring decides, and again with
// the range shortcuts not proven (libunistring asked about every code point):
// the same answer both ways.
void expect_cases(std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    const auto *data = reinterpret_cast<const uint32_t *>(c.label.data());
    int rc = _kavo_check_label(c.checks, data, c.label.size());
    EXPECT_EQ(rc, c.expected) << "checks " << checks_hex(c.checks) << " label " << hex(c.label)
                              << ": got " << code_name(rc) << ", want " << code_name(c.expected);
    rc = _kavo_check_label(c.checks, data, c.label.size(), unistring_ranges::not_proven);
    EXPECT_EQ(rc, c.expected) << "checks " << checks_hex(c.checks) << " label " << hex(c.label)
                              << " (ranges not proven): got " << code_name(rc) << ", want "
                              << code_name(c.expected);
  }
}

// Check sets of the callers (a lookup's label conversion under its flags,
// TR46 preprocessing, registration).
constexpr int lookup_std3 = 0x0D5B;             // KAVO_NO_TR46 | KAVO_USE_STD3_ASCII_RULES
constexpr int lookup_no_tr46 = 0x4D5B;          // KAVO_NO_TR46
constexpr int lookup_nontransitional_std3 = 0x2D5B;
constexpr int lookup_default = 0x6D5B;          // default flags
constexpr int tr46_nontransitional_std3 = 0x200F;
constexpr int tr46_nontransitional = 0x600F;
constexpr int tr46_transitional_std3 = 0x100F;
constexpr int tr46_transitional = 0x500F;
constexpr int registration = 0x0E5F;

TEST(CheckLabel, CallerSetsMatchTheirBits) {
  EXPECT_EQ(checks_lookup, CHECK_NFC | CHECK_2HYPHEN | CHECK_LEADING_COMBINING | CHECK_DISALLOWED |
                               CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO_HAS_RULE | CHECK_UNASSIGNED |
                               CHECK_BIDI);
  EXPECT_EQ(checks_lookup, lookup_std3);
  EXPECT_EQ(checks_tr46, CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND | CHECK_LEADING_COMBINING);
  EXPECT_EQ(checks_registration, CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND |
                                     CHECK_LEADING_COMBINING | CHECK_DISALLOWED |
                                     CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO_RULE | CHECK_UNASSIGNED |
                                     CHECK_BIDI);
  EXPECT_EQ(checks_registration, registration);
}

TEST(CheckLabel, EmptyLabelPassesEveryCheckSet) {
  for (int checks : {0, 0x7FFF, lookup_std3, lookup_no_tr46, lookup_default, tr46_nontransitional_std3,
                     tr46_nontransitional, tr46_transitional_std3, tr46_transitional, registration}) {
    EXPECT_EQ(_kavo_check_label(checks, nullptr, 0), KAVO_OK) << checks_hex(checks);
    uint32_t unused = 0x002D;
    EXPECT_EQ(_kavo_check_label(checks, &unused, 0), KAVO_OK) << checks_hex(checks);
  }
}

TEST(CheckLabel, SetZeroPassesAnythingAndHighBitsChangeNothing) {
  const std::u32string labels[] = {U"-", U"ab--c", U"\u212B", U"\u0300a", U"a_b", U"\u200C",
                                   U"\u00B7", U"\u0378", U"\u0660", U"a.b", U"A", U"abc",
                                   U"\u0621\u0660\u06F0"};
  for (const std::u32string &label : labels) {
    const auto *data = reinterpret_cast<const uint32_t *>(label.data());
    EXPECT_EQ(_kavo_check_label(0, data, label.size()), KAVO_OK) << hex(label);
    for (int checks : {0x7FFF, lookup_default, registration, tr46_transitional}) {
      int plain = _kavo_check_label(checks, data, label.size());
      for (int high : {0x8000, 0x10000, 0x7FFF8000, static_cast<int>(0x80000000u)})
        EXPECT_EQ(_kavo_check_label(checks | high, data, label.size()), plain)
            << checks_hex(checks) << " | " << checks_hex(high) << " label " << hex(label);
    }
  }
}

TEST(CheckLabel, EachCheckOnItsOwn) {
  expect_cases({
      // NFC (UTS #46 4.1 criterion 1).
      {CHECK_NFC, U"\u2126", KAVO_NOT_NFC},
      {CHECK_NFC, U"\u212B", KAVO_NOT_NFC},
      {CHECK_NFC, U"a\u0301", KAVO_NOT_NFC},
      {CHECK_NFC, U"\u00E1", KAVO_OK},
      {CHECK_NFC, U"a\u0316\u0305", KAVO_OK},
      {CHECK_NFC, U"a\u0305\u0316", KAVO_NOT_NFC},
      {CHECK_NFC, U"\u1100\u1161", KAVO_NOT_NFC},
      {CHECK_NFC, U"\uAC00", KAVO_OK},
      // Values that are no scalar values: the normaliser replaces them.
      {CHECK_NFC, std::u32string(1, char32_t{0xD800}), KAVO_NOT_NFC},
      {CHECK_NFC, U"a" + std::u32string(1, char32_t{0x110000}), KAVO_NOT_NFC},
      // Hyphens in positions 3 and 4.
      {CHECK_2HYPHEN, U"ab--c", KAVO_2HYPHEN},
      {CHECK_2HYPHEN, U"ab--", KAVO_2HYPHEN},
      {CHECK_2HYPHEN, U"a--", KAVO_OK},
      {CHECK_2HYPHEN, U"a-b--", KAVO_OK},
      {CHECK_2HYPHEN, U"ab\u2010\u2010c", KAVO_OK},  // only U+002D counts
      // Hyphen at either end.
      {CHECK_HYPHEN_STARTEND, U"-", KAVO_HYPHEN_STARTEND},
      {CHECK_HYPHEN_STARTEND, U"-a", KAVO_HYPHEN_STARTEND},
      {CHECK_HYPHEN_STARTEND, U"a-", KAVO_HYPHEN_STARTEND},
      {CHECK_HYPHEN_STARTEND, U"a-b", KAVO_OK},
      // Leading combining mark: Mn, Mn, Mc, Me; not after the first position.
      {CHECK_LEADING_COMBINING, U"\u0300a", KAVO_LEADING_COMBINING},
      {CHECK_LEADING_COMBINING, U"\u094D", KAVO_LEADING_COMBINING},
      {CHECK_LEADING_COMBINING, U"\u1B44", KAVO_LEADING_COMBINING},
      {CHECK_LEADING_COMBINING, U"\u0488", KAVO_LEADING_COMBINING},
      {CHECK_LEADING_COMBINING, U"a\u0300", KAVO_OK},
      // Derived property.
      {CHECK_DISALLOWED, U"a_b", KAVO_DISALLOWED},
      {CHECK_DISALLOWED, U"A", KAVO_DISALLOWED},
      {CHECK_DISALLOWED, U"\u00DF\u0101", KAVO_OK},
      {CHECK_CONTEXTJ, U"a\u200D", KAVO_CONTEXTJ},
      {CHECK_CONTEXTJ, U"\u0915\u094D\u200D", KAVO_CONTEXTJ},  // no rule consulted
      {CHECK_CONTEXTJ_RULE, U"\u0915\u094D\u200D", KAVO_OK},
      {CHECK_CONTEXTJ_RULE, U"a\u200D", KAVO_CONTEXTJ},
      {CHECK_CONTEXTO, U"l\u00B7l", KAVO_CONTEXTO},  // no rule consulted
      {CHECK_CONTEXTO_HAS_RULE, U"\u00B7", KAVO_OK},
      {CHECK_CONTEXTO_HAS_RULE, U"\u0621\u0660\u06F0", KAVO_OK},
      {CHECK_CONTEXTO_RULE, U"l\u00B7l", KAVO_OK},
      {CHECK_CONTEXTO_RULE, U"\u00B7", KAVO_CONTEXTO},
      {CHECK_UNASSIGNED, U"\u0378", KAVO_UNASSIGNED},
      {CHECK_UNASSIGNED, U"a\U00010FE0", KAVO_UNASSIGNED},  // Unicode 12.0
      {CHECK_UNASSIGNED, U"\U00010D00", KAVO_OK},          // Unicode 11.0
      {CHECK_BIDI, U"\u0660", KAVO_BIDI},
      {CHECK_BIDI, U"\u0621\u0660", KAVO_OK},
  });
}

// The leading-combining check agrees with the general category everywhere,
// whatever the ranges.
TEST(CheckLabel, LeadingCombiningForEveryCodePoint) {
  for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
    const bool mark = uc_is_general_category(cp, UC_CATEGORY_M);
    const int want = mark ? KAVO_LEADING_COMBINING : KAVO_OK;
    const uint32_t label[] = {cp, 'a'};
    ASSERT_EQ(_kavo_check_label(CHECK_LEADING_COMBINING, label, 2), want)
        << hex(std::u32string(1, static_cast<char32_t>(cp)));
    ASSERT_EQ(_kavo_check_label(CHECK_LEADING_COMBINING, label, 2, unistring_ranges::not_proven),
              want)
        << hex(std::u32string(1, static_cast<char32_t>(cp))) << " (ranges not proven)";
  }
}

// The range shortcuts hold for the one libunistring release they were proven
// against; the linked release decides.
TEST(CheckLabel, RangesAreProvenForOneReleaseOnly) {
  EXPECT_EQ(unistring_ranges_for(unistring_proven_version), unistring_ranges::proven);
  // Another subminor, minor or major release, those before 0.9.4 (all 0x000009),
  // and values no release has.
  for (int version : {0x010001, 0x010100, 0x010200, 0x020000, 0x000909, 0x000009, 0, -1,
                      unistring_proven_version << 8}) {
    EXPECT_EQ(unistring_ranges_for(version), unistring_ranges::not_proven) << std::hex << version;
  }
  EXPECT_EQ(linked_unistring_ranges(), unistring_ranges_for(_libunistring_version));
}

// Every code point before and after a letter, under the check sets of a
// lookup and of registration (which hold the leading-combining check and the
// bidi rule): the same answer whether or not the ranges are taken as proven.
TEST(CheckLabel, SameAnswersWithoutTheRangesForEveryCodePoint) {
  for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
    const std::u32string one(1, static_cast<char32_t>(cp));
    for (const std::u32string &label : {one + U"a", U"a" + one}) {
      const auto *data = reinterpret_cast<const uint32_t *>(label.data());
      for (int checks : {lookup_default, registration}) {
        const int linked = _kavo_check_label(checks, data, label.size());
        const int not_proven =
            _kavo_check_label(checks, data, label.size(), unistring_ranges::not_proven);
        ASSERT_EQ(not_proven, linked) << "checks " << checks_hex(checks) << " label " << hex(label)
                                      << ": " << code_name(not_proven) << " without the ranges, "
                                      << code_name(linked) << " as linked";
      }
    }
  }
}

// Under a release that puts U+AC00 in Mn and classes U+4E00 as AL (outside
// the ranges): the ranges decide the bidi class only when proven, and
// otherwise libunistring's answers count.
TEST(CheckLabel, RangesDecideOnlyWhenProven) {
  const kavo_test::other_unistring_release release({0x4E00, UC_BIDI_AL, 0xAC00});
  struct RangesCase {
    int checks;
    std::u32string label;
    int proven;      // the answer with the ranges
    int not_proven;  // the answer from libunistring
  };
  const RangesCase cases[] = {
      // The leading-mark check asks libunistring either way.
      {CHECK_LEADING_COMBINING, U"\uAC00a", KAVO_LEADING_COMBINING, KAVO_LEADING_COMBINING},
      {registration, U"\uAC00a", KAVO_LEADING_COMBINING, KAVO_LEADING_COMBINING},
      {CHECK_BIDI, U"a\u4E00", KAVO_OK, KAVO_BIDI},
      {lookup_default, U"a\u4E00", KAVO_OK, KAVO_BIDI},
      {registration, U"\u4E00", KAVO_OK, KAVO_OK},
      {registration, U"\u05D0\u4E00", KAVO_OK, KAVO_OK},
      // Labels that other checks look into as well (CONTEXTO, deviation).
      {registration, U"l\u00B7l\u4E00", KAVO_OK, KAVO_BIDI},
      {lookup_default, U"\u00DF\u4E00", KAVO_OK, KAVO_BIDI},
  };
  for (const RangesCase &c : cases) {
    const auto *data = reinterpret_cast<const uint32_t *>(c.label.data());
    for (const auto &[ranges, want] : {std::pair{unistring_ranges::proven, c.proven},
                                       std::pair{unistring_ranges::not_proven, c.not_proven}}) {
      const int rc = _kavo_check_label(c.checks, data, c.label.size(), ranges);
      EXPECT_EQ(rc, want) << "checks " << checks_hex(c.checks) << " label " << hex(c.label)
                          << (ranges == unistring_ranges::proven ? " ranges proven"
                                                                 : " ranges not proven")
                          << ": got " << code_name(rc) << ", want " << code_name(want);
    }
  }
}

TEST(CheckLabel, Tr46Validity) {
  constexpr int nt = CHECK_TR46_NONTRANSITIONAL;
  constexpr int tr = CHECK_TR46_TRANSITIONAL;
  constexpr int lenient = CHECK_STD3_LENIENT;
  expect_cases({
      // A dot fails before any status is looked at, though "." is valid.
      {nt, U"a.b", KAVO_DOT_IN_LABEL},
      {tr, U"a.b", KAVO_DOT_IN_LABEL},
      {nt, U"A.b", KAVO_DOT_IN_LABEL},
      // Deviation: accepted only in non-transitional mode; both bits mean transitional.
      {nt, U"\u00DF", KAVO_OK},
      {tr, U"\u00DF", KAVO_INVALID_TRANSITIONAL},
      {nt | tr, U"\u00DF", KAVO_INVALID_TRANSITIONAL},
      {nt, U"a\u200Cb", KAVO_OK},
      // Mapped, ignored and disallowed are never accepted.
      {nt, U"A", KAVO_INVALID_NONTRANSITIONAL},
      {nt | lenient, U"A", KAVO_INVALID_NONTRANSITIONAL},
      {tr | lenient, U"\u00AD", KAVO_INVALID_TRANSITIONAL},
      {nt | lenient, U"\u0080", KAVO_INVALID_NONTRANSITIONAL},
      // disallowed_STD3_valid and disallowed_STD3_mapped need the lenient bit.
      {nt, U"a_b", KAVO_INVALID_NONTRANSITIONAL},
      {nt | lenient, U"a_b", KAVO_OK},
      {tr | lenient, U"a_b", KAVO_OK},
      {nt, U"a\u00A0b", KAVO_INVALID_NONTRANSITIONAL},
      {nt | lenient, U"a\u00A0b", KAVO_OK},
      // A value above U+10FFFF has no TR46 status to accept.
      {nt | lenient, std::u32string(1, char32_t{0x110000}), KAVO_INVALID_NONTRANSITIONAL},
      {tr | lenient, std::u32string(1, char32_t{0x110000}), KAVO_INVALID_TRANSITIONAL},
  });
}

TEST(CheckLabel, Std3LeniencyNeedsATr46Bit) {
  constexpr int d = CHECK_DISALLOWED;
  expect_cases({
      {d, U"a_b", KAVO_DISALLOWED},
      {d | CHECK_STD3_LENIENT, U"a_b", KAVO_DISALLOWED},
      {d | CHECK_TR46_NONTRANSITIONAL, U"a_b", KAVO_DISALLOWED},
      {d | CHECK_TR46_NONTRANSITIONAL, U"a\u00A0b", KAVO_DISALLOWED},
      {d | CHECK_TR46_NONTRANSITIONAL | CHECK_STD3_LENIENT, U"a_b", KAVO_OK},
      {d | CHECK_TR46_TRANSITIONAL | CHECK_STD3_LENIENT, U"a_b", KAVO_OK},
      {d | CHECK_TR46_NONTRANSITIONAL | CHECK_STD3_LENIENT, U"a\u00A0b", KAVO_OK},
      // Leniency covers only the two STD3 statuses: "A" is mapped, "." valid.
      {d | CHECK_TR46_NONTRANSITIONAL | CHECK_STD3_LENIENT, U"A", KAVO_DISALLOWED},
      {d | CHECK_TR46_NONTRANSITIONAL | CHECK_STD3_LENIENT, U"a.b", KAVO_DISALLOWED},
  });
}

// A label that breaks several rules gets the code of the earliest check.
TEST(CheckLabel, FirstFailingCheckDecides) {
  expect_cases({
      {0x000F, U"ab--\u212B", KAVO_NOT_NFC},
      {0x000F, U"-a--b", KAVO_2HYPHEN},
      {0x000F, U"-\u0300", KAVO_HYPHEN_STARTEND},
      {registration, U"\u0300_", KAVO_LEADING_COMBINING},
      {CHECK_LEADING_COMBINING | CHECK_CONTEXTJ_RULE, U"\u094D\u200D", KAVO_LEADING_COMBINING},
      {CHECK_CONTEXTJ_RULE, U"\u094D\u200D", KAVO_OK},
      {registration, U"a_\u200C", KAVO_DISALLOWED},
      {CHECK_CONTEXTJ | CHECK_CONTEXTJ_RULE, U"a\u200D", KAVO_CONTEXTJ},
      {CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO, U"\u00B7\u200C", KAVO_CONTEXTJ},
      {CHECK_CONTEXTO | CHECK_CONTEXTO_RULE, U"l\u00B7l", KAVO_CONTEXTO},
      {registration, U"\u00B7\u0378", KAVO_CONTEXTO},
      {registration, U"\u0621\u0660\u06F0", KAVO_CONTEXTO},  // before the bidi rule
      {registration, U"\u0660\u0378", KAVO_UNASSIGNED},     // before the bidi rule
      {lookup_default, U"1\u0786", KAVO_BIDI},
      {lookup_default | CHECK_HYPHEN_STARTEND, U"-\u0786", KAVO_HYPHEN_STARTEND},
      {0x2800, U"\u05D0.", KAVO_BIDI},                       // before TR46 validity
      {tr46_nontransitional_std3, U"A.b", KAVO_DOT_IN_LABEL},  // the dot pass runs first
      {tr46_nontransitional_std3, U"\u0300A", KAVO_LEADING_COMBINING},
      {lookup_default, U"A", KAVO_DISALLOWED},
  });
}

TEST(CheckLabel, CallerCheckSets) {
  expect_cases({
      // Lookup without TR46 and with the STD3 rules.
      {lookup_std3, U"\u00E4bc", KAVO_OK},
      {lookup_std3, U"-ab-", KAVO_OK},  // no hyphen-at-the-ends check
      {lookup_std3, U"ab--c", KAVO_2HYPHEN},
      {lookup_std3, U"a_b", KAVO_DISALLOWED},
      {lookup_std3, U"\u0621\u0660\u06F0", KAVO_OK},  // only "has a rule" asked
      {lookup_std3, U"\u00B7", KAVO_OK},
      {lookup_std3, U"\u200C", KAVO_CONTEXTJ},
      {lookup_std3, U"\u0378", KAVO_UNASSIGNED},
      {lookup_std3, U"\u0628o\u0638", KAVO_BIDI},
      // Lookup without TR46: the lenient bit alone does not relax the derived property.
      {lookup_no_tr46, U"a_b", KAVO_DISALLOWED},
      {lookup_no_tr46, U"\u00DF", KAVO_OK},
      // Lookup, non-transitional with the STD3 rules.
      {lookup_nontransitional_std3, U"a_b", KAVO_DISALLOWED},
      {lookup_nontransitional_std3, U"\u00DF", KAVO_OK},
      // Lookup under default flags.
      {lookup_default, U"a_b", KAVO_OK},
      {lookup_default, U"a\u00A0b", KAVO_OK},
      {lookup_default, U"\u00DF", KAVO_OK},
      {lookup_default, U"a.b", KAVO_DISALLOWED},
      {lookup_default, U"\u0621\u0660\u06F0", KAVO_OK},
      {lookup_default, U"\u200C", KAVO_CONTEXTJ},
      {lookup_default, U"foo\u200Cee", KAVO_CONTEXTJ},
      {lookup_default, U"\u0628\u200C\u0628", KAVO_OK},
      {lookup_default, U"\u0628o\u0638", KAVO_BIDI},
      {lookup_default, U"1\u0786", KAVO_BIDI},
      {lookup_default, U"a\u0301", KAVO_NOT_NFC},
      // TR46 preprocessing, non-transitional.
      {tr46_nontransitional_std3, U"\u00DF", KAVO_OK},
      {tr46_nontransitional_std3, U"a_b", KAVO_INVALID_NONTRANSITIONAL},
      {tr46_nontransitional_std3, U"-a", KAVO_HYPHEN_STARTEND},
      {tr46_nontransitional_std3, U"a.b", KAVO_DOT_IN_LABEL},
      {tr46_nontransitional_std3, U"\u0660", KAVO_OK},  // no bidi rule here
      {tr46_nontransitional_std3, U"\u212B", KAVO_NOT_NFC},
      {tr46_nontransitional, U"a_b", KAVO_OK},
      {tr46_nontransitional, U"A", KAVO_INVALID_NONTRANSITIONAL},
      {tr46_nontransitional, U"ab--c", KAVO_2HYPHEN},
      // TR46 preprocessing, transitional.
      {tr46_transitional_std3, U"abc", KAVO_OK},
      {tr46_transitional_std3, U"\u00DF", KAVO_INVALID_TRANSITIONAL},
      {tr46_transitional_std3, U"a_b", KAVO_INVALID_TRANSITIONAL},
      {tr46_transitional_std3, U"a.b", KAVO_DOT_IN_LABEL},
      {tr46_transitional, U"a_b", KAVO_OK},
      {tr46_transitional, U"\u00DF", KAVO_INVALID_TRANSITIONAL},
      {tr46_transitional, U"\u0300a", KAVO_LEADING_COMBINING},
      // Registration.
      {registration, U"\u0660", KAVO_BIDI},
      {registration, U"\u0621\u0660", KAVO_OK},
      {registration, U"\u0621\u0660\u06F0", KAVO_CONTEXTO},
      {registration, U"\u00B7", KAVO_CONTEXTO},
      {registration, U"l\u00B7l", KAVO_OK},
      {registration, U"-a", KAVO_HYPHEN_STARTEND},
      {registration, U"a_b", KAVO_DISALLOWED},
      {registration, U"\u0378", KAVO_UNASSIGNED},
      {registration, U"\u0915\u094D\u200D", KAVO_OK},
      {registration, U"\u30FB\u30A1", KAVO_OK},
      {registration, U"foo\u30FB", KAVO_CONTEXTO},
  });
}

// The NFC check normalises only when the quick check cannot prove the label
// in NFC, and maps a failing normaliser to KAVO_MALLOC or KAVO_NFC.
class CheckLabelNormalizer : public kavo_test::UnistringFaults {};

TEST_F(CheckLabelNormalizer, LabelInNfcIsNotNormalized) {
  const std::u32string labels[] = {U"", U"abc", U"\u00E5", U"a\u0316\u0305", U"\u4E00\u30FB"};
  for (const std::u32string &label : labels) {
    normalize_calls = 0;
    const auto *data = reinterpret_cast<const uint32_t *>(label.data());
    EXPECT_EQ(_kavo_check_label(registration, data, label.size()), KAVO_OK) << hex(label);
    EXPECT_EQ(normalize_calls, 0) << hex(label);
  }
}

TEST_F(CheckLabelNormalizer, QuickCheckFailureNormalizesOnce) {
  const std::u32string label = U"\u00E5\u0300";  // U+0300 is NFC_QC Maybe
  const auto *data = reinterpret_cast<const uint32_t *>(label.data());
  EXPECT_EQ(_kavo_check_label(CHECK_NFC, data, label.size()), KAVO_OK);
  EXPECT_EQ(normalize_calls, 1);
}

// The shortcut rests on this: whatever the normaliser would change, the quick
// check does not pass. NFC changes a string only through a decomposable code
// point that is no primary composite (its own quick check fails), a pair that
// composes (the second code point's quick check fails in context), or marks
// out of canonical order (the quick check compares the same combining classes).
TEST(CheckLabel, QuickCheckNeverPassesWhatTheNormalizerChanges) {
  int checked = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
    int n = uc_canonical_decomposition(cp, parts);
    if (n <= 0) continue;
    ++checked;
    if (n == 2 && uc_composition(parts[0], parts[1]) == cp) {
      const uint32_t pair[] = {parts[0], parts[1]};
      EXPECT_EQ(nfc_quick_check(pair, 2), 0) << std::hex << "U+" << pair[0] << " U+" << pair[1];
    } else {
      EXPECT_EQ(nfc_quick_check(&cp, 1), 0) << std::hex << "U+" << cp;
    }
  }
  EXPECT_GT(checked, 2000);
}

TEST_F(CheckLabelNormalizer, FailureMapsToMallocOrNfc) {
  const std::u32string label = U"a\u0301";
  const auto *data = reinterpret_cast<const uint32_t *>(label.data());
  normalize_fail_errno = ENOMEM;
  EXPECT_EQ(_kavo_check_label(registration, data, label.size()), KAVO_MALLOC);
  normalize_fail_errno = EILSEQ;
  EXPECT_EQ(_kavo_check_label(registration, data, label.size()), KAVO_NFC);
  // Without the NFC bit the normaliser is never asked.
  EXPECT_EQ(_kavo_check_label(registration & ~CHECK_NFC, data, label.size()), KAVO_OK);
}

// Rules that look at the whole label for each position they judge: a long
// label must still be checked in linear time. (No timing: a quadratic check
// would simply not finish.)
TEST(CheckLabel, LongLabelsWithWholeLabelRules) {
  constexpr size_t n = 200000;
  const std::u32string digits(n, U'\u0660');
  const std::u32string extended(n, U'\u06F0');
  const std::u32string dots(n, U'\u30FB');
  expect_cases({
      {registration, digits, KAVO_BIDI},  // passes the digit rule, then begins with AN
      {registration, U"\u0621" + digits, KAVO_OK},
      {registration, U"\u0621" + extended, KAVO_OK},
      {registration, U"\u0621" + digits + U"\u06F0", KAVO_CONTEXTO},
      {registration, U"\u0621" + extended + U"\u0660", KAVO_CONTEXTO},
      {lookup_default, U"\u0621" + digits + U"\u06F0", KAVO_OK},
      {registration, dots + U"\u30A1", KAVO_OK},
      {registration, U"\u3041" + dots, KAVO_OK},
      {registration, dots, KAVO_CONTEXTO},
      {CHECK_CONTEXTO_RULE, dots + U"\u3007", KAVO_OK},
  });
}

}  // namespace
