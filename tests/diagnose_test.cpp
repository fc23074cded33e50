// The lookup into the caller's buffer (kavo_lookup_u8_buf) and the diagnoses
// of a failed lookup or registration (kavo_diagnose_lookup,
// kavo_diagnose_register): what each names for known inputs, how they treat
// null pointers, small buffers and short records, and that on generated and
// hostile inputs the buffer form gives kavo_lookup_u8's answer and each
// diagnosis the conversion's code with a range inside the input.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diagnosis_checks.h"
#include "test_util.h"

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::utf8;

namespace {

constexpr size_t none = SIZE_MAX;

struct where {
  int code;
  size_t label;
  size_t offset;
  size_t length;
  uint32_t codepoint;
};

std::string shown(const where &w) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s label %zd bytes %zu+%zu U+%04X", code_name(w.code).c_str(),
                w.label == none ? static_cast<ssize_t>(-1) : static_cast<ssize_t>(w.label),
                w.offset, w.length, static_cast<unsigned>(w.codepoint));
  return buf;
}

where from(const kavo_diagnosis &d) { return {d.code, d.label, d.offset, d.length, d.codepoint}; }

bool operator==(const where &a, const where &b) {
  return a.code == b.code && a.label == b.label && a.offset == b.offset && a.length == b.length &&
         a.codepoint == b.codepoint;
}

struct lookup_case {
  std::string input;
  int flags;
  where want;
};

const std::string dominio = "dominiomuylargoconmuchas";
std::string repeat(const std::string &s, size_t n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

const std::vector<lookup_case> &lookup_cases() {
  static const std::vector<lookup_case> cases = {
      // A character that UTS #46 disallows, in the second label.
      {"b\u00FCcher.d\u00E9\U0001F600", 0, {KAVO_DISALLOWED, 1, 11, 4, 0x1F600}},
      // The space that the A-label could not carry back.
      {"b\u00FC cher.de", 0, {KAVO_ALABEL_ROUNDTRIP_FAILED, 0, 3, 1, 0x20}},
      // A character that mapping produced is reported as the one typed.
      {"a\u2474\u00FC", 0, {KAVO_ALABEL_ROUNDTRIP_FAILED, 0, 1, 3, 0x2474}},
      // Disallowed by IDNA2008 after UTS #46 let it pass.
      {"x.\u19DA", 0, {KAVO_DISALLOWED, 1, 2, 3, 0x19DA}},
      {"x.\u19DA", 0x08, {KAVO_DISALLOWED, 1, 2, 3, 0x19DA}},
      // Unassigned: disallowed by UTS #46, unassigned without it.
      {"a\u0378", 0, {KAVO_DISALLOWED, 0, 1, 2, 0x0378}},
      {"a\u0378", 0x40, {KAVO_UNASSIGNED, 0, 1, 2, 0x0378}},
      // The joiner without its context.
      {"foo\u200Cee", 0, {KAVO_CONTEXTJ, 0, 3, 3, 0x200C}},
      {"\u200C", 0x40, {KAVO_CONTEXTJ, 0, 0, 3, 0x200C}},
      // An A-label: the whole label, and the character it decodes to.
      {"a.xn--wca", 0, {KAVO_INVALID_NONTRANSITIONAL, 1, 2, 7, 0x00DC}},
      {"a.xn--wca", 0x04, {KAVO_INVALID_NONTRANSITIONAL, 1, 2, 7, 0x00DC}},
      // The same typed in full-width letters.
      {"\uFF41.\uFF58\uFF4E\uFF0D\uFF0D\uFF57\uFF43\uFF41",
       0,
       {KAVO_INVALID_NONTRANSITIONAL, 1, 4, 21, 0x00DC}},
      {"xn--te_", 0, {KAVO_ALABEL_ROUNDTRIP_FAILED, 0, 0, 7, 0}},
      {"xn--", 0, {KAVO_PUNYCODE_BAD_INPUT, 0, 0, 4, 0}},
      {"a.xn--.b", 0, {KAVO_PUNYCODE_BAD_INPUT, 1, 2, 4, 0}},
      // A decoding failure ends UTS #46 processing at once; other label
      // failures are reported for the last label that fails.
      {"-a.xn--", 0, {KAVO_PUNYCODE_BAD_INPUT, 1, 3, 4, 0}},
      {"a.b.-x", 0, {KAVO_HYPHEN_STARTEND, 2, 4, 1, '-'}},
      {"ab--c.-a", 0, {KAVO_HYPHEN_STARTEND, 1, 6, 1, '-'}},
      {"-a.ab--c", 0, {KAVO_2HYPHEN, 1, 5, 2, '-'}},
      // An ignored character is not part of the label's range.
      {"x.\u00AD-a", 0, {KAVO_HYPHEN_STARTEND, 1, 4, 1, '-'}},
      // U+3002 separates labels.
      {"a\u3002-b", 0, {KAVO_HYPHEN_STARTEND, 1, 4, 1, '-'}},
      {"a.\u0301b", 0, {KAVO_LEADING_COMBINING, 1, 2, 2, 0x0301}},
      {"\u0628o\u0638", 0, {KAVO_BIDI, 0, 2, 1, 'o'}},
      // Among several candidates, the one the check trips on: the second
      // accent does not combine with "x", the last one combines with "e".
      {"x\u0301\u0301e\u0301", 0x40, {KAVO_NOT_NFC, 0, 6, 2, 0x0301}},
      // Ill-formed UTF-8: the first ill-formed byte and the rest of its
      // sequence; a later disallowed character does not win.
      {"\xF8\xBF\xBF\xBF\xBF", 0x08, {KAVO_ENCODING_ERROR, 0, 0, 1, 0}},
      {"ab.c\xE2\x82" "d", 0, {KAVO_ENCODING_ERROR, 1, 4, 2, 0}},
      {"a\u3002b\u3002\xE2\x82", 0, {KAVO_ENCODING_ERROR, 2, 8, 2, 0}},
      {"\U0001F600.\xED\xA0\x80", 0, {KAVO_ENCODING_ERROR, 1, 5, 1, 0}},
      {"ab.c\xE2\x82" "d", 0x40, {KAVO_ENCODING_ERROR, 1, 4, 2, 0}},
      // Under the STD3 rules the disallowed_STD3 statuses are disallowed.
      {"_443._tcp.example", 0x20, {KAVO_DISALLOWED, 0, 0, 1, '_'}},
      {"a.b\u2474", 0x28, {KAVO_DISALLOWED, 1, 3, 3, 0x2474}},
      {"a.b\u2474.\xC3", 0x24, {KAVO_ENCODING_ERROR, 2, 7, 1, 0}},
      // Without UTS #46: the caller's bytes, first failing label.
      {"a.B\u00FC", 0x40, {KAVO_DISALLOWED, 1, 2, 1, 'B'}},
      {"a._\u00FC.-", 0x60, {KAVO_DISALLOWED, 1, 2, 1, '_'}},
      {"a\u0301", 0x40, {KAVO_NOT_NFC, 0, 1, 2, 0x0301}},
      {"\u2126", 0x40, {KAVO_NOT_NFC, 0, 0, 3, 0x2126}},
      {"x.\u212B", 0x41, {KAVO_DISALLOWED, 1, 2, 3, 0x212B}},
      {"a\u3002b", 0x40, {KAVO_DISALLOWED, 0, 1, 3, 0x3002}},
      {"\u094D\u200D", 0x40, {KAVO_LEADING_COMBINING, 0, 0, 3, 0x094D}},
      // Lengths: the label, or the whole name.
      {std::string(64, 'a'), 0, {KAVO_TOO_BIG_LABEL, 0, 0, 64, 0}},
      {"x." + std::string(64, 'a'), 0x40, {KAVO_TOO_BIG_LABEL, 1, 2, 64, 0}},
      {dominio + repeat("\u00F1", 33), 0, {KAVO_PUNYCODE_BIG_OUTPUT, 0, 0, 90, 0}},
      {repeat(std::string(63, 'a') + ".", 3) + std::string(62, 'a'),
       0,
       {KAVO_TOO_BIG_DOMAIN, none, 0, 254, 0}},
      {"a", 0x0C, {KAVO_INVALID_FLAGS, none, 0, 0, 0}},
      // Success names nothing.
      {"B\u00FCcher", 0, {KAVO_OK, none, 0, 0, 0}},
      {"", 0, {KAVO_OK, none, 0, 0, 0}},
  };
  return cases;
}

TEST(DiagnoseLookup, NamesWhatFailedAndWhere) {
  for (const lookup_case &c : lookup_cases()) {
    kavo_diagnosis d;
    std::memset(&d, 0x5A, sizeof d);
    d.size = sizeof d;
    const int rc =
        kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(c.input.c_str()), c.flags, &d);
    const int conversion =
        kavo_lookup_u8(reinterpret_cast<const uint8_t *>(c.input.c_str()), nullptr, c.flags);
    EXPECT_EQ(rc, conversion) << hex(c.input);
    EXPECT_EQ(from(d), c.want) << hex(c.input) << " flags 0x" << std::hex << c.flags << ": got "
                               << shown(from(d)) << ", want " << shown(c.want);
    EXPECT_EQ(d.size, sizeof d);
  }
}

struct register_case {
  const char *ulabel;
  const char *alabel;
  int flags;
  where want;
};

TEST(DiagnoseRegister, NamesWhatFailedAndWhere) {
  static const std::string long_ulabel = dominio + repeat("\u00F1", 33);
  const register_case cases[] = {
      {"B\u00FCcher", nullptr, 0, {KAVO_DISALLOWED, 0, 0, 1, 'B'}},
      {"b\u00FC_cher", nullptr, 0, {KAVO_DISALLOWED, 0, 3, 1, '_'}},
      {"b\u00FCcher.example", nullptr, 0, {KAVO_DISALLOWED, 0, 7, 1, '.'}},
      {"a\u0301b", nullptr, 0, {KAVO_NOT_NFC, 0, 1, 2, 0x0301}},
      {"\u212Bx", nullptr, KAVO_NORMALIZE_NFC, {KAVO_DISALLOWED, 0, 0, 3, 0x212B}},
      {"a\u00B7", nullptr, 0, {KAVO_CONTEXTO, 0, 1, 2, 0x00B7}},
      {"\u0621\u0660\u06F0", nullptr, 0, {KAVO_CONTEXTO, 0, 2, 2, 0x0660}},
      {"\u200C", nullptr, 0, {KAVO_CONTEXTJ, 0, 0, 3, 0x200C}},
      {"\u0660", nullptr, 0, {KAVO_BIDI, 0, 0, 2, 0x0660}},
      {"-\u00FC", nullptr, 0, {KAVO_HYPHEN_STARTEND, 0, 0, 1, '-'}},
      // Under NFC, U+F900 becomes an allowed character: "B" is what fails.
      {"\uF900B", nullptr, KAVO_NORMALIZE_NFC, {KAVO_DISALLOWED, 0, 3, 1, 'B'}},
      {"\xFF", nullptr, 0, {KAVO_ENCODING_ERROR, 0, 0, 1, 0}},
      {"ab\xE2\x82", nullptr, 0, {KAVO_ENCODING_ERROR, 0, 2, 2, 0}},
      {long_ulabel.c_str(), nullptr, 0, {KAVO_PUNYCODE_BIG_OUTPUT, 0, 0, 90, 0}},
      {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij1234", nullptr, 0,
       {KAVO_TOO_BIG_LABEL, 0, 0, 64, 0}},
      // A given A-label: the range is the A-label, the character decoded.
      {nullptr, "xn--RKSMRGS-5wao1o", 0, {KAVO_DISALLOWED, 0, 0, 18, 'R'}},
      {nullptr, "xn--rksmrgs-5WAO1O", 0, {KAVO_UALABEL_MISMATCH, 0, 0, 18, 0}},
      {nullptr, "xn+-xxx", 0, {KAVO_INVALID_ALABEL, 0, 0, 7, 0}},
      {nullptr, "xn--", 0, {KAVO_INVALID_ALABEL, 0, 0, 4, 0}},
      {nullptr, "xn--ls8h", 0, {KAVO_DISALLOWED, 0, 0, 8, 0x1F4A9}},
      {"r\u00E4ksm\u00F6rg\u00E5s", "xn--bcher-kva", 0, {KAVO_UALABEL_MISMATCH, 0, 0, 13, 0}},
      {nullptr, "xn--dominiomuylargoconmuchas-olcaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0,
       {KAVO_TOO_BIG_LABEL, 0, 0, 64, 0}},
      {"r\u00E4ksm\u00F6rg\u00E5s", "xn--rksmrgs-5wao1o", 0, {KAVO_OK, none, 0, 0, 0}},
      {"-foo-", nullptr, 0, {KAVO_OK, none, 0, 0, 0}},
      {nullptr, nullptr, 0, {KAVO_OK, none, 0, 0, 0}},
  };
  for (const register_case &c : cases) {
    kavo_diagnosis d;
    std::memset(&d, 0x5A, sizeof d);
    d.size = sizeof d;
    const int rc = kavo_diagnose_register(reinterpret_cast<const uint8_t *>(c.ulabel),
                                          reinterpret_cast<const uint8_t *>(c.alabel), c.flags, &d);
    const int conversion = kavo_register_u8(c.ulabel, c.alabel, nullptr, c.flags);
    const std::string what = "U-label " + hex(c.ulabel ? c.ulabel : "(none)") + " A-label " +
                             (c.alabel ? c.alabel : "(none)");
    EXPECT_EQ(rc, conversion) << what;
    EXPECT_EQ(from(d), c.want) << what << ": got " << shown(from(d)) << ", want "
                               << shown(c.want);
  }
}

// The failing label's bytes: cut at the UTS #46 dots (U+3002 and its kind
// end a label as "." does) or, without UTS #46, at "." only; for a label
// that is too long, a bidi character, hyphens and ill-formed UTF-8.
TEST(DiagnoseLookup, NamesTheBytesOfTheFailingLabel) {
  struct label_case {
    std::string input;
    int flags;
    int code;
    size_t label, offset, length;
  };
  const label_case cases[] = {
      {"a\u3002b\uFF0E\u00DFx-", 0, KAVO_HYPHEN_STARTEND, 2, 8, 4},
      {"ok\uFF61-\u00FC", 0, KAVO_HYPHEN_STARTEND, 1, 5, 3},
      {"a.b\u3002c\u2474.d", 0x20, KAVO_DISALLOWED, 2, 6, 4},
      {"a.b\u3002c\u2474", 0x20, KAVO_DISALLOWED, 2, 6, 4},
      {"x.\u0628o\u0638.y", 0, KAVO_BIDI, 1, 2, 5},
      {"a.ab--c.d", 0, KAVO_2HYPHEN, 1, 2, 5},
      {"a.b" + std::string(64, 'c'), 0x40, KAVO_TOO_BIG_LABEL, 1, 2, 65},
      {"a.b\u3002" + std::string(64, 'c'), 0, KAVO_TOO_BIG_LABEL, 2, 6, 64},
      {"ab.c\xE2\x82" "d.e", 0, KAVO_ENCODING_ERROR, 1, 3, 4},
      {"xn--$.b", 0, KAVO_PUNYCODE_BAD_INPUT, 0, 0, 5},
  };
  for (const label_case &c : cases) {
    kavo_diagnosis d;
    d.size = sizeof d;
    const int rc =
        kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(c.input.c_str()), c.flags, &d);
    EXPECT_EQ(rc, c.code) << hex(c.input) << ": got " << code_name(rc);
    EXPECT_EQ(d.label, c.label) << hex(c.input);
    EXPECT_EQ(d.label_offset, c.offset) << hex(c.input);
    EXPECT_EQ(d.label_length, c.length) << hex(c.input);
  }
  // About no single label: an empty range.
  kavo_diagnosis d;
  d.size = sizeof d;
  const std::string long_name = repeat(std::string(63, 'a') + ".", 4);
  ASSERT_EQ(kavo_diagnose_lookup(reinterpret_cast<const uint8_t *>(long_name.c_str()), 0, &d),
            KAVO_TOO_BIG_DOMAIN);
  EXPECT_EQ(d.label_offset + d.label_length, 0u);
}

// A record shorter than the struct gets only the fields that fit wholly; the
// bytes past its size and its size field are never written; a null record or
// a null input is no failure.
TEST(Diagnose, WritesOnlyWithinTheRecordSize) {
  const auto *bad = reinterpret_cast<const uint8_t *>("a.B\u00FC");
  kavo_diagnosis want;
  want.size = sizeof want;
  ASSERT_EQ(kavo_diagnose_lookup(bad, KAVO_NO_TR46, &want), KAVO_DISALLOWED);
  for (size_t size = 0; size <= sizeof(kavo_diagnosis) + 8; ++size) {
    for (int form = 0; form < 2; ++form) {
      unsigned char raw[sizeof(kavo_diagnosis) + 16];
      std::memset(raw, 0xA5, sizeof raw);
      kavo_diagnosis *d = reinterpret_cast<kavo_diagnosis *>(raw);
      std::memcpy(raw, &size, sizeof size);
      const int rc = form == 0 ? kavo_diagnose_lookup(bad, KAVO_NO_TR46, d)
                               : kavo_diagnose_register(bad, nullptr, 0, d);
      ASSERT_EQ(rc, KAVO_DISALLOWED);
      size_t kept;
      std::memcpy(&kept, raw, sizeof kept);
      ASSERT_EQ(kept, size) << "size field written";
      for (size_t k = std::max(size, sizeof(size_t)); k < sizeof raw; ++k)
        ASSERT_EQ(raw[k], 0xA5) << "byte " << k << " written with size " << size;
      auto fits = [&](size_t offset, size_t n) { return offset + n <= size; };
      if (fits(offsetof(kavo_diagnosis, code), sizeof(int))) {
        EXPECT_EQ(d->code, KAVO_DISALLOWED);
      }
      if (form == 0 && fits(offsetof(kavo_diagnosis, codepoint), sizeof(uint32_t))) {
        EXPECT_EQ(from(*d), from(want));
      }
    }
  }
  // A record of the size before the label's range gets exactly the fields
  // it knows.
  {
    unsigned char raw[sizeof(kavo_diagnosis)];
    std::memset(raw, 0xA5, sizeof raw);
    const size_t old_size = offsetof(kavo_diagnosis, label_offset);
    std::memcpy(raw, &old_size, sizeof old_size);
    auto *d = reinterpret_cast<kavo_diagnosis *>(raw);
    ASSERT_EQ(kavo_diagnose_lookup(bad, KAVO_NO_TR46, d), KAVO_DISALLOWED);
    EXPECT_EQ(from(*d), from(want));
    EXPECT_TRUE(std::all_of(raw + old_size, raw + sizeof raw, [](unsigned char b) { return b == 0xA5; }));
  }
  EXPECT_EQ(kavo_diagnose_lookup(bad, KAVO_NO_TR46, nullptr), KAVO_DISALLOWED);
  EXPECT_EQ(kavo_diagnose_register(bad, nullptr, 0, nullptr), KAVO_DISALLOWED);

  kavo_diagnosis d;
  d.size = sizeof d;
  EXPECT_EQ(kavo_diagnose_lookup(nullptr, 0, &d), KAVO_OK);
  EXPECT_EQ(from(d), (where{KAVO_OK, none, 0, 0, 0}));
  d.size = sizeof d;
  EXPECT_EQ(kavo_diagnose_register(nullptr, nullptr, 0, &d), KAVO_OK);
  EXPECT_EQ(from(d), (where{KAVO_OK, none, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// The buffer form
// ---------------------------------------------------------------------------

struct buffer_case {
  const char *input;  // null: no input
  size_t dstlen;
  bool null_dst;
  int code;
  const char *out;  // what dst holds afterwards (null: untouched)
};

TEST(LookupBuffer, SizesAndNullPointers) {
  const buffer_case cases[] = {
      {"B\u00FCcher.de", 256, false, KAVO_OK, "xn--bcher-kva.de"},
      {"B\u00FCcher.de", 17, false, KAVO_OK, "xn--bcher-kva.de"},
      {"B\u00FCcher.de", 16, false, KAVO_TOO_BIG_DOMAIN, nullptr},
      {"B\u00FCcher.de", 0, false, KAVO_TOO_BIG_DOMAIN, nullptr},
      {"B\u00FCcher.de", 1, false, KAVO_TOO_BIG_DOMAIN, nullptr},
      {"", 1, false, KAVO_OK, ""},
      {"", 0, false, KAVO_TOO_BIG_DOMAIN, nullptr},
      {".", 1, false, KAVO_TOO_BIG_DOMAIN, nullptr},
      {".", 2, false, KAVO_OK, "."},
      {"a\U0001F600", 256, false, KAVO_DISALLOWED, nullptr},
      {"a\U0001F600", 0, false, KAVO_DISALLOWED, nullptr},
      {nullptr, 256, false, KAVO_OK, ""},
      {nullptr, 1, false, KAVO_OK, ""},
      {nullptr, 0, false, KAVO_OK, nullptr},
      {nullptr, 16, true, KAVO_OK, nullptr},
      {"B\u00FCcher.de", 0, true, KAVO_OK, nullptr},
      {"a\U0001F600", 256, true, KAVO_DISALLOWED, nullptr},
  };
  for (const buffer_case &c : cases) {
    uint8_t buf[300];
    std::memset(buf, 0xA5, sizeof buf);
    const int rc = kavo_lookup_u8_buf(reinterpret_cast<const uint8_t *>(c.input),
                                      c.null_dst ? nullptr : buf, c.dstlen, 0);
    const std::string what = std::string("input ") + (c.input ? hex(c.input) : "(null)") +
                             " dstlen " + std::to_string(c.dstlen) + (c.null_dst ? " null dst" : "");
    EXPECT_EQ(rc, c.code) << what << ": got " << code_name(rc);
    const size_t written = c.out ? std::strlen(c.out) + 1 : 0;
    if (c.out) {
      EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), c.out) << what;
    }
    for (size_t k = written; k < sizeof buf; ++k)
      ASSERT_EQ(buf[k], 0xA5) << what << ": byte " << k << " written";
  }
  static_assert(KAVO_LOOKUP_BUF_SIZE == 256);
}

// The longest names there are: 253 bytes, 254 with a final dot; both fit
// KAVO_LOOKUP_BUF_SIZE and neither fits a byte less than it needs.
TEST(LookupBuffer, LongestNamesFitTheAdvertisedSize) {
  const std::string longest = repeat(std::string(63, 'a') + ".", 3) + std::string(61, 'b');
  for (const std::string &name : {longest, longest + ".", repeat("xn--bcher-kva.", 16) + "a"})
    for (int flags : {0, 0x04, 0x40}) {
      uint8_t *out = nullptr;
      const int want = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(name.c_str()), &out, flags);
      kavo_test::kavo_ptr<uint8_t> hold(out);
      ASSERT_EQ(want, KAVO_OK) << hex(name);
      kavo_test::expect_buffer_form_agrees(name, flags, want, reinterpret_cast<char *>(out));
    }
}

// Under UTS #46 alone without VerifyDnsLength a name may be longer than
// KAVO_LOOKUP_BUF_SIZE: a buffer too small for it gets KAVO_TOO_BIG_DOMAIN and
// keeps its bytes, one of its size gets it.
TEST(LookupBuffer, NamesLongerThanTheDnsAllows) {
  const std::string a64(64, 'a');
  const std::vector<std::pair<std::string, std::string>> names = {
      {repeat(a64 + ".", 3) + a64, repeat(a64 + ".", 3) + a64},
      {repeat("B\u00FCcher.", 40) + "de", repeat("xn--bcher-kva.", 40) + "de"},
      {repeat("\u00FC", 500), "xn--tda" + std::string(499, 'a')},
      {std::string(100000, 'a') + ".", std::string(100000, 'a') + "."},
  };
  for (const auto &[name, ascii] : names) {
    uint8_t *out = nullptr;
    const int want = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(name.c_str()), &out, KAVO_URL);
    kavo_test::kavo_ptr<uint8_t> hold(out);
    ASSERT_EQ(want, KAVO_OK) << hex(name.substr(0, 40)) << ": " << code_name(want);
    ASSERT_GT(ascii.size(), size_t{KAVO_LOOKUP_BUF_SIZE});
    EXPECT_EQ(reinterpret_cast<char *>(out), ascii) << hex(name.substr(0, 40));
    kavo_test::expect_buffer_form_agrees(name, KAVO_URL, want, ascii);
  }
}

// ---------------------------------------------------------------------------
// Generated and hostile inputs
// ---------------------------------------------------------------------------

// Beside the older flags, UTS #46 alone (0x100) with KAVO_TRANSITIONAL,
// the STD3 rules, KAVO_NO_CHECK_HYPHENS (KAVO_URL) and KAVO_VERIFY_DNS_LENGTH.
constexpr int flag_sets[] = {0,     0x01,  0x02,  0x04,  0x05,  0x08,  0x09,  0x20, 0x21,
                             0x24,  0x28,  0x40,  0x41,  0x60,  0x61,  0x80,  0x84, 0xC0,
                             0xC1,  0x0C,  0x100, 0x104, 0x120, 0x300, 0x500, 0x724};

// The lookup, its buffer form and its diagnosis of one input.
void expect_lookup_forms_agree(const std::string &in, int flags, std::map<int, int> *codes) {
  uint8_t *out = nullptr;
  const int want = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()), &out, flags);
  kavo_test::kavo_ptr<uint8_t> hold(out);
  kavo_test::expect_buffer_form_agrees(in, flags, want,
                                      out ? reinterpret_cast<char *>(out) : "");
  kavo_test::expect_lookup_diagnosis_holds(in, flags, want);
  if (codes) ++(*codes)[want];
}

// Pieces that reach every failure: characters that are mapped, ignored,
// disallowed, unassigned, joiners and CONTEXTO characters with and without
// their context, combining marks, right-to-left letters, dots of other
// scripts, spaces and underscores, A-labels good and bad, broken UTF-8.
const char *const pieces[] = {
    "a",        "Z",           "-",          "--",          "xn--",        "XN--",
    "_",        " ",           "0",          ".",           "\u3002",      "\uFF0E",
    "\u00FC",   "\u00DF",      "\u03C2",     "\u00AD",      "\u200C",      "\u200D",
    "\u094D",   "\u0301",      "a\u0301",    "\u00B7",      "l\u00B7l",    "\u0375",
    "\u05F3",   "\u0660",      "\u06F0",     "\u30FB",      "\u0628",      "\u05D0",
    "\u19DA",   "\u0378",      "\u2474",     "\u2126",      "\u212B",      "\u1161",
    "\u1100",   "\uFF21",      "\U0001F600", "\uFDFA",      "\u2488",      "xn--wca",
    "xn--zca",  "xn--te_",     "xn--ls8h",   "xn--a",       "xn--ab-miv",  "\xC3",
    "\xED\xA0\x80", "\xF8\xBF", "\xE2\x82",  "\x7F",        "ab--",        "\u0621\u0660\u06F0",
};

std::string generated_name(std::mt19937 &rng) {
  std::string name;
  const size_t count = 1 + rng() % 8;
  for (size_t k = 0; k < count; ++k) name += pieces[rng() % std::size(pieces)];
  if (rng() % 12 == 0) name = repeat("abcdefghij", 6 + rng() % 20) + name;
  if (rng() % 12 == 0) name = repeat(std::string(1 + rng() % 63, 'q') + ".", 3 + rng() % 2) + name;
  return name;
}

TEST(LookupForms, GeneratedNamesUnderEveryFlagSet) {
  std::mt19937 rng(20261213);
  std::map<int, int> codes;
  for (int i = 0; i < 6000; ++i) {
    const std::string name = generated_name(rng);
    for (int flags : flag_sets) {
      expect_lookup_forms_agree(name, flags, &codes);
      if (HasFatalFailure()) return;
    }
  }
  // The generator reaches the failures that the diagnosis locates.
  for (int code : {KAVO_OK, KAVO_DISALLOWED, KAVO_UNASSIGNED, KAVO_CONTEXTJ, KAVO_NOT_NFC,
                   KAVO_LEADING_COMBINING, KAVO_BIDI, KAVO_INVALID_NONTRANSITIONAL,
                   KAVO_ALABEL_ROUNDTRIP_FAILED, KAVO_ENCODING_ERROR, KAVO_PUNYCODE_BAD_INPUT,
                   KAVO_HYPHEN_STARTEND, KAVO_2HYPHEN, KAVO_TOO_BIG_LABEL, KAVO_TOO_BIG_DOMAIN,
                   KAVO_PUNYCODE_BIG_OUTPUT})
    EXPECT_GT(codes[code], 20) << code_name(code);
}

TEST(RegisterForms, GeneratedLabels) {
  std::mt19937 rng(1213);
  std::map<int, int> codes;
  static const char *const alabels[] = {"xn--wca", "xn--zca", "xn--te_", "xn--ls8h",
                                        "xn--RKSMRGS-5wao1o", "xn--ggb0k", "xn--4db4e",
                                        "xn--uba", "xn--", "xn--a"};
  for (int i = 0; i < 20000; ++i) {
    std::string ulabel;
    for (size_t k = 1 + rng() % 5; k > 0; --k) ulabel += pieces[rng() % std::size(pieces)];
    const char *alabel = rng() % 3 == 0 ? alabels[rng() % std::size(alabels)] : nullptr;
    const char *u = alabel && rng() % 2 ? nullptr : ulabel.c_str();
    for (int flags : {0, 0x01}) {
      const int want = kavo_register_u8(u, alabel, nullptr, flags);
      ++codes[want];
      kavo_test::expect_register_diagnosis_holds(u, alabel, flags, want);
      if (HasFatalFailure()) return;
    }
  }
  for (int code : {KAVO_OK, KAVO_DISALLOWED, KAVO_CONTEXTO, KAVO_CONTEXTJ, KAVO_NOT_NFC,
                   KAVO_ENCODING_ERROR, KAVO_UALABEL_MISMATCH, KAVO_BIDI})
    EXPECT_GT(codes[code], 20) << code_name(code);
}

// Megabyte names, a million labels, a megabyte label, long runs of
// combining marks and of ignored characters: every form answers, and the
// diagnosis stays inside the input.
TEST(LookupForms, HostileSizes) {
  const std::string megabyte(1 << 20, 'a');
  const std::vector<std::string> inputs = {
      megabyte,
      repeat("a.", 1 << 20),
      repeat("\u00FC", 1 << 19) + "\U0001F600",
      "a" + repeat("\u0301", 1 << 18) + "\u0300",
      repeat("\u00AD", 1 << 18) + "-a",
      repeat("\u200C", 1 << 18),
      repeat("\u00B7", 1 << 18),
      repeat("\xC3", 1 << 18),
      "xn--" + repeat("9", 1 << 18),
      megabyte + "\xFF",
  };
  for (const std::string &in : inputs)
    for (int flags : {0, 0x04, 0x20, 0x40, 0x41, KAVO_URL, KAVO_UTS46 | KAVO_VERIFY_DNS_LENGTH}) {
      expect_lookup_forms_agree(in, flags, nullptr);
      if (HasFatalFailure()) return;
    }
  for (const std::string &in : inputs) {
    const int want = kavo_register_u8(in.c_str(), nullptr, nullptr, 0);
    kavo_test::expect_register_diagnosis_holds(in.c_str(), nullptr, 0, want);
    const int want_a = kavo_register_u8(nullptr, in.c_str(), nullptr, 0);
    kavo_test::expect_register_diagnosis_holds(nullptr, in.c_str(), 0, want_a);
  }
}

}  // namespace
