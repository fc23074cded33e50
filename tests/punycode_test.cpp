// Punycode encoder and decoder (RFC 3492): the section 7.1 samples in both
// directions, the alphabet, capacities, overflow and the refused code points.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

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

namespace {

using kavo_test::code_name;
using kavo_test::hex;

// Bytes and code points past the stated capacity carry these; they must
// survive every call.
constexpr char byte_guard = '\xAA';
constexpr uint32_t codepoint_guard = 0xDEADBEEF;
constexpr size_t guard_size = 16;

struct Encoded {
  int rc;
  size_t length;      // the length argument after the call
  std::string bytes;  // the first `capacity` bytes of the buffer
  bool guard_intact;
};

// Encodes with the input in an array of exactly its size (so the sanitizer
// sees any read past it) and an output of `capacity` bytes plus a guard.
Encoded encode(const std::u32string &in, size_t capacity) {
  const std::vector<uint32_t> input(in.begin(), in.end());
  std::vector<char> out(capacity + guard_size, byte_guard);
  size_t length = capacity;
  const int rc = _kavo_punycode_encode(input.size(), input.data(), &length, out.data());
  bool intact = true;
  for (size_t j = capacity; j < out.size(); ++j) intact = intact && out[j] == byte_guard;
  return {rc, length, std::string(out.data(), capacity), intact};
}

struct Decoded {
  int rc;
  size_t length;
  std::u32string codepoints;  // the first `capacity` entries of the array
  bool guard_intact;
};

Decoded decode(const std::string &in, size_t capacity) {
  const std::vector<char> input(in.begin(), in.end());
  std::vector<uint32_t> out(capacity + guard_size, codepoint_guard);
  size_t length = capacity;
  const int rc = _kavo_punycode_decode(input.size(), input.data(), &length, out.data());
  bool intact = true;
  for (size_t j = capacity; j < out.size(); ++j) intact = intact && out[j] == codepoint_guard;
  return {rc, length, std::u32string(out.begin(), out.begin() + static_cast<ptrdiff_t>(capacity)),
          intact};
}

// The decoded prefix of an output array: `n` code points.
std::u32string first(const std::u32string &s, size_t n) { return s.substr(0, n); }

// RFC 3492 section 7.1. The outputs are printed there with the case of the
// mixed-case annotation (the "D" of sample I); this encoder writes digits in
// lower case only, so its output is compared with the digits lower-cased.
struct Sample {
  const char *name;
  std::u32string codepoints;
  std::string punycode;
};

const std::vector<Sample> &rfc3492_samples() {
  static const std::vector<Sample> samples = {
      {"A Arabic (Egyptian)",
       U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
       U"\u0628\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {"B Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"C Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
       "ihqwctvzc91f659drss3x8bo0yb"},
      {"D Czech",
       U"\u0050\u0072\u006F\u010D\u0070\u0072\u006F\u0073\u0074\u011B\u006E\u0065\u006D\u006C"
       U"\u0075\u0076\u00ED\u010D\u0065\u0073\u006B\u0079",
       "Proprostnemluvesky-uyb24dma41a"},
      {"E Hebrew",
       U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1"
       U"\u05E8\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
       "4dbcagdahymbxekheh6e0a7fei0b"},
      {"F Hindi (Devanagari)",
       U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F"
       U"\u094B\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939"
       U"\u0948\u0902",
       "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
      {"G Japanese (kanji and hiragana)",
       U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C"
       U"\u306A\u3044\u306E\u304B",
       "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
      {"H Korean (Hangul syllables)",
       U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774"
       U"\uD574\uD55C\uB2E4\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
       "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
      {"I Russian (Cyrillic)",
       U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433"
       U"\u043E\u0432\u043E\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
       "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
      {"J Spanish",
       U"\u0050\u006F\u0072\u0071\u0075\u00E9\u006E\u006F\u0070\u0075\u0065\u0064\u0065\u006E"
       U"\u0073\u0069\u006D\u0070\u006C\u0065\u006D\u0065\u006E\u0074\u0065\u0068\u0061\u0062"
       U"\u006C\u0061\u0072\u0065\u006E\u0045\u0073\u0070\u0061\u00F1\u006F\u006C",
       "PorqunopuedensimplementehablarenEspaol-fmd56a"},
      {"K Vietnamese",
       U"\u0054\u1EA1\u0069\u0073\u0061\u006F\u0068\u1ECD\u006B\u0068\u00F4\u006E\u0067\u0074"
       U"\u0068\u1EC3\u0063\u0068\u1EC9\u006E\u00F3\u0069\u0074\u0069\u1EBF\u006E\u0067\u0056"
       U"\u0069\u1EC7\u0074",
       "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
      {"L 3nenBgumikinpachisensei", U"\u0033\u5E74\u0042\u7D44\u91D1\u516B\u5148\u751F",
       "3B-ww4c5e180e575a65lsy2b"},
      {"M amuronamie-with-SUPER-MONKEYS",
       U"\u5B89\u5BA4\u5948\u7F8E\u6075\u002D\u0077\u0069\u0074\u0068\u002D\u0053\u0055\u0050"
       U"\u0045\u0052\u002D\u004D\u004F\u004E\u004B\u0045\u0059\u0053",
       "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
      {"N Hello-Another-Way-sorezorenobasho",
       U"\u0048\u0065\u006C\u006C\u006F\u002D\u0041\u006E\u006F\u0074\u0068\u0065\u0072\u002D"
       U"\u0057\u0061\u0079\u002D\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
       "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
      {"O hitotsuyanenoshita2", U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B\u0032",
       "2-u9tlzr9756bt3uc0v"},
      {"P MajideKoisuru5byoumae",
       U"\u004D\u0061\u006A\u0069\u3067\u004B\u006F\u0069\u3059\u308B\u0035\u79D2\u524D",
       "MajiKoi5-783gue6qz075azm5e"},
      {"Q pafiiderunba", U"\u30D1\u30D5\u30A3\u30FC\u0064\u0065\u30EB\u30F3\u30D0",
       "de-jg4avhby1noc0d"},
      {"R sonosupiidode", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
      {"S -> $1.00 <-",
       U"\u002D\u003E\u0020\u0024\u0031\u002E\u0030\u0030\u0020\u003C\u002D", "-> $1.00 <--"},
  };
  return samples;
}

// The RFC's output as this encoder writes it: the digits after the last
// delimiter lower-cased, the basic code points before it as they are.
std::string lower_digits(const std::string &punycode) {
  std::string s = punycode;
  const size_t delim = s.rfind('-');
  for (size_t j = delim == std::string::npos ? 0 : delim + 1; j < s.size(); ++j)
    s[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[j])));
  return s;
}

TEST(PunycodeSamples, EncodeToTheRfcOutputWithExactCapacity) {
  for (const Sample &s : rfc3492_samples()) {
    const std::string want = lower_digits(s.punycode);
    const Encoded e = encode(s.codepoints, want.size());
    EXPECT_EQ(e.rc, KAVO_OK) << s.name << ' ' << hex(s.codepoints) << ' ' << code_name(e.rc);
    EXPECT_EQ(e.length, want.size()) << s.name;
    EXPECT_EQ(e.bytes, want) << s.name << ": got " << hex(e.bytes) << " want " << hex(want);
    EXPECT_TRUE(e.guard_intact) << s.name;

    // One byte less does not fit, and the length argument keeps its value.
    const Encoded short_by_one = encode(s.codepoints, want.size() - 1);
    EXPECT_EQ(short_by_one.rc, KAVO_PUNYCODE_BIG_OUTPUT) << s.name << ' ' << code_name(short_by_one.rc);
    EXPECT_EQ(short_by_one.length, want.size() - 1) << s.name;
    EXPECT_TRUE(short_by_one.guard_intact) << s.name;
  }
}

TEST(PunycodeSamples, DecodeBackToTheCodePointsWithExactCapacity) {
  for (const Sample &s : rfc3492_samples()) {
    if (s.punycode == "-> $1.00 <--") {
      // Space, "<", ">", "$" and "." are outside the decoder's alphabet.
      const Decoded d = decode(s.punycode, 64);
      EXPECT_EQ(d.rc, KAVO_PUNYCODE_BAD_INPUT) << s.name << ' ' << code_name(d.rc);
      EXPECT_EQ(d.length, 64u);
      EXPECT_EQ(d.codepoints, std::u32string(64, codepoint_guard)) << "output touched";
      continue;
    }
    // As printed (case-flag upper case included) and as this encoder writes it.
    for (const std::string &in : {s.punycode, lower_digits(s.punycode)}) {
      const size_t n = s.codepoints.size();
      const Decoded d = decode(in, n);
      EXPECT_EQ(d.rc, KAVO_OK) << s.name << ' ' << hex(in) << ' ' << code_name(d.rc);
      EXPECT_EQ(d.length, n) << s.name;
      EXPECT_EQ(d.codepoints, s.codepoints)
          << s.name << ": got " << hex(d.codepoints) << " want " << hex(s.codepoints);
      EXPECT_TRUE(d.guard_intact) << s.name;

      const Decoded short_by_one = decode(in, n - 1);
      EXPECT_EQ(short_by_one.rc, KAVO_PUNYCODE_BIG_OUTPUT) << s.name << ' ' << code_name(short_by_one.rc);
      EXPECT_EQ(short_by_one.length, n - 1) << s.name;
      EXPECT_TRUE(short_by_one.guard_intact) << s.name;
    }
  }
}

TEST(PunycodeEncode, EdgeCases) {
  struct Case {
    std::u32string in;
    size_t capacity;
    int rc;
    std::string out;  // expected bytes on success
  };
  const Case cases[] = {
      // Empty input: nothing written, length 0, even with no room at all.
      {U"", 0, KAVO_OK, ""},
      {U"", 10, KAVO_OK, ""},
      // "_" is an ordinary basic code point.
      {U"_\u00FC", 5, KAVO_OK, "_-eha"},
      {U"\u00E4_x", 6, KAVO_OK, "_x-uia"},
      {U"\u00FC", 3, KAVO_OK, "tda"},
      {U"\u00FC", 2, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {U"\u00FC", 0, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      // Basic code points need room for the delimiter behind them.
      {U"-> $1.00 <-", 12, KAVO_OK, "-> $1.00 <--"},
      {U"-> $1.00 <-", 11, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {U"a", 2, KAVO_OK, "a-"},
      {U"a", 1, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      {U"A\u00FC", 5, KAVO_OK, "A-eha"},
      // Only the high surrogates are refused; the low ones are encoded.
      {std::u32string(1, 0xD800), 16, KAVO_PUNYCODE_BAD_INPUT, ""},
      {std::u32string(1, 0xDBFF), 16, KAVO_PUNYCODE_BAD_INPUT, ""},
      {std::u32string(1, 0xDC00), 16, KAVO_OK, "r49b"},
      {std::u32string(1, 0xDFFF), 16, KAVO_OK, "zy0c"},
      {std::u32string(1, 0x10FFFF), 16, KAVO_OK, "dn32g"},
      {std::u32string(1, 0x110000), 16, KAVO_PUNYCODE_BAD_INPUT, ""},
      {std::u32string(1, 0xFFFFFFFF), 16, KAVO_PUNYCODE_BAD_INPUT, ""},
      {U"\u00FC" + std::u32string(1, 0x110000), 16, KAVO_PUNYCODE_BAD_INPUT, ""},
  };
  for (const Case &c : cases) {
    const Encoded e = encode(c.in, c.capacity);
    EXPECT_EQ(e.rc, c.rc) << hex(c.in) << " capacity " << c.capacity << ": got "
                          << code_name(e.rc) << " want " << code_name(c.rc);
    EXPECT_TRUE(e.guard_intact) << hex(c.in);
    if (c.rc == KAVO_OK) {
      EXPECT_EQ(e.length, c.out.size()) << hex(c.in);
      EXPECT_EQ(e.bytes.substr(0, e.length), c.out)
          << hex(c.in) << ": got " << hex(e.bytes) << " want " << hex(c.out);
    } else {
      EXPECT_EQ(e.length, c.capacity) << hex(c.in) << ": length changed on failure";
    }
  }
}

TEST(PunycodeEncode, EmptyInputNeedsNoBuffers) {
  size_t length = 0;
  EXPECT_EQ(_kavo_punycode_encode(0, nullptr, &length, nullptr), KAVO_OK);
  EXPECT_EQ(length, 0u);
}

TEST(PunycodeEncode, BadCodePointAfterBasicOnesKeepsLength) {
  const Encoded e = encode(U"ab" + std::u32string(1, 0xD800) + U"c", 8);
  EXPECT_EQ(e.rc, KAVO_PUNYCODE_BAD_INPUT) << code_name(e.rc);
  EXPECT_EQ(e.length, 8u);
  EXPECT_EQ(e.bytes.substr(0, 2), "ab");  // stored before the bad one was met
  EXPECT_TRUE(e.guard_intact);
}

TEST(PunycodeEncode, DeltaOverflowIsReported) {
  // 4000 basic code points, then one code point x: delta reaches
  // (x - 128) * 4001 + 4000 before x is written.
  constexpr uint64_t max_u32 = 0xFFFFFFFF;
  constexpr uint32_t largest_step = static_cast<uint32_t>(max_u32 / 4001);  // (x - 128) still fits
  static_assert(uint64_t{largest_step} * 4001 + 4000 > max_u32);
  const std::u32string basic(4000, U'a');
  struct Case {
    uint32_t x;
    int rc;
  };
  const Case cases[] = {
      {largest_step + 128 + 1, KAVO_PUNYCODE_OVERFLOW},  // (m - n) * (h + 1) exceeds 32 bits
      {largest_step + 128, KAVO_PUNYCODE_OVERFLOW},      // a later increment of delta wraps
      {0x10000, KAVO_OK},
  };
  for (const Case &c : cases) {
    const Encoded e = encode(basic + std::u32string(1, c.x), 8000);
    EXPECT_EQ(e.rc, c.rc) << std::hex << c.x << ' ' << code_name(e.rc);
    if (c.rc != KAVO_OK) {
      EXPECT_EQ(e.length, 8000u);
    }
    EXPECT_TRUE(e.guard_intact);
  }
}

// Delta may reach exactly 0xFFFFFFFF: RFC 3492 section 6.3 fails only when
// it would exceed maxint. A long input (thousands of basic code points, then
// 21 others) takes the encoder's general path. Its first non-basic code point
// m stands after `before` of the `basic` basic code points, so delta reaches
// (m - 128) * (basic + 1) + before when m is written: through the increments
// for the basic code points before it, or through the step to m when there
// are none. The encoding of the first decodes back.
TEST(PunycodeEncode, DeltaMayReachTheLargest32BitValue) {
  constexpr uint64_t max_u32 = 0xFFFFFFFF;
  struct Case {
    uint32_t basic;
    uint32_t before;
    uint64_t reached;
    int rc;
  };
  const Case cases[] = {
      {4000, 1822, max_u32, KAVO_OK},                    // at the last increment
      {4000, 1823, max_u32 + 1, KAVO_PUNYCODE_OVERFLOW},  // one increment more
      {4368, 0, max_u32, KAVO_OK},                       // at the step: 4369 * 0xF000F
      {4095, 0, max_u32 + 1, KAVO_PUNYCODE_OVERFLOW},     // at the step: 4096 * 0x100000
  };
  constexpr size_t capacity = 8000;
  for (const Case &c : cases) {
    ASSERT_EQ((c.reached - c.before) % (c.basic + 1), 0u) << c.basic << ' ' << c.before;
    const auto m = static_cast<char32_t>(128 + (c.reached - c.before) / (c.basic + 1));
    std::u32string in =
        std::u32string(c.before, U'a') + m + std::u32string(c.basic - c.before, U'a');
    for (char32_t j = 1; j <= 20; ++j) in += m + j;
    const std::string shown = hex(std::u32string(1, m)) + " after " + std::to_string(c.before) +
                              " of " + std::to_string(c.basic) + " \"a\", then " +
                              hex(in.substr(c.basic + 1));
    const Encoded e = encode(in, capacity);
    EXPECT_EQ(e.rc, c.rc) << shown << ": got " << code_name(e.rc) << ", want " << code_name(c.rc);
    EXPECT_TRUE(e.guard_intact) << shown;
    if (e.rc != KAVO_OK) {
      EXPECT_EQ(e.length, capacity) << shown;
      continue;
    }
    const Decoded d = decode(e.bytes.substr(0, e.length), in.size());
    EXPECT_EQ(d.rc, KAVO_OK) << shown << ": decoding " << e.bytes.substr(0, e.length) << " gave "
                             << code_name(d.rc);
    EXPECT_EQ(first(d.codepoints, d.length), in) << shown << ": decoded " << hex(d.codepoints);
  }
}

TEST(PunycodeEncode, InputLongerThan32BitsIsRefusedUnread) {
  if constexpr (sizeof(size_t) > 4) {
    const uint32_t one = 0xFC;
    char out[4] = {byte_guard, byte_guard, byte_guard, byte_guard};
    size_t length = sizeof out;
    const size_t too_long = size_t{0xFFFFFFFF} + 1;
    EXPECT_EQ(_kavo_punycode_encode(too_long, &one, &length, out), KAVO_PUNYCODE_OVERFLOW);
    EXPECT_EQ(length, sizeof out);
    EXPECT_EQ(std::string(out, 4), std::string(4, byte_guard));
  }
}

TEST(PunycodeDecode, EdgeCases) {
  struct Case {
    std::string in;
    size_t capacity;
    int rc;
    std::u32string out;  // expected code points on success
  };
  const Case cases[] = {
      {"", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      // Digits are read without regard to case; "_" is digit 0 like "a".
      {"tda", 63, KAVO_OK, U"\u00FC"},
      {"TDA", 63, KAVO_OK, U"\u00FC"},
      {"tDa", 63, KAVO_OK, U"\u00FC"},
      {"tea", 63, KAVO_OK, U"\u011F"},
      {"te_", 63, KAVO_OK, U"\u011F"},
      {"_-eha", 63, KAVO_OK, U"_\u00FC"},
      {"_x-uia", 63, KAVO_OK, U"\u00E4_x"},
      {"a", 63, KAVO_OK, U"\u0080"},
      {"a", 1, KAVO_OK, U"\u0080"},
      {"a", 0, KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"9", 63, KAVO_PUNYCODE_BAD_INPUT, U""},  // the integer is cut short
      // The delimiter may be neither first nor last.
      {"-", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"-tda", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"abc-", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"a-", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"a--", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"a--yka", 63, KAVO_OK, U"a-\u00FC"},
      // Bytes outside letters, digits, "-" and "_".
      {"t da", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"t.da", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"a-t~a", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"t\x80" "da", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"\xFF", 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      {std::string("t\0da", 4), 63, KAVO_PUNYCODE_BAD_INPUT, U""},
      // Refused and accepted values.
      {"9999z", 63, KAVO_PUNYCODE_BAD_INPUT, U""},  // above U+10FFFF
      {"9z9b", 63, KAVO_PUNYCODE_BAD_INPUT, U""},   // U+DB63, a high surrogate
      {"r49b", 63, KAVO_OK, std::u32string(1, 0xDC00)},  // a low surrogate passes
      {"dn32g", 63, KAVO_OK, U"\U0010FFFF"},
      {"99999999", 63, KAVO_PUNYCODE_OVERFLOW, U""},
      {std::string(100, '9'), 63, KAVO_PUNYCODE_OVERFLOW, U""},
      // Capacity: the basic part plus at least one more code point must fit.
      {"Proprostnemluvesky-uyb24dma41a", 22, KAVO_OK,
       U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky"},
      {"Proprostnemluvesky-uyb24dma41a", 21, KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"Proprostnemluvesky-uyb24dma41a", 18, KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"Proprostnemluvesky-uyb24dma41a", 0, KAVO_PUNYCODE_BIG_OUTPUT, U""},
      // Over-long Punycode: each "a" after the first inserts one more U+0080.
      {std::string(64, 'a'), 63, KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {std::string(63, 'a'), 63, KAVO_OK, std::u32string(63, 0x80)},
      {std::string(100000, 'b') + "-tda", 63, KAVO_PUNYCODE_BIG_OUTPUT, U""},
  };
  for (const Case &c : cases) {
    const Decoded d = decode(c.in, c.capacity);
    EXPECT_EQ(d.rc, c.rc) << hex(c.in.substr(0, 64)) << " capacity " << c.capacity << ": got "
                          << code_name(d.rc) << " want " << code_name(c.rc);
    EXPECT_TRUE(d.guard_intact) << hex(c.in.substr(0, 64));
    if (c.rc == KAVO_OK) {
      EXPECT_EQ(d.length, c.out.size()) << hex(c.in);
      EXPECT_EQ(first(d.codepoints, d.length), c.out)
          << hex(c.in) << ": got " << hex(first(d.codepoints, d.length)) << " want "
          << hex(c.out);
    } else {
      EXPECT_EQ(d.length, c.capacity) << hex(c.in.substr(0, 64)) << ": length changed on failure";
    }
  }
}

TEST(PunycodeDecode, FailureBeforeDecodingLeavesOutputUntouched) {
  // Refused bytes, a misplaced delimiter and a basic part that fills the
  // capacity are all found before anything is written.
  for (const std::string in : {"", "t da", "-tda", "abc-", "Proprostnemluvesky-uyb24dma41a"}) {
    const Decoded d = decode(in, 18);
    EXPECT_NE(d.rc, KAVO_OK) << hex(in);
    EXPECT_EQ(d.codepoints, std::u32string(18, codepoint_guard)) << hex(in);
  }
}

TEST(PunycodeDecode, FailureAfterBasicPartKeepsWhatWasWritten) {
  // Room for the 18 basic code points and two insertions: the basic part and
  // the insertions made so far are in the array, the length is unchanged.
  const Decoded d = decode("Proprostnemluvesky-uyb24dma41a", 21);
  ASSERT_EQ(d.rc, KAVO_PUNYCODE_BIG_OUTPUT) << code_name(d.rc);
  EXPECT_EQ(d.length, 21u);
  EXPECT_EQ(d.codepoints.substr(0, 3), U"Pro");
  EXPECT_TRUE(d.guard_intact);
}

TEST(PunycodeDecode, CapacityAbove32BitsIsClamped) {
  // Only the code points produced are written, however large the capacity.
  std::vector<uint32_t> out(4, codepoint_guard);
  size_t length = SIZE_MAX;
  ASSERT_EQ(_kavo_punycode_decode(3, "tda", &length, out.data()), KAVO_OK);
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(out[0], 0xFCu);
  EXPECT_EQ(out[1], codepoint_guard);
}

TEST(PunycodeRoundTrip, EncodedLabelsDecodeBack) {
  const std::u32string labels[] = {
      U"\u00FC",
      U"b\u00FCcher",
      U"\u00DF\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC",
      std::u32string(1, 0xDC00),
      std::u32string(1, 0x10FFFF),
      U"\U0001F600\U0001F601x\U0001F602",
      U"mixed-Case-\u0436\u0416",
      std::u32string(63, 0x4E00),
      // Longer than any label of a name: decoded in place in the caller's
      // array, encoded without the position set of short labels.
      [] {
        std::u32string s;
        for (char32_t j = 0; j < 300; ++j)
          s += j % 3 == 0 ? U'a' + j % 26 : 0x4E00 + (j * 7919) % 997;
        return s;
      }(),
      std::u32string(65, 0x10FFFF) + U"z",
  };
  for (const std::u32string &label : labels) {
    const Encoded e = encode(label, 4096);
    ASSERT_EQ(e.rc, KAVO_OK) << hex(label) << ' ' << code_name(e.rc);
    const Decoded d = decode(e.bytes.substr(0, e.length), label.size());
    EXPECT_EQ(d.rc, KAVO_OK) << hex(label) << ' ' << code_name(d.rc);
    EXPECT_EQ(first(d.codepoints, d.length), label)
        << hex(e.bytes.substr(0, e.length)) << ": got " << hex(first(d.codepoints, d.length))
        << " want " << hex(label);
  }
}

TEST(PunycodeSymbols, InternalNameIsTheEncoder) {
  // The hidden second name is the same function.
  EXPECT_EQ(reinterpret_cast<void *>(&_kavo_punycode_encode_internal),
            reinterpret_cast<void *>(&_kavo_punycode_encode));
}

}  // namespace
