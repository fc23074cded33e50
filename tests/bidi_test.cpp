// The bidi rule (RFC 5893 section 2), one label at a time.
#include <string>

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

}  // namespace
