// The URL Standard's "domain to ASCII" (not strict) as KAVO_URL gives it:
// UTS #46 ToASCII non-transitional with CheckHyphens false, CheckBidi and
// CheckJoiners true, UseSTD3ASCIIRules false and VerifyDnsLength false, and
// an empty result a failure. Beside it, what CheckHyphens, UseSTD3ASCIIRules
// and VerifyDnsLength change, and the default mode keeping its own rules.
// Where the standards fix only that a conversion fails, not with which code,
// the cases expect any negative code.
#include <cstdio>
#include <string>

#include "kavo.h"
#include "test_util.h"

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::kavo_ptr;

namespace {

// Any negative code.
constexpr int fails = 1;

struct Case {
  std::string name;  // UTF-8
  int flags;
  int expected;        // KAVO_OK, a code, or fails
  std::string output;  // on success
};

// The input in hex (its start, when long), its length and the flags.
std::string shown(const Case &c) {
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(c.flags));
  const std::string start = c.name.size() <= 80 ? c.name : c.name.substr(0, 80);
  return hex(start) + (start.size() < c.name.size() ? "..." : "") + " (" +
         std::to_string(c.name.size()) + " bytes), flags " + flags;
}

void check(const Case &c) {
  uint8_t *raw = nullptr;
  const int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(c.name.c_str()), &raw, c.flags);
  const kavo_ptr<uint8_t> out(raw);
  const std::string got = out ? reinterpret_cast<const char *>(out.get()) : "(nothing)";
  const std::string where = shown(c);
  if (c.expected == fails) {
    EXPECT_LT(rc, 0) << where << ": got " << code_name(rc) << " \"" << got
                     << "\", want a failure";
  } else {
    EXPECT_EQ(rc, c.expected) << where << ": got " << code_name(rc) << ", want "
                              << code_name(c.expected);
  }
  if (rc == KAVO_OK) {
    EXPECT_EQ(got, c.output) << where;
  } else {
    EXPECT_FALSE(out) << where << ": stored \"" << got << "\" on failure";
  }
}

// The default mode (UTS #46 in front of IDNA2008) keeps its rules: the
// hyphen rules, IDNA2008's disallowed emoji and CONTEXTJ, the bidi rule
// judging each label by itself, and no test of empty labels.
TEST(Url, DefaultModeKeepsItsRules) {
  const Case cases[] = {
      {"r2---sn-huoa-cvhl.googlevideo.com", 0, KAVO_2HYPHEN, ""},
      {"-x.\u00DF", 0, KAVO_HYPHEN_STARTEND, ""},
      {"a-.com", 0, KAVO_HYPHEN_STARTEND, ""},
      {"\U0001F600.com", 0, KAVO_DISALLOWED, ""},
      {"a\u200Cb", 0, KAVO_CONTEXTJ, ""},
      {"0a.\u05D0", 0, KAVO_OK, "0a.xn--4db"},
      {"\u0627" "1\u0660.com", 0, KAVO_OK, "xn--1-ymc6o.com"},
      {"a..com", 0, KAVO_OK, "a..com"},
  };
  for (const Case &c : cases) check(c);
}

#if defined(KAVO_UTS46) && defined(kavo_to_unicode_display_u8)

constexpr int url = KAVO_URL;
// VerifyDnsLength, with CheckHyphens and without the STD3 rules.
constexpr int dns = KAVO_UTS46 | KAVO_VERIFY_DNS_LENGTH;

TEST(Url, DomainToAscii) {
  const std::string a55(55, 'a');
  const std::string a58(58, 'a');
  const std::string l63(63, 'a');
  const std::string l64(64, 'a');
  const std::string name253 = l63 + "." + l63 + "." + l63 + "." + std::string(61, 'a');
  const std::string name254 = l63 + "." + l63 + "." + l63 + "." + std::string(62, 'a');
  std::string name407 = std::string(50, 'b');
  for (int i = 0; i < 7; ++i) name407 += "." + std::string(50, 'b');

  const Case cases[] = {
      // CheckHyphens false skips UTS #46 section 4.1 criteria 2 and 3:
      // "--" in places 3 and 4, and a hyphen at either end, pass. KAVO_UTS46
      // alone checks them.
      {"r2---sn-huoa-cvhl.googlevideo.com", url, KAVO_OK, "r2---sn-huoa-cvhl.googlevideo.com"},
      {"-x.\u00DF", url, KAVO_OK, "-x.xn--zca"},
      {"a\u2020--", url, KAVO_OK, "xn--a---kp0a"},
      {"a-.com", url, KAVO_OK, "a-.com"},
      {"r2---sn-huoa-cvhl.googlevideo.com", KAVO_UTS46, fails, ""},
      {"-x.com", KAVO_UTS46, fails, ""},
      // Without CheckHyphens a label still may not begin with "xn--": an
      // A-label decoding to "xn--\u00FC" would not look up again.
      {"xn--xn---3ra", url, KAVO_2HYPHEN, ""},
      {"a.xn--xn---3ra.\u00E4", url, KAVO_2HYPHEN, ""},
      {"xn--xn---3ra", KAVO_UTS46, KAVO_2HYPHEN, ""},

      // UTS #46 statuses, not IDNA2008's properties, decide: emoji are
      // valid; without the STD3 rules "_" (disallowed_STD3_valid) passes.
      {"\U0001F600.com", url, KAVO_OK, "xn--e28h.com"},
      {"xn--ls8h.com", url, KAVO_OK, "xn--ls8h.com"},
      {"a_b.com", url, KAVO_OK, "a_b.com"},
      {"a_b.com", KAVO_UTS46 | KAVO_USE_STD3_ASCII_RULES, fails, ""},

      // Mapping (section 4 step 1), non-transitional: case folded, the
      // deviation U+00DF kept, U+00AD (ignored) dropped; an A-label in
      // capitals is lowered, decoded, checked and encoded again.
      {"fa\u00DF.de", url, KAVO_OK, "xn--fa-hia.de"},
      {"B\u00FCcher.EXAMPLE", url, KAVO_OK, "xn--bcher-kva.example"},
      {"XN--BCHER-KVA.example", url, KAVO_OK, "xn--bcher-kva.example"},
      {"a\u00ADb", url, KAVO_OK, "ab"},

      // Punycode that does not decode (section 4 step 4): a character
      // outside the alphabet, an overflow. "xn--a" decodes, to U+0080,
      // which is disallowed (criterion 6).
      {"xn--ls8h=.com", url, fails, ""},
      {"xn--999999999.com", url, fails, ""},
      {"xn--a.com", url, fails, ""},

      // Empty labels break no rule while VerifyDnsLength is false. With it
      // (section 4.2 step 4) no label may be empty but the root label after
      // a final dot, which the length excludes: "." is a name of length 0.
      {"a..com", url, KAVO_OK, "a..com"},
      {".a", url, KAVO_OK, ".a"},
      {"a.b.", url, KAVO_OK, "a.b."},
      {".", url, KAVO_OK, "."},
      {"a..com", dns, fails, ""},
      {".a", dns, fails, ""},
      {".", dns, fails, ""},
      {"a.b.", dns, KAVO_OK, "a.b."},

      // The URL Standard fails an empty result, also one that mapping
      // empties.
      {"", url, fails, ""},
      {"\u00AD", url, fails, ""},

      // Lengths count only under VerifyDnsLength: a label of at most 63
      // bytes, the A-label measured; a name of at most 253 bytes without
      // the root label's dot. Without it no length is too long.
      {l64 + ".com", url, KAVO_OK, l64 + ".com"},
      {l64 + ".com", dns, KAVO_TOO_BIG_LABEL, ""},
      {l63 + ".com", dns, KAVO_OK, l63 + ".com"},
      {a58 + "\u00E4.com", url, KAVO_OK, "xn--" + a58 + "-i4e.com"},
      {a58 + "\u00E4.com", dns, fails, ""},
      {a55 + "\u00E4.com", dns, KAVO_OK, "xn--" + a55 + "-uve.com"},
      {name253, dns, KAVO_OK, name253},
      {name253 + ".", dns, KAVO_OK, name253 + "."},
      {name254, dns, KAVO_TOO_BIG_DOMAIN, ""},
      {name254, url, KAVO_OK, name254},
      {name407, url, KAVO_OK, name407},

      // CheckBidi (criterion 8): once some label holds R, AL or AN (an
      // A-label counts as decoded), every label must meet RFC 5893 section
      // 2: "0a" and "1" break rule 1, "a-" rule 6, AL EN AN rule 4, R ON NSM
      // rule 3, "a" with R rule 5. Without R, AL or AN nothing is examined.
      {"0a.\u05D0", url, KAVO_BIDI, ""},
      {"1.\u05D0", url, KAVO_BIDI, ""},
      {"xn--4db.0a", url, KAVO_BIDI, ""},
      {"a-.\u05D0", url, KAVO_BIDI, ""},
      {"\u0627" "1\u0660.com", url, KAVO_BIDI, ""},
      {"\u05D0!\u0308.com", url, KAVO_BIDI, ""},
      {"a\u05D0.com", url, KAVO_BIDI, ""},
      {"a0.\u05D0", url, KAVO_OK, "a0.xn--4db"},
      {"\u05D0" "1.com", url, KAVO_OK, "xn--1-zhc.com"},
      {"\u05D0\u0308.com", url, KAVO_OK, "xn--ssa73l.com"},
      {"0a.com", url, KAVO_OK, "0a.com"},
      // The same for names that are ASCII throughout, the right-to-left
      // label an A-label: "a b" (WS) and U+1F4A9 (ON, first) break rules 5
      // and 1.
      {"a-.xn--4db", url, KAVO_BIDI, ""},
      {"xn--4db.a b", url, KAVO_BIDI, ""},
      {"xn--4db.xn--ls8h", url, KAVO_BIDI, ""},
      {"a0.xn--4db", url, KAVO_OK, "a0.xn--4db"},
      {"xn--4db.a_b.xn--zca", url, KAVO_OK, "xn--4db.a_b.xn--zca"},

      // CheckJoiners (criterion 7, RFC 5892 Appendix A.1 and A.2): ZWNJ and
      // ZWJ pass after a virama, ZWNJ also between joining letters (two
      // BEH, dual-joining); elsewhere they fail.
      {"a\u200Cb", url, fails, ""},
      {"a\u200Db", url, fails, ""},
      {"\u0915\u094D\u200C\u0937", url, KAVO_OK, "xn--11b2ezcs70k"},
      {"\u0915\u094D\u200D\u0937", url, KAVO_OK, "xn--11b2ezcw70k"},
      {"\u0628\u200C\u0628", url, KAVO_OK, "xn--ngba799q"},
  };
  for (const Case &c : cases) check(c);
}

// An A-label is valid only when what it decodes to is (UTS #46 section 4.1
// criterion 6, in every mode that runs UTS #46): a character that mapping
// would change is not, also where the STD3 rules are off and it is
// disallowed_STD3_mapped ("\u2474" maps to "(1)", U+FF3F to "_"). And the
// Punycode of RFC 3492 has no digit "_". The lookup fails, the display form
// reports a label error and shows the A-label. (The default mode accepts the
// STD3 statuses in a decoded A-label without the STD3 rules, by design.)
TEST(Url, ALabelsOfCharactersThatAreNotValid) {
  const char *const alabels[] = {
      "xn--8rh",    // U+2474 PARENTHESIZED DIGIT ONE
      "xn--a-89o",  // "a" U+2474
      "xn--imk",    // U+3206 PARENTHESIZED HANGUL SIOS
      "xn--ki7c",   // U+FF3F FULLWIDTH LOW LINE
      "xn--te_",    // "_" is no Punycode digit
  };
  for (const char *alabel : alabels)
    for (int flags : {url, int{KAVO_UTS46}, KAVO_UTS46 | KAVO_TRANSITIONAL,
                      KAVO_UTS46 | KAVO_USE_STD3_ASCII_RULES}) {
      check({alabel, flags, fails, ""});
      uint8_t *raw = nullptr;
      int label_error = 0;
      const int rc = kavo_to_unicode_display_u8(reinterpret_cast<const uint8_t *>(alabel), &raw,
                                                flags, &label_error);
      const kavo_ptr<uint8_t> out(raw);
      ASSERT_EQ(rc, KAVO_OK) << alabel;
      EXPECT_NE(label_error, KAVO_OK)
          << alabel << " flags 0x" << std::hex << flags << ": shown as "
          << hex(reinterpret_cast<const char *>(out.get())) << " without label error";
      EXPECT_STREQ(reinterpret_cast<const char *>(out.get()), alabel)
          << "flags 0x" << std::hex << flags;
    }
}

#else

TEST(Url, DomainToAscii) {
  GTEST_SKIP() << "UTS #46 processing as the standard defines it (KAVO_URL) is not in this build";
}

#endif

}  // namespace
