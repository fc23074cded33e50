// The domain lookup and its label conversion: null input and flags, label
// kinds (ASCII, A-label, U-label), the length limits, which code wins, what
// is stored, the whole lookup against the plain steps, the round-trip
// property, and input that is broken or very large.
#include <random>
#include <array>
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
#include "label_to_ascii.h"
#include "lookup.h"
#include "lookup_reference.h"
#include "test_util.h"
#define KAVO_TEST_INTERPOSE_U32_NORMALIZE
#define KAVO_TEST_INTERPOSE_U8_TO_U32
#define KAVO_TEST_INTERPOSE_U32_TO_U8
#include "unistring_faults.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::kavo_ptr;
using kavo_test::utf8;

namespace {

// The flags by name, as the cases combine them.
constexpr int nfc = KAVO_NORMALIZE_NFC;
constexpr int roundtrip = KAVO_ALABEL_ROUNDTRIP;
constexpr int transitional = KAVO_TRANSITIONAL;
constexpr int nontransitional = KAVO_NONTRANSITIONAL;
constexpr int std3 = KAVO_USE_STD3_ASCII_RULES;
constexpr int no_tr46 = KAVO_NO_TR46;
constexpr int no_roundtrip = KAVO_NO_ALABEL_ROUNDTRIP;

// Each UTS #46 mode with and without the STD3 rules, no UTS #46, and the
// round trip switched off.
constexpr std::array every_mode{0,
                                transitional,
                                nontransitional,
                                std3,
                                transitional | std3,
                                nontransitional | std3,
                                no_tr46,
                                std3 | no_tr46,
                                no_roundtrip,
                                no_tr46 | no_roundtrip};

// Hex of the input for failure messages, cut short for huge inputs.
std::string show(const std::string &s) {
  if (s.size() <= 80) return kavo_test::hex(s);
  return kavo_test::hex(s.substr(0, 80)) + "... (" + std::to_string(s.size()) + " bytes)";
}
}  // namespace

// Counts the normalisations and conversions that a lookup asks libunistring
// for, so that the tests can tell the shortcuts are taken.
namespace {
int &normalize_calls = kavo_test::unistring::u32_normalize.calls;
int &u8_to_u32_calls = kavo_test::unistring::u8_to_u32.calls;
int &u32_to_u8_calls = kavo_test::unistring::u32_to_u8.calls;
}  // namespace

namespace {

int lookup(const std::string &in, std::string *out, int flags) {
  uint8_t *result = nullptr;
  int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()), &result, flags);
  if (rc == KAVO_OK) {
    EXPECT_NE(result, nullptr);
    *out = reinterpret_cast<char *>(result);
  }
  kavo_free(result);
  return rc;
}

struct Case {
  std::string in;
  std::vector<int> flags;
  int expected;
  std::string out;  // when expected is KAVO_OK; same_as_input: the input itself
};

const std::string same_as_input = "\x01";

void expect_cases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    for (int flags : c.flags) {
      std::string out;
      int rc = lookup(c.in, &out, flags);
      EXPECT_EQ(rc, c.expected) << "input " << show(c.in) << " flags 0x" << std::hex << flags
                                << ": got " << code_name(rc) << ", want " << code_name(c.expected);
      if (rc == KAVO_OK && c.expected == KAVO_OK) {
        const std::string &want = c.out == same_as_input ? c.in : c.out;
        EXPECT_EQ(out, want) << "input " << show(c.in) << " flags 0x" << std::hex << flags
                             << ": got " << show(out) << ", want " << show(want);
      }
    }
  }
}

// A-label of code points, encoded without a length limit.
std::string alabel_of(std::u32string_view u) {
  char buf[512];
  size_t n = sizeof buf;
  EXPECT_EQ(_kavo_punycode_encode(u.size(), reinterpret_cast<const uint32_t *>(u.data()), &n, buf),
            KAVO_OK);
  return "xn--" + std::string(buf, n);
}

TEST(Lookup, NullInputIsNoError) {
  uint8_t sentinel = 0;
  uint8_t *out = &sentinel;
  for (int flags : {0, transitional | nontransitional, nontransitional | no_tr46,
                    roundtrip | no_roundtrip, -1}) {
    out = &sentinel;
    EXPECT_EQ(kavo_lookup_u8(nullptr, &out, flags), KAVO_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kavo_lookup_u8(nullptr, nullptr, flags), KAVO_OK);
  }
}

TEST(Lookup, ContradictoryFlagsFailBeforeTheInputIsRead) {
  for (int flags :
       {transitional | nontransitional, nontransitional | no_tr46, transitional | no_tr46,
        transitional | nontransitional | no_tr46, roundtrip | no_roundtrip,
        transitional | nontransitional | roundtrip | no_roundtrip}) {
    for (const char *in : {"example.com", "\xF8\xBF\xBF\xBF\xBF", ""}) {
      uint8_t sentinel = 0;
      uint8_t *out = &sentinel;
      EXPECT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in), &out, flags),
                KAVO_INVALID_FLAGS)
          << show(in) << " flags " << flags;
      EXPECT_EQ(out, &sentinel);
    }
  }
  // Bits without a meaning are ignored; KAVO_NO_TR46 alone and
  // KAVO_ALABEL_ROUNDTRIP are accepted.
  expect_cases({{"example.com",
                 {0x10, 0x100, no_tr46, roundtrip, no_tr46 | roundtrip, 0x8000},
                 KAVO_OK,
                 same_as_input}});
}

TEST(Lookup, EmptyLabelsAndDots) {
  const std::vector<int> flags(every_mode.begin(), every_mode.end());
  expect_cases({
      {"", flags, KAVO_OK, ""},
      {".", flags, KAVO_OK, "."},
      {"..", flags, KAVO_OK, ".."},
      {"a..b", flags, KAVO_OK, "a..b"},
      {".a", flags, KAVO_OK, ".a"},
      {"example.com.", flags, KAVO_OK, "example.com."},
  });
}

TEST(Lookup, LengthLimits) {
  const std::string l63(63, 'a'), l62(62, 'b'), l61(61, 'c'), l64(64, 'd');
  const std::string n253 = l63 + "." + l63 + "." + l63 + "." + l61;
  const std::string n254 = l63 + "." + l63 + "." + l63 + "." + l62;
  const std::vector<int> flags(every_mode.begin(), every_mode.end());
  ASSERT_EQ(n253.size(), 253u);
  expect_cases({
      {n253, flags, KAVO_OK, same_as_input},
      {n254, flags, KAVO_TOO_BIG_DOMAIN, ""},
      {n253 + ".", flags, KAVO_OK, same_as_input},
      {n254 + ".", flags, KAVO_TOO_BIG_DOMAIN, ""},
      {n253 + "..", flags, KAVO_TOO_BIG_DOMAIN, ""},
      {l63, flags, KAVO_OK, same_as_input},
      {l64, {no_tr46, std3 | no_tr46, no_tr46 | no_roundtrip}, KAVO_TOO_BIG_LABEL, ""},
      {l64, {0, transitional, nontransitional}, KAVO_TOO_BIG_LABEL, ""},
      {l64 + "." + n253, {no_tr46}, KAVO_TOO_BIG_LABEL, ""},
      // Within the limit after mapping: capitals and a dropped soft hyphen.
      {std::string(63, 'A') + utf8(U"\u00AD"),
       {0, transitional, transitional | std3},
       KAVO_OK,
       l63},
      // The label limit is on the converted label: 20 U-labels of 12 bytes
      // each as A-labels overflow the name.
      {[] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += utf8(U"b\u00FCcher\u00FCbung.");
         return s;
       }(),
       {0, transitional, no_tr46},
       KAVO_TOO_BIG_DOMAIN,
       ""},
  });

  // The mapped name (at most 254 code points) reaching its limit exactly
  // through the last code point of a replacement: U+FB03 maps to "ffi" and
  // U+FDFA to 18 code points (without the STD3 rules). Within the limit the
  // name fails later, in a label check; the plain steps agree.
  const std::string n251 = "ab--" + std::string(59, 'e') + "." + l63 + "." + l63 + "." +
                           std::string(59, 'f');
  const std::string a236(236, 'a');
  const std::vector<Case> replacements{
      {n251 + utf8(U"\uFB03"), {0, 0x04, 0x08}, KAVO_2HYPHEN, ""},
      {n251 + "f" + utf8(U"\uFB03"), {0, 0x04, 0x08}, KAVO_TOO_BIG_DOMAIN, ""},
      {a236 + utf8(U"\uFDFA"), {0, 0x08}, KAVO_BIDI, ""},
      {"a" + a236 + utf8(U"\uFDFA"), {0, 0x04, 0x08}, KAVO_TOO_BIG_DOMAIN, ""},
  };
  expect_cases(replacements);
  for (const Case &c : replacements) {
    for (int f : c.flags) {
      std::string got, want;
      const int got_rc = lookup(c.in, &got, f);
      const int want_rc =
          reference::lookup(reinterpret_cast<const uint8_t *>(c.in.c_str()), &want, f);
      EXPECT_EQ(got_rc, want_rc) << "input " << show(c.in) << " flags 0x" << std::hex << f
                                 << ": got " << code_name(got_rc) << ", plain steps "
                                 << code_name(want_rc);
      EXPECT_EQ(got, want) << "input " << show(c.in) << " flags 0x" << std::hex << f
                           << ": got " << show(got) << ", plain steps " << show(want);
    }
  }
}

TEST(Lookup, AsciiLabelsWithoutTr46KeepTheirBytes) {
  expect_cases({
      {"ABC", {no_tr46, std3 | no_tr46}, KAVO_OK, "ABC"},
      {"a b.$x.a_b", {no_tr46, std3 | no_tr46}, KAVO_OK, same_as_input},
      {"XN--ABC", {no_tr46, std3 | no_tr46}, KAVO_OK, "XN--ABC"},
      {"Xn--te_", {no_tr46}, KAVO_OK, "Xn--te_"},
      {"-.-a.a-.-a-.--", {no_tr46, std3 | no_tr46}, KAVO_OK, same_as_input},
      {"ab--c", {no_tr46}, KAVO_OK, "ab--c"},
      // With TR46 processing, capitals are lowered and hyphens checked.
      {"ABC", {0, transitional, transitional | std3}, KAVO_OK, "abc"},
      {"-a", {0, transitional, transitional | std3}, KAVO_HYPHEN_STARTEND, ""},
      {"ab--c", {0, transitional}, KAVO_2HYPHEN, ""},
  });
}

TEST(Lookup, ALabels) {
  std::string long_ulabel = utf8(U"dominiomuylargoconmuchas");
  for (int i = 0; i < 32; ++i) long_ulabel += utf8(U"\u00F1");
  const std::u32string long_u32 = U"dominiomuylargoconmuchas" + std::u32string(32, U'\u00F1');
  const std::string alabel63 = alabel_of(long_u32);
  const std::string alabel64 = alabel_of(long_u32 + U"\u00F1");
  const std::string a63 = std::string(63, 'a') + ".";
  const std::string a63_3_47 = a63 + a63 + a63 + std::string(47, 'a') + ".";
  ASSERT_EQ(alabel63.size(), 63u);
  ASSERT_EQ(alabel64.size(), 64u);
  const std::vector<int> all{0,       transitional,        nontransitional,
                             std3,    transitional | std3, nontransitional | std3,
                             no_tr46, std3 | no_tr46};
  expect_cases({
      {"xn--",
       {0, transitional, nontransitional, no_tr46, std3 | no_tr46},
       KAVO_PUNYCODE_BAD_INPUT,
       ""},
      {"xn---",
       {0, transitional, nontransitional, no_tr46, std3 | no_tr46},
       KAVO_PUNYCODE_BAD_INPUT,
       ""},
      {"xn--te_", {0, nontransitional, no_tr46}, KAVO_ALABEL_ROUNDTRIP_FAILED, ""},
      {"xn--te_", {no_tr46 | no_roundtrip}, KAVO_OK, "xn--te_"},
      {"xn--rksmrgs-5wao1o", all, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {utf8(U"r\u00E4ksm\u00F6rg\u00E5s"), all, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {long_ulabel, all, KAVO_OK, alabel63},
      {alabel63, all, KAVO_OK, alabel63},
      {long_ulabel + utf8(U"\u00F1"), all, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {alabel64, {0, transitional, nontransitional, no_tr46}, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {alabel64, {no_tr46 | no_roundtrip}, KAVO_TOO_BIG_LABEL, ""},
      // A-labels at the limits of the ASCII path: a 63-byte one taken as it
      // stands, and a name of exactly 253 bytes (254 with its final dot)
      // that ends in one.
      {"xn--" + std::string(55, 'a') + "-8yf",
       {no_roundtrip, transitional | no_roundtrip, no_tr46 | no_roundtrip},
       KAVO_OK,
       "xn--" + std::string(55, 'a') + "-8yf"},
      {a63_3_47 + "xn--bcher-kva", {0, transitional, nontransitional, no_tr46, no_roundtrip},
       KAVO_OK, a63_3_47 + "xn--bcher-kva"},
      {a63_3_47 + "xn--bcher-kva.", {0, transitional, nontransitional, no_tr46, no_roundtrip},
       KAVO_OK, a63_3_47 + "xn--bcher-kva."},
      {a63_3_47 + "xn--bcher-kva.b", {0, no_roundtrip}, KAVO_TOO_BIG_DOMAIN, ""},
      // Digits in upper case re-encode in lower case; only ASCII letters are
      // folded for the comparison.
      {"xn--ZCA", {no_tr46}, KAVO_OK, "xn--zca"},
      {"xn--Bcher-KVA", {no_tr46}, KAVO_DISALLOWED, ""},
      {"xn--bcher-KVA.example",
       {0, transitional, nontransitional, no_tr46},
       KAVO_OK,
       "xn--bcher-kva.example"},
      // A non-ASCII byte makes a U-label, whatever its prefix.
      {utf8(U"xn--\u00EFdn"), {no_tr46}, KAVO_2HYPHEN, ""},
      // Decoding to a low surrogate (which the decoder lets through).
      {"xn--r49b", {no_tr46, std3 | no_tr46}, KAVO_ENCODING_ERROR, ""},
      // Decoding to a label that is not in NFC: "a" and U+0301.
      {alabel_of(U"a\u0301"), {no_tr46}, KAVO_NOT_NFC, ""},
      {alabel_of(U"a\u0301"), {no_tr46 | nfc}, KAVO_ALABEL_ROUNDTRIP_FAILED, ""},
      {alabel_of(U"a\u0301"), {0, nfc, transitional, nontransitional}, KAVO_NOT_NFC, ""},
      // Taken as they stand with KAVO_NO_ALABEL_ROUNDTRIP.
      {"xn--zca.xn--ZZZ", {no_tr46 | no_roundtrip}, KAVO_OK, same_as_input},
      {"xn--zca", {no_roundtrip, transitional | no_roundtrip}, KAVO_OK, "xn--zca"},
      {"xn--wca", {no_roundtrip}, KAVO_INVALID_NONTRANSITIONAL, ""},
  });
}

TEST(Lookup, ULabelsByFlags) {
  expect_cases({
      {utf8(U"\u00E2\u02DC\u00BA"), {no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"\u00E2\u02DC\u00BA"),
       {transitional, nontransitional},
       KAVO_ALABEL_ROUNDTRIP_FAILED,
       ""},
      // Under the STD3 rules the space that U+02DC maps to is disallowed.
      {utf8(U"\u00E2\u02DC\u00BA"),
       {transitional | std3, nontransitional | std3},
       KAVO_DISALLOWED,
       ""},
      {utf8(U"_\u00FC"), {no_tr46, std3 | no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"_\u00FC"), {transitional, nontransitional, 0}, KAVO_OK, "xn--_-eha"},
      {utf8(U"_\u00FC"), {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {utf8(U"\u00E4_x"), {transitional}, KAVO_OK, "xn--_x-uia"},
      {utf8(U"\u00B7"), {0, nontransitional, no_tr46}, KAVO_OK, "xn--uba"},
      {utf8(U"\u19DA"), {0, nontransitional, no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"\u0378"), {no_tr46}, KAVO_UNASSIGNED, ""},
      {utf8(U"foo\u094D\u200D"), {no_tr46}, KAVO_OK, "xn--foo-umh4320a"},
      {utf8(U"\u094D\u200D"), {no_tr46}, KAVO_LEADING_COMBINING, ""},
      {utf8(U"\u200C"), {no_tr46}, KAVO_CONTEXTJ, ""},
      {utf8(U"foo\u200Cee"), {0, nontransitional}, KAVO_CONTEXTJ, ""},
      {utf8(U"foo\u200Cee"), {transitional}, KAVO_OK, "fooee"},
      {utf8(U"\u0440\u0444"), {no_tr46}, KAVO_OK, "xn--p1ai"},
      {utf8(U"\u0420\u0424"), {no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"\u0420\u0424"), {0, transitional}, KAVO_OK, "xn--p1ai"},
      {utf8(U"\u03A3\u0391"), {no_tr46}, KAVO_DISALLOWED, ""},
      // Without KAVO_NORMALIZE_NFC a decomposed label fails as it stands.
      {utf8(U"a\u0301"), {no_tr46}, KAVO_NOT_NFC, ""},
      {utf8(U"a\u0301"), {no_tr46 | nfc, 0, transitional}, KAVO_OK, "xn--1ca"},
      // Transitional processing runs no IDNA2008 test on the label.
      {utf8(U"\u00E4\u2260"), {transitional}, KAVO_OK, alabel_of(U"\u00E4\u2260")},
      // U+2260 is DISALLOWED in IDNA2008, but disallowed_STD3_valid in UTS #46:
      // tolerated without the STD3 rules, disallowed with them.
      {utf8(U"\u00E4\u2260"), {0, nontransitional}, KAVO_OK, alabel_of(U"\u00E4\u2260")},
      {utf8(U"\u00E4\u2260"), {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {utf8(U"\u00E4\u2260"), {no_tr46, std3 | no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"\u0628o\u0638"), {0, no_tr46}, KAVO_BIDI, ""},
      // With KAVO_NO_ALABEL_ROUNDTRIP the undecodable encoding is kept.
      {utf8(U"\u00E2\u02DC\u00BA"),
       {transitional | no_roundtrip, no_roundtrip},
       KAVO_OK,
       alabel_of(U"\u00E2 \u0303o")},
  });
}

TEST(Lookup, Tr46Processing) {
  expect_cases({
      {"_443._tcp.example.com",
       {0, transitional, nontransitional, no_tr46, std3 | no_tr46},
       KAVO_OK,
       same_as_input},
      // UTS #46 section 4 step 1: with UseSTD3ASCIIRules the STD3 statuses are
      // disallowed; nothing is removed in silence.
      {"_443._tcp.example.com", {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {"_dmarc.b\xC3\xBC"
       "cher.de",
       {transitional | std3, nontransitional | std3},
       KAVO_DISALLOWED,
       ""},
      {"a b.com", {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {utf8(U"a\u2474.com"), {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {utf8(U"http://b\u00FCcher.de/path"),
       {transitional | std3, nontransitional | std3},
       KAVO_DISALLOWED,
       ""},
      {"xn--te_", {transitional | std3, nontransitional | std3}, KAVO_DISALLOWED, ""},
      {utf8(U"a\u00A0b"), {nontransitional}, KAVO_OK, "a b"},
      {utf8(U"a\u00A0b"), {nontransitional | std3}, KAVO_DISALLOWED, ""},
      {std::string(237, 'a') + utf8(U"\uFDFA"), {nontransitional | std3}, KAVO_DISALLOWED, ""},
      // Malformed UTF-8 anywhere still comes first.
      {"_a\xFF", {transitional | std3, nontransitional | std3}, KAVO_ENCODING_ERROR, ""},
      {"_a.b\xC3\xBC\xFF", {transitional | std3, nontransitional | std3}, KAVO_ENCODING_ERROR, ""},
      {utf8(U"\u32FF"), {0, transitional, std3, transitional | std3}, KAVO_OK, "xn--nnqt1l"},
      {utf8(U"\u00DFss.example"), {0, nontransitional}, KAVO_OK, "xn--ss-fia.example"},
      {utf8(U"\u00DFss.example"), {transitional, transitional | std3}, KAVO_OK, "ssss.example"},
      {utf8(U"00adout\u00AD\u00EDdn.example"),
       {0, transitional},
       KAVO_OK,
       "xn--00adoutdn-m5a.example"},
      {utf8(U"bla\u030Ab\u00E6rgr\u00F8d.no"), {0, transitional}, KAVO_OK, "xn--blbrgrd-fxak7p.no"},
      {"xn--te_", {0, nontransitional}, KAVO_ALABEL_ROUNDTRIP_FAILED, ""},
      {"With.IDN-cname.EXAMPLE", {0, transitional}, KAVO_OK, "with.idn-cname.example"},
      {utf8(U"a\u3002b\uFF0Ec\uFF61d"), {0, transitional, transitional | std3}, KAVO_OK, "a.b.c.d"},
      {utf8(U"a\u3002b"), {no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"a\uFF0Eb"), {no_tr46}, KAVO_DISALLOWED, ""},
      {utf8(U"a\uFF61b"), {no_tr46}, KAVO_DISALLOWED, ""},
      {"\xF8\xBF\xBF\xBF\xBF",
       {nontransitional, 0, transitional, no_tr46},
       KAVO_ENCODING_ERROR,
       ""},
      // TR46 reports its last failing label; the lookup would have failed on
      // the first label, but TR46 runs first.
      {"xn--te_.ab--c", {0, nontransitional}, KAVO_2HYPHEN, ""},
      // A decoding failure in TR46 ends everything at once.
      {"ab--c.xn--", {0, nontransitional}, KAVO_PUNYCODE_BAD_INPUT, ""},
      // The lookup's first failing label decides once TR46 has passed all.
      {utf8(U"xn--te_.\u00E2\u02DC\u00BA.") + std::string(64, 'a'),
       {0, nontransitional},
       KAVO_ALABEL_ROUNDTRIP_FAILED,
       ""},
      {std::string(64, 'a') + ".xn--te_", {0, nontransitional}, KAVO_TOO_BIG_LABEL, ""},
  });
}

TEST(Lookup, NothingIsStoredOnFailureAndNothingNeedsAPlace) {
  for (const char *in : {"xn--", "\xFF", "\xEF\xBF\xBD", "xn--te_", "a\xE2\x82.b"}) {
    for (int flags : {0, transitional, no_tr46}) {
      uint8_t sentinel = 0;
      uint8_t *out = &sentinel;
      const int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in), &out, flags);
      EXPECT_NE(rc, KAVO_OK) << show(in) << " flags " << flags;
      EXPECT_EQ(out, &sentinel) << show(in) << " flags " << flags;
      EXPECT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in), nullptr, flags), rc);
    }
  }
  EXPECT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>("b\xC3\xBC" "cher.de"), nullptr, 0),
            KAVO_OK);
}

// An ASCII name is looked up without any normalisation or conversion; a
// name in NFC without normalisation; a label is converted from UTF-8 once.
TEST(Lookup, ShortcutsAreTaken) {
  auto counts = [](const char *in, int flags) {
    normalize_calls = u8_to_u32_calls = u32_to_u8_calls = 0;
    EXPECT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in), nullptr, flags), KAVO_OK) << in;
    return std::to_string(normalize_calls) + " " + std::to_string(u8_to_u32_calls) + " " +
           std::to_string(u32_to_u8_calls);
  };
  EXPECT_EQ(counts("www.Example.COM", 0), "0 0 0");
  EXPECT_EQ(counts("www.example.com", transitional), "0 0 0");
  EXPECT_EQ(counts("www.example.com", no_tr46), "0 0 0");
  EXPECT_EQ(counts("tcp.Example.com", nontransitional | std3), "0 0 0");
  // U-labels: no conversion; normalisation only for a label that the quick
  // check cannot clear (here, none).
  EXPECT_EQ(counts("b\xC3\xBC" "cher.example", 0), "0 0 0");
  EXPECT_EQ(counts("b\xC3\xBC"
                   "cher.example",
                   nontransitional | nfc),
            "0 0 0");
  // An A-label: decoded once; only the NFC check of the decoded label may
  // normalise.
  EXPECT_EQ(counts("xn--bcher-kva.example", 0).substr(1), " 0 0");
  EXPECT_LE(normalize_calls, 1);
}

// The label conversion of single UTF-8 labels against the plain steps.
TEST(LookupAgainstPlainSteps, LabelConversion) {
  const int flag_sets[] = {nontransitional,
                           nontransitional | nfc,
                           transitional,
                           nontransitional | std3,
                           no_tr46,
                           no_tr46 | nfc,
                           std3 | no_tr46,
                           nontransitional | no_roundtrip,
                           no_tr46 | no_roundtrip};
  std::mt19937 rng(77);
  for (int i = 0; i < 20000; ++i) {
    std::string label = utf8(reference::random_name(rng, true, 4));
    label = label.substr(0, label.find('.'));
    if (i % 30 == 0) label += "\xE2\x82";
    for (int flags : flag_sets) {
      uint8_t want[63], got[63];
      size_t want_len = 63, got_len = 63;
      const auto *s = reinterpret_cast<const uint8_t *>(label.data());
      const int want_rc = reference::label_to_ascii(s, label.size(), want, &want_len, flags);
      options o;
      ASSERT_EQ(resolve_options(flags, &o), KAVO_OK);
      const int got_rc = label_to_ascii(s, label.size(), got, &got_len, o);
      ASSERT_EQ(got_rc, want_rc) << "label " << show(label) << " flags 0x" << std::hex << flags
                                 << ": got " << code_name(got_rc) << ", want "
                                 << code_name(want_rc);
      if (want_rc == KAVO_OK) {
        ASSERT_EQ(std::string(reinterpret_cast<char *>(got), got_len),
                  std::string(reinterpret_cast<char *>(want), want_len))
            << show(label);
      }
    }
  }
}

// Whatever the lookup accepts decodes to a name that looks up to the same
// result, and the result looks up to itself. This holds under the flags that
// check every label the lookup lets through by the rules that the second
// lookup applies, for names typed as Unicode (not as A-labels, which TR46
// keeps as given: in transitional processing "xn--zca" stays while its
// decoded form U+00DF is mapped to "ss").
TEST(LookupProperty, ResultDecodesAndLooksUpToItself) {
  std::mt19937 rng(20260);
  int accepted = 0;
  for (int i = 0; i < 15000; ++i) {
    std::string in = utf8(reference::random_name(rng, false));
    for (int flags : {0, transitional, nontransitional, std3, transitional | std3,
                      nontransitional | std3, no_tr46, std3 | no_tr46}) {
      std::string r;
      if (lookup(in, &r, flags) != KAVO_OK) continue;
      ++accepted;
      char *decoded = nullptr;
      ASSERT_EQ(kavo_to_unicode_8z8z(r.c_str(), &decoded, 0), KAVO_OK) << show(r);
      kavo_ptr<char> hold(decoded);
      std::string again;
      int rc = lookup(decoded, &again, flags);
      ASSERT_EQ(rc, KAVO_OK) << "input " << show(in) << " flags 0x" << std::hex << flags
                             << " result " << r << " decoded " << show(decoded) << ": "
                             << code_name(rc);
      ASSERT_EQ(again, r) << "input " << show(in) << " flags 0x" << std::hex << flags;
      rc = lookup(r, &again, flags);
      ASSERT_EQ(rc, KAVO_OK) << r << " flags 0x" << std::hex << flags << ": " << code_name(rc);
      ASSERT_EQ(again, r) << " flags 0x" << std::hex << flags;
    }
  }
  // The corpus is not all rejected.
  EXPECT_GT(accepted, 15000);
}

// Broken and very large input: each fails with its code, stores nothing and
// leaks nothing (the sanitizer build checks that), in time and memory linear
// in its size.
TEST(LookupBadInput, BrokenAndHugeNames) {
  std::string megabyte(1 << 20, 'a');
  std::string labels;
  for (int i = 0; i < 1000000; ++i) labels += "a.";
  std::string marks = "a";
  for (int i = 0; i < 5000; ++i) marks += utf8(U"\u0301");
  std::string leading_marks;
  for (int i = 0; i < 5000; ++i) leading_marks += utf8(U"\u0301");
  std::string joiners = "a";
  for (int i = 0; i < 3000; ++i) joiners += utf8(U"\u094D\u200D\u0301\u200C");
  std::string big_ulabel;
  for (int i = 0; i < 100000; ++i) big_ulabel += utf8(U"\u00E4");
  std::string soft_hyphens = "a";
  for (int i = 0; i < 500000; ++i) soft_hyphens += utf8(U"\u00AD");
  std::string invalid_tail = megabyte + "\xC3";

  const std::vector<int> tr46{0, transitional, std3, transitional | std3};
  const std::vector<int> without_tr46{no_tr46, no_tr46 | nfc, std3 | no_tr46,
                                      no_tr46 | no_roundtrip};
  expect_cases({
      {megabyte, tr46, KAVO_TOO_BIG_DOMAIN, ""},
      {megabyte, without_tr46, KAVO_TOO_BIG_LABEL, ""},
      {labels, tr46, KAVO_TOO_BIG_DOMAIN, ""},
      {labels, without_tr46, KAVO_TOO_BIG_DOMAIN, ""},
      {marks, tr46, KAVO_TOO_BIG_DOMAIN, ""},
      {marks, {no_tr46, std3 | no_tr46}, KAVO_NOT_NFC, ""},
      {marks, {no_tr46 | nfc, std3 | no_tr46 | nfc}, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {leading_marks, {no_tr46, no_tr46 | nfc}, KAVO_LEADING_COMBINING, ""},
      {joiners, {no_tr46 | nfc}, KAVO_CONTEXTJ, ""},
      {big_ulabel, tr46, KAVO_TOO_BIG_DOMAIN, ""},
      {big_ulabel, {no_tr46, no_tr46 | nfc}, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {big_ulabel, {no_tr46 | no_roundtrip}, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {soft_hyphens, tr46, KAVO_OK, "a"},
      {soft_hyphens, {no_tr46}, KAVO_DISALLOWED, ""},
      {invalid_tail, tr46, KAVO_ENCODING_ERROR, ""},
      // Without TR46 the label is not ASCII, so it is converted (and found
      // broken) before its length matters.
      {invalid_tail, {no_tr46}, KAVO_ENCODING_ERROR, ""},
      {"a." + invalid_tail, {no_tr46}, KAVO_ENCODING_ERROR, ""},
      {megabyte + "." + invalid_tail, {no_tr46}, KAVO_TOO_BIG_LABEL, ""},
      {"a.\xC3", {no_tr46}, KAVO_ENCODING_ERROR, ""},
      {"\xC0\x80", {0, no_tr46}, KAVO_ENCODING_ERROR, ""},
      {"a\xED\xA0\x80", {0, no_tr46}, KAVO_ENCODING_ERROR, ""},
  });
}

}  // namespace
