// Registration of a single label: kavo_register_u8 and kavo_register_ul.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kavo.h"
#include "test_util.h"
#define KAVO_TEST_INTERPOSE_U8_STRCONV_FROM_ENCODING
#define KAVO_TEST_INTERPOSE_U32_TO_U8
#define KAVO_TEST_INTERPOSE_U32_NORMALIZE
#include "unistring_faults.h"

// libunistring as registration sees it: each conversion can be told to fail
// with an errno, as it does when memory runs out or the input is refused.
namespace {

int &strconv_fail_errno = kavo_test::unistring::u8_strconv_from_encoding.fail_errno;
int &to_u8_fail_errno = kavo_test::unistring::u32_to_u8.fail_errno;
int &normalize_fail_errno = kavo_test::unistring::u32_normalize.fail_errno;

using kavo_test::code_name;
using kavo_test::hex;
using kavo_test::kavo_ptr;

using label = std::optional<std::string>;
constexpr std::nullopt_t none = std::nullopt;

struct register_case {
  label ulabel;  // none: no U-label
  label alabel;  // none: no A-label
  int flags;
  int rc;
  label result;  // on success; none: a null pointer is stored
};

std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// An input in hex; a long one by its first bytes and its length.
std::string show(const label &s) {
  if (!s) return "none";
  if (s->size() <= 64) return hex(*s);
  return hex(s->substr(0, 32)) + "... (" + std::to_string(s->size()) + " bytes)";
}

// A result: quoted when it is printable ASCII, else in hex.
std::string text(const label &s) {
  if (!s) return "null";
  for (char c : *s) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < 0x20 || ch > 0x7E) return hex(*s);
  }
  return '"' + *s + '"';
}

std::string describe(const register_case &c) {
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%02X", static_cast<unsigned>(c.flags));
  return "U-label " + show(c.ulabel) + ", A-label " + show(c.alabel) + ", flags " + flags;
}

const char *ptr(const label &s) { return s ? s->c_str() : nullptr; }

using register_fn = int (*)(const char *, const char *, char **, int) noexcept;

// Runs every case twice: with a result location that holds a sentinel (which
// must survive a failure) and with a null result location (same code).
void run_cases(register_fn fn, const std::vector<register_case> &cases) {
  for (const register_case &c : cases) {
    char sentinel[] = "untouched";
    char *out = sentinel;
    int rc = fn(ptr(c.ulabel), ptr(c.alabel), &out, c.flags);
    bool stored = out != sentinel;
    label got;
    if (stored && out != nullptr) got = out;
    if (stored) kavo_free(out);

    bool pass = rc == c.rc && (rc == KAVO_OK ? stored && got == c.result : !stored);
    EXPECT_TRUE(pass) << describe(c) << ": got " << code_name(rc) << " "
                      << (stored ? text(got) : "(nothing stored)") << ", want " << code_name(c.rc)
                      << " " << (c.rc == KAVO_OK ? text(c.result) : "(nothing stored)");

    EXPECT_EQ(fn(ptr(c.ulabel), ptr(c.alabel), nullptr, c.flags), c.rc)
        << describe(c) << " with a null result location";
  }
}

const std::string raksmorgas = "r\u00e4ksm\u00f6rg\u00e5s";
const std::string raksmorgas_nfd = "ra\u0308ksmo\u0308rga\u030as";
const std::string long_prefix = "dominiomuylargoconmuchas";
const std::string long_u32 = long_prefix + repeat("\u00f1", 32);
const std::string long_u33 = long_prefix + repeat("\u00f1", 33);
const std::string long_a32 = "xn--dominiomuylargoconmuchas-olc" + repeat("a", 31);  // 63 bytes
const std::string long_a33 = "xn--dominiomuylargoconmuchas-olc" + repeat("a", 32);  // 64 bytes

const std::vector<register_case> &edge_cases() {
  static const std::vector<register_case> cases = {
      // U-label, A-label or both.
      {raksmorgas, "xn--rksmrgs-5wao1o", 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {raksmorgas, none, 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {none, "xn--rksmrgs-5wao1o", 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {"sharp\u00df", none, 0, KAVO_OK, "xn--sharp-pqa"},
      {"sharp\u00df", "xn--sharp-pqa", 0, KAVO_OK, "xn--sharp-pqa"},
      {"\u00fc", "xn--tda", 0, KAVO_OK, "xn--tda"},
      {none, "xn--tda", 0, KAVO_OK, "xn--tda"},
      {"sharp\u00df", "xn--rksmrgs-5wao1o", 0, KAVO_UALABEL_MISMATCH, none},
      {"xn--tda", "xn--tda", 0, KAVO_UALABEL_MISMATCH, none},

      // Neither label.
      {none, none, 0, KAVO_OK, none},
      {none, none, KAVO_NORMALIZE_NFC, KAVO_OK, none},

      // All-ASCII U-labels are taken as they stand, up to 63 bytes.
      {"foo", none, 0, KAVO_OK, "foo"},
      {"-foo-", none, 0, KAVO_OK, "-foo-"},
      {"FOO", none, 0, KAVO_OK, "FOO"},
      {"", none, 0, KAVO_OK, ""},
      {"ab--cd", none, 0, KAVO_OK, "ab--cd"},
      {"xn--garbage", none, 0, KAVO_OK, "xn--garbage"},
      {repeat("a", 63), none, 0, KAVO_OK, repeat("a", 63)},
      {repeat("a", 64), none, 0, KAVO_TOO_BIG_LABEL, none},

      // The A-label's own checks, in their order.
      {none, "foo", 0, KAVO_INVALID_ALABEL, none},
      {none, "", 0, KAVO_INVALID_ALABEL, none},
      {none, "xn--", 0, KAVO_INVALID_ALABEL, none},
      {none, "xn+-xxx", 0, KAVO_INVALID_ALABEL, none},
      {none, "XN--rksmrgs-5wao1o", 0, KAVO_INVALID_ALABEL, none},
      {none, "Xn--rksmrgs-5wao1o", 0, KAVO_INVALID_ALABEL, none},
      {none, "xn--r\u00e4ksm\u00f6rg\u00e5s", 0, KAVO_INVALID_ALABEL, none},
      {none, "xn--" + repeat("\u00e4", 30), 0, KAVO_TOO_BIG_LABEL, none},  // 64 bytes, not ASCII
      {none, "xx" + repeat("a", 62), 0, KAVO_TOO_BIG_LABEL, none},        // 64 bytes, no prefix
      {none, "xn--a-", 0, KAVO_PUNYCODE_BAD_INPUT, none},
      {none, "xn---a", 0, KAVO_PUNYCODE_BAD_INPUT, none},
      {none, "xn--9", 0, KAVO_PUNYCODE_BAD_INPUT, none},
      {none, "xn--a.b", 0, KAVO_PUNYCODE_BAD_INPUT, none},
      {none, "xn--9999z", 0, KAVO_PUNYCODE_BAD_INPUT, none},
      {none, "xn--99999999", 0, KAVO_PUNYCODE_OVERFLOW, none},
      {none, "xn--r49b", 0, KAVO_ENCODING_ERROR, none},  // U+DC00 has no UTF-8 form
      {"\u00fc", "xn--a", 0, KAVO_UALABEL_MISMATCH, none},   // compared before the checks
      {"\u0080", "xn--a", 0, KAVO_DISALLOWED, none},         // U+0080, checked when decoded
      {none, "xn--a", 0, KAVO_DISALLOWED, none},
      {none, "xn--uba", 0, KAVO_CONTEXTO, none},  // U+00B7 alone
      {none, "xn--8hb", 0, KAVO_BIDI, none},      // U+0660 alone
      {none, "xn--rksmrgs-5WAO1O", 0, KAVO_UALABEL_MISMATCH, none},
      {none, "xn--RKSMRGS-5wao1o", 0, KAVO_DISALLOWED, none},
      {none, "xn--TDA", 0, KAVO_UALABEL_MISMATCH, none},
      {none, "xn--td_", 0, KAVO_UALABEL_MISMATCH, none},  // "_" decodes as "a"

      // The flags: only KAVO_NORMALIZE_NFC, and only for a U-label alone.
      {raksmorgas_nfd, none, 0, KAVO_NOT_NFC, none},
      {raksmorgas_nfd, none, KAVO_NORMALIZE_NFC, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {raksmorgas_nfd, none, 0xFE, KAVO_NOT_NFC, none},
      {raksmorgas_nfd, none, 0xFF, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {raksmorgas_nfd, "xn--rksmrgs-5wao1o", 0, KAVO_UALABEL_MISMATCH, none},
      {raksmorgas_nfd, "xn--rksmrgs-5wao1o", KAVO_NORMALIZE_NFC, KAVO_UALABEL_MISMATCH, none},
      {raksmorgas, none, 0xFE, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {none, "xn--rksmrgs-5wao1o", 0xFF, KAVO_OK, "xn--rksmrgs-5wao1o"},
      {"fa\u00df", none, KAVO_NORMALIZE_NFC, KAVO_OK, "xn--fa-hia"},

      // The registration checks, hyphen rules included.
      {"\u00e4b--c", none, 0, KAVO_2HYPHEN, none},
      {"-\u00e4", none, 0, KAVO_HYPHEN_STARTEND, none},
      {"\u00e4-", none, 0, KAVO_HYPHEN_STARTEND, none},
      {"\u0301a", none, 0, KAVO_LEADING_COMBINING, none},
      {"R\u00e4ksm\u00f6rg\u00e5s", none, 0, KAVO_DISALLOWED, none},
      {"\u00c4", none, 0, KAVO_DISALLOWED, none},
      {"a\u200cb", none, 0, KAVO_CONTEXTJ, none},
      {"\u0378", none, 0, KAVO_UNASSIGNED, none},
      {"\xff", none, 0, KAVO_ENCODING_ERROR, none},

      // CONTEXTO: middle dot (RFC 5892 Appendix A.3).
      {"l\u00b7l", none, 0, KAVO_OK, "xn--ll-0ea"},
      {"al\u00b7la", none, 0, KAVO_OK, "xn--alla-6ha"},
      {"\u00b7", none, 0, KAVO_CONTEXTO, none},
      {"a\u00b7", none, 0, KAVO_CONTEXTO, none},
      {"\u00b7a", none, 0, KAVO_CONTEXTO, none},
      {"a\u00b7a", none, 0, KAVO_CONTEXTO, none},
      // Greek keraia (A.4).
      {"\u0375\u03f3", none, 0, KAVO_OK, "xn--wva6w"},
      {"\u0375\u03f3\u0375\u03f3", none, 0, KAVO_OK, "xn--wvaa19ab"},
      {"\u0375", none, 0, KAVO_CONTEXTO, none},
      {"\u0375a", none, 0, KAVO_CONTEXTO, none},
      {"\u0375a\u0375\u03f3", none, 0, KAVO_CONTEXTO, none},
      {"\u0375\u03f3\u0375a", none, 0, KAVO_CONTEXTO, none},
      // Hebrew geresh and gershayim (A.5, A.6).
      {"\u05d0\u05f3", none, 0, KAVO_OK, "xn--4db4e"},
      {"\u05d1\u05d0\u05f3\u05d1", none, 0, KAVO_OK, "xn--4dbbb9k"},
      {"\u05d0\u05f4", none, 0, KAVO_OK, "xn--4db6e"},
      {"\u05d1\u05d0\u05f4\u05d1", none, 0, KAVO_OK, "xn--4dbbb3l"},
      {"\u05f3", none, 0, KAVO_CONTEXTO, none},
      {"a\u05f3", none, 0, KAVO_CONTEXTO, none},
      {"a\u05f3\u05d0\u05f3", none, 0, KAVO_CONTEXTO, none},
      {"\u05d0\u05f3a\u05f3", none, 0, KAVO_CONTEXTO, none},
      {"\u05f4", none, 0, KAVO_CONTEXTO, none},
      {"a\u05f4", none, 0, KAVO_CONTEXTO, none},
      {"a\u05f4\u05d0", none, 0, KAVO_CONTEXTO, none},
      // Arabic-Indic and extended Arabic-Indic digits (A.8, A.9), bidi.
      {"\u0660", none, 0, KAVO_BIDI, none},
      {"\u0621\u0660", none, 0, KAVO_OK, "xn--ggb0k"},
      {"\u0621\u06f0", none, 0, KAVO_OK, "xn--ggb82b"},
      {"\u0621\u0660\u0621\u0621", none, 0, KAVO_OK, "xn--ggbaa4w"},
      {"\u0621\u0660\u06f0", none, 0, KAVO_CONTEXTO, none},
      {"\u0621\u0660\u0621\u0621\u06f0", none, 0, KAVO_CONTEXTO, none},
      {"\u0621\u06f0\u0621\u0621\u0660", none, 0, KAVO_CONTEXTO, none},
      {"\u0660\u0621\u06f0\u0621\u0621\u0660", none, 0, KAVO_CONTEXTO, none},
      // Katakana middle dot (A.7).
      {"\u30fb", none, 0, KAVO_CONTEXTO, none},
      {"foo\u30fb", none, 0, KAVO_CONTEXTO, none},
      {"foo\u30fbbar", none, 0, KAVO_CONTEXTO, none},
      {"foo\u30fbbar\u3041baz", none, 0, KAVO_OK, "xn--foobarbaz-b23h61e"},
      {"foo\u30fbbar\u30a1baz", none, 0, KAVO_OK, "xn--foobarbaz-qu4h06a"},
      {"foo\u30fbbar\u3007baz", none, 0, KAVO_OK, "xn--foobarbaz-ql3hk3g"},
      {"foo\u30fbbar\u3400baz", none, 0, KAVO_OK, "xn--foobarbaz-dl5hq7z"},

      // The length limit: 63 bytes of A-label.
      {long_u32, long_a32, 0, KAVO_OK, long_a32},
      {long_u32, none, 0, KAVO_OK, long_a32},
      {none, long_a32, 0, KAVO_OK, long_a32},
      {long_u33, long_a33, 0, KAVO_TOO_BIG_LABEL, none},
      {long_u33, none, 0, KAVO_PUNYCODE_BIG_OUTPUT, none},
  };
  return cases;
}

TEST(Register, EdgeCases) { run_cases(kavo_register_u8, edge_cases()); }

// Malformed UTF-8, and labels far beyond every limit: each is refused with
// the code its first failing check names, and nothing is stored.
TEST(Register, HostileInput) {
  const std::string long_ascii = repeat("a", 100000);
  const std::string long_umlaut = repeat("\u00e4", 100000);
  const std::vector<register_case> cases = {
      {"\xc3\x28", none, 0, KAVO_ENCODING_ERROR, none},          // broken sequence
      {"a\xc3", none, 0, KAVO_ENCODING_ERROR, none},             // cut short
      {"\xc0\xaf", none, 0, KAVO_ENCODING_ERROR, none},          // overlong "/"
      {"\xed\xa0\x80", none, KAVO_NORMALIZE_NFC, KAVO_ENCODING_ERROR, none},  // surrogate
      {"\xf4\x90\x80\x80", none, 0, KAVO_ENCODING_ERROR, none},  // above U+10FFFF
      {"\xff", "xn--tda", 0, KAVO_UALABEL_MISMATCH, none},      // compared as bytes
      {"\xc3", "xn--tda", 0, KAVO_UALABEL_MISMATCH, none},
      // U-labels of 100,000 code points.
      {long_ascii, none, 0, KAVO_TOO_BIG_LABEL, none},
      {long_umlaut, none, 0, KAVO_PUNYCODE_BIG_OUTPUT, none},
      {long_umlaut, none, KAVO_NORMALIZE_NFC, KAVO_PUNYCODE_BIG_OUTPUT, none},
      {repeat("\u00e4", 99999) + "\u0378", none, 0, KAVO_UNASSIGNED, none},
      {"a" + repeat("\u0301", 99999), none, 0, KAVO_NOT_NFC, none},
      {"a" + repeat("\u0301", 99999), none, KAVO_NORMALIZE_NFC, KAVO_PUNYCODE_BIG_OUTPUT, none},
      {repeat("\u30fb", 100000), none, 0, KAVO_CONTEXTO, none},
      // Rules that look at the whole label for one code point, met 99,999 times.
      {"\u0621" + repeat("\u0660", 99999), none, 0, KAVO_PUNYCODE_BIG_OUTPUT, none},
      {repeat("\u30fb", 99999) + "\u3041", none, 0, KAVO_PUNYCODE_BIG_OUTPUT, none},
      {repeat("\U0010fffd", 100000), none, 0, KAVO_DISALLOWED, none},
      {long_umlaut, "xn--tda", 0, KAVO_UALABEL_MISMATCH, none},
      // A-labels of 10,000 bytes: the length decides first.
      {none, "xn--" + repeat("a", 9996), 0, KAVO_TOO_BIG_LABEL, none},
      {none, repeat("\u00e4", 5000), 0, KAVO_TOO_BIG_LABEL, none},
      {long_umlaut, "xn--" + repeat("a", 9996), 0, KAVO_TOO_BIG_LABEL, none},
      {none, "xn--" + repeat("9", 59), 0, KAVO_PUNYCODE_OVERFLOW, none},  // 63 bytes
  };
  run_cases(kavo_register_u8, cases);
}

// A U-label that registers gives the A-label a lookup gives it. All-ASCII
// U-labels are left out: registration takes them unexamined, while a lookup
// maps and checks them.
TEST(Register, AgreesWithLookup) {
  size_t compared = 0;
  for (const register_case &c : edge_cases()) {
    if (!c.ulabel || c.rc != KAVO_OK) continue;
    bool ascii = true;
    for (char ch : *c.ulabel) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) continue;

    uint8_t *looked_up = nullptr;
    int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(c.ulabel->c_str()), &looked_up, 0);
    kavo_ptr<uint8_t> owner(looked_up);
    label got;
    if (rc == KAVO_OK && looked_up) got = reinterpret_cast<const char *>(looked_up);
    EXPECT_EQ(rc, KAVO_OK) << describe(c) << ": lookup gives " << code_name(rc);
    EXPECT_EQ(got, c.result) << describe(c) << ": lookup gives " << text(got) << ", registration "
                             << text(c.result);
    ++compared;
  }
  EXPECT_GE(compared, 20u);
}

// The locale form converts the U-label from the locale's encoding and adds
// KAVO_NORMALIZE_NFC; the A-label is passed unchanged.
TEST(RegisterLocale, Utf8) {
  auto locale = kavo_test::utf8_locale();
  if (!locale.ok()) return;
  run_cases(kavo_register_ul,
            {
                {raksmorgas, none, 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {raksmorgas_nfd, none, 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {raksmorgas_nfd, "xn--rksmrgs-5wao1o", 0, KAVO_UALABEL_MISMATCH, none},
                {raksmorgas, "xn--rksmrgs-5wao1o", 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {none, "xn--rksmrgs-5wao1o", 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {"sharp\u00df", "xn--sharp-pqa", 0, KAVO_OK, "xn--sharp-pqa"},
                {"FOO", none, 0, KAVO_OK, "FOO"},
                {"\u00b7", none, 0, KAVO_CONTEXTO, none},
                {none, "XN--rksmrgs-5wao1o", 0, KAVO_INVALID_ALABEL, none},
                {"\xff", none, 0, KAVO_ICONV_FAIL, none},
                {"\xc3\x28", "xn--tda", 0, KAVO_ICONV_FAIL, none},
                {none, none, 0, KAVO_OK, none},
            });
}

TEST(RegisterLocale, Latin1) {
  auto locale = kavo_test::latin1_locale();
  if (!locale.ok()) return;
  run_cases(kavo_register_ul,
            {
                {"r\xe4ksm\xf6rg\xe5s", none, 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {"r\xe4ksm\xf6rg\xe5s", "xn--rksmrgs-5wao1o", 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                {"sharp\xdf", "xn--sharp-pqa", 0, KAVO_OK, "xn--sharp-pqa"},
                {"sharp\xdf", "xn--rksmrgs-5wao1o", 0, KAVO_UALABEL_MISMATCH, none},
                {"\xfc", none, 0, KAVO_OK, "xn--tda"},
                // UTF-8 bytes read as Latin-1: U+00C3 is upper case.
                {raksmorgas, none, 0, KAVO_DISALLOWED, none},
                {"-foo-", none, 0, KAVO_OK, "-foo-"},
                {none, "xn--tda", 0, KAVO_OK, "xn--tda"},
                {none, none, 0, KAVO_OK, none},
            });
}

// A failed conversion is KAVO_MALLOC when memory ran out and the conversion's
// own code otherwise; nothing is stored and nothing stays allocated.
class RegisterConversionFailure : public kavo_test::UnistringFaults {};

TEST_F(RegisterConversionFailure, LocaleConversion) {
  auto locale = kavo_test::utf8_locale();
  if (!locale.ok()) return;
  strconv_fail_errno = ENOMEM;
  run_cases(kavo_register_ul, {
                                  {raksmorgas, none, 0, KAVO_MALLOC, none},
                                  {"foo", "xn--tda", 0, KAVO_MALLOC, none},
                                  {none, "xn--tda", 0, KAVO_OK, "xn--tda"},  // nothing to convert
                              });
  strconv_fail_errno = EILSEQ;
  run_cases(kavo_register_ul, {{raksmorgas, none, 0, KAVO_ICONV_FAIL, none}});
}

TEST_F(RegisterConversionFailure, DecodedLabelToUtf8) {
  to_u8_fail_errno = ENOMEM;
  run_cases(kavo_register_u8, {
                                  {none, "xn--rksmrgs-5wao1o", 0, KAVO_MALLOC, none},
                                  {raksmorgas, none, 0, KAVO_OK, "xn--rksmrgs-5wao1o"},
                              });
  to_u8_fail_errno = EILSEQ;
  run_cases(kavo_register_u8, {{raksmorgas, "xn--rksmrgs-5wao1o", 0, KAVO_ENCODING_ERROR, none}});
}

TEST_F(RegisterConversionFailure, Normalisation) {
  // U+0301 after U+00E4 stays as it is under NFC, but only normalising proves
  // it, in the NFC check and in the conversion asked to normalise.
  const std::string needs_nfc = "\u00e4\u0301";
  normalize_fail_errno = ENOMEM;
  run_cases(kavo_register_u8, {
                                  {needs_nfc, none, 0, KAVO_MALLOC, none},
                                  {needs_nfc, none, KAVO_NORMALIZE_NFC, KAVO_MALLOC, none},
                                  {none, "xn--4ca69h", 0, KAVO_MALLOC, none},
                                  {raksmorgas_nfd, none, KAVO_NORMALIZE_NFC, KAVO_MALLOC, none},
                                  {"foo", none, 0, KAVO_OK, "foo"},  // never normalised
                              });
  normalize_fail_errno = EINVAL;
  run_cases(kavo_register_u8, {
                                  {needs_nfc, none, 0, KAVO_NFC, none},
                                  {raksmorgas_nfd, none, KAVO_NORMALIZE_NFC, KAVO_NFC, none},
                              });
  normalize_fail_errno = 0;
  run_cases(kavo_register_u8, {
                                  {needs_nfc, none, 0, KAVO_OK, "xn--4ca69h"},
                                  {none, "xn--4ca69h", 0, KAVO_OK, "xn--4ca69h"},
                              });
}

}  // namespace
