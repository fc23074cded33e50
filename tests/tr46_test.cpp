// UTS #46 preprocessing of a whole domain: mapping by status and mode,
// the STD3 rules, normalisation, the label checks with A-label decoding, which
// code wins, the length limit counted after mapping, and the shortcuts (ASCII
// without table lookups, no normalisation or NFC check where it cannot
// change anything) held against the plain steps.
#include <unistr.h>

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
#include "tr46.h"
#include "walk.h"
#include "lookup_reference.h"
#include "test_util.h"

using namespace kavo::internal;

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::utf8;

namespace {

// The four modes: transitional or not, with or without the STD3 rules (flags
// as the lookup's flags check completes them).
constexpr int nontransitional = KAVO_NONTRANSITIONAL;
constexpr int transitional = KAVO_TRANSITIONAL;
constexpr int nontransitional_std3 = KAVO_NONTRANSITIONAL | KAVO_USE_STD3_ASCII_RULES;
constexpr int transitional_std3 = KAVO_TRANSITIONAL | KAVO_USE_STD3_ASCII_RULES;
constexpr int all_modes[] = {nontransitional, transitional, nontransitional_std3, transitional_std3};

struct Case {
  std::string in;  // UTF-8 (or not: some cases are broken on purpose)
  std::vector<int> modes;
  int expected;
  std::string out;  // when expected is KAVO_OK; any_output: not compared
};

const std::string any_output = "\x01";

// UTS #46 processing alone (map, normalise, validate every label), through
// the library's own steps and its walk over the labels, with a conversion
// that leaves each label as it is; the processed name as UTF-8 in *out.
struct validation_steps {
  using failure = int;
  struct scratch {};
  std::span<const uint32_t> name;
  const options &o;
  size_t end_of(size_t start) const { return end_at_dot(name, start); }
  bool validate(const label_place &p, scratch &, int &f) const {
    tr46_label r;
    const int rc = validate_label(name.subspan(p.start, p.end - p.start), o, &r);
    f = rc != KAVO_OK ? rc : r.check;
    return rc == KAVO_OK;
  }
  static int convert(const label_place &, scratch &, size_t *n) {
    *n = 0;
    return KAVO_OK;
  }
  static void append(const label_place &, const scratch &, size_t) {}
  static int too_long() { return KAVO_TOO_BIG_DOMAIN; }
};

int uts46_process(const uint8_t *in, uint8_t **out, int flags) {
  options o;
  if (int rc = resolve_options(flags, &o); rc != KAVO_OK) return rc;
  tr46_domain d;
  if (int rc = map_domain(in, &d, o); rc != KAVO_OK) return rc;
  validation_steps steps{{d.cps, d.len}, o};
  size_t length = 0;
  if (int rc = walk_labels(d.len, true, steps, &length); rc != KAVO_OK || out == nullptr) return rc;
  size_t n = 0;
  uint8_t *s = u32_to_u8(d.cps, d.len + 1, nullptr, &n);
  if (s == nullptr) return KAVO_MALLOC;
  *out = s;
  return KAVO_OK;
}

std::string run(const std::string &in, int flags, int *rc) {
  uint8_t *out = nullptr;
  *rc = uts46_process(reinterpret_cast<const uint8_t *>(in.c_str()), &out, flags);
  std::string s = out ? reinterpret_cast<char *>(out) : "(none)";
  kavo_free(out);
  return s;
}

void expect_cases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    for (int flags : c.modes) {
      int rc;
      std::string out = run(c.in, flags, &rc);
      EXPECT_EQ(rc, c.expected) << "input " << hex(c.in) << " flags " << flags << ": got "
                                << code_name(rc) << ", want " << code_name(c.expected);
      if (c.expected == KAVO_OK && c.out != any_output) {
        EXPECT_EQ(out, c.out) << "input " << hex(c.in) << " flags " << flags << ": got "
                              << hex(out) << ", want " << hex(c.out);
      }
    }
  }
}

const std::vector<int> every{all_modes, all_modes + 4};
const std::vector<int> without_std3{nontransitional, transitional};
const std::vector<int> with_std3{nontransitional_std3, transitional_std3};

TEST(Tr46, MapsByStatusAndMode) {
  expect_cases({
      {"_443._tcp.example.com", without_std3, KAVO_OK, "_443._tcp.example.com"},
      {"_443._tcp.example.com", with_std3, KAVO_DISALLOWED, ""},
      {utf8(U"_\u00FC"), without_std3, KAVO_OK, utf8(U"_\u00FC")},
      {utf8(U"_\u00FC"), with_std3, KAVO_DISALLOWED, ""},
      {utf8(U"With.idn-cname.n\u00E4mchen.example"), every, KAVO_OK,
       utf8(U"with.idn-cname.n\u00E4mchen.example")},
      {utf8(U"\u32FF"), every, KAVO_OK, utf8(U"\u4EE4\u548C")},
      {utf8(U"\u00DFss.example"), {nontransitional, nontransitional_std3}, KAVO_OK,
       utf8(U"\u00DFss.example")},
      {utf8(U"\u00DFss.example"), {transitional, transitional_std3}, KAVO_OK, "ssss.example"},
      {utf8(U"\u03C2"), {nontransitional}, KAVO_OK, utf8(U"\u03C2")},
      {utf8(U"\u03C2"), {transitional}, KAVO_OK, utf8(U"\u03C3")},
      {utf8(U"foo\u200Cee"), {nontransitional}, KAVO_OK, utf8(U"foo\u200Cee")},
      {utf8(U"foo\u200Cee"), {transitional}, KAVO_OK, "fooee"},
      {utf8(U"00adout\u00AD\u00EDdn.example"), every, KAVO_OK, utf8(U"00adout\u00EDdn.example")},
      {utf8(U"3002-test\u3002\u00EDdn"), every, KAVO_OK, utf8(U"3002-test.\u00EDdn")},
      {utf8(U"a\uFF0Eb\uFF61c"), every, KAVO_OK, "a.b.c"},
      {utf8(U"bla\u030Ab\u00E6rgr\u00F8d.no"), every, KAVO_OK,
       utf8(U"bl\u00E5b\u00E6rgr\u00F8d.no")},
      // U+02DC maps to a space and a combining tilde, U+00BA to "o".
      {utf8(U"\u00E2\u02DC\u00BA"), without_std3, KAVO_OK, utf8(U"\u00E2 \u0303o")},
      {utf8(U"\u00E2\u02DC\u00BA"), with_std3, KAVO_DISALLOWED, ""},
      {"", every, KAVO_OK, ""},
      {".", every, KAVO_OK, "."},
      {"..", every, KAVO_OK, ".."},
      {"a.", every, KAVO_OK, "a."},
      {"EXAMPLE.Com", every, KAVO_OK, "example.com"},
      {"a b$", without_std3, KAVO_OK, "a b$"},
      {"a b$", with_std3, KAVO_DISALLOWED, ""},
      // The STD3 statuses are disallowed under the STD3 rules (UTS #46
      // section 4 step 1), ASCII or not, mapped or kept without them.
      {utf8(U"a\u2474.com"), without_std3, KAVO_OK, "a(1).com"},
      {utf8(U"a\u2474.com"), with_std3, KAVO_DISALLOWED, ""},
      {utf8(U"a\u00A0b"), without_std3, KAVO_OK, "a b"},
      {utf8(U"a\u00A0b"), with_std3, KAVO_DISALLOWED, ""},
      {"xn--te_", with_std3, KAVO_DISALLOWED, ""},
      // ... as early as a disallowed code point: malformed UTF-8 further on
      // still wins.
      {"a_b\xFF", with_std3, KAVO_ENCODING_ERROR, ""},
      {utf8(U"\u00FC_") + "\xC3", with_std3, KAVO_ENCODING_ERROR, ""},
  });
}

TEST(Tr46, DisallowedCodePointAnywhereEndsIt) {
  const char32_t disallowed[] = {0x06DD, 0xE005, 0xF0005, 0xFDDD, 0x1FFFE, 0xFFFD,
                                 0xFFFA, 0x2FF5, 0x206A,  0x200F, 0xE0001, 0x10FFFF};
  std::vector<Case> cases;
  for (char32_t c : disallowed) {
    const std::u32string s(1, c);
    for (const std::u32string &in : {s, U"a" + s, U"ab.c" + s + U"d.e", U"x." + s})
      cases.push_back({utf8(in), every, KAVO_DISALLOWED, ""});
  }
  expect_cases(cases);
}

TEST(Tr46, LabelChecksAndTheLastFailureWins) {
  expect_cases({
      {"-a.example", every, KAVO_HYPHEN_STARTEND, ""},
      {"ab--c.example", every, KAVO_2HYPHEN, ""},
      {"-a.ab--c", every, KAVO_2HYPHEN, ""},
      {"ab--c.-a", every, KAVO_HYPHEN_STARTEND, ""},
      {"a-.b.ab--c.d", every, KAVO_2HYPHEN, ""},
      // A leading combining mark (mapping keeps it; NFC has nothing to join).
      {utf8(U"\u0301a.b"), every, KAVO_LEADING_COMBINING, ""},
  });
}

TEST(Tr46, ALabelsAreDecodedAndChecked) {
  expect_cases({
      {"XN--ZCA", every, KAVO_OK, "xn--zca"},
      {utf8(U"\uFF38\uFF2E\uFF0D\uFF0D\uFF3A\uFF23\uFF21"), every, KAVO_OK, "xn--zca"},
      {"xn--zca.example", every, KAVO_OK, "xn--zca.example"},
      {"xn--wca", every, KAVO_INVALID_NONTRANSITIONAL, ""},
      {"xn--ab-miv", without_std3, KAVO_OK, "xn--ab-miv"},
      {"xn--ab-miv", with_std3, KAVO_INVALID_NONTRANSITIONAL, ""},
      {"xn--te_", without_std3, KAVO_OK, "xn--te_"},
      {"xn--", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      {"xn---", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      {"xn--_-eha", without_std3, KAVO_OK, "xn--_-eha"},
      // Under the STD3 rules "_" is disallowed before any label is decoded.
      {"xn--_-eha", with_std3, KAVO_DISALLOWED, ""},
      // A non-ASCII byte in the Punycode part does not decode.
      {utf8(U"xn--\u00EFdn"), every, KAVO_PUNYCODE_BAD_INPUT, ""},
      // A decoded A-label is held to the non-transitional criteria, in
      // transitional processing too: U+00DF is accepted.
      {"xn--zca", {transitional}, KAVO_OK, "xn--zca"},
      // Decoding to more than 63 code points.
      {"xn--" + std::string(64, 'a') + "-", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      {"xn--" + std::string(64, 'a') + "-xxx", every, KAVO_PUNYCODE_BIG_OUTPUT, ""},
      // Codes that end the step at once win over a failure remembered before.
      {"ab--c.xn--", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      {"xn--wca.xn---", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      {"xn--.ab--c", every, KAVO_PUNYCODE_BAD_INPUT, ""},
      // ... and a later label failure replaces an earlier one.
      {"xn--wca.-a", every, KAVO_HYPHEN_STARTEND, ""},
      {"-a.xn--wca", every, KAVO_INVALID_NONTRANSITIONAL, ""},
  });
}

TEST(Tr46, LengthIsCountedAfterMappingAndBeforeNormalisation) {
  const std::string a254(254, 'a');
  std::string fdfa;  // U+FDFA maps to 18 code points without the STD3 rules
  for (int i = 0; i < 14; ++i) fdfa += utf8(U"\uFDFA");
  std::string soft_hyphens;
  for (int i = 0; i < 1000; ++i) soft_hyphens += utf8(U"\u00AD");
  // 127 times "a" + U+0301: 254 code points, 127 after normalisation.
  std::string decomposed;
  for (int i = 0; i < 127; ++i) decomposed += utf8(U"a\u0301");
  std::string composed;
  for (int i = 0; i < 127; ++i) composed += utf8(U"\u00E1");
  // The limit reached exactly by the last code point of a replacement: U+FDFA
  // (18 code points, all kept without the STD3 rules) and U+FB03 (3).
  const std::string fdfa_mapped = utf8(U"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 "
                                       U"\u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645");
  const std::string a236(236, 'a'), a251(251, 'a');
  expect_cases({
      {a254, every, KAVO_OK, a254},
      {a254 + "a", every, KAVO_TOO_BIG_DOMAIN, ""},
      {std::string(254, 'A'), every, KAVO_OK, a254},
      {std::string(300, '.'), every, KAVO_TOO_BIG_DOMAIN, ""},
      {fdfa + "aa", without_std3, KAVO_OK, any_output},
      {fdfa + "aaa", without_std3, KAVO_TOO_BIG_DOMAIN, ""},
      {a236 + utf8(U"\uFDFA"), without_std3, KAVO_OK, a236 + fdfa_mapped},
      {"a" + a236 + utf8(U"\uFDFA"), without_std3, KAVO_TOO_BIG_DOMAIN, ""},
      {a236 + utf8(U"\uFDFA\u00AD"), without_std3, KAVO_OK, a236 + fdfa_mapped},
      {a236 + utf8(U"\uFDFA") + "a", without_std3, KAVO_TOO_BIG_DOMAIN, ""},
      {a251 + utf8(U"\uFB03"), every, KAVO_OK, a251 + "ffi"},
      {"a" + a251 + utf8(U"\uFB03"), every, KAVO_TOO_BIG_DOMAIN, ""},
      {fdfa + a254, with_std3, KAVO_DISALLOWED, ""},
      {std::string(237, 'a') + utf8(U"\uFDFA"), with_std3, KAVO_DISALLOWED, ""},
      {a254 + soft_hyphens, every, KAVO_OK, a254},
      {decomposed, every, KAVO_OK, composed},
      {decomposed + "a", every, KAVO_TOO_BIG_DOMAIN, ""},
      // A disallowed code point past the limit still decides.
      {std::string(1000, 'a') + utf8(U"\uFFFD"), every, KAVO_DISALLOWED, ""},
  });
  // The first two U+FDFA cases: check the output is the mapping, not only
  // the code.
  int rc;
  std::string out = run(fdfa + "aa", nontransitional, &rc);
  ASSERT_EQ(rc, KAVO_OK);
  size_t count = u8_mbsnlen(reinterpret_cast<const uint8_t *>(out.data()), out.size());
  EXPECT_EQ(count, 254u);
}

TEST(Tr46, MalformedUtf8FailsBeforeAnythingElse) {
  const std::string bad[] = {
      "\xF8\xBF\xBF\xBF\xBF", "\xC3\x28",    "\x80",         "a\xC0\x80", "\xED\xA0\x80",
      "\xF4\x90\x80\x80",     "\xE0\x80\xAF", "\xE2\x82",     "\xFF",      "\xF0\x8F\xBF\xBF",
      "\xC1\xBF"};
  std::vector<Case> cases;
  for (const std::string &b : bad) {
    cases.push_back({b, every, KAVO_ENCODING_ERROR, ""});
    cases.push_back({"ab." + b + ".c", every, KAVO_ENCODING_ERROR, ""});
    // Well-formedness is checked over the whole input before mapping: a
    // broken sequence after a disallowed code point still wins.
    cases.push_back({utf8(U"\uFFFD") + b, every, KAVO_ENCODING_ERROR, ""});
    cases.push_back({std::string(300, 'a') + b, every, KAVO_ENCODING_ERROR, ""});
  }
  expect_cases(cases);
}

TEST(Tr46, WithoutAPlaceForTheResultOnlyTheCodeComesBack) {
  for (const char *in : {"example.com", "ab--c", "xn--", ""}) {
    int expected;
    run(in, nontransitional, &expected);
    EXPECT_EQ(uts46_process(reinterpret_cast<const uint8_t *>(in), nullptr, nontransitional),
              expected)
        << in;
  }
}

TEST(Tr46, NothingIsStoredOnFailure) {
  uint8_t sentinel = 0;
  for (const char *in : {"ab--c", "xn--", "\xFF", "\xEF\xBF\xBD"}) {
    uint8_t *out = &sentinel;
    EXPECT_NE(uts46_process(reinterpret_cast<const uint8_t *>(in), &out, nontransitional),
              KAVO_OK);
    EXPECT_EQ(out, &sentinel) << hex(in);
  }
}

// The ASCII statuses built into the mapping are those of the table.
TEST(Tr46Shortcuts, AsciiStatusesAreThoseOfTheTable) {
  for (uint32_t c = 1; c < 0x80; ++c) {
    tr46_entry e;
    ASSERT_EQ(_kavo_tr46_lookup(c, &e), 0);
    const bool upper = c >= 'A' && c <= 'Z';
    const bool valid = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    EXPECT_EQ(_kavo_tr46_is(&e, TR46_MAPPED), upper) << c;
    if (upper) {
      uint32_t repl[31];
      ASSERT_EQ(_kavo_tr46_expand(repl, &e), 1u) << c;
      EXPECT_EQ(repl[0], c + 32) << c;
    }
    EXPECT_EQ(_kavo_tr46_is(&e, TR46_VALID), valid) << c;
    EXPECT_EQ(_kavo_tr46_is(&e, TR46_STD3_VALID), !upper && !valid) << c;
  }
}

// The label check for ASCII labels answers as the check sequence does, for
// every label of up to five characters over an alphabet that exercises each
// check, under every check set of the TR46 kind.
TEST(Tr46Shortcuts, AsciiLabelCheckAgreesWithTheCheckSequence) {
  const uint32_t alphabet[] = {'a', 'A', '-', '_', '.', '0', ' '};
  std::vector<int> sets = {0, CHECK_2HYPHEN, CHECK_HYPHEN_STARTEND};
  for (int tr46_bits : {0, int{CHECK_TR46_TRANSITIONAL}, int{CHECK_TR46_NONTRANSITIONAL},
                        CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL})
    for (int lenient : {0, int{CHECK_STD3_LENIENT}})
      sets.push_back(checks_tr46 | tr46_bits | lenient);
  std::vector<uint32_t> label;
  for (size_t len = 0; len <= 5; ++len) {
    size_t total = 1;
    for (size_t i = 0; i < len; ++i) total *= std::size(alphabet);
    for (size_t k = 0; k < total; ++k) {
      label.clear();
      for (size_t i = 0, x = k; i < len; ++i, x /= std::size(alphabet))
        label.push_back(alphabet[x % std::size(alphabet)]);
      for (int checks : sets) {
        const int want = _kavo_check_label(checks, label.data(), label.size());
        const int got = check_ascii_label(checks, std::span<const uint32_t>(label));
        ASSERT_EQ(got, want) << "checks " << checks << " label "
                             << hex(std::u32string(label.begin(), label.end())) << ": got "
                             << code_name(got) << ", want " << code_name(want);
      }
    }
  }
}

// The whole step, shortcuts and all, against the plain steps: names made of
// every kind of piece, some with bytes that are not UTF-8.
TEST(Tr46Shortcuts, AgreesWithThePlainStepsOnGeneratedNames) {
  std::mt19937 rng(4601);
  const char *broken[] = {"\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF"};
  for (int i = 0; i < 20000; ++i) {
    std::string in = utf8(reference::random_name(rng, true));
    if (i % 50 == 0) in.insert(rng() % (in.size() + 1), broken[rng() % std::size(broken)]);
    for (int flags : all_modes) {
      std::string want_out, got_out;
      const int want = reference::tr46(reinterpret_cast<const uint8_t *>(in.c_str()), &want_out,
                                       flags);
      int got;
      got_out = run(in, flags, &got);
      ASSERT_EQ(got, want) << "input " << hex(in) << " flags " << flags << ": got "
                           << code_name(got) << ", want " << code_name(want);
      if (want == KAVO_OK) {
        ASSERT_EQ(got_out, want_out) << "input " << hex(in) << " flags " << flags;
      }
    }
  }
}

// Random bytes, mostly UTF-8 lead and continuation bytes: the decoder built
// into the mapping accepts exactly what libunistring accepts.
TEST(Tr46Shortcuts, Utf8DecodingAgreesWithLibunistring) {
  std::mt19937 rng(8);
  const uint8_t bytes[] = {0x61, 0x2E, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                           0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3,
                           0xF4, 0xF5, 0xF8, 0xFF, 0xA4, 0xB6};
  for (int i = 0; i < 100000; ++i) {
    std::string in;
    const size_t len = 1 + rng() % 6;
    for (size_t k = 0; k < len; ++k) in += static_cast<char>(bytes[rng() % std::size(bytes)]);
    const auto *s = reinterpret_cast<const uint8_t *>(in.c_str());
    const bool well_formed = u8_check(s, in.size()) == nullptr;
    const int rc = uts46_process(s, nullptr, nontransitional);
    ASSERT_EQ(rc == KAVO_ENCODING_ERROR, !well_formed) << hex(in) << " " << code_name(rc);
    ASSERT_EQ(rc, reference::tr46(s, nullptr, nontransitional)) << hex(in);
  }
}

}  // namespace
