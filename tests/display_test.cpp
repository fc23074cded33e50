// To Unicode for display, validated (kavo_to_unicode_display_u8): null
// pointers, ill-formed UTF-8 as the one failure of the call itself (beside
// flags and memory), the lengths it does not test, and the property that a
// form shown without label error stands for the name: looked up again it
// gives what the input gives.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lookup_reference.h"
#include "test_util.h"

namespace {

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::kavo_ptr;
using kavo_test::utf8;

#if defined(KAVO_UTS46) && defined(kavo_to_unicode_display_u8)

constexpr int url = KAVO_URL;
constexpr int uts46 = KAVO_UTS46;
constexpr int transitional = KAVO_TRANSITIONAL;
constexpr int std3 = KAVO_USE_STD3_ASCII_RULES;

// What no call may store: outputs start with it and keep it on failure.
uint8_t unwritten_byte;
uint8_t *const unwritten = &unwritten_byte;
constexpr int unwritten_error = 0x5E17;

const uint8_t *bytes(const char *s) { return reinterpret_cast<const uint8_t *>(s); }

std::string flags_text(int flags) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(flags));
  return buf;
}

// The display form and label error of in under flags (the call must succeed).
struct shown_form {
  std::string text;
  int label_error;
};
shown_form show(const std::string &in, int flags) {
  uint8_t *out = nullptr;
  int label_error = unwritten_error;
  const int rc = kavo_to_unicode_display_u8(bytes(in.c_str()), &out, flags, &label_error);
  const kavo_ptr<uint8_t> hold(out);
  EXPECT_EQ(rc, KAVO_OK) << hex(in) << " flags " << flags_text(flags) << ": " << code_name(rc);
  return {out ? reinterpret_cast<const char *>(out) : "(nothing)", label_error};
}

struct looked_up {
  int rc;
  std::string name;
  bool operator==(const looked_up &) const = default;
};
looked_up lookup(const std::string &in, int flags) {
  uint8_t *out = nullptr;
  const int rc = kavo_lookup_u8(bytes(in.c_str()), &out, flags);
  const kavo_ptr<uint8_t> hold(out);
  return {rc, out ? reinterpret_cast<const char *>(out) : ""};
}
std::string shown(const looked_up &r) {
  return r.rc == KAVO_OK ? "\"" + r.name + "\"" : code_name(r.rc);
}

// A null src stores a null form and no label error, whatever the flags; null
// outputs are left alone, the code is still the call's; contradictory flags
// store nothing.
TEST(Display, NullPointers) {
  struct null_case {
    const char *src;
    bool dst, label_error;  // whether the call gets them
    int flags;
    int code;
    bool stores;  // a form and a label error, null and 0 for a null src
  };
  const int bad_flags = KAVO_UTS46 | KAVO_NO_TR46;
  const null_case cases[] = {
      {nullptr, true, true, KAVO_URL, KAVO_OK, true},
      {nullptr, true, true, 0, KAVO_OK, true},
      {nullptr, true, true, bad_flags, KAVO_OK, true},
      {nullptr, false, true, KAVO_URL, KAVO_OK, true},
      {nullptr, true, false, KAVO_URL, KAVO_OK, true},
      {nullptr, false, false, KAVO_URL, KAVO_OK, false},
      {"B\u00FCcher.de", false, true, KAVO_URL, KAVO_OK, true},
      {"B\u00FCcher.de", true, false, KAVO_URL, KAVO_OK, true},
      {"B\u00FCcher.de", false, false, KAVO_URL, KAVO_OK, false},
      {"B\u00FCcher.de", true, true, bad_flags, KAVO_INVALID_FLAGS, false},
      {"B\u00FCcher.de", false, true, bad_flags, KAVO_INVALID_FLAGS, false},
      {"a\xFF", true, false, KAVO_URL, KAVO_ENCODING_ERROR, false},
      {"a\xFF", false, true, 0, KAVO_ENCODING_ERROR, false},
  };
  for (const null_case &c : cases) {
    uint8_t *out = unwritten;
    int label_error = unwritten_error;
    const int rc = kavo_to_unicode_display_u8(bytes(c.src), c.dst ? &out : nullptr, c.flags,
                                              c.label_error ? &label_error : nullptr);
    const kavo_ptr<uint8_t> hold(out == unwritten ? nullptr : out);
    const std::string what = std::string("src ") + (c.src ? hex(c.src) : "(null)") +
                             (c.dst ? "" : ", null dst") +
                             (c.label_error ? "" : ", null label_error") + ", flags " +
                             flags_text(c.flags);
    EXPECT_EQ(code_name(rc), code_name(c.code)) << what;
    if (c.stores && c.dst) {
      if (c.src) {
        EXPECT_STREQ(reinterpret_cast<const char *>(out), "b\u00FCcher.de") << what;
      } else {
        EXPECT_EQ(out, nullptr) << what;
      }
    } else {
      EXPECT_EQ(out, unwritten) << what;
    }
    EXPECT_EQ(label_error, c.stores && c.label_error ? KAVO_OK : unwritten_error) << what;
  }
}

// Ill-formed UTF-8 anywhere, also after a megabyte, behind a character that
// mapping disallows or drops, or inside an A-label, fails the call (display
// keeps disallowed characters for validation, so it reads on), stores
// nothing, and fails the lookup under the UTS #46 flags the same way.
TEST(Display, IllFormedUtf8FailsTheCall) {
  const std::string inputs[] = {
      "\xFF",
      "a.\xC3",
      "\xED\xA0\x80.com",        // a surrogate
      "\xC0\xAE",                // an overlong "."
      "\xF4\x90\x80\x80",        // above U+10FFFF
      "\xE2\x82" "a",            // a sequence cut short
      "xn--\x80",
      "\u2474\xFF",              // disallowed under the STD3 rules, then broken
      "_\xFF",                   // disallowed_STD3_valid, then broken
      "\u00AD\xFF",              // dropped by mapping, then broken
      std::string(1 << 20, 'a') + "\xFF",
      kavo_test::utf8(std::u32string(1 << 18, U'\u00FC')) + "\xC3",
      std::string(1 << 18, '\x80'),
  };
  for (const std::string &in : inputs)
    for (int flags : {0, url, uts46 | std3 | KAVO_VERIFY_DNS_LENGTH, uts46 | transitional, std3,
                      int{KAVO_NO_TR46}}) {
      const std::string what = hex(in.substr(0, 24)) + (in.size() > 24 ? "..." : "") + " (" +
                               std::to_string(in.size()) + " bytes), flags " + flags_text(flags);
      uint8_t *out = unwritten;
      int label_error = unwritten_error;
      EXPECT_EQ(code_name(kavo_to_unicode_display_u8(bytes(in.c_str()), &out, flags, &label_error)),
                code_name(KAVO_ENCODING_ERROR))
          << what;
      EXPECT_EQ(out, unwritten) << what;
      EXPECT_EQ(label_error, unwritten_error) << what;
      if (!(flags & KAVO_UTS46)) continue;
      out = unwritten;
      EXPECT_EQ(code_name(kavo_lookup_u8(bytes(in.c_str()), &out, flags)),
                code_name(KAVO_ENCODING_ERROR))
          << what;
      EXPECT_EQ(out, unwritten) << what;
      std::vector<uint8_t> buf(KAVO_LOOKUP_BUF_SIZE, 0xA5);
      EXPECT_EQ(code_name(kavo_lookup_u8_buf(bytes(in.c_str()), buf.data(), buf.size(), flags)),
                code_name(KAVO_ENCODING_ERROR))
          << what;
      EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xA5), std::ssize(buf)) << what;
    }
}

// The display form tests no length: a label of more than 63 bytes, or whose
// A-label would be, and a name of more than 253 bytes show in Unicode without
// label error in every mode (only VerifyDnsLength's empty labels count).
TEST(Display, LengthsAreNotTested) {
  const std::string a64(64, 'a');
  const std::string u64 = utf8(std::u32string(64, U'\u00FC'));
  const std::string u58 = utf8(std::u32string(58, U'\u00FC'));
  std::string long_name = "x";
  for (int i = 0; i < 10; ++i) long_name += "." + std::string(40, 'b');
  for (const std::string &in : {a64, u58, u64, long_name, a64 + ".de", "de." + u64})
    for (int flags : {0, url, uts46, uts46 | transitional}) {
      const shown_form s = show(in, flags);
      EXPECT_EQ(code_name(s.label_error), "KAVO_OK")
          << hex(in.substr(0, 16)) << "... (" << in.size() << " bytes), flags "
          << flags_text(flags);
      EXPECT_EQ(s.text, in) << "flags " << flags_text(flags);
    }
}

// A display form without label error stands for the name: under
// non-transitional UTS #46 (KAVO_URL, KAVO_UTS46) each of its labels is valid,
// so mapping and normalisation leave it alone, and an A-label shown decoded
// encodes back to the A-label the input's lookup gives. So the form looks up
// to the input's result (the same code when it fails: the lengths are the
// same on both sides without VerifyDnsLength), and shows again unchanged.
// (Transitional processing maps a decoded deviation again, and the default
// mode's KAVO_NO_TR46 maps nothing on lookup; neither is held to this.)
TEST(DisplayProperty, ValidatedFormLooksUpAsTheInput) {
  std::mt19937 rng(2021);
  int validated = 0, looked_up_ok = 0, with_alabels = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::string in = utf8(reference::random_name(rng, true));
    for (int flags : {url, uts46}) {
      const shown_form s = show(in, flags);
      if (s.label_error != KAVO_OK) continue;
      ++validated;
      std::string lower = in;
      for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower.find("xn--") != std::string::npos) ++with_alabels;
      const looked_up want = lookup(in, flags);
      const looked_up got = lookup(s.text, flags);
      if (want.rc == KAVO_OK) ++looked_up_ok;
      ASSERT_EQ(got, want) << "input " << hex(in) << " flags " << flags_text(flags)
                           << ": display form " << hex(s.text) << " looks up to " << shown(got)
                           << ", the input to " << shown(want);
      const shown_form again = show(s.text, flags);
      ASSERT_EQ(again.label_error, KAVO_OK) << hex(s.text) << " flags " << flags_text(flags);
      ASSERT_EQ(again.text, s.text) << hex(in) << " flags " << flags_text(flags);
    }
  }
  // The names reach both sides of the property, A-labels among them.
  EXPECT_GT(validated, 15000);
  EXPECT_GT(looked_up_ok, 15000);
  EXPECT_GT(with_alabels, 1000);
}

#else

TEST(Display, NullPointers) {
  GTEST_SKIP() << "the validating to-Unicode (kavo_to_unicode_display_u8) is not in this build";
}

#endif

}  // namespace
