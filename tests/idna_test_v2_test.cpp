// UTS #46 conformance: every case of Unicode's IdnaTestV2.txt (13.0.0, the
// version of the mapping table) run through UTS #46 processing as the
// standard defines it, with UseSTD3ASCIIRules, CheckHyphens, CheckBidi,
// CheckJoiners and VerifyDnsLength all true, so that no status of the file is
// to be ignored. Each line gives a source and three expectations: toUnicode,
// toASCII non-transitional (toAsciiN) and toASCII transitional (toAsciiT),
// each a result and a set of status codes. A conversion agrees with a line
// when, with no status expected, it succeeds with the expected result, and,
// with a status expected, it fails: the file asks an implementation only to
// record that there is an error, not which one.
#include <uninorm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kavo.h"
#include "test_util.h"

namespace {

// One conversion's expectation: its result, and the status codes UTS #46
// records for it (none: the conversion succeeds).
struct expectation {
  std::string output;                // UTF-8
  std::vector<std::string> statuses;  // e.g. {"B5", "B6"}
  bool fails() const { return !statuses.empty(); }
};

struct idna_case {
  size_t line;  // in the file, from 1
  std::string source;
  expectation to_unicode;
  expectation to_ascii_n;
  expectation to_ascii_t;
};

struct idna_file {
  std::vector<idna_case> cases;
  std::vector<std::string> errors;  // lines the parser could not read
};

void append_utf8(std::string &out, uint32_t c) { out += kavo_test::utf8(std::u32string(1, c)); }

// Leading and trailing spaces and tabs do not belong to a column.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool parse_hex(std::string_view digits, uint32_t &value) {
  if (digits.empty() || digits.size() > 6) return false;
  value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// A column with its \uXXXX and \x{XXXX} escapes resolved; false for a
// malformed escape.
bool unescape(std::string_view s, std::string &out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    if (s.compare(i, 2, "\\u") == 0) {
      if (s.size() - i < 6 || !parse_hex(s.substr(i + 2, 4), cp)) return false;
      append_utf8(out, cp);
      i += 6;
    } else if (s.compare(i, 3, "\\x{") == 0) {
      const size_t close = s.find('}', i);
      if (close == std::string_view::npos || !parse_hex(s.substr(i + 3, close - i - 3), cp))
        return false;
      append_utf8(out, cp);
      i = close + 1;
    } else {
      out += s[i++];
    }
  }
  return true;
}

// "[B5, B6]" to {"B5", "B6"}; "[]" to none. Each code is a letter, digits
// and an optional "_" and digits (P1, V5, A4_2, X4_2, ...).
bool parse_statuses(std::string_view s, std::vector<std::string> &out) {
  out.clear();
  if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
  s = s.substr(1, s.size() - 2);
  while (!(s = trim(s)).empty()) {
    const size_t comma = s.find(',');
    const std::string_view code = trim(s.substr(0, comma));
    bool ok = code.size() >= 2 && code[0] >= 'A' && code[0] <= 'Z';
    for (size_t i = 1; ok && i < code.size(); ++i)
      ok = (code[i] >= '0' && code[i] <= '9') || (code[i] == '_' && i + 1 < code.size());
    if (!ok) return false;
    out.emplace_back(code);
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
  }
  return true;
}

// The file's conventions (its header): a blank toUnicode is the source, a
// blank toUnicodeStatus no error; a blank toAsciiN is the toUnicode result,
// a blank toAsciiNStatus the toUnicode status; a blank toAsciiT and
// toAsciiTStatus are those of toAsciiN. An explicit [] is no error.
idna_file read_idna_tests(const std::string &path) {
  idna_file file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.errors.push_back("cannot open " + path);
    return file;
  }
  size_t number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    std::string_view line = text;
    line = line.substr(0, line.find('#'));
    if (trim(line).empty()) continue;
    std::vector<std::string_view> columns;
    for (size_t start = 0;;) {
      const size_t semicolon = line.find(';', start);
      columns.push_back(trim(line.substr(start, semicolon - start)));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    if (columns.size() != 7) {
      file.errors.push_back(where + std::to_string(columns.size()) + " columns, not 7");
      continue;
    }
    idna_case c{number, {}, {}, {}, {}};
    std::string to_unicode, to_ascii_n, to_ascii_t;
    bool ok = unescape(columns[0], c.source) && unescape(columns[1], to_unicode) &&
              unescape(columns[3], to_ascii_n) && unescape(columns[5], to_ascii_t);
    c.to_unicode.output = columns[1].empty() ? c.source : to_unicode;
    c.to_ascii_n.output = columns[3].empty() ? c.to_unicode.output : to_ascii_n;
    c.to_ascii_t.output = columns[5].empty() ? c.to_ascii_n.output : to_ascii_t;
    if (!columns[2].empty()) ok = ok && parse_statuses(columns[2], c.to_unicode.statuses);
    c.to_ascii_n.statuses = c.to_unicode.statuses;
    if (!columns[4].empty()) ok = ok && parse_statuses(columns[4], c.to_ascii_n.statuses);
    c.to_ascii_t.statuses = c.to_ascii_n.statuses;
    if (!columns[6].empty()) ok = ok && parse_statuses(columns[6], c.to_ascii_t.statuses);
    if (!ok) {
      file.errors.push_back(where + "malformed escape or status: " + std::string(line));
      continue;
    }
    file.cases.push_back(std::move(c));
  }
  return file;
}

const idna_file &idna_tests() {
  static const idna_file file = read_idna_tests(KAVO_IDNA_TEST_V2);
  return file;
}

std::u32string code_points(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < len && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += len;
  }
  return out;
}

// A string as the file would escape it: ASCII as it is, everything else and
// the controls as \uXXXX or \x{XXXXX}.
std::string escaped(std::string_view s) {
  std::string out;
  char buf[16];
  for (char32_t c : code_points(s)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    std::snprintf(buf, sizeof buf, c <= 0xFFFF ? "\\u%04X" : "\\x{%X}", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// The parser reads every case of the file, and reads the columns as the
// file's header says: these lines (13.0.0) show each convention.
TEST(IdnaTestV2, ParserReadsEveryCase) {
  const idna_file &file = idna_tests();
  for (const std::string &e : file.errors) ADD_FAILURE() << KAVO_IDNA_TEST_V2 << ": " << e;
  EXPECT_GT(file.cases.size(), 5000u) << "cases read from " << KAVO_IDNA_TEST_V2;

  struct Expected {
    std::string source;
    expectation to_unicode, to_ascii_n, to_ascii_t;
  };
  const Expected lines[] = {
      // Every column blank.
      {"fass.de", {"fass.de", {}}, {"fass.de", {}}, {"fass.de", {}}},
      // toUnicode blank, toAsciiT given.
      {"fa\u00DF.de", {"fa\u00DF.de", {}}, {"xn--fa-hia.de", {}}, {"fass.de", {}}},
      // A status inherited by both toASCII columns.
      {"\u00E0\u05D0", {"\u00E0\u05D0", {"B5", "B6"}}, {"xn--0ca24w", {"B5", "B6"}},
       {"xn--0ca24w", {"B5", "B6"}}},
      // toAsciiNStatus given, toAsciiT inherits it; an empty source.
      {"", {"", {"X4_2"}}, {"", {"A4_2"}}, {"", {"A4_2"}}},
      // An explicit [] in toAsciiTStatus.
      {"\u200Cx\u200Dn\u200C-\u200D-b\u00DF", {"\u200Cx\u200Dn\u200C-\u200D-b\u00DF", {"C1", "C2"}},
       {"xn--xn--b-pqa5796ccahd", {"C1", "C2"}}, {"xn--bss", {}}},
  };
  // Escapes, which the 13.0.0 cases do not use but the header allows.
  std::string unescaped;
  EXPECT_TRUE(unescape("a\\u00E0\\x{1F600}\\x{61}", unescaped));
  EXPECT_EQ(unescaped, "a\u00E0\U0001F600a");
  for (std::string_view bad : {"\\u00E", "\\uD800", "\\x{110000}", "\\x{41"})
    EXPECT_FALSE(unescape(bad, unescaped)) << bad;

  for (const Expected &want : lines) {
    bool found = false;
    for (const idna_case &c : file.cases) {
      if (c.source != want.source) continue;
      found = true;
      const std::pair<const expectation &, const expectation &> pairs[] = {
          {c.to_unicode, want.to_unicode},
          {c.to_ascii_n, want.to_ascii_n},
          {c.to_ascii_t, want.to_ascii_t}};
      for (const auto &[got, expected] : pairs) {
        EXPECT_EQ(got.output, expected.output) << "line " << c.line;
        EXPECT_EQ(got.statuses, expected.statuses) << "line " << c.line;
      }
      break;
    }
    EXPECT_TRUE(found) << "no case for \"" << escaped(want.source) << "\"";
  }
}

// Lines whose expected result the library cannot give because it takes
// NFC from the installed libunistring, whose Unicode version may differ from
// the file's: the source as in the file (UTF-8), the conversion (toUnicode,
// toAsciiN or toAsciiT) and why. Empty: under libunistring 1.0 (Unicode 14)
// every toUnicode result the file expects without an error is in NFC (see
// ExpectedResultsAreInTheLinkedNfc), and Unicode's normalization stability
// policy keeps it so under any later version; an earlier one, which does not
// know every code point of Unicode 13.0, may not.
struct known_exception {
  const char *source;
  const char *conversion;
  const char *reason;
};
const std::vector<known_exception> known_exceptions = {};

const known_exception *exception_for(const idna_case &c, std::string_view conversion) {
  for (const known_exception &e : known_exceptions)
    if (c.source == e.source && conversion == e.conversion) return &e;
  return nullptr;
}

// What the library's results rest on besides itself: every toUnicode result
// that the file expects without an error (the text both toASCII results
// encode) is in NFC under the linked libunistring. A line that is not needs
// a known exception.
TEST(IdnaTestV2, ExpectedResultsAreInTheLinkedNfc) {
  std::string unstable;
  for (const idna_case &c : idna_tests().cases) {
    const std::string &want = c.to_unicode.output;
    if (c.to_unicode.fails() || want.empty() || exception_for(c, "toUnicode")) continue;
    size_t len = 0;
    const auto *in = reinterpret_cast<const uint8_t *>(want.data());
    const std::unique_ptr<uint8_t, decltype(&std::free)> nfc(
        u8_normalize(UNINORM_NFC, in, want.size(), nullptr, &len), &std::free);
    ASSERT_TRUE(nfc) << "u8_normalize failed";
    if (std::string_view(reinterpret_cast<const char *>(nfc.get()), len) != want)
      unstable += "\n  line " + std::to_string(c.line) + ": \"" + escaped(want) + "\"";
  }
  EXPECT_TRUE(unstable.empty())
      << "toUnicode results that the linked libunistring's NFC changes:" << unstable;
}

#if defined(KAVO_UTS46) && defined(kavo_to_unicode_display_u8)

constexpr int uts46_flags = KAVO_UTS46 | KAVO_USE_STD3_ASCII_RULES | KAVO_VERIFY_DNS_LENGTH;

const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.c_str()); }
std::string text(const uint8_t *s) { return reinterpret_cast<const char *>(s); }

std::string shown(const expectation &e) {
  if (!e.fails()) return "\"" + escaped(e.output) + "\"";
  std::string codes;
  for (const std::string &s : e.statuses) codes += (codes.empty() ? "" : ", ") + s;
  return "an error [" + codes + "]";
}

TEST(IdnaTestV2, EveryCaseAgrees) {
  const idna_file &file = idna_tests();
  ASSERT_TRUE(file.errors.empty()) << "the parser could not read every line";
  std::vector<std::string> disagreements;
  std::vector<const known_exception *> exceptions_used;
  size_t agreed_lines = 0;
  auto disagree = [&](const idna_case &c, const char *conversion, const expectation &want,
                      const std::string &got) {
    if (const known_exception *e = exception_for(c, conversion)) {
      exceptions_used.push_back(e);
      return;
    }
    disagreements.push_back("line " + std::to_string(c.line) + " " + conversion + " \"" +
                            escaped(c.source) + "\": want " + shown(want) + ", got " + got);
  };
  for (const idna_case &c : file.cases) {
    const size_t before = disagreements.size();
    const std::tuple<const char *, int, const expectation &> to_ascii[] = {
        {"toAsciiN", uts46_flags, c.to_ascii_n},
        {"toAsciiT", uts46_flags | KAVO_TRANSITIONAL, c.to_ascii_t}};
    for (const auto &[name, flags, want] : to_ascii) {
      uint8_t *raw = nullptr;
      const int rc = kavo_lookup_u8(bytes(c.source), &raw, flags);
      const kavo_test::kavo_ptr<uint8_t> out(raw);
      const bool agrees = want.fails() ? rc != KAVO_OK
                                       : rc == KAVO_OK && out && text(out.get()) == want.output;
      if (!agrees)
        disagree(c, name, want,
                 rc != KAVO_OK ? "an error " + kavo_test::code_name(rc)
                               : "\"" + escaped(out ? text(out.get()) : "(null)") + "\"");
    }

    // toUnicode fails when a label records an error, or the call as a whole.
    uint8_t *raw = nullptr;
    int label_error = 0;
    const int rc = kavo_to_unicode_display_u8(bytes(c.source), &raw, uts46_flags, &label_error);
    const kavo_test::kavo_ptr<uint8_t> out(raw);
    const bool fails = rc != KAVO_OK || label_error != 0;
    const bool agrees = c.to_unicode.fails()
                            ? fails
                            : !fails && out && text(out.get()) == c.to_unicode.output;
    if (!agrees) {
      const std::string result = "\"" + escaped(out ? text(out.get()) : "(null)") + "\"";
      disagree(c, "toUnicode", c.to_unicode,
               rc != KAVO_OK        ? "the call failing with " + kavo_test::code_name(rc)
               : label_error != 0 ? result + " with the label error " +
                                        kavo_test::code_name(label_error)
                                  : result);
    }
    if (disagreements.size() == before) ++agreed_lines;
  }
  // A known exception that nothing needs any more is to be removed.
  for (const known_exception &e : known_exceptions)
    if (std::find(exceptions_used.begin(), exceptions_used.end(), &e) == exceptions_used.end())
      ADD_FAILURE() << "the known exception for \"" << escaped(e.source) << "\" " << e.conversion
                    << " is not needed: the conversion agrees";

  std::printf("IdnaTestV2.txt 13.0.0: %zu lines run, %zu agree in all three conversions, "
              "%zu conversions disagree, %zu excepted\n",
              file.cases.size(), agreed_lines, disagreements.size(), exceptions_used.size());
  constexpr size_t shown_at_most = 50;
  std::string report;
  for (size_t i = 0; i < disagreements.size() && i < shown_at_most; ++i)
    report += "\n  " + disagreements[i];
  if (disagreements.size() > shown_at_most)
    report += "\n  ... and " + std::to_string(disagreements.size() - shown_at_most) + " more";
  EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << 3 * file.cases.size()
                                     << " conversions disagree with " << KAVO_IDNA_TEST_V2 << ":"
                                     << report;
}

#else

TEST(IdnaTestV2, EveryCaseAgrees) {
  GTEST_SKIP() << "UTS #46 processing as the standard defines it (KAVO_UTS46, "
                  "kavo_to_unicode_display_u8) is not in this build";
}

#endif

}  // namespace
