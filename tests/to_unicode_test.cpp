// Decoding ASCII-compatible names to Unicode through all six entry points:
// one table of names run through every form, then the caller-buffer form, the
// locale forms under UTF-8, ISO-8859-1 and C, and null arguments.
#include <unistr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal.h"
#include "test_util.h"

namespace {

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::kavo_ptr;
using kavo_test::utf8;

// Stored through an output before a call; still there after a failure.
template <class T>
T *marker() {
  static T m{};
  return &m;
}

std::u32string from_z(const uint32_t *p) {
  std::u32string s;
  while (*p != 0) s += static_cast<char32_t>(*p++);
  return s;
}

std::u32string to_u32(const std::string &s) {
  std::u32string out;
  for (size_t j = 0; j < s.size();) {
    ucs4_t uc;
    const int r = u8_mbtoucr(&uc, reinterpret_cast<const uint8_t *>(s.data()) + j, s.size() - j);
    if (r < 0) ADD_FAILURE() << "test input is not UTF-8: " << hex(s);
    if (r < 0) return out;
    out += static_cast<char32_t>(uc);
    j += static_cast<size_t>(r);
  }
  return out;
}

std::vector<uint32_t> to_array(const std::u32string &s) { return {s.begin(), s.end()}; }

bool valid_utf8(const std::string &s) {
  return u8_check(reinterpret_cast<const uint8_t *>(s.data()), s.size()) == nullptr;
}

bool has_surrogate(const std::u32string &s) {
  for (char32_t c : s)
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  return false;
}

std::string shown(const std::string &s) { return hex(s.size() > 80 ? s.substr(0, 80) : s); }

template <class T>
struct Result {
  int rc;
  T value;
};

// Each runner calls one entry point twice: with an output (checking that a
// failure stores nothing) and with a null output, which must give the same code.
Result<std::u32string> run_8z4z(const std::string &in, int flags = 0) {
  uint32_t *out = marker<uint32_t>();
  const int rc = kavo_to_unicode_8z4z(in.c_str(), &out, flags);
  EXPECT_EQ(kavo_to_unicode_8z4z(in.c_str(), nullptr, flags), rc) << "8z4z " << shown(in);
  if (rc != KAVO_OK) {
    EXPECT_EQ(out, marker<uint32_t>()) << "8z4z stored on failure " << shown(in);
    return {rc, {}};
  }
  kavo_ptr<uint32_t> held(out);
  return {rc, from_z(out)};
}

Result<std::u32string> run_4z4z(const std::u32string &in, int flags = 0) {
  const std::vector<uint32_t> z = to_array(in + U'\0');
  uint32_t *out = marker<uint32_t>();
  const int rc = kavo_to_unicode_4z4z(z.data(), &out, flags);
  EXPECT_EQ(kavo_to_unicode_4z4z(z.data(), nullptr, flags), rc) << "4z4z " << hex(in);
  if (rc != KAVO_OK) {
    EXPECT_EQ(out, marker<uint32_t>()) << "4z4z stored on failure " << hex(in);
    return {rc, {}};
  }
  kavo_ptr<uint32_t> held(out);
  return {rc, from_z(out)};
}

// The input array holds exactly the count, no terminator.
Result<std::u32string> run_44i(const std::u32string &in, size_t capacity = 256, int flags = 0) {
  const std::vector<uint32_t> a = to_array(in);
  std::vector<uint32_t> buf(capacity + 1, 0xDEADBEEF);
  size_t len = capacity;
  const int rc = kavo_to_unicode_44i(a.data(), a.size(), buf.data(), &len, flags);
  EXPECT_EQ(kavo_to_unicode_44i(a.data(), a.size(), nullptr, nullptr, flags), rc);
  EXPECT_EQ(buf[capacity], 0xDEADBEEF) << "44i wrote past the capacity " << hex(in);
  if (rc != KAVO_OK) {
    EXPECT_EQ(len, capacity) << "44i stored a length on failure " << hex(in);
    EXPECT_EQ(buf, std::vector<uint32_t>(capacity + 1, 0xDEADBEEF))
        << "44i wrote on failure " << hex(in);
    return {rc, {}};
  }
  return {rc, std::u32string(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(len))};
}

using string_entry = int (*)(const char *, char **, int) noexcept;

Result<std::string> run_string(string_entry f, const char *what, const std::string &in,
                               int flags = 0) {
  char *out = marker<char>();
  const int rc = f(in.c_str(), &out, flags);
  EXPECT_EQ(f(in.c_str(), nullptr, flags), rc) << what << ' ' << shown(in);
  if (rc != KAVO_OK) {
    EXPECT_EQ(out, marker<char>()) << what << " stored on failure " << shown(in);
    return {rc, {}};
  }
  kavo_ptr<char> held(out);
  return {rc, out};
}

struct NameCase {
  std::string in;
  int rc;
  std::u32string out;
};

const std::u32string sample_r = U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067";

// A-label for the given code points, made with the encoder.
std::string alabel(const std::u32string &label) {
  const std::vector<uint32_t> in = to_array(label);
  std::string out(1024, '\0');
  size_t len = out.size();
  EXPECT_EQ(_kavo_punycode_encode(in.size(), in.data(), &len, out.data()), KAVO_OK);
  return "xn--" + out.substr(0, len);
}

std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t j = 0; j < n; ++j) out += s;
  return out;
}

std::vector<NameCase> name_cases() {
  const std::string a63(63, 'a');
  const std::string u_umlaut = "\xC3\xBC";
  const size_t megabyte = size_t{1} << 20;
  return {
      // Plain names, kept with their case; a final "." ends the name.
      {"", KAVO_OK, U""},
      {"a.", KAVO_OK, U"a."},
      {"a..b", KAVO_OK, U"a..b"},
      {".", KAVO_OK, U"."},
      {"..", KAVO_OK, U".."},
      {".a", KAVO_OK, U".a"},
      {"Example.COM", KAVO_OK, U"Example.COM"},
      {"b" + u_umlaut + "cher.de", KAVO_OK, U"b\u00FCcher.de"},
      {"\xF0\x9F\x98\x80.com", KAVO_OK, U"\U0001F600.com"},
      {"xn-tda.yn--tda.xn", KAVO_OK, U"xn-tda.yn--tda.xn"},
      // RFC 3492 samples behind "xn--"; the basic part keeps its case.
      {"xn--egbpdaj6bu4bxfgehfvwxn", KAVO_OK,
       U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
       U"\u0628\u064A\u061F"},
      {"xn--3B-ww4c5e180e575a65lsy2b", KAVO_OK, U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F"},
      {"xn--Proprostnemluvesky-uyb24dma41a", KAVO_OK,
       U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky"},
      // The prefix in any case; digits in either case.
      {"xn--d9juau41awczczp", KAVO_OK, sample_r},
      {"XN--d9juau41awczczp", KAVO_OK, sample_r},
      {"Xn--D9JUAU41AWCZCZP", KAVO_OK, sample_r},
      {"xN--tda", KAVO_OK, U"\u00FC"},
      {"XN----7SBAABF4DLDYSIEHP4NTB", KAVO_OK,
       U"\u0441\u0430\u043C\u0430\u0440\u0441\u043A\u0430\u044F-\u043E\u0431\u043B\u0430\u0441"
       U"\u0442\u044C"},
      {"xn--d9juau41awczczp.xn--bel-goa.DE", KAVO_OK, sample_r + U".\u00FCbel.DE"},
      {"xn--1-qic9a", KAVO_OK, U"\u05E9\u05DD1"},
      {"xn--bue-6ka", KAVO_OK, U"bu\u00DFe"},
      // A decoded label is returned unchecked, a low surrogate included
      // (which has no UTF-8 form).
      {"xn--r49b", KAVO_OK, std::u32string(1, 0xDC00)},
      {"a.xn--r49b.b", KAVO_OK, U"a." + std::u32string(1, 0xDC00) + U".b"},
      // Punycode that does not decode.
      {"xn---> $1-", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn---> $1", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn---> $1.00 <--", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn---.com", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn---tda.com", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--x.com", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--.com", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--b" + u_umlaut, KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--9999z", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--9z9b", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--99999999", KAVO_PUNYCODE_OVERFLOW, U""},
      // The first failing label decides.
      {"xn--tda.xn--.\xFF", KAVO_PUNYCODE_BAD_INPUT, U""},
      {"xn--tda.\xFF.xn--", KAVO_ENCODING_ERROR, U""},
      // Invalid UTF-8 in a label that is not an A-label.
      {"\x80" "bad", KAVO_ENCODING_ERROR, U""},
      {"ok.\xFE", KAVO_ENCODING_ERROR, U""},
      {"\xC0\xAF", KAVO_ENCODING_ERROR, U""},          // over-long "/"
      {"\xED\xA0\x80", KAVO_ENCODING_ERROR, U""},      // U+D800
      {"\xF4\x90\x80\x80", KAVO_ENCODING_ERROR, U""},  // above U+10FFFF
      {"ab\xC3", KAVO_ENCODING_ERROR, U""},            // truncated
      {"\xC3.\xBC", KAVO_ENCODING_ERROR, U""},         // a sequence cut by "."
      // Label limits: 63 code points, however many bytes.
      {a63, KAVO_OK, std::u32string(63, U'a')},
      {a63 + "a", KAVO_TOO_BIG_LABEL, U""},
      {repeat(u_umlaut, 63), KAVO_OK, std::u32string(63, U'\u00FC')},
      {repeat(u_umlaut, 64), KAVO_TOO_BIG_LABEL, U""},
      {"ok." + repeat(u_umlaut, 64) + ".ok", KAVO_TOO_BIG_LABEL, U""},
      {alabel(std::u32string(62, U'a') + U"\u00FC"), KAVO_OK,
       std::u32string(62, U'a') + U"\u00FC"},
      {alabel(std::u32string(63, U'a') + U"\u00FC"), KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {alabel(std::u32string(64, U'\u00FC')), KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"xn--" + std::string(64, 'a'), KAVO_PUNYCODE_BIG_OUTPUT, U""},
      // Invalid UTF-8 is found before an excess length.
      {std::string(100, 'a') + "\xFF", KAVO_ENCODING_ERROR, U""},
      // Name limit: 255 code points with the dots; a final dot counts.
      {a63 + "." + a63 + "." + a63 + "." + a63, KAVO_OK,
       to_u32(a63 + "." + a63 + "." + a63 + "." + a63)},
      {a63 + "." + a63 + "." + a63 + "." + a63 + ".", KAVO_TOO_BIG_DOMAIN, U""},
      {a63 + "." + a63 + "." + a63 + "." + std::string(62, 'a') + ".b", KAVO_TOO_BIG_DOMAIN,
       U""},
      // ... counted in code points, not bytes: 1023 bytes, 255 code points.
      {repeat("xn--tda.", 127) + "xn--tda", KAVO_OK,
       to_u32(repeat("\xC3\xBC.", 127) + "\xC3\xBC")},
      {repeat("xn--tda.", 128), KAVO_TOO_BIG_DOMAIN, U""},
      // A megabyte of hostile input.
      {std::string(megabyte, 'a'), KAVO_TOO_BIG_LABEL, U""},
      {repeat("a.", megabyte / 2), KAVO_TOO_BIG_DOMAIN, U""},
      {"xn--" + std::string(megabyte, 'a'), KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"xn--" + std::string(megabyte, 'b') + "-tda", KAVO_PUNYCODE_BIG_OUTPUT, U""},
      {"xn--" + std::string(megabyte, '9'), KAVO_PUNYCODE_OVERFLOW, U""},
      {std::string(megabyte, '\xFF'), KAVO_ENCODING_ERROR, U""},
      {repeat(u_umlaut, megabyte / 2), KAVO_TOO_BIG_LABEL, U""},
  };
}

// Every name through every entry point, under a UTF-8 locale. The code-point
// forms get the same name as code points when it is valid UTF-8; the UTF-8
// and locale forms fail where the result holds a low surrogate, and the
// locale input form reports invalid UTF-8 as a failed conversion.
TEST(ToUnicode, EveryFormDecodesTheSameNames) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  for (const NameCase &c : name_cases()) {
    const std::string in = shown(c.in);
    const auto r = run_8z4z(c.in);
    EXPECT_EQ(r.rc, c.rc) << "8z4z " << in << ": got " << code_name(r.rc) << " want "
                          << code_name(c.rc);
    EXPECT_EQ(r.value, c.out) << "8z4z " << in << ": got " << hex(r.value) << " want "
                              << hex(c.out);

    const bool surrogate = c.rc == KAVO_OK && has_surrogate(c.out);
    const int text_rc = surrogate ? KAVO_ENCODING_ERROR : c.rc;
    const std::string text = surrogate || c.rc != KAVO_OK ? "" : utf8(c.out);
    const auto check_text = [&](const Result<std::string> &t, int want_rc, const char *what) {
      EXPECT_EQ(t.rc, want_rc) << what << ' ' << in << ": got " << code_name(t.rc) << " want "
                               << code_name(want_rc);
      EXPECT_EQ(t.value, text) << what << ' ' << in << ": got " << hex(t.value) << " want "
                               << hex(text);
    };
    check_text(run_string(kavo_to_unicode_8z8z, "8z8z", c.in), text_rc, "8z8z");
    check_text(run_string(kavo_to_unicode_8zlz, "8zlz", c.in), text_rc, "8zlz");
    if (!valid_utf8(c.in)) {
      const auto l = run_string(kavo_to_unicode_lzlz, "lzlz", c.in);
      EXPECT_EQ(l.rc, KAVO_ICONV_FAIL) << "lzlz " << in << ": got " << code_name(l.rc);
      continue;
    }
    check_text(run_string(kavo_to_unicode_lzlz, "lzlz", c.in), text_rc, "lzlz");

    const std::u32string cps = to_u32(c.in);
    for (const auto &[what, got] : {std::pair{"4z4z", run_4z4z(cps)}, {"44i", run_44i(cps)}}) {
      EXPECT_EQ(got.rc, c.rc) << what << ' ' << in << ": got " << code_name(got.rc) << " want "
                              << code_name(c.rc);
      EXPECT_EQ(got.value, c.out) << what << ' ' << in << ": got " << hex(got.value) << " want "
                                  << hex(c.out);
    }
  }
}

TEST(ToUnicode, FlagsAreIgnored) {
  for (int flags : {0, KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL | KAVO_NO_TR46, -1}) {
    const auto r = run_8z4z("XN--d9juau41awczczp.xn--bel-goa.DE", flags);
    EXPECT_EQ(r.rc, KAVO_OK) << flags;
    EXPECT_EQ(r.value, sample_r + U".\u00FCbel.DE") << flags;
    const auto t = run_string(kavo_to_unicode_8z8z, "8z8z", "xn--tda", flags);
    EXPECT_EQ(t.rc, KAVO_OK) << flags;
    EXPECT_EQ(t.value, "\xC3\xBC") << flags;
  }
}

TEST(ToUnicode, CodePointInputMustBeScalarValues) {
  const std::u32string bad[] = {
      std::u32string(1, 0xD800), std::u32string(1, 0xDBFF), std::u32string(1, 0xDC00),
      std::u32string(1, 0xDFFF), U"a." + std::u32string(1, 0x110000),
      std::u32string(1, 0xFFFFFFFF),
  };
  for (const std::u32string &in : bad) {
    EXPECT_EQ(run_4z4z(in).rc, KAVO_ENCODING_ERROR) << hex(in);
    EXPECT_EQ(run_44i(in).rc, KAVO_ENCODING_ERROR) << hex(in);
  }
}

TEST(ToUnicode44i, CopiesWhatFitsAndReportsTheFullLength) {
  const std::u32string in = U"xn--tda.xn--bel-goa.de";
  const std::u32string want = U"\u00FC.\u00FCbel.de";
  struct Case {
    size_t capacity;
    size_t copied;
  };
  for (const Case c : {Case{127, want.size()}, Case{want.size(), want.size()}, Case{3, 3},
                       Case{0, 0}}) {
    const std::vector<uint32_t> a = to_array(in);
    std::vector<uint32_t> buf(c.capacity + 1, 0xDEADBEEF);
    size_t len = c.capacity;
    ASSERT_EQ(kavo_to_unicode_44i(a.data(), a.size(), buf.data(), &len, 0), KAVO_OK);
    EXPECT_EQ(len, want.size()) << "capacity " << c.capacity;
    EXPECT_EQ(std::u32string(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(c.copied)),
              want.substr(0, c.copied))
        << "capacity " << c.capacity;
    for (size_t j = c.copied; j < buf.size(); ++j)
      EXPECT_EQ(buf[j], 0xDEADBEEF) << "capacity " << c.capacity << " index " << j;
  }
}

TEST(ToUnicode44i, ZeroInsideTheInputEndsIt) {
  const uint32_t in[] = {'a', 0, 'b'};
  uint32_t buf[4] = {9, 9, 9, 9};
  size_t len = 4;
  ASSERT_EQ(kavo_to_unicode_44i(in, 3, buf, &len, 0), KAVO_OK);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(buf[0], uint32_t{'a'});
  EXPECT_EQ(buf[1], 9u);

  // A count of zero is an empty name.
  len = 4;
  ASSERT_EQ(kavo_to_unicode_44i(in, 0, buf, &len, 0), KAVO_OK);
  EXPECT_EQ(len, 0u);
}

TEST(ToUnicode44i, NullArguments) {
  const uint32_t in[] = {'x', 'n', '-', '-', 't', 'd', 'a'};
  uint32_t buf[8] = {};
  size_t len = 99;
  // Null input: length 0, whatever else is given.
  EXPECT_EQ(kavo_to_unicode_44i(nullptr, 7, buf, &len, 0), KAVO_OK);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(kavo_to_unicode_44i(nullptr, 7, nullptr, nullptr, 0), KAVO_OK);
  len = 99;
  EXPECT_EQ(kavo_to_unicode_44i(nullptr, 0, nullptr, &len, 0), KAVO_OK);
  EXPECT_EQ(len, 0u);
  // Null buffer: nothing copied, the length reported.
  len = 8;
  EXPECT_EQ(kavo_to_unicode_44i(in, 7, nullptr, &len, 0), KAVO_OK);
  EXPECT_EQ(len, 1u);
  // Null length: nothing copied.
  EXPECT_EQ(kavo_to_unicode_44i(in, 7, buf, nullptr, 0), KAVO_OK);
  EXPECT_EQ(buf[0], 0u);
  // Failures are reported whatever the outputs.
  EXPECT_EQ(kavo_to_unicode_44i(in, 4, nullptr, nullptr, 0), KAVO_PUNYCODE_BAD_INPUT);
}

TEST(ToUnicode, NullInputAndOutputInEveryCombination) {
  uint32_t *cps = marker<uint32_t>();
  EXPECT_EQ(kavo_to_unicode_8z4z(nullptr, &cps, 0), KAVO_OK);
  EXPECT_EQ(cps, nullptr);
  EXPECT_EQ(kavo_to_unicode_8z4z(nullptr, nullptr, 0), KAVO_OK);
  EXPECT_EQ(kavo_to_unicode_8z4z("xn--tda", nullptr, 0), KAVO_OK);
  EXPECT_EQ(kavo_to_unicode_8z4z("xn--", nullptr, 0), KAVO_PUNYCODE_BAD_INPUT);

  cps = marker<uint32_t>();
  EXPECT_EQ(kavo_to_unicode_4z4z(nullptr, &cps, 0), KAVO_OK);
  EXPECT_EQ(cps, nullptr);
  EXPECT_EQ(kavo_to_unicode_4z4z(nullptr, nullptr, 0), KAVO_OK);
  const uint32_t tda[] = {'x', 'n', '-', '-', 't', 'd', 'a', 0};
  EXPECT_EQ(kavo_to_unicode_4z4z(tda, nullptr, 0), KAVO_OK);
  EXPECT_EQ(kavo_to_unicode_4z4z(tda + 3, nullptr, 0), KAVO_OK);  // "-tda", a plain label

  const std::pair<string_entry, const char *> text_forms[] = {
      {kavo_to_unicode_8z8z, "8z8z"}, {kavo_to_unicode_8zlz, "8zlz"}, {kavo_to_unicode_lzlz, "lzlz"}};
  for (const auto &[f, what] : text_forms) {
    char *out = marker<char>();
    EXPECT_EQ(f(nullptr, &out, 0), KAVO_OK) << what;
    EXPECT_EQ(out, nullptr) << what;
    EXPECT_EQ(f(nullptr, nullptr, 0), KAVO_OK) << what;
    EXPECT_EQ(f("ok", nullptr, 0), KAVO_OK) << what;
    EXPECT_EQ(f("xn--", nullptr, 0), KAVO_PUNYCODE_BAD_INPUT) << what;
  }
}

struct LocaleCase {
  string_entry f;
  const char *what;
  std::string in;
  int rc;
  std::string out;  // in the locale's encoding
};

void check_locale_cases(const std::vector<LocaleCase> &cases) {
  for (const LocaleCase &c : cases) {
    const auto r = run_string(c.f, c.what, c.in);
    EXPECT_EQ(r.rc, c.rc) << c.what << ' ' << hex(c.in) << ": got " << code_name(r.rc)
                          << " want " << code_name(c.rc);
    EXPECT_EQ(r.value, c.out) << c.what << ' ' << hex(c.in) << ": got " << hex(r.value)
                              << " want " << hex(c.out);
  }
}

TEST(ToUnicodeLocale, Utf8) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  const string_entry lz = kavo_to_unicode_lzlz, u8 = kavo_to_unicode_8zlz;
  check_locale_cases({
      {lz, "lzlz", "xn--1-qic9a", KAVO_OK, "\xD7\xA9\xD7\x9D" "1"},
      {lz, "lzlz", "xn--bue-6ka", KAVO_OK, "bu\xC3\x9F" "e"},
      {u8, "8zlz", "xn--1-qic9a", KAVO_OK, "\xD7\xA9\xD7\x9D" "1"},
      {u8, "8zlz", "xn--bue-6ka", KAVO_OK, "bu\xC3\x9F" "e"},
      {lz, "lzlz", "b\xC3\xBC" "cher.xn--tda", KAVO_OK, "b\xC3\xBC" "cher.\xC3\xBC"},
      // Invalid UTF-8: a failed conversion of the input in the locale form,
      // an encoding error in the UTF-8 forms.
      {lz, "lzlz", "\x80" "bad", KAVO_ICONV_FAIL, ""},
      {u8, "8zlz", "\x80" "bad", KAVO_ENCODING_ERROR, ""},
      {kavo_to_unicode_8z8z, "8z8z", "\x80" "bad", KAVO_ENCODING_ERROR, ""},
      {lz, "lzlz", "xn--r49b", KAVO_ENCODING_ERROR, ""},
  });
  EXPECT_EQ(run_8z4z("\x80" "bad").rc, KAVO_ENCODING_ERROR);
}

TEST(ToUnicodeLocale, Latin1) {
  auto locale = kavo_test::latin1_locale();
  ASSERT_TRUE(locale.ok());
  const string_entry lz = kavo_to_unicode_lzlz, u8 = kavo_to_unicode_8zlz;
  check_locale_cases({
      {lz, "lzlz", "xn--bue-6ka", KAVO_OK, "bu\xDF" "e"},
      {u8, "8zlz", "xn--bue-6ka", KAVO_OK, "bu\xDF" "e"},
      // Hebrew letters have no Latin-1 form.
      {lz, "lzlz", "xn--1-qic9a", KAVO_ENCODING_ERROR, ""},
      {u8, "8zlz", "xn--1-qic9a", KAVO_ENCODING_ERROR, ""},
      {lz, "lzlz", "xn--d9juau41awczczp", KAVO_ENCODING_ERROR, ""},
      // Latin-1 input is converted, and so is the result.
      {lz, "lzlz", "b\xFC" "cher.xn--tda", KAVO_OK, "b\xFC" "cher.\xFC"},
      {u8, "8zlz", "b\xC3\xBC" "cher", KAVO_OK, "b\xFC" "cher"},
      {lz, "lzlz", "\x80" "bad", KAVO_OK, "\x80" "bad"},  // U+0080 is Latin-1
      {lz, "lzlz", "xn--r49b", KAVO_ENCODING_ERROR, ""},
      {lz, "lzlz", "xn--", KAVO_PUNYCODE_BAD_INPUT, ""},
      {u8, "8zlz", "\x80" "bad", KAVO_ENCODING_ERROR, ""},
  });
}

TEST(ToUnicodeLocale, Ascii) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const string_entry lz = kavo_to_unicode_lzlz, u8 = kavo_to_unicode_8zlz;
  check_locale_cases({
      {lz, "lzlz", "Example.com", KAVO_OK, "Example.com"},
      {lz, "lzlz", "xn--tda", KAVO_ENCODING_ERROR, ""},
      {lz, "lzlz", "b\xFC" "cher", KAVO_ICONV_FAIL, ""},
      {u8, "8zlz", "b\xC3\xBC" "cher", KAVO_ENCODING_ERROR, ""},
  });
}

}  // namespace
