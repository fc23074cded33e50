// Inputs of hostile size through every entry point: names of megabytes, a
// million dots, labels of a million code points, and labels built to make a
// careless check revisit the whole label at every position. Each returns its
// code; none may crash or take time out of proportion to the input (which
// bench/hostile_bench.cpp shows; alloc_failure_test.cpp checks the memory).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using kavo_test::code_name;
using kavo_test::utf8;

constexpr size_t big = size_t{1} << 20;

std::u32string repeat(std::u32string_view unit, size_t total) {
  std::u32string s;
  s.reserve(total + unit.size());
  while (s.size() < total) s += unit;
  return s;
}

// Every entry point, with its result code only.
struct codes {
  int lookup_tr46, lookup_tr46_transitional, lookup_no_tr46, lookup_no_tr46_nfc, lookup_raw;
  int reg;     // registration of the input as U-label
  int reg_nfc;  // the same with KAVO_NORMALIZE_NFC, as kavo_register_ul always asks
  int to_unicode;
};

// UTS #46 alone, which tests no length without KAVO_VERIFY_DNS_LENGTH: the
// lookup under KAVO_URL and with KAVO_VERIFY_DNS_LENGTH added, and the label
// error of the display form (which tests no length) under KAVO_URL and in
// the default mode.
struct uts46_codes {
  int url, url_verify;
  int display_url, display;
};

struct hostile_case {
  const char *what;
  std::u32string input;
  codes expected;
  uts46_codes uts46;
};

std::vector<hostile_case> cases() {
  const int OK = KAVO_OK, BIG_DOMAIN = KAVO_TOO_BIG_DOMAIN, BIG_LABEL = KAVO_TOO_BIG_LABEL,
            BIG_OUTPUT = KAVO_PUNYCODE_BIG_OUTPUT;
  std::u32string alabel_digits = U"xn--" + std::u32string(big, U'a');
  return {
      // TR46 counts the mapped domain first; without it the labels fit and
      // the whole name does not.
      {"2 MB of 36-letter labels", repeat(U"abcdefghijklmnopqrstuvwxyz0123456789.", 2 * big),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_LABEL, BIG_LABEL, BIG_DOMAIN},
       {OK, BIG_DOMAIN, OK, OK}},
      {"a million dots", std::u32string(big, U'.'),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_LABEL, BIG_LABEL, BIG_DOMAIN},
       {OK, BIG_DOMAIN, OK, OK}},
      {"a million ideographic full stops", std::u32string(big, U'\u3002'),
       {BIG_DOMAIN, BIG_DOMAIN, KAVO_DISALLOWED, KAVO_DISALLOWED, KAVO_DISALLOWED,
        KAVO_DISALLOWED, KAVO_DISALLOWED, BIG_LABEL},
       {OK, BIG_DOMAIN, OK, OK}},
      {"an ASCII label of a million letters", std::u32string(big, U'a'),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_LABEL, BIG_LABEL, BIG_LABEL, BIG_LABEL, BIG_LABEL, BIG_LABEL},
       {OK, BIG_DOMAIN, OK, OK}},
      {"a U-label of a million code points", std::u32string(big, U'\u00FC'),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      {"a U-label of a million 4-byte code points", std::u32string(big, U'\U00020000'),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      {"an A-label with a million digits", alabel_digits,
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL, BIG_LABEL, BIG_LABEL, BIG_OUTPUT},
       {BIG_OUTPUT, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT}},
      // The CONTEXTO rule of U+30FB looks for a Japanese letter anywhere in
      // the label; here the only one is last.
      {"a million katakana middle dots, then katakana",
       std::u32string(big, U'\u30FB') + U"\u30A2",
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      // The rule of U+0660 looks for Extended Arabic-Indic digits anywhere.
      {"alef and a million Arabic-Indic digits", U"\u0627" + std::u32string(big, U'\u0660'),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      // Each ZERO WIDTH NON-JOINER looks for joining letters on both sides.
      {"beh and ZWNJ repeated", repeat(U"\u0628\u200C", big) + U"\u0628",
       {BIG_DOMAIN, BIG_DOMAIN, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_OUTPUT, BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      // A million combining marks out of canonical order behind one letter.
      {"a letter and a million combining marks", U"a" + repeat(U"\u0301\u0316", big),
       {BIG_DOMAIN, BIG_DOMAIN, KAVO_NOT_NFC, BIG_OUTPUT, KAVO_NOT_NFC, KAVO_NOT_NFC, BIG_OUTPUT,
        BIG_LABEL},
       {BIG_OUTPUT, BIG_DOMAIN, OK, OK}},
      // A million labels of one letter; a million characters that mapping
      // drops, leaving the empty name (UTS #46 alone refuses it).
      {"a million labels", repeat(U"a.", 2 * big),
       {BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_DOMAIN, BIG_LABEL, BIG_LABEL, BIG_DOMAIN},
       {OK, BIG_DOMAIN, OK, OK}},
      {"a million soft hyphens", std::u32string(big, U'\u00AD'),
       {OK, OK, KAVO_DISALLOWED, KAVO_DISALLOWED, KAVO_DISALLOWED, KAVO_DISALLOWED, KAVO_DISALLOWED,
        BIG_LABEL},
       {KAVO_EMPTY_LABEL, KAVO_EMPTY_LABEL, OK, OK}},
  };
}

// Whether a conversion stored want (null: nothing) in out, which it
// releases. A failure message names what it got, cut short.
template <class Char>
::testing::AssertionResult stores(Char *out, const char *want) {
  const kavo_test::kavo_ptr<Char> hold(out);
  if (out == nullptr && want == nullptr) return ::testing::AssertionSuccess();
  if (out == nullptr) return ::testing::AssertionFailure() << "stored nothing";
  const std::string got = reinterpret_cast<const char *>(out);
  if (want == nullptr)
    return ::testing::AssertionFailure() << "stored " << got.size() << " bytes on failure";
  if (got != want)
    return ::testing::AssertionFailure() << "stored " << kavo_test::hex(got.substr(0, 32))
                                         << "... (" << got.size() << " bytes)";
  return ::testing::AssertionSuccess();
}

std::vector<uint32_t> zero_terminated(const std::u32string &s) {
  std::vector<uint32_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

// One test per input, so that they can run side by side.
constexpr int case_count = 13;

class HostileInput : public ::testing::TestWithParam<int> {};

TEST_P(HostileInput, EveryEntryPointReturnsItsCode) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  const auto all = cases();
  ASSERT_EQ(all.size(), size_t{case_count});
  {
    const hostile_case &c = all[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    const std::string u8 = utf8(c.input);
    const auto *b = reinterpret_cast<const uint8_t *>(u8.c_str());
    const std::vector<uint32_t> cps = zero_terminated(c.input);
    const codes &x = c.expected;
    // Lookup: every form gives the UTF-8 lookup's code.
    struct lookup_mode {
      int flags, code;
    };
    const lookup_mode modes[] = {{0, x.lookup_tr46},
                                 {KAVO_TRANSITIONAL, x.lookup_tr46_transitional},
                                 {KAVO_NO_TR46, x.lookup_no_tr46},
                                 {KAVO_NO_TR46 | KAVO_NORMALIZE_NFC, x.lookup_no_tr46_nfc},
                                 {KAVO_NO_TR46 | KAVO_NO_ALABEL_ROUNDTRIP, x.lookup_raw}};
    for (auto [flags, code] : modes) {
      SCOPED_TRACE("flags " + std::to_string(flags));
      // Only the empty name (what is left of soft hyphens) passes: each
      // form stores it, every failure stores nothing.
      const char *stored = code == KAVO_OK ? "" : nullptr;
      uint8_t *o8 = nullptr;
      EXPECT_EQ(code_name(kavo_lookup_u8(b, &o8, flags)), code_name(code));
      EXPECT_TRUE(stores(o8, stored));
      char *o = nullptr;
      EXPECT_EQ(code_name(kavo_to_ascii_8z(u8.c_str(), &o, flags)), code_name(code));
      EXPECT_TRUE(stores(std::exchange(o, nullptr), stored));
      EXPECT_EQ(code_name(kavo_to_ascii_4z(cps.data(), &o, flags)), code_name(code));
      EXPECT_TRUE(stores(std::exchange(o, nullptr), stored));
      EXPECT_EQ(code_name(kavo_to_ascii_4i_alloc(cps.data(), c.input.size(), &o, flags)),
                code_name(code));
      EXPECT_TRUE(stores(o, stored));
      char buf[64];
      EXPECT_EQ(code_name(kavo_to_ascii_4i(cps.data(), c.input.size(), buf, flags)), code_name(code));
    }
    // UTS #46 alone: the lookup, into a buffer too, and the display form,
    // also without its output. Every name that passes here is ASCII: the
    // display form shows it as the lookup gives it.
    const uts46_codes &y = c.uts46;
    struct display_mode {
      int flags, label_error;
    };
    std::string shown_url;
    for (auto [flags, label_error] :
         {display_mode{KAVO_URL, y.display_url}, display_mode{0, y.display}}) {
      SCOPED_TRACE("display, flags " + std::to_string(flags));
      uint8_t *shown = nullptr;
      int error = 1;
      EXPECT_EQ(code_name(kavo_to_unicode_display_u8(b, &shown, flags, &error)), "KAVO_OK");
      const kavo_test::kavo_ptr<uint8_t> hold(shown);
      EXPECT_EQ(code_name(error), code_name(label_error));
      ASSERT_NE(shown, nullptr);
      if (flags == KAVO_URL) shown_url = reinterpret_cast<const char *>(shown);
      error = 1;
      EXPECT_EQ(code_name(kavo_to_unicode_display_u8(b, nullptr, flags, &error)), "KAVO_OK");
      EXPECT_EQ(code_name(error), code_name(label_error));
    }
    for (auto [flags, code] : {lookup_mode{KAVO_URL, y.url},
                               lookup_mode{KAVO_URL | KAVO_VERIFY_DNS_LENGTH, y.url_verify}}) {
      SCOPED_TRACE("flags " + std::to_string(flags));
      uint8_t *o8 = nullptr;
      EXPECT_EQ(code_name(kavo_lookup_u8(b, &o8, flags)), code_name(code));
      EXPECT_TRUE(stores(o8, code == KAVO_OK ? shown_url.c_str() : nullptr));
      EXPECT_EQ(code_name(kavo_lookup_u8(b, nullptr, flags)), code_name(code));
      // Every name that passes is longer than the buffer.
      std::vector<uint8_t> buf(KAVO_LOOKUP_BUF_SIZE + 16, 0xA5);
      EXPECT_EQ(code_name(kavo_lookup_u8_buf(b, buf.data(), KAVO_LOOKUP_BUF_SIZE, flags)),
                code_name(code == KAVO_OK ? KAVO_TOO_BIG_DOMAIN : code));
      EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xA5), std::ssize(buf)) << "buffer written";
    }
    // The locale forms add KAVO_NORMALIZE_NFC.
    char *o = nullptr;
    EXPECT_EQ(code_name(kavo_lookup_ul(u8.c_str(), &o, KAVO_NO_TR46)), code_name(x.lookup_no_tr46_nfc));
    EXPECT_EQ(code_name(kavo_to_ascii_lz(u8.c_str(), &o, 0)), code_name(x.lookup_tr46));
    EXPECT_TRUE(stores(std::exchange(o, nullptr), x.lookup_tr46 == KAVO_OK ? "" : nullptr));
    EXPECT_EQ(code_name(kavo_register_u8(u8.c_str(), nullptr, &o, 0)), code_name(x.reg));
    EXPECT_EQ(code_name(kavo_register_u8(u8.c_str(), nullptr, &o, KAVO_NORMALIZE_NFC)),
              code_name(x.reg_nfc));
    EXPECT_EQ(code_name(kavo_register_ul(u8.c_str(), nullptr, &o, 0)), code_name(x.reg_nfc));
    // An A-label longer than 63 bytes is refused before anything else.
    EXPECT_EQ(code_name(kavo_register_u8(nullptr, u8.c_str(), &o, 0)), code_name(KAVO_TOO_BIG_LABEL));
    EXPECT_EQ(code_name(kavo_register_ul(nullptr, u8.c_str(), &o, 0)), code_name(KAVO_TOO_BIG_LABEL));
    EXPECT_EQ(code_name(kavo_register_u8(u8.c_str(), u8.c_str(), &o, 0)),
              code_name(KAVO_TOO_BIG_LABEL));
    EXPECT_EQ(o, nullptr);
    uint32_t *o32 = nullptr;
    EXPECT_EQ(code_name(kavo_to_unicode_8z4z(u8.c_str(), &o32, 0)), code_name(x.to_unicode));
    EXPECT_EQ(code_name(kavo_to_unicode_4z4z(cps.data(), &o32, 0)), code_name(x.to_unicode));
    EXPECT_EQ(o32, nullptr);
    uint32_t out[256];
    size_t len = 256;
    EXPECT_EQ(code_name(kavo_to_unicode_44i(cps.data(), c.input.size(), out, &len, 0)),
              code_name(x.to_unicode));
    EXPECT_EQ(len, 256u);
    EXPECT_EQ(code_name(kavo_to_unicode_8z8z(u8.c_str(), &o, 0)), code_name(x.to_unicode));
    EXPECT_EQ(code_name(kavo_to_unicode_8zlz(u8.c_str(), &o, 0)), code_name(x.to_unicode));
    EXPECT_EQ(code_name(kavo_to_unicode_lzlz(u8.c_str(), &o, 0)), code_name(x.to_unicode));
    EXPECT_EQ(o, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(HostileSizes, HostileInput, ::testing::Range(0, case_count));

// The Punycode codec on a million code points or bytes, with the capacities
// its callers give (59 bytes, 63 code points) and with room for everything.
TEST(HostileSizes, PunycodeWithLabelCapacities) {
  std::vector<uint32_t> cps(big, 0xFC);
  char out[59];
  size_t len = sizeof out;
  EXPECT_EQ(code_name(_kavo_punycode_encode(cps.size(), cps.data(), &len, out)),
            code_name(KAVO_PUNYCODE_BIG_OUTPUT));
  EXPECT_EQ(len, sizeof out);
  std::vector<uint32_t> ascii(big, 'a');
  EXPECT_EQ(code_name(_kavo_punycode_encode(ascii.size(), ascii.data(), &len, out)),
            code_name(KAVO_PUNYCODE_BIG_OUTPUT));

  std::string digits(big, 'a');
  uint32_t decoded[63];
  size_t dlen = 63;
  EXPECT_EQ(code_name(_kavo_punycode_decode(digits.size(), digits.data(), &dlen, decoded)),
            code_name(KAVO_PUNYCODE_BIG_OUTPUT));
  std::string basic = std::string(big, 'b') + "-a";
  EXPECT_EQ(code_name(_kavo_punycode_decode(basic.size(), basic.data(), &dlen, decoded)),
            code_name(KAVO_PUNYCODE_BIG_OUTPUT));
  std::string bad = std::string(big, 'b') + " ";
  EXPECT_EQ(code_name(_kavo_punycode_decode(bad.size(), bad.data(), &dlen, decoded)),
            code_name(KAVO_PUNYCODE_BAD_INPUT));
  EXPECT_EQ(dlen, 63u);
}

}  // namespace
