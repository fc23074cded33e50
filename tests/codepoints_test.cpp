// UTF-8 labels to code points, with optional NFC, and the ASCII test.
#include <cerrno>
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
#include "memory.h"
#include "test_util.h"
#define KAVO_TEST_INTERPOSE_U32_NORMALIZE
#include "unistring_faults.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;

// The normaliser as the conversion sees it: counts its calls and can be told
// to fail, so the tests can tell whether it ran and how a failure is mapped.
namespace {
int &normalize_calls = kavo_test::unistring::u32_normalize.calls;
int &normalize_fail_errno = kavo_test::unistring::u32_normalize.fail_errno;
}  // namespace

namespace {

class Utf8ToCodepoints : public kavo_test::UnistringFaults {
 protected:
  // Converts s; on success returns the code points in *result.
  static int convert(const std::string &s, int nfc, std::u32string *result) {
    // Both outputs start at values the function would not produce. The failure branch below can
    // then prove that nothing was stored. A null out and an outlen of 12345 must both survive a
    // failing call.
    uint32_t *out = nullptr;
    size_t outlen = 12345;
    int rc = _kavo_utf8_to_codepoints(reinterpret_cast<const uint8_t *>(s.data()), s.size(), &out,
                                      &outlen, nfc);
    // The buffer is wrapped in hold before any expectation runs. It is then tied to hold's
    // lifetime on both branches, including when an EXPECT fails.
    owned<uint32_t> hold(out);
    if (rc == KAVO_OK) {
      EXPECT_NE(out, nullptr) << hex(s);
      // outlen counts code points, not bytes. For "a\xCC\x81" with nfc set it is 1, and the result
      // is the single code point U+00E1.
      result->assign(reinterpret_cast<const char32_t *>(out), outlen);
    } else {
      // A failing call stores nothing. out stays null, and outlen keeps its sentinel.
      EXPECT_EQ(out, nullptr) << "stored on failure: " << hex(s);
      EXPECT_EQ(outlen, 12345u) << "stored on failure: " << hex(s);
    }
    return rc;
  }
};

TEST_F(Utf8ToCodepoints, Conversions) {
  // nfc is passed straight through as the int flag. output is only read for rows whose expected
  // code is KAVO_OK.
  struct Case {
    std::string input;
    int nfc;
    int expected;
    std::u32string output;
  };
  const Case cases[] = {
      {"", 0, KAVO_OK, U""},
      {"", 1, KAVO_OK, U""},
      {"abc", 1, KAVO_OK, U"abc"},
      {"a\xCC\x81", 1, KAVO_OK, U"\u00E1"},        // a + U+0301 composes
      {"a\xCC\x81", 0, KAVO_OK, U"a\u0301"},       // left alone without nfc
      {"\xE2\x84\xAB", 1, KAVO_OK, U"\u00C5"},     // U+212B ANGSTROM SIGN
      {"\xE2\x84\xAB", 0, KAVO_OK, U"\u212B"},
      {"\xF0\x9F\x98\x80", 1, KAVO_OK, U"\U0001F600"},
      {"\xC3\x28", 1, KAVO_ENCODING_ERROR, U""},          // broken two-byte sequence
      {"\xC3\x28", 0, KAVO_ENCODING_ERROR, U""},
      {"a\xC3", 0, KAVO_ENCODING_ERROR, U""},             // truncated
      {"\xC0\xAF", 0, KAVO_ENCODING_ERROR, U""},          // overlong
      {"\xED\xA0\x80", 0, KAVO_ENCODING_ERROR, U""},      // encoded surrogate
      {"\xF4\x90\x80\x80", 0, KAVO_ENCODING_ERROR, U""},  // above U+10FFFF
      {"\xFF", 1, KAVO_ENCODING_ERROR, U""},
  };
  for (const Case &c : cases) {
    std::u32string result;
    int rc = convert(c.input, c.nfc, &result);
    EXPECT_EQ(rc, c.expected) << hex(c.input) << " nfc " << c.nfc << ": got " << code_name(rc)
                              << ", want " << code_name(c.expected);
    // The output is compared only when both the call and the row expect success. convert leaves
    // result unchanged on failure, so the empty outputs of failing rows are never checked.
    if (rc == KAVO_OK && c.expected == KAVO_OK) {
      EXPECT_EQ(result, c.output) << hex(c.input) << " nfc " << c.nfc << ": got " << hex(result)
                                  << ", want " << hex(c.output);
    }
  }
}

// The string's third byte is a truncated lead byte, but only 2 is passed as the length. The call
// must stop there and succeed with 2 code points instead of reporting an encoding error.
TEST_F(Utf8ToCodepoints, LengthBoundsTheInput) {
  const std::string s = "ab\xC3";
  uint32_t *out = nullptr;
  size_t outlen = 0;
  ASSERT_EQ(_kavo_utf8_to_codepoints(reinterpret_cast<const uint8_t *>(s.data()), 2, &out, &outlen, 1),
            KAVO_OK);
  owned<uint32_t> hold(out);
  EXPECT_EQ(outlen, 2u);
}

TEST_F(Utf8ToCodepoints, LabelInNfcIsNotNormalized) {
  std::u32string result;
  // Each of these is already in NFC, including the empty string and a pair of marks already in
  // canonical order. So with nfc set the normaliser must still not be called.
  for (const char *s : {"", "abc", "\xC3\xA5", "\xE4\xB8\x80\xE3\x83\xBB", "a\xCC\x96\xCC\x85"}) {
    normalize_calls = 0;
    EXPECT_EQ(convert(s, 1, &result), KAVO_OK) << hex(s);
    EXPECT_EQ(normalize_calls, 0) << hex(s);
  }
  normalize_calls = 0;
  EXPECT_EQ(convert("a\xCC\x81", 0, &result), KAVO_OK);
  EXPECT_EQ(normalize_calls, 0);
  // Only the input that actually composes reaches the normaliser, and only with nfc set. That
  // gives exactly one call here, after none for the same input with nfc 0.
  EXPECT_EQ(convert("a\xCC\x81", 1, &result), KAVO_OK);
  EXPECT_EQ(normalize_calls, 1);
}

TEST_F(Utf8ToCodepoints, NormalizerFailureMapsToMallocOrNfc) {
  std::u32string result;
  // An ENOMEM failure from the normaliser maps to KAVO_MALLOC. An EILSEQ failure maps to KAVO_NFC.
  normalize_fail_errno = ENOMEM;
  EXPECT_EQ(convert("a\xCC\x81", 1, &result), KAVO_MALLOC);
  normalize_fail_errno = EILSEQ;
  EXPECT_EQ(convert("a\xCC\x81", 1, &result), KAVO_NFC);
  // Never asked when the quick check passes or nfc is off.
  EXPECT_EQ(convert("abc", 1, &result), KAVO_OK);
  // normalize_fail_errno is still EILSEQ here. So had either call reached the normaliser, it would
  // have returned KAVO_NFC instead of KAVO_OK.
  EXPECT_EQ(convert("a\xCC\x81", 0, &result), KAVO_OK);
}

// Bytes up to 0x7F count as ASCII, including NUL and 0x7F itself. Any byte of 0x80 or more, at any
// position, makes the result false.
TEST(AllAscii, Bytes) {
  struct Case {
    std::string input;
    bool expected;
  };
  const Case cases[] = {
      {"", true},
      {"example", true},
      {std::string("a\0b", 3), true},
      {"\x7F", true},
      {"\x80", false},
      {"abc\xC3\xA9", false},
      {"\xFF" "abc", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(_kavo_all_ascii(reinterpret_cast<const uint8_t *>(c.input.data()), c.input.size()),
              c.expected)
        << hex(c.input);
  // A null pointer with length 0 is accepted and reads as all ASCII.
  EXPECT_TRUE(_kavo_all_ascii(nullptr, 0));
  // The length bounds the scan.
  EXPECT_TRUE(_kavo_all_ascii(reinterpret_cast<const uint8_t *>("ab\xC3"), 2));
}

}  // namespace
