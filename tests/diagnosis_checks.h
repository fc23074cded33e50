// What must hold between a lookup or a registration and its caller-buffer
// form and diagnosis, for any input: the same code and the same result; a
// buffer written only on success and only up to its length; a diagnosis whose
// range lies inside the input and names the character it points at. Used by
// the tests that run many inputs (diagnose_test, fast_paths_test,
// lookup_sweep_test).
#ifndef KAVO_DIAGNOSIS_CHECKS_H
#define KAVO_DIAGNOSIS_CHECKS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "test_util.h"

namespace kavo_test {

constexpr uint8_t canary = 0xA5;

// kavo_lookup_u8_buf against kavo_lookup_u8 (its code want and result
// want_out): into a buffer of KAVO_LOOKUP_BUF_SIZE, one of exactly the
// result's size and one a byte short, each followed by guard bytes. (Under
// UTS #46 alone without VerifyDnsLength the result may be longer than
// KAVO_LOOKUP_BUF_SIZE.)
inline void expect_buffer_form_agrees(const std::string &in, int flags, int want,
                                      const std::string &want_out) {
  const auto *src = reinterpret_cast<const uint8_t *>(in.c_str());
  const size_t sizes[] = {KAVO_LOOKUP_BUF_SIZE, want_out.size() + 1, want_out.size()};
  for (size_t dstlen : sizes) {
    std::vector<uint8_t> room(std::max(dstlen, size_t{KAVO_LOOKUP_BUF_SIZE}) + 16, canary);
    const std::span<uint8_t> buf(room);
    const int got = kavo_lookup_u8_buf(src, buf.data(), dstlen, flags);
    const int expected = want == KAVO_OK && want_out.size() >= dstlen ? KAVO_TOO_BIG_DOMAIN : want;
    ASSERT_EQ(got, expected) << "input " << hex(in) << " flags 0x" << std::hex << flags
                             << std::dec << " dstlen " << dstlen << ": got " << code_name(got)
                             << ", want " << code_name(expected);
    size_t written = 0;
    if (got == KAVO_OK) {
      ASSERT_EQ(std::string(reinterpret_cast<char *>(buf.data())), want_out)
          << "input " << hex(in) << " flags 0x" << std::hex << flags;
      written = want_out.size() + 1;
    }
    const auto touched =
        std::find_if(buf.begin() + static_cast<std::ptrdiff_t>(written), buf.end(),
                     [](uint8_t b) { return b != canary; });
    ASSERT_EQ(touched, buf.end())
        << "input " << hex(in) << " flags 0x" << std::hex << flags << std::dec << " dstlen "
        << dstlen << ": byte " << (touched - buf.begin()) << " written";
  }
}

// The code points of well-formed UTF-8 (0xFFFFFFFF for anything else).
inline std::u32string decode_utf8(const std::string &s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > s.size()) return out + U'\xFFFFFFFF';
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += n;
  }
  return out;
}

// Failures that are about no single label: every other one names its label.
// empty_name: the input maps to the empty name, whose KAVO_EMPTY_LABEL (UTS #46
// alone refuses an empty result) is about the whole name.
inline bool about_no_label(int code, bool empty_name) {
  return code == KAVO_INVALID_FLAGS || code == KAVO_MALLOC || code == KAVO_TOO_BIG_DOMAIN ||
         (code == KAVO_EMPTY_LABEL && empty_name);
}

// A diagnosis d of input in whose conversion returned want: the same code;
// on success nothing named; on failure a label (unless the failure is about
// none), a range inside the input that is the named character when it
// spans one character, and the first ill-formed byte for broken UTF-8.
// what() describes the call for a failure message.
template <class What>
void expect_diagnosis_holds(const std::string &in, const kavo_diagnosis &d, int got, int want,
                            bool empty_name, What what) {
  ASSERT_EQ(got, want) << what() << ": diagnosis says " << code_name(got) << ", conversion "
                       << code_name(want);
  ASSERT_EQ(d.code, want) << what();
  if (want == KAVO_OK) {
    ASSERT_EQ(d.label, SIZE_MAX) << what();
    ASSERT_EQ(d.offset + d.length + d.codepoint, 0u) << what();
    return;
  }
  ASSERT_LE(d.offset, in.size()) << what();
  ASSERT_LE(d.length, in.size() - d.offset) << what();
  if (about_no_label(want, empty_name)) {
    ASSERT_EQ(d.label, SIZE_MAX) << what();
    return;
  }
  ASSERT_NE(d.label, SIZE_MAX) << what() << ": " << code_name(want) << " not located";
  const std::u32string range = decode_utf8(in.substr(d.offset, d.length));
  if (d.codepoint != 0 && range.size() == 1) {
    ASSERT_EQ(static_cast<uint32_t>(range[0]), d.codepoint) << what();
  }
  if (d.codepoint != 0 && range.size() > 1) {
    // The range is the "--" in places 3 and 4, or an A-label, which names a
    // character it decodes to.
    if (want != KAVO_2HYPHEN || range.size() != 2) {
      ASSERT_GE(range.size(), 5u) << what();
    }
  }
  // The label's bytes hold the range.
  ASSERT_LE(d.label_offset, d.offset) << what();
  ASSERT_LE(d.offset + d.length, d.label_offset + d.label_length) << what();
  ASSERT_LE(d.label_offset + d.label_length, in.size()) << what();
}

inline std::string describe(const std::string &in, int flags) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " flags 0x%02X", static_cast<unsigned>(flags));
  return "input " + hex(in) + buf;
}

// kavo_diagnose_lookup against the lookup's code want.
inline void expect_lookup_diagnosis_holds(const std::string &in, int flags, int want) {
  kavo_diagnosis d;
  d.size = sizeof d;
  const auto *src = reinterpret_cast<const uint8_t *>(in.c_str());
  const int got = kavo_diagnose_lookup(src, flags, &d);
  // The display form is the mapped name, whatever its labels are worth.
  bool empty_name = false;
  if (want == KAVO_EMPTY_LABEL) {
    uint8_t *shown = nullptr;
    empty_name = kavo_to_unicode_display_u8(src, &shown, flags, nullptr) == KAVO_OK && shown &&
                 shown[0] == 0;
    kavo_free(shown);
  }
  expect_diagnosis_holds(in, d, got, want, empty_name, [&] { return describe(in, flags); });
}

// kavo_diagnose_register against the registration's code want; the range
// refers to the A-label when one is given.
inline void expect_register_diagnosis_holds(const char *ulabel, const char *alabel, int flags,
                                            int want) {
  kavo_diagnosis d;
  d.size = sizeof d;
  const int got = kavo_diagnose_register(reinterpret_cast<const uint8_t *>(ulabel),
                                         reinterpret_cast<const uint8_t *>(alabel), flags, &d);
  const std::string in = alabel ? alabel : ulabel ? ulabel : "";
  expect_diagnosis_holds(in, d, got, want, false, [&] {
    return "U-label " + hex(ulabel ? ulabel : "(none)") + " A-label " +
           hex(alabel ? alabel : "(none)") + describe("", flags);
  });
  if (got != KAVO_OK) {
    ASSERT_EQ(d.label, 0u);
  }
}

}  // namespace kavo_test

#endif
