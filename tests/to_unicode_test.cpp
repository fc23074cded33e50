// Decoding ASCII-compatible names to Unicode through all six entry points:
// one table of names run through every form, then the caller-buffer form, the
// locale forms under UTF-8, ISO-8859-1 and C, and null arguments.
#include <unistr.h>

#include <cstdint>
#include <string>
#include <type_traits>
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

// A name as the entry points take it: bytes (UTF-8, or the locale's
// encoding) for the forms that read a string, code points for 4z4z and 44i
// (the same name when the bytes are valid UTF-8; or code points that no
// UTF-8 spells).
struct Name {
  std::string bytes;
  std::u32string cps;
  Name(const std::string &s) : bytes(s), cps(valid_utf8(s) ? to_u32(s) : U"") {}
  Name(const char *s) : Name(std::string(s)) {}
  Name(const std::u32string &s) : cps(s) {}
};

// What a call gave: its code and, on success, the result (text from the forms
// that give a string, code points from the others); whether a failed call
// left its output arguments as they were, and whether a call wrote nothing
// past the capacity of a caller's buffer.
struct Outcome {
  int rc = KAVO_OK;
  std::string text{};
  std::u32string cps{};
  bool output_untouched = true;
  bool within_capacity = true;
};

enum class encoding { utf8, locale, codepoints };

// One entry point: what it takes and gives, and a function that calls it on
// a name, with room for its result or with null outputs.
struct Form {
  const char *name;
  encoding in;
  encoding out;
  Outcome (*call)(const Name &in, int flags, bool with_output);
};

// An entry point that hands back a newly allocated result through a pointer.
template <class In, class Out>
Outcome call_allocating(int (*entry)(const In *, Out **, int) noexcept, const In *in, int flags,
                        bool with_output) {
  if (!with_output) return {entry(in, nullptr, flags)};
  Out *out = marker<Out>();
  Outcome r{entry(in, &out, flags)};
  if (r.rc != KAVO_OK) {
    r.output_untouched = out == marker<Out>();
    return r;
  }
  kavo_ptr<Out> held(out);
  if constexpr (std::is_same_v<Out, char>) {
    r.text = out;
  } else {
    r.cps = from_z(out);
  }
  return r;
}

// The input array holds exactly the count, no terminator; the buffer has room
// for 256 code points and a guard behind them.
Outcome call_44i(const Name &in, int flags, bool with_output) {
  const std::vector<uint32_t> a = to_array(in.cps);
  if (!with_output) return {kavo_to_unicode_44i(a.data(), a.size(), nullptr, nullptr, flags)};
  constexpr size_t capacity = 256;
  const std::vector<uint32_t> untouched(capacity + 1, 0xDEADBEEF);
  std::vector<uint32_t> buf = untouched;
  size_t len = capacity;
  Outcome r{kavo_to_unicode_44i(a.data(), a.size(), buf.data(), &len, flags)};
  r.within_capacity = buf[capacity] == 0xDEADBEEF;
  if (r.rc != KAVO_OK) {
    r.output_untouched = len == capacity && buf == untouched;
    return r;
  }
  r.cps.assign(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(len));
  return r;
}

const Form to_8z4z{"8z4z", encoding::utf8, encoding::codepoints,
                   [](const Name &in, int flags, bool with_output) {
                     return call_allocating(kavo_to_unicode_8z4z, in.bytes.c_str(), flags,
                                            with_output);
                   }};
const Form to_4z4z{"4z4z", encoding::codepoints, encoding::codepoints,
                   [](const Name &in, int flags, bool with_output) {
                     const std::vector<uint32_t> z = to_array(in.cps + U'\0');
                     return call_allocating(kavo_to_unicode_4z4z, z.data(), flags, with_output);
                   }};
const Form to_44i{"44i", encoding::codepoints, encoding::codepoints, call_44i};
const Form to_8z8z{"8z8z", encoding::utf8, encoding::utf8,
                   [](const Name &in, int flags, bool with_output) {
                     return call_allocating(kavo_to_unicode_8z8z, in.bytes.c_str(), flags,
                                            with_output);
                   }};
const Form to_8zlz{"8zlz", encoding::utf8, encoding::locale,
                   [](const Name &in, int flags, bool with_output) {
                     return call_allocating(kavo_to_unicode_8zlz, in.bytes.c_str(), flags,
                                            with_output);
                   }};
const Form to_lzlz{"lzlz", encoding::locale, encoding::locale,
                   [](const Name &in, int flags, bool with_output) {
                     return call_allocating(kavo_to_unicode_lzlz, in.bytes.c_str(), flags,
                                            with_output);
                   }};
const Form *const every_form[] = {&to_8z4z, &to_4z4z, &to_44i, &to_8z8z, &to_8zlz, &to_lzlz};

// The name as the form takes it, in hex, cut short for huge names.
std::string shown(const Form &form, const Name &in) {
  if (form.in != encoding::codepoints) return shown(in.bytes);
  return hex(in.cps.size() > 80 ? in.cps.substr(0, 80) : in.cps);
}

// Calls the form twice: with an output (a failure must store nothing) and
// with a null output, which must give the same code.
Outcome run(const Form &form, const Name &in, int flags = 0) {
  const Outcome r = form.call(in, flags, true);
  EXPECT_EQ(form.call(in, flags, false).rc, r.rc) << form.name << ' ' << shown(form, in);
  EXPECT_TRUE(r.within_capacity) << form.name << " wrote past the capacity " << shown(form, in);
  if (r.rc != KAVO_OK) {
    EXPECT_TRUE(r.output_untouched) << form.name << " stored on failure " << shown(form, in);
  }
  return r;
}

// Runs the form and compares its code and result with those wanted.
void expect_outcome(const Form &form, const Name &in, const Outcome &want, int flags = 0) {
  const Outcome got = run(form, in, flags);
  EXPECT_EQ(got.rc, want.rc) << form.name << ' ' << shown(form, in) << " flags " << flags
                             << ": got " << code_name(got.rc) << " want " << code_name(want.rc);
  if (form.out == encoding::codepoints) {
    EXPECT_EQ(got.cps, want.cps) << form.name << ' ' << shown(form, in) << " flags " << flags
                                 << ": got " << hex(got.cps) << " want " << hex(want.cps);
  } else {
    EXPECT_EQ(got.text, want.text) << form.name << ' ' << shown(form, in) << " flags " << flags
                                   << ": got " << hex(got.text) << " want " << hex(want.text);
  }
}

using string_entry = int (*)(const char *, char **, int) noexcept;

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
      // The UTF-8 writer at the ends of its lengths: U+0800 is E0 A0 80.
      {"xn--4tb", KAVO_OK, U"\u0800"},
      {"xn--3tbc5751qea", KAVO_OK, U"\u07FF\u0800\uFFFF\U00010000"},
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
    const Name in(c.in);
    const bool valid = valid_utf8(c.in);
    const bool surrogate = c.rc == KAVO_OK && has_surrogate(c.out);
    const Outcome decoded{c.rc, "", c.out};
    const Outcome text{surrogate ? KAVO_ENCODING_ERROR : c.rc,
                       surrogate || c.rc != KAVO_OK ? "" : utf8(c.out)};
    for (const Form *form : every_form) {
      if (form->out == encoding::codepoints) {
        if (form->in == encoding::codepoints && !valid) continue;  // no code points for it
        expect_outcome(*form, in, decoded);
      } else if (form->in == encoding::locale && !valid) {
        expect_outcome(*form, in, {KAVO_ICONV_FAIL});
      } else {
        expect_outcome(*form, in, text);
      }
    }
  }
}

TEST(ToUnicode, FlagsAreIgnored) {
  for (int flags : {0, KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL | KAVO_NO_TR46, -1}) {
    expect_outcome(to_8z4z, "XN--d9juau41awczczp.xn--bel-goa.DE",
                   {KAVO_OK, "", sample_r + U".\u00FCbel.DE"}, flags);
    expect_outcome(to_8z8z, "xn--tda", {KAVO_OK, "\xC3\xBC"}, flags);
  }
}

TEST(ToUnicode, CodePointInputMustBeScalarValues) {
  const std::u32string bad[] = {
      std::u32string(1, 0xD800), std::u32string(1, 0xDBFF), std::u32string(1, 0xDC00),
      std::u32string(1, 0xDFFF), U"a." + std::u32string(1, 0x110000),
      std::u32string(1, 0xFFFFFFFF),
  };
  for (const std::u32string &in : bad) {
    for (const Form *form : {&to_4z4z, &to_44i}) expect_outcome(*form, in, {KAVO_ENCODING_ERROR});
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
  const Form *form;
  std::string in;
  int rc;
  std::string out;  // in the locale's encoding
};

void check_locale_cases(const std::vector<LocaleCase> &cases) {
  for (const LocaleCase &c : cases) expect_outcome(*c.form, c.in, {c.rc, c.out});
}

const Form *const lz = &to_lzlz;
const Form *const u8 = &to_8zlz;

TEST(ToUnicodeLocale, Utf8) {
  auto locale = kavo_test::utf8_locale();
  ASSERT_TRUE(locale.ok());
  check_locale_cases({
      {lz, "xn--1-qic9a", KAVO_OK, "\xD7\xA9\xD7\x9D" "1"},
      {lz, "xn--bue-6ka", KAVO_OK, "bu\xC3\x9F" "e"},
      {u8, "xn--1-qic9a", KAVO_OK, "\xD7\xA9\xD7\x9D" "1"},
      {u8, "xn--bue-6ka", KAVO_OK, "bu\xC3\x9F" "e"},
      {lz, "b\xC3\xBC" "cher.xn--tda", KAVO_OK, "b\xC3\xBC" "cher.\xC3\xBC"},
      // Invalid UTF-8: a failed conversion of the input in the locale form,
      // an encoding error in the UTF-8 forms.
      {lz, "\x80" "bad", KAVO_ICONV_FAIL, ""},
      {u8, "\x80" "bad", KAVO_ENCODING_ERROR, ""},
      {&to_8z8z, "\x80" "bad", KAVO_ENCODING_ERROR, ""},
      {lz, "xn--r49b", KAVO_ENCODING_ERROR, ""},
  });
  EXPECT_EQ(run(to_8z4z, "\x80" "bad").rc, KAVO_ENCODING_ERROR);
}

TEST(ToUnicodeLocale, Latin1) {
  auto locale = kavo_test::latin1_locale();
  ASSERT_TRUE(locale.ok());
  check_locale_cases({
      {lz, "xn--bue-6ka", KAVO_OK, "bu\xDF" "e"},
      {u8, "xn--bue-6ka", KAVO_OK, "bu\xDF" "e"},
      // Hebrew letters have no Latin-1 form.
      {lz, "xn--1-qic9a", KAVO_ENCODING_ERROR, ""},
      {u8, "xn--1-qic9a", KAVO_ENCODING_ERROR, ""},
      {lz, "xn--d9juau41awczczp", KAVO_ENCODING_ERROR, ""},
      // Latin-1 input is converted, and so is the result.
      {lz, "b\xFC" "cher.xn--tda", KAVO_OK, "b\xFC" "cher.\xFC"},
      {u8, "b\xC3\xBC" "cher", KAVO_OK, "b\xFC" "cher"},
      {lz, "\x80" "bad", KAVO_OK, "\x80" "bad"},  // U+0080 is Latin-1
      {lz, "xn--r49b", KAVO_ENCODING_ERROR, ""},
      {lz, "xn--", KAVO_PUNYCODE_BAD_INPUT, ""},
      {u8, "\x80" "bad", KAVO_ENCODING_ERROR, ""},
  });
}

TEST(ToUnicodeLocale, Ascii) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  check_locale_cases({
      {lz, "Example.com", KAVO_OK, "Example.com"},
      {lz, "xn--tda", KAVO_ENCODING_ERROR, ""},
      {lz, "b\xFC" "cher", KAVO_ICONV_FAIL, ""},
      {u8, "b\xC3\xBC" "cher", KAVO_ENCODING_ERROR, ""},
  });
}

}  // namespace
