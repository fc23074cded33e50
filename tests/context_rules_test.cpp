// CONTEXTJ and CONTEXTO rules (RFC 5892 Appendix A), judged over whole labels
// the way the label checks call them: every position, first failure wins.
#include <string>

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

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;

namespace {

struct Case {
  std::u32string label;
  int expected;
};

const uint32_t *data(const std::u32string &s) { return reinterpret_cast<const uint32_t *>(s.data()); }

int contextj_over_label(const std::u32string &label) {
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contextj(data(label), label.size(), i); rc != KAVO_OK) return rc;
  return KAVO_OK;
}

int contexto_over_label(const std::u32string &label) {
  for (size_t i = 0; i < label.size(); ++i)
    if (int rc = _kavo_check_contexto(data(label), label.size(), i); rc != KAVO_OK) return rc;
  return KAVO_OK;
}

const Case contexto_cases[] = {
    // A.3 MIDDLE DOT: between two U+006C only.
    {U"\u00B7", KAVO_CONTEXTO},
    {U"a\u00B7", KAVO_CONTEXTO},
    {U"\u00B7a", KAVO_CONTEXTO},
    {U"a\u00B7a", KAVO_CONTEXTO},
    {U"l\u00B7", KAVO_CONTEXTO},
    {U"\u00B7l", KAVO_CONTEXTO},
    {U"L\u00B7L", KAVO_CONTEXTO},
    {U"l\u00B7l", KAVO_OK},
    {U"al\u00B7la", KAVO_OK},
    // A.4 KERAIA: each occurrence judged by its own follower.
    {U"\u0375", KAVO_CONTEXTO},
    {U"\u0375a", KAVO_CONTEXTO},
    {U"\u0375\u03F3", KAVO_OK},
    {U"\u0375\u03F3\u0375\u03F3", KAVO_OK},
    {U"\u0375a\u0375\u03F3", KAVO_CONTEXTO},
    {U"\u0375\u03F3\u0375a", KAVO_CONTEXTO},
    {U"\u0375\u0375\u03F3", KAVO_OK},  // the sign itself is Greek
    // A.5 GERESH, A.6 GERSHAYIM: preceded by Hebrew.
    {U"\u05F3", KAVO_CONTEXTO},
    {U"a\u05F3", KAVO_CONTEXTO},
    {U"\u05D0\u05F3", KAVO_OK},
    {U"\u05D1\u05D0\u05F3\u05D1", KAVO_OK},
    {U"a\u05F3\u05D0\u05F3", KAVO_CONTEXTO},
    {U"\u05D0\u05F3a\u05F3", KAVO_CONTEXTO},
    {U"\u05F4", KAVO_CONTEXTO},
    {U"a\u05F4", KAVO_CONTEXTO},
    {U"a\u05F4\u05D0", KAVO_CONTEXTO},
    {U"\u05D0\u05F4", KAVO_OK},
    {U"\u05D1\u05D0\u05F4\u05D1", KAVO_OK},
    // A.8, A.9: the two kinds of Arabic-Indic digits never share a label.
    {U"\u0621\u0660", KAVO_OK},
    {U"\u0621\u06F0", KAVO_OK},
    {U"\u0621\u0660\u0621\u0621", KAVO_OK},
    {U"\u0621\u0669\u0660\u0665", KAVO_OK},
    {U"\u0621\u0660\u06F0", KAVO_CONTEXTO},
    {U"\u0621\u0660\u0621\u0621\u06F0", KAVO_CONTEXTO},
    {U"\u0621\u06F0\u0621\u0621\u0660", KAVO_CONTEXTO},
    {U"\u0660\u0621\u06F0\u0621\u0621\u0660", KAVO_CONTEXTO},
    {U"\u06F9\u0669", KAVO_CONTEXTO},
    // A.7 KATAKANA MIDDLE DOT: some Hiragana, Katakana or Han anywhere.
    {U"\u30FB", KAVO_CONTEXTO},
    {U"foo\u30FB", KAVO_CONTEXTO},
    {U"foo\u30FBbar", KAVO_CONTEXTO},
    {U"foo\u30FBbar\u3041baz", KAVO_OK},
    {U"foo\u30FBbar\u30A1baz", KAVO_OK},
    {U"foo\u30FBbar\u3007baz", KAVO_OK},
    {U"foo\u30FBbar\u3400baz", KAVO_OK},
    {U"\u3041foo\u30FB", KAVO_OK},
    {U"\u30FB\u30FB\u4E00", KAVO_OK},
    // Code points that are not CONTEXTO are not judged.
    {U"", KAVO_OK},
    {U"abc", KAVO_OK},
    {U"\u200C", KAVO_OK},
};

TEST(ContextO, WholeLabels) {
  for (const Case &c : contexto_cases) {
    int rc = contexto_over_label(c.label);
    EXPECT_EQ(rc, c.expected) << hex(c.label) << ": got " << code_name(rc) << ", want "
                              << code_name(c.expected);
  }
}

// The label checks keep what the whole-label rules learn across positions;
// that must give exactly what the standalone rule gives at every position.
TEST(ContextO, ScanRecordAgreesWithStandaloneRule) {
  for (const Case &c : contexto_cases) {
    contexto_scan scan{data(c.label), c.label.size()};
    for (size_t i = 0; i < c.label.size(); ++i)
      EXPECT_EQ(check_contexto_scan(&scan, i),
                _kavo_check_contexto(data(c.label), c.label.size(), i))
          << hex(c.label) << " position " << i;
    EXPECT_EQ(_kavo_check_label(CHECK_CONTEXTO_RULE, data(c.label), c.label.size()), c.expected)
        << hex(c.label);
  }
}

TEST(ContextO, PositionOutsideTheLabelIsNotJudged) {
  const std::u32string label = U"\u00B7";
  EXPECT_EQ(_kavo_check_contexto(data(label), 0, 0), KAVO_OK);
  EXPECT_EQ(_kavo_check_contexto(data(label), 1, 1), KAVO_OK);
}

TEST(ContextO, HasRule) {
  const uint32_t with_rule[] = {0x00B7, 0x0375, 0x05F3, 0x05F4, 0x0660, 0x0665,
                                0x0669, 0x06F0, 0x06F5, 0x06F9, 0x30FB};
  for (uint32_t cp : with_rule) EXPECT_TRUE(_kavo_contexto_has_rule(cp)) << std::hex << cp;
  const uint32_t without_rule[] = {0x0000, 0x006C, 0x00B6, 0x00B8, 0x065F, 0x066A,
                                   0x06EF, 0x06FA, 0x200C, 0x200D, 0x30FA, 0x30FC, 0x110000};
  for (uint32_t cp : without_rule) EXPECT_FALSE(_kavo_contexto_has_rule(cp)) << std::hex << cp;
}

TEST(ContextO, ScriptNames) {
  EXPECT_STREQ(script_name_of(0x0375), "Greek");
  EXPECT_STREQ(script_name_of(0x03F3), "Greek");
  EXPECT_STREQ(script_name_of(0x05D0), "Hebrew");
  EXPECT_STREQ(script_name_of(0x3041), "Hiragana");
  EXPECT_STREQ(script_name_of(0x30A1), "Katakana");
  EXPECT_STREQ(script_name_of(0x3007), "Han");
  EXPECT_STREQ(script_name_of(0x30FB), "Common");
  EXPECT_STREQ(script_name_of(0x0061), "Latin");
  EXPECT_STREQ(script_name_of(0xD800), "");
  EXPECT_STREQ(script_name_of(0x110000), "");
}

TEST(ContextJ, WholeLabels) {
  const Case cases[] = {
      {U"\u200C", KAVO_CONTEXTJ},
      {U"\u200D", KAVO_CONTEXTJ},
      {U"foo\u200Cee", KAVO_CONTEXTJ},     // Latin letters do not join
      {U"\u0750\u200Ce", KAVO_CONTEXTJ},  // the follower is Non_Joining
      {U"\u0628\u200C\u0628", KAVO_OK},
      {U"\u0628\u064B\u200C\u064B\u0628", KAVO_OK},  // marks are transparent
      {U"\u0628\u064B\u064B\u200C\u064B\u064B\u0628", KAVO_OK},
      {U"\u064B\u200C\u0628", KAVO_CONTEXTJ},  // only transparent code points on the left
      {U"\u0628\u200C\u064B", KAVO_CONTEXTJ},  // only transparent code points on the right
      {U"\u0628\u200C\u0627", KAVO_OK},        // ALEF is right-joining
      {U"\u0627\u200C\u0628", KAVO_CONTEXTJ},
      {U"\u0628\u200C\u0627\u200C\u0627", KAVO_CONTEXTJ},
      {U"\u0628\u200C\u200C\u0628", KAVO_CONTEXTJ},  // a joiner is no joining letter
      {U"\u0628\u200C", KAVO_CONTEXTJ},
      {U"\u200C\u0628", KAVO_CONTEXTJ},
      {U"\u0915\u094D\u200C", KAVO_OK},  // after a Virama
      {U"\u0915\u094D\u200D", KAVO_OK},
      {U"\u094D\u200D", KAVO_OK},
      {U"\u094D\u200C", KAVO_OK},
      {U"\u0628\u200D\u0628", KAVO_CONTEXTJ},  // ZWJ needs a Virama
      {U"\u0915\u094Da\u200D", KAVO_CONTEXTJ},  // only the immediate predecessor counts
      {U"", KAVO_OK},
      {U"abc\u00B7", KAVO_OK},  // CONTEXTO is not judged here
  };
  for (const Case &c : cases) {
    int rc = contextj_over_label(c.label);
    EXPECT_EQ(rc, c.expected) << hex(c.label) << ": got " << code_name(rc) << ", want "
                              << code_name(c.expected);
  }
}

TEST(ContextJ, PositionOutsideTheLabelIsNotJudged) {
  const std::u32string label = U"\u200C";
  EXPECT_EQ(_kavo_check_contextj(nullptr, 0, 0), KAVO_OK);
  EXPECT_EQ(_kavo_check_contextj(data(label), 0, 0), KAVO_OK);
  EXPECT_EQ(_kavo_check_contextj(data(label), 1, 1), KAVO_OK);
  EXPECT_EQ(_kavo_check_contextj(data(label), 1, 0), KAVO_CONTEXTJ);
}

}  // namespace
