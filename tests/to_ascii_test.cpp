// The lookup for the locale's encoding and for code points: null input,
// conversion failures, the caller's buffer, the zero inside a counted array,
// locale input under UTF-8, Latin-1 and C, and each form against the UTF-8
// lookup of its input converted the plain way.
#include <uniconv.h>
#include <unistr.h>

#include <cstring>
#include <random>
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
#include "lookup_reference.h"
#include "test_util.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::kavo_ptr;
using kavo_test::utf8;

namespace {

// A u32string's c_str ends in a zero, so the zero-terminated forms stop at the string's end, or at
// an earlier embedded zero.
const uint32_t *cps(const std::u32string &s) { return reinterpret_cast<const uint32_t *>(s.c_str()); }

// Runs kavo_lookup_ul and kavo_to_ascii_lz on the same input and flags and requires the same code
// from both. On success the outputs must match and the text is returned. On failure both outputs
// must be null and "" is returned. *rc carries the code to the caller.
std::string run_ul(const std::string &in, int flags, int *rc) {
  char *out = nullptr;
  *rc = kavo_lookup_ul(in.c_str(), &out, flags);
  kavo_ptr<char> hold(out);
  char *out2 = nullptr;
  EXPECT_EQ(kavo_to_ascii_lz(in.c_str(), &out2, flags), *rc) << hex(in);
  kavo_ptr<char> hold2(out2);
  if (*rc == KAVO_OK) {
    EXPECT_STREQ(out, out2);
    return out;
  }
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(out2, nullptr);
  return "";
}

// A null name succeeds with a null result, whatever the count. Even flags 0x0C, rejected as
// invalid for a real name below, give KAVO_OK here. A null output pointer is accepted too. The
// buffer form writes an empty string.
TEST(ToAscii, NullInput) {
  char sentinel = 0;
  char *out = &sentinel;
  EXPECT_EQ(kavo_lookup_ul(nullptr, &out, 0), KAVO_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kavo_lookup_ul(nullptr, nullptr, 0x0C), KAVO_OK);
  out = &sentinel;
  EXPECT_EQ(kavo_to_ascii_lz(nullptr, &out, 0), KAVO_OK);
  EXPECT_EQ(out, nullptr);
  out = &sentinel;
  EXPECT_EQ(kavo_to_ascii_8z(nullptr, &out, 0), KAVO_OK);
  EXPECT_EQ(out, nullptr);
  out = &sentinel;
  EXPECT_EQ(kavo_to_ascii_4z(nullptr, &out, 0), KAVO_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kavo_to_ascii_4z(nullptr, nullptr, 0), KAVO_OK);
  out = &sentinel;
  EXPECT_EQ(kavo_to_ascii_4i_alloc(nullptr, 5, &out, 0), KAVO_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kavo_to_ascii_4i_alloc(nullptr, 5, nullptr, 0), KAVO_OK);
  char buf[64] = "untouched";
  EXPECT_EQ(kavo_to_ascii_4i(nullptr, 3, buf, 0), KAVO_OK);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(kavo_to_ascii_4i(nullptr, 3, nullptr, 0), KAVO_OK);
}

// A count of 4 that takes in the trailing zero and a count of 3 give the same name. The count of 9
// covers "Bücher.DE" exactly.
TEST(ToAscii, EachFormLooksUpItsInput) {
  char *out = nullptr;
  ASSERT_EQ(kavo_to_ascii_8z("abc", &out, 0x09), KAVO_OK);
  kavo_ptr<char> a(out);
  EXPECT_STREQ(out, "abc");
  ASSERT_EQ(kavo_to_ascii_4z(cps(U"abc"), &out, 0x09), KAVO_OK);
  kavo_ptr<char> b(out);
  EXPECT_STREQ(out, "abc");
  const uint32_t abc0[] = {'a', 'b', 'c', 0};
  ASSERT_EQ(kavo_to_ascii_4i_alloc(abc0, 4, &out, 0), KAVO_OK);
  kavo_ptr<char> c(out);
  EXPECT_STREQ(out, "abc");
  ASSERT_EQ(kavo_to_ascii_4i_alloc(abc0, 3, &out, 0), KAVO_OK);
  kavo_ptr<char> d(out);
  EXPECT_STREQ(out, "abc");
  ASSERT_EQ(kavo_to_ascii_4z(cps(U"B\u00FCcher.DE"), &out, 0), KAVO_OK);
  kavo_ptr<char> e(out);
  EXPECT_STREQ(out, "xn--bcher-kva.de");
  char buf[64];
  ASSERT_EQ(kavo_to_ascii_4i(cps(U"B\u00FCcher.DE"), 9, buf, 0), KAVO_OK);
  EXPECT_STREQ(buf, "xn--bcher-kva.de");
  // The lookup's own failures come through, with nothing stored.
  char sentinel = 0;
  out = &sentinel;
  EXPECT_EQ(kavo_to_ascii_4z(cps(U"ab--c"), &out, 0), KAVO_2HYPHEN);
  EXPECT_EQ(kavo_to_ascii_4z(cps(U"a"), &out, 0x0C), KAVO_INVALID_FLAGS);
  EXPECT_EQ(kavo_to_ascii_8z("ab--c", &out, 0), KAVO_2HYPHEN);
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(U"xn--"), 4, &out, 0), KAVO_PUNYCODE_BAD_INPUT);
  EXPECT_EQ(out, &sentinel);
  // memcpy copies the terminator too (10 bytes), so STREQ can see whether a failing call wrote
  // anything.
  std::memcpy(buf, "untouched", 10);
  EXPECT_EQ(kavo_to_ascii_4i(cps(U"xn--"), 4, buf, 0), KAVO_PUNYCODE_BAD_INPUT);
  EXPECT_STREQ(buf, "untouched");
}

TEST(ToAscii, CodePointsMustBeScalarValues) {
  // Each name holds a surrogate or a value above 0x10FFFF. Every form reports KAVO_ENCODING_ERROR
  // even with flags 0x0C, which otherwise give KAVO_INVALID_FLAGS, and leaves the sentinel and the
  // buffer untouched.
  const std::u32string bad[] = {U"a\xD800", std::u32string(1, char32_t{0xDC00}) + U"b",
                                U"\xDFFF", std::u32string(1, char32_t{0x110000}),
                                std::u32string(1, char32_t{0xFFFFFFFF})};
  for (const std::u32string &s : bad) {
    char sentinel = 0;
    char *out = &sentinel;
    EXPECT_EQ(kavo_to_ascii_4z(cps(s), &out, 0), KAVO_ENCODING_ERROR) << hex(s);
    EXPECT_EQ(kavo_to_ascii_4z(cps(s), &out, 0x0C), KAVO_ENCODING_ERROR) << hex(s);
    EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(s), s.size(), &out, 0), KAVO_ENCODING_ERROR) << hex(s);
    EXPECT_EQ(out, &sentinel);
    char buf[64] = "untouched";
    EXPECT_EQ(kavo_to_ascii_4i(cps(s), s.size(), buf, 0x40), KAVO_ENCODING_ERROR) << hex(s);
    EXPECT_STREQ(buf, "untouched");
  }
}

TEST(ToAscii, ZeroInsideACountedArrayEndsTheName) {
  // Five code points with a zero in the middle; the output stops at "ab".
  const std::u32string s(U"ab\0cd", 5);
  char *out = nullptr;
  ASSERT_EQ(kavo_to_ascii_4i_alloc(cps(s), s.size(), &out, 0), KAVO_OK);
  kavo_ptr<char> hold(out);
  EXPECT_STREQ(out, "ab");
  // The whole array is converted, so a surrogate after the zero still fails.
  const std::u32string t = std::u32string(U"ab\0c", 4) + char32_t{0xD800};
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(t), t.size(), &out, 0), KAVO_ENCODING_ERROR);
  // A zero count is the empty name.
  ASSERT_EQ(kavo_to_ascii_4i_alloc(cps(s), 0, &out, 0), KAVO_OK);
  kavo_ptr<char> empty(out);
  EXPECT_STREQ(out, "");
}

TEST(ToAscii, CallerBufferHoldsSixtyThreeBytes) {
  // 63 'a' plus the terminator fills the 64-byte buffer exactly. The two-label name is 31 + 1 + 32
  // = 64 characters, one too many.
  const std::u32string l63(63, U'a');
  const std::u32string n64 = std::u32string(31, U'a') + U"." + std::u32string(32, U'b');
  char buf[64];
  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(kavo_to_ascii_4i(cps(l63), l63.size(), buf, 0), KAVO_OK);
  EXPECT_EQ(std::string(buf), std::string(63, 'a'));
  // A null buffer still gives KAVO_OK for a name that fits.
  EXPECT_EQ(kavo_to_ascii_4i(cps(l63), l63.size(), nullptr, 0), KAVO_OK);
  std::memcpy(buf, "untouched", 10);
  EXPECT_EQ(kavo_to_ascii_4i(cps(n64), n64.size(), buf, 0), KAVO_TOO_BIG_DOMAIN);
  EXPECT_STREQ(buf, "untouched");
  // 64 + 1 + 60 = 125 characters. The buffer form rejects it, and the allocating form below
  // returns all 125.
  const std::u32string big = n64 + U"." + std::u32string(60, U'c');
  EXPECT_EQ(kavo_to_ascii_4i(cps(big), big.size(), buf, 0), KAVO_TOO_BIG_DOMAIN);
  EXPECT_STREQ(buf, "untouched");
  // The allocating form has no such limit.
  char *out = nullptr;
  ASSERT_EQ(kavo_to_ascii_4i_alloc(cps(big), big.size(), &out, 0), KAVO_OK);
  kavo_ptr<char> hold(out);
  EXPECT_EQ(std::strlen(out), 125u);
}

// out is compared only when expected is KAVO_OK.
struct LocaleCase {
  std::string in;  // in the locale's encoding
  int flags;
  int expected;
  std::string out;
};

// Each case goes through run_ul, so both locale forms are checked at once.
void expect_locale_cases(const std::vector<LocaleCase> &cases) {
  for (const LocaleCase &c : cases) {
    int rc;
    std::string out = run_ul(c.in, c.flags, &rc);
    EXPECT_EQ(rc, c.expected) << hex(c.in) << " flags " << c.flags << ": got " << code_name(rc)
                              << ", want " << code_name(c.expected);
    if (c.expected == KAVO_OK) {
      EXPECT_EQ(out, c.out) << hex(c.in);
    }
  }
}

TEST(ToAsciiLocale, Utf8) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  expect_locale_cases({
      {utf8(U"\u05E9\u05DD1"), 0, KAVO_OK, "xn--1-qic9a"},
      {utf8(U"bu\u00DFe"), 0, KAVO_OK, "xn--bue-6ka"},
      {utf8(U"n\u00E4mchen"), 0, KAVO_OK, "xn--nmchen-bua"},
      {utf8(U"n\u00E4mchen_zwo"), 0, KAVO_OK, "xn--nmchen_zwo-q5a"},
      {"ExAmPle.COM", 0, KAVO_OK, "example.com"},
      {utf8(U"bu\u00DFe"), 0x04, KAVO_OK, "busse"},
      // KAVO_NORMALIZE_NFC is added: a decomposed label passes without TR46.
      {utf8(U"a\u0301"), 0x40, KAVO_OK, "xn--1ca"},
      {"\x80" "bad", 0, KAVO_ICONV_FAIL, ""},
      {"a\xED\xA0\x80", 0, KAVO_ICONV_FAIL, ""},
      {"a\xC0\xAF", 0x40, KAVO_ICONV_FAIL, ""},
      {"ab--c", 0, KAVO_2HYPHEN, ""},
      {"a", 0x0C, KAVO_INVALID_FLAGS, ""},
  });
  // Only the lookup's UTF-8 form normalises when asked.
  uint8_t *out = nullptr;
  // With the same flags, the UTF-8 form reports KAVO_NOT_NFC for the decomposed label that the
  // locale form above looked up as "xn--1ca".
  EXPECT_EQ(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(utf8(U"a\u0301").c_str()), &out,
                           0x40),
            KAVO_NOT_NFC);
}

TEST(ToAsciiLocale, Latin1) {
  auto locale = kavo_test::latin1_locale();
  ASSERT_TRUE(locale.ok());
  expect_locale_cases({
      {"bu\xDF" "e", 0, KAVO_OK, "xn--bue-6ka"},
      {"n\xE4mchen", 0, KAVO_OK, "xn--nmchen-bua"},
      {"n\xE4mchen_zwo", 0, KAVO_OK, "xn--nmchen_zwo-q5a"},
      {"ExAmPle.COM", 0, KAVO_OK, "example.com"},
      {"\xC4" "rger.de", 0, KAVO_OK, "xn--rger-koa.de"},
      // UTF-8 bytes are Latin-1 text here: U+00C3 U+00A4, and UTS #46
      // disallows the currency sign.
      {"\xC3\xA4", 0, KAVO_DISALLOWED, ""},
      {"ab--c", 0, KAVO_2HYPHEN, ""},
  });
}

TEST(ToAsciiLocale, PlainC) {
  auto locale = kavo_test::LocaleFixture({"C"});
  ASSERT_TRUE(locale.ok());
  expect_locale_cases({
      {"ExAmPle.COM", 0, KAVO_OK, "example.com"},
      {"\xE4", 0, KAVO_ICONV_FAIL, ""},
  });
}

// Inputs whose conversion from the locale's encoding is short-cut (UTF-8 is
// only validated, ASCII in an ASCII-compatible encoding taken as it is) give
// the results of the full conversion.
TEST(ToAsciiLocale, ShortcutsAgreeWithTheFullConversion) {
  // Valid, ill-formed and multi-byte byte strings, run under each of the three locales.
  const std::string inputs[] = {
      "example.com", "", "ABC", "b\xC3\xBC" "cher", "\xE4", "\xC3", "\xC0\xAF", "\xED\xA0\x80",
      "\xF4\x90\x80\x80", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF" "a", "a\xFF", "\xE2\x82\xAC",
      "\xF8\xBF\xBF\xBF\xBF", "\xC2\xA0", "_x.-y"};
  for (int which = 0; which < 3; ++which) {
    // Reassigning the fixture each pass restores "C" at the end of the pass, before the next
    // locale is chosen.
    auto locale = which == 0   ? kavo_test::utf8_locale()
                  : which == 1 ? kavo_test::latin1_locale()
                               : kavo_test::LocaleFixture({"C"});
    ASSERT_TRUE(locale.ok());
    for (const std::string &in : inputs) {
      int want;
      std::string want_out;
      // The expected result converts the whole input with libunistring in the current charset,
      // then runs the UTF-8 lookup with KAVO_NORMALIZE_NFC. A null result maps to KAVO_MALLOC on
      // ENOMEM and to KAVO_ICONV_FAIL otherwise. run_ul is called with flags 0, so the locale form
      // must add the normalisation itself.
      uint8_t *u = u8_strconv_from_encoding(in.c_str(), locale_charset(), iconveh_error);
      if (u == nullptr) {
        want = errno == ENOMEM ? KAVO_MALLOC : KAVO_ICONV_FAIL;
      } else {
        uint8_t *o = nullptr;
        want = kavo_lookup_u8(u, &o, KAVO_NORMALIZE_NFC);
        if (o) want_out = reinterpret_cast<char *>(o);
        kavo_free(o);
        std::free(u);
      }
      int got;
      std::string got_out = run_ul(in, 0, &got);
      EXPECT_EQ(got, want) << locale_charset() << " " << hex(in) << ": got " << code_name(got)
                           << ", want " << code_name(want);
      EXPECT_EQ(got_out, want_out) << locale_charset() << " " << hex(in);
    }
  }
}

// The code-point forms look names up without going through UTF-8; they give
// what the UTF-8 lookup gives for the converted input.
TEST(ToAsciiAgainstPlainSteps, CodePointForms) {
  const int flag_sets[] = {0, 0x01, 0x04, 0x08, 0x20, 0x24, 0x28, 0x40, 0x41, 0x60, 0x80, 0xC0};
  // The fixed seed makes the 6000 names, and any failure, repeatable.
  std::mt19937 rng(44);
  for (int i = 0; i < 6000; ++i) {
    std::u32string name = reference::random_name(rng, true);
    // Every 25th name gets a surrogate, every 31st a value from 0x110000 to 0x110008, and every
    // 17th a zero, each at a random position. Name 0 gets all three.
    if (i % 25 == 0) name.insert(rng() % (name.size() + 1), 1, static_cast<char32_t>(0xD800 + rng() % 0x800));
    if (i % 31 == 0) name.insert(rng() % (name.size() + 1), 1, static_cast<char32_t>(0x110000 + rng() % 9));
    if (i % 17 == 0) name.insert(rng() % (name.size() + 1), 1, char32_t{0});
    for (int flags : flag_sets) {
      // The plain way: the whole counted array with a zero, to UTF-8.
      std::u32string with_zero = name + char32_t{0};
      size_t n = 0;
      // The reference converts the entire array, past any embedded zero. So a bad value after a
      // zero still yields KAVO_ENCODING_ERROR, as the counted form must report.
      uint8_t *u = u32_to_u8(cps(with_zero), with_zero.size(), nullptr, &n);
      int want;
      std::string want_out;
      if (u == nullptr) {
        want = KAVO_ENCODING_ERROR;
      } else {
        want = reference::lookup(u, &want_out, flags);
        std::free(u);
      }
      char *out = nullptr;
      int got = kavo_to_ascii_4i_alloc(cps(name), name.size(), &out, flags);
      kavo_ptr<char> hold(out);
      ASSERT_EQ(got, want) << hex(name) << " flags " << flags << ": got " << code_name(got)
                           << ", want " << code_name(want);
      if (want == KAVO_OK) {
        ASSERT_EQ(std::string(out), want_out) << hex(name);
      }
      // The zero-terminated form reads up to the first zero only.
      const std::u32string upto = name.substr(0, name.find(char32_t{0}));
      // The zero-terminated form is compared only when the name has no embedded zero; otherwise it
      // would read a shorter name.
      if (upto.size() == name.size()) {
        char *out4z = nullptr;
        ASSERT_EQ(kavo_to_ascii_4z(cps(name), &out4z, flags), got) << hex(name);
        kavo_ptr<char> hold4z(out4z);
        if (got == KAVO_OK) {
          ASSERT_STREQ(out4z, out);
        }
      }
      char buf[64];
      const int got4i = kavo_to_ascii_4i(cps(name), name.size(), buf, flags);
      // Results longer than 63 bytes cannot fit the caller's buffer, so the buffer form must
      // refuse them; every other code must match the allocating form.
      if (got == KAVO_OK && std::strlen(out) > 63) {
        ASSERT_EQ(got4i, KAVO_TOO_BIG_DOMAIN);
      } else {
        ASSERT_EQ(got4i, got) << hex(name);
        if (got == KAVO_OK) {
          ASSERT_STREQ(buf, out);
        }
      }
    }
  }
}

TEST(ToAsciiBadInput, HugeCodePointNames) {
  // The same 2^20 'a' name is expected to fail as a too-long domain with flags 0 and as a too-long
  // label with 0x40.
  std::u32string big(1 << 20, U'a');
  char *out = nullptr;
  EXPECT_EQ(kavo_to_ascii_4z(cps(big), &out, 0), KAVO_TOO_BIG_DOMAIN);
  EXPECT_EQ(kavo_to_ascii_4z(cps(big), &out, 0x40), KAVO_TOO_BIG_LABEL);
  std::u32string labels;
  // One million "ä." labels, two million code points, are too long for the domain under both flag
  // values.
  for (int i = 0; i < 1000000; ++i) labels += U"\u00E4.";
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(labels), labels.size(), &out, 0), KAVO_TOO_BIG_DOMAIN);
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(labels), labels.size(), &out, 0x40), KAVO_TOO_BIG_DOMAIN);
  // One base letter and 20000 combining marks: flags 0x41 reach a Punycode output limit, while
  // 0x40 stops at KAVO_NOT_NFC.
  std::u32string marks = U"a" + std::u32string(20000, U'\u0301');
  EXPECT_EQ(kavo_to_ascii_4z(cps(marks), &out, 0x41), KAVO_PUNYCODE_BIG_OUTPUT);
  EXPECT_EQ(kavo_to_ascii_4z(cps(marks), &out, 0x40), KAVO_NOT_NFC);
  // A huge A-label goes to the decoder as it would from UTF-8.
  const std::u32string alabel = U"xn--" + std::u32string(100000, U'a');
  for (int flags : {0, 0x40}) {
    // Both forms must report the same code for a 100004-character A-label.
    EXPECT_EQ(kavo_to_ascii_4z(cps(alabel), &out, flags),
              kavo_to_ascii_8z(utf8(alabel).c_str(), &out, flags));
  }
  // Only the last of the 2^20 code points is bad, so the whole array is checked, and no output is
  // stored.
  big.back() = 0xDFFF;
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(big), big.size(), &out, 0), KAVO_ENCODING_ERROR);
  EXPECT_EQ(out, nullptr);
  // A count whose copy with the appended zero cannot be sized fails as an
  // allocation would, before the array is read.
  EXPECT_EQ(kavo_to_ascii_4i_alloc(cps(U"a"), SIZE_MAX, &out, 0), KAVO_MALLOC);
  // With a 64-bit size_t, SIZE_MAX / 4 plus the appended zero is 2^62 elements, whose 4-byte size
  // of 2^64 wraps, so this count too is expected to fail as KAVO_MALLOC.
  EXPECT_EQ(kavo_to_ascii_4i(cps(U"a"), SIZE_MAX / 4, nullptr, 0), KAVO_MALLOC);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
