// The bidi rule (RFC 5893 section 2), one label at a time.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include <unictype.h>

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
#include "lookup_reference.h"
#include "test_util.h"
#include "unistring_release.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;

namespace {

struct Case {
  std::u32string label;
  int expected;
};

const uint32_t *data(const std::u32string &s) { return reinterpret_cast<const uint32_t *>(s.data()); }
std::span<const uint32_t> view(const std::u32string &s) { return {data(s), s.size()}; }

TEST(Bidi, Labels) {
  const Case cases[] = {
      // No R, AL or AN: never examined.
      {U"", KAVO_OK},
      {U"abc", KAVO_OK},
      {U"1abc", KAVO_OK},
      {U"abc-", KAVO_OK},
      {U"\u0300a", KAVO_OK},
      // The first code point decides the direction; AN and EN cannot start a label.
      {U"\u0660", KAVO_BIDI},
      {U"1\u0786", KAVO_BIDI},
      {U"\u0300\u05D0", KAVO_BIDI},
      {U"-\u05D0", KAVO_BIDI},
      {U"\u05D0", KAVO_OK},
      {U"\u0627", KAVO_OK},
      {U"\u05D0\u05F3", KAVO_OK},
      // Right-to-left labels: digits of both kinds may mix.
      {U"\u0621\u0660", KAVO_OK},
      {U"\u0621\u06F0", KAVO_OK},
      {U"\u0627" U"1" U"\u0660", KAVO_OK},
      {U"\u05D0" U"1", KAVO_OK},
      // An L code point in a right-to-left label.
      {U"\u0628o\u0638", KAVO_BIDI},
      {U"\u0628\u0638o", KAVO_BIDI},
      {U"\u05D1o\u05E1", KAVO_BIDI},
      {U"\u05D1\u05E1o", KAVO_BIDI},
      // An R, AL or AN code point in a left-to-right label.
      {U"o\u0628\u0638", KAVO_BIDI},
      {U"o\u05D1\u05E1", KAVO_BIDI},
      {U"f\u05D9", KAVO_BIDI},
      {U"a1\u0660", KAVO_BIDI},
      // The end: only the last code point's class counts.
      {U"\u05D0-", KAVO_BIDI},
      {U"\u05D0-\u05D1", KAVO_OK},
      {U"\u05D0\u200C", KAVO_BIDI},
      {U"\u05D0\u200C\u05D1", KAVO_OK},
      {U"\u05D0!\u0301", KAVO_OK},  // R ON NSM
      {U"\u05D0-\u0301", KAVO_OK},  // R ES NSM
      {U"\u05D0!", KAVO_BIDI},
      // Classes that no label may hold after its first code point.
      {U"\u05D0 \u05D1", KAVO_BIDI},       // WS
      {U"\u05D0\t\u05D1", KAVO_BIDI},      // S
      {U"\u05D0\u2029\u05D1", KAVO_BIDI},  // B
      {U"\u05D0\u202B\u05D1", KAVO_BIDI},  // RLE
      {U"\u05D0\u2067\u05D1", KAVO_BIDI},  // RLI
  };
  for (const Case &c : cases) {
    int rc = _kavo_check_bidi(data(c.label), c.label.size());
    EXPECT_EQ(rc, c.expected) << hex(c.label) << ": got " << code_name(rc) << ", want "
                              << code_name(c.expected);
  }
}

TEST(Bidi, HasRtlCharacter) {
  EXPECT_FALSE(has_rtl_character(nullptr, 0));
  EXPECT_FALSE(has_rtl_character(data(U"abc123-!"), 8));
  EXPECT_TRUE(has_rtl_character(data(U"a\u05D0"), 2));     // R
  EXPECT_TRUE(has_rtl_character(data(U"\u0627"), 1));      // AL
  EXPECT_TRUE(has_rtl_character(data(U"1\u0660"), 2));     // AN
  EXPECT_FALSE(has_rtl_character(data(U"\u06F0"), 1));     // EN
  // The count bounds the scan.
  EXPECT_FALSE(has_rtl_character(data(U"ab\u05D0"), 2));
}

bool is_rtl_class(int cls) { return cls == UC_BIDI_R || cls == UC_BIDI_AL || cls == UC_BIDI_AN; }

// With the release they were proven against linked, has_rtl_character asks
// libunistring only about the code points that may_be_rtl: that release must
// give R, AL or AN to no other. With any other release it asks about every
// code point. Either way it answers as the linked libunistring does.
TEST(Bidi, RtlClassesOnlyWhereMayBeRtl) {
  const bool proven = linked_unistring_ranges() == unistring_ranges::proven;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const bool rtl = is_rtl_class(uc_bidi_category(cp));
    if (rtl && proven) {
      ASSERT_TRUE(may_be_rtl(cp)) << hex(std::u32string(1, static_cast<char32_t>(cp)));
    }
    ASSERT_EQ(has_rtl_character(&cp, 1), rtl) << hex(std::u32string(1, static_cast<char32_t>(cp)));
    ASSERT_EQ(has_rtl_character(&cp, 1, unistring_ranges::not_proven), rtl)
        << hex(std::u32string(1, static_cast<char32_t>(cp))) << " (ranges not proven)";
  }
  for (uint32_t cp : {0x110000u, 0x1FFFFFu, 0xFFFFFFFFu}) {
    EXPECT_FALSE(may_be_rtl(cp));
    EXPECT_EQ(has_rtl_character(&cp, 1), is_rtl_class(uc_bidi_category(cp)));
    EXPECT_EQ(has_rtl_character(&cp, 1, unistring_ranges::not_proven),
              is_rtl_class(uc_bidi_category(cp)));
  }
}

// Under a release that classes U+4E00, outside the ranges, as AL: the ranges
// decide only when proven, and otherwise libunistring's answer counts.
TEST(Bidi, RangesDecideOnlyWhenProven) {
  const kavo_test::other_unistring_release release({0x4E00, UC_BIDI_AL, 0xFFFFFFFF});
  struct RangesCase {
    std::u32string label;
    unistring_ranges ranges;
    bool has_rtl;
    int expected;
  };
  const RangesCase cases[] = {
      {U"一", unistring_ranges::not_proven, true, KAVO_OK},
      {U"a一", unistring_ranges::not_proven, true, KAVO_BIDI},
      {U"א一", unistring_ranges::not_proven, true, KAVO_OK},
      {U"一", unistring_ranges::proven, false, KAVO_OK},
      {U"a一", unistring_ranges::proven, false, KAVO_OK},
  };
  for (const RangesCase &c : cases) {
    const char *ranges = c.ranges == unistring_ranges::proven ? "proven" : "not proven";
    EXPECT_EQ(has_rtl_character(data(c.label), c.label.size(), c.ranges), c.has_rtl)
        << hex(c.label) << " ranges " << ranges;
    const int rc = _kavo_check_bidi(data(c.label), c.label.size(), c.ranges);
    EXPECT_EQ(rc, c.expected) << hex(c.label) << " ranges " << ranges << ": got "
                              << code_name(rc) << ", want " << code_name(c.expected);
  }
}

// Every code point alone, after and before a right-to-left letter, and after
// a left-to-right one: the rule as the plain steps apply it.
TEST(Bidi, AgreesWithThePlainRuleForEveryCodePoint) {
  for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
    const std::u32string one(1, static_cast<char32_t>(cp));
    for (const std::u32string &label :
         {one, U"\u05D0" + one, one + U"\u0627", U"a" + one, U"\u0627" + one + U"\u0301"}) {
      const int want = reference::check_bidi(data(label), label.size());
      ASSERT_EQ(_kavo_check_bidi(data(label), label.size()), want) << hex(label);
      ASSERT_EQ(_kavo_check_bidi(data(label), label.size(), unistring_ranges::not_proven), want)
          << hex(label) << " (ranges not proven)";
    }
  }
}

// RFC 5893 section 2 as written, each rule failing and passing, beside the
// looser rule's answer for the same label, and where the strict rule breaks.
TEST(Bidi, StrictRuleAndWhereItBreaks) {
  struct StrictCase {
    std::u32string label;
    int strict;
    size_t at;  // checked when strict fails
    int loose;
  };
  const StrictCase cases[] = {
      {U"", KAVO_OK, 0, KAVO_OK},
      // Rule 1: L, R or AL first; the strict rule examines labels without
      // R, AL or AN too.
      {U"abc", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0", KAVO_OK, 0, KAVO_OK},
      {U"\u0627", KAVO_OK, 0, KAVO_OK},
      {U"1a", KAVO_BIDI, 0, KAVO_OK},
      {U"-a", KAVO_BIDI, 0, KAVO_OK},
      {U"\u0300a", KAVO_BIDI, 0, KAVO_OK},
      {U"\u0660", KAVO_BIDI, 0, KAVO_BIDI},
      {U"1\u05D0", KAVO_BIDI, 0, KAVO_BIDI},
      // Rule 2: what a right-to-left label may hold.
      {U"\u05D0\u05D1\u0627" U"1-,%!\u200C\u0301\u05D2", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0a", KAVO_BIDI, 1, KAVO_BIDI},
      {U"\u05D0\u05D1 \u05D2", KAVO_BIDI, 2, KAVO_BIDI},        // WS
      {U"\u05D0\u202B\u05D1", KAVO_BIDI, 1, KAVO_BIDI},         // RLE
      {U"\u05D0\u2067\u05D1", KAVO_BIDI, 1, KAVO_BIDI},         // RLI
      // Rule 3: a right-to-left label ends in R, AL, EN or AN, then NSMs.
      {U"\u05D0" U"1", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0\u0660", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0\u0301\u0302", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0-\u05D1", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0-", KAVO_BIDI, 1, KAVO_BIDI},
      {U"\u05D0\u05D1!-", KAVO_BIDI, 2, KAVO_BIDI},
      {U"\u05D0\u200C", KAVO_BIDI, 1, KAVO_BIDI},               // BN
      {U"\u05D0!\u0301", KAVO_BIDI, 1, KAVO_OK},                 // ON NSM
      {U"\u05D0\u0301-\u0301", KAVO_BIDI, 2, KAVO_OK},           // NSM ES NSM
      // Rule 4: EN and AN not both, in any order.
      {U"\u0627\u0660\u0661", KAVO_OK, 0, KAVO_OK},
      {U"\u05D0" U"12", KAVO_OK, 0, KAVO_OK},
      {U"\u0627" U"1\u0660", KAVO_BIDI, 2, KAVO_OK},
      {U"\u0621\u0660\u06F0", KAVO_BIDI, 2, KAVO_OK},            // AN, then EN (U+06F0)
      {U"\u0627" U"1-\u05D0\u0660" U"2", KAVO_BIDI, 4, KAVO_OK},
      // Rule 5: what a left-to-right label may hold.
      {U"a1-,%!\u200C\u0301b", KAVO_OK, 0, KAVO_OK},
      {U"a\u05D0", KAVO_BIDI, 1, KAVO_BIDI},
      {U"ab\u0627", KAVO_BIDI, 2, KAVO_BIDI},
      {U"a\u0660", KAVO_BIDI, 1, KAVO_BIDI},
      {U"a b", KAVO_BIDI, 1, KAVO_OK},
      {U"a b\u05D0", KAVO_BIDI, 1, KAVO_BIDI},
      {U"a\u202Ab", KAVO_BIDI, 1, KAVO_OK},                      // LRE
      // Rule 6: a left-to-right label ends in L or EN, then NSMs.
      {U"a1", KAVO_OK, 0, KAVO_OK},
      {U"a\u0301", KAVO_OK, 0, KAVO_OK},
      {U"ab-", KAVO_BIDI, 2, KAVO_OK},
      {U"a-\u0301", KAVO_BIDI, 1, KAVO_OK},
      {U"a\u0301!\u0301!", KAVO_BIDI, 2, KAVO_OK},
      // The first failure from the start counts; the end is judged last.
      {U"\u05D0-a", KAVO_BIDI, 2, KAVO_BIDI},
      {U"\u0627" U"1\u0660a", KAVO_BIDI, 2, KAVO_BIDI},
      {U"\u0627a" U"1\u0660", KAVO_BIDI, 1, KAVO_BIDI},
  };
  for (const StrictCase &c : cases) {
    size_t at = 12345;
    const int rc = check_bidi_strict(view(c.label), &at);
    EXPECT_EQ(rc, c.strict) << hex(c.label) << ": got " << code_name(rc) << ", want "
                            << code_name(c.strict);
    if (c.strict != KAVO_OK) {
      EXPECT_EQ(at, c.at) << hex(c.label) << ": position";
    } else {
      EXPECT_EQ(at, 12345u) << hex(c.label) << ": position stored on success";
    }
    EXPECT_EQ(check_bidi_strict(view(c.label)), rc) << hex(c.label) << " without a position";
    const int loose = _kavo_check_bidi(data(c.label), c.label.size());
    EXPECT_EQ(loose, c.loose) << hex(c.label) << ": looser rule got " << code_name(loose)
                              << ", want " << code_name(c.loose);
  }
}

// Where a label breaks the looser rule; a passing label gives its length.
TEST(Bidi, WhereTheLooserRuleBreaks) {
  struct AtCase {
    std::u32string label;
    size_t at;
  };
  const AtCase cases[] = {
      // Rule 1: a label holding R, AL or AN that begins with neither L, R nor AL.
      {U"\u0660", 0},
      {U"1\u0786", 0},
      {U"-\u05D0", 0},
      {U"\u0300\u05D0", 0},
      // Rule 5: the R, AL or AN in a label that begins with L, not what
      // precedes it (the space alone would pass).
      {U"ab\u05D0", 2},
      {U"a b\u0627", 3},
      {U"a1\u0660", 2},
      // Rule 2.
      {U"\u05D0a", 1},
      {U"\u05D0\u05D1 ", 2},
      {U"\u05D0-\u202E\u05D1", 2},
      // Rule 3: the trailing run of neutrals.
      {U"\u05D0-", 1},
      {U"\u05D0!-", 1},
      {U"\u05D0" U"1!-", 2},
      {U"\u05D0\u0301\u200C", 2},
      {U"\u05D0-\u0301!", 3},
      // Passing labels.
      {U"", 0},
      {U"abc", 3},
      {U"\u05D0!\u0301", 3},
      {U"\u0627" U"1\u0660", 3},
  };
  for (const AtCase &c : cases) {
    const bool passes = c.at == c.label.size();
    EXPECT_EQ(_kavo_check_bidi(data(c.label), c.label.size()), passes ? KAVO_OK : KAVO_BIDI)
        << hex(c.label);
    EXPECT_EQ(bidi_failure_at(view(c.label)), c.at) << hex(c.label);
  }
}

// Both rules and both positions over every sequence of up to four bidi
// classes (one code point standing for each class), against the rules
// written out plainly, one after the other.
namespace plain {

bool in(int cls, std::initializer_list<int> set) {
  for (int c : set)
    if (c == cls) return true;
  return false;
}

// RFC 5893 section 2 rules 1 to 6; on failure *at as bidi.h defines it.
int strict(const std::vector<int> &cls, size_t *at) {
  const size_t n = cls.size();
  if (n == 0) return KAVO_OK;
  if (!in(cls[0], {UC_BIDI_L, UC_BIDI_R, UC_BIDI_AL})) {
    *at = 0;
    return KAVO_BIDI;
  }
  const bool rtl = cls[0] != UC_BIDI_L;
  const std::initializer_list<int> neutrals = {UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET, UC_BIDI_ON,
                                               UC_BIDI_BN, UC_BIDI_NSM};
  auto ends = [&](int c) {
    return rtl ? in(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_EN, UC_BIDI_AN})
               : in(c, {UC_BIDI_L, UC_BIDI_EN});
  };
  size_t first_bad = n;  // rules 2 and 5
  for (size_t i = 0; i < n && first_bad == n; ++i)
    if (!ends(cls[i]) && !in(cls[i], neutrals)) first_bad = i;
  size_t both = n;  // rule 4
  for (size_t i = 0, en = 0, an = 0; rtl && i < n && both == n; ++i) {
    en += cls[i] == UC_BIDI_EN;
    an += cls[i] == UC_BIDI_AN;
    if (en && an) both = i;
  }
  if (std::min(first_bad, both) < n) {
    *at = std::min(first_bad, both);
    return KAVO_BIDI;
  }
  size_t last = n;  // rules 3 and 6: skip the trailing NSMs
  while (cls[last - 1] == UC_BIDI_NSM) --last;
  if (ends(cls[last - 1])) return KAVO_OK;
  // The first code point after the last one that ends the label and its NSMs.
  size_t end = n;
  while (!ends(cls[end - 1])) --end;
  while (cls[end] == UC_BIDI_NSM) ++end;
  *at = end;
  return KAVO_BIDI;
}

// The looser rule's position (bidi.h) for a label that fails it.
size_t loose_at(const std::vector<int> &cls) {
  const size_t n = cls.size();
  auto rtl_class = [](int c) { return in(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN}); };
  if (!in(cls[0], {UC_BIDI_R, UC_BIDI_AL})) {
    if (cls[0] != UC_BIDI_L) return 0;
    size_t i = 1;
    while (!rtl_class(cls[i])) ++i;
    return i;
  }
  const std::initializer_list<int> may_end = {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_EN, UC_BIDI_AN,
                                              UC_BIDI_NSM};
  for (size_t i = 1; i < n; ++i)
    if (!in(cls[i], may_end) &&
        !in(cls[i], {UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET, UC_BIDI_ON, UC_BIDI_BN}))
      return i;
  size_t end = n;
  while (!in(cls[end - 1], may_end)) --end;
  return end;
}

}  // namespace plain

TEST(Bidi, BothRulesOverEveryShortSequenceOfClasses) {
  constexpr int class_count = UC_BIDI_PDI + 1;
  std::array<uint32_t, class_count> sample{};
  std::array<bool, class_count> found{};
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const int c = uc_bidi_category(cp);
    if (c >= 0 && c < class_count && !found[c]) found[c] = true, sample[c] = cp;
  }
  for (int c = 0; c < class_count; ++c) ASSERT_TRUE(found[c]) << "no code point of class " << c;

  for (size_t n = 0; n <= 4; ++n) {
    size_t total = 1;
    for (size_t i = 0; i < n; ++i) total *= class_count;
    for (size_t k = 0; k < total; ++k) {
      std::vector<int> cls(n);
      std::u32string label(n, U'\0');
      for (size_t i = 0, rest = k; i < n; ++i, rest /= class_count) {
        cls[i] = static_cast<int>(rest % class_count);
        label[i] = static_cast<char32_t>(sample[cls[i]]);
      }
      size_t want_at = 0;
      size_t at = 0;
      const int want = plain::strict(cls, &want_at);
      const int rc = check_bidi_strict(view(label), &at);
      ASSERT_EQ(rc, want) << hex(label);
      if (rc != KAVO_OK) {
        ASSERT_EQ(at, want_at) << hex(label);
      }
      if (reference::check_bidi(view(label).data(), n) != KAVO_OK) {
        ASSERT_EQ(bidi_failure_at(view(label)), plain::loose_at(cls)) << hex(label);
      }
    }
  }
}

}  // namespace
