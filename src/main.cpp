// kavo: converts domain names typed by a user, from the command line or one
// per line from standard input, by lookup (to the ASCII form, the default),
// registration of a label, or decoding to Unicode. Strings and decoded
// results are in the encoding of the current locale.
#include <error.h>
#include <strings.h>
#include <uniconv.h>
#include <uniname.h>
#include <unistd.h>
#include <unistr.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kavo.h"
#include "options.h"

namespace {

const char *program_name = nullptr;

const char *const bug_report_address = "bug-libkavo@libkavo.org";
const char *const home_page = "https://libkavo.org/";
const char *const general_help = "https://libkavo.org/help/";

// The MIT licence's warranty disclaimer ("show w").
const char *const warranty_text =
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.";

// The MIT licence's conditions for redistribution ("show c").
const char *const conditions_text =
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.";

// The year is that of LICENSE.
const char *const rights_line = "Copyright (C) 2026 the libkavo authors.";

// Writes out what is still buffered for standard output; a result that could
// not be written must not end in status 0.
void flush_results() {
  if (std::fflush(stdout) != 0) error(EXIT_FAILURE, errno, "write error");
  if (std::ferror(stdout)) error(EXIT_FAILURE, 0, "write error");
}

// Ends the run: status 1 when a string failed (under --keep-going).
[[noreturn]] void finish(argspec_args_info *args_info, bool failed = false) {
  cmdline_parser_free(args_info);
  flush_results();
  std::exit(failed ? EXIT_FAILURE : EXIT_SUCCESS);
}

void print_usage() {
  std::printf("Usage: %s [OPTION]... [STRINGS]...\n", program_name);
  std::fputs("Internationalized Domain Name (IDNA2008) convert STRINGS, or standard input.\n\n",
             stdout);
  std::fputs(
      "Command line interface to the Libkavo implementation of IDNA2008.\n"
      "\n"
      "All strings are expected to be encoded in the locale charset.\n"
      "\n"
      "To process a string that starts with `-', for example `-foo', use `--'\n"
      "to signal the end of parameters, as in `kavo --quiet -- -foo'.\n"
      "\n"
      "Mandatory arguments to long options are mandatory for short options too.\n",
      stdout);
  std::fputs(
      "  -h, --help                Print help and exit\n"
      "  -V, --version             Print version and exit\n",
      stdout);
  std::fputs(
      "  -d, --decode              Decode (punycode) domain name\n"
      "  -l, --lookup              Lookup domain name (default)\n"
      "  -r, --register            Register label\n",
      stdout);
  std::fputs(
      "  -T, --tr46t               Enable TR46 transitional processing\n"
      "  -N, --tr46nt              Enable TR46 non-transitional processing\n"
      "      --no-tr46             Disable TR46 processing\n",
      stdout);
  std::fputs(
      "      --usestd3asciirules   Enable STD3 ASCII rules\n"
      "      --no-alabelroundtrip  Disable A-label roundtrip for lookups\n"
      "      --debug               Print debugging information\n"
      "      --quiet               Silent operation\n"
      "  -k, --keep-going          Go on after a string that fails\n",
      stdout);
  std::printf("\n");
  std::printf("Report bugs to: %s\n", bug_report_address);
  std::printf("%s home page: <%s>\n", "Libkavo", home_page);
  std::printf("General help: <%s>\n", general_help);
}

void print_version() {
  std::printf("%s (%s) %s\n", "kavo", "Libkavo", KAVO_VERSION);
  std::printf("%s\n", rights_line);
  std::printf("\n");
  std::fputs(
      "License MIT: <https://opensource.org/licenses/MIT>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n",
      stdout);
  std::printf("\n");
  std::printf("Written by the libkavo authors.\n");
}

void print_greeting() {
  std::fprintf(stderr, "%s %s\n", "libkavo", KAVO_VERSION);
  std::fprintf(stderr, "%s\n", rights_line);
  std::fputs(
      "This program comes with ABSOLUTELY NO WARRANTY; for details type `show w'.\n"
      "This is free software, and you are welcome to redistribute it\n"
      "under certain conditions; type `show c' for details.\n"
      "\n",
      stderr);
}

// Writes a string byte by byte on standard error, then, where they can be
// had, its UTF-8 form (when that differs) and its code points.
void dump(const char *label, const char *s) {
  uint8_t *utf8 = u8_strconv_from_encoding(s, locale_charset(), iconveh_error);
  uint32_t *ucs4 = nullptr;
  size_t ucs4_len = 0;
  if (utf8) ucs4 = u8_to_u32(utf8, u8_strlen(utf8), nullptr, &ucs4_len);

  for (size_t i = 0; s[i] != '\0'; ++i)
    std::fprintf(stderr, "%s[%lu] = 0x%02x\n", label, static_cast<unsigned long>(i),
                 static_cast<unsigned>(static_cast<unsigned char>(s[i])));
  if (utf8 && std::strcmp(reinterpret_cast<const char *>(utf8), s) != 0)
    for (size_t i = 0; utf8[i] != '\0'; ++i)
      std::fprintf(stderr, "UTF-8 %s[%lu] = 0x%02x\n", label, static_cast<unsigned long>(i),
                   static_cast<unsigned>(utf8[i]));
  if (utf8 && ucs4)
    for (size_t i = 0; i < ucs4_len; ++i)
      std::fprintf(stderr, "UCS-4 %s[%lu] = U+%04x\n", label, static_cast<unsigned long>(i),
                   static_cast<unsigned>(ucs4[i]));
  std::free(ucs4);
  std::free(utf8);
}

// A control character (C0, DEL or C1: U+0000..U+001F, U+007F..U+009F),
// which a terminal would act on instead of showing.
bool is_control(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Writes "\u" and four upper-case hex digits for c into out (6 code points).
uint32_t *put_escape(uint32_t *out, uint32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  *out++ = '\\';
  *out++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4)
    *out++ = static_cast<uint8_t>(digits[(c >> shift) & 0xF]);
  return out;
}

// A result as a terminal should get it: every control character written as
// \uXXXX, so that a name cannot move the cursor, recolour the screen or set
// the window title. A newly allocated string in the locale's encoding, or
// null when s holds no control character (then s is written as it is).
char *escape_controls(const char *s) {
  // Most results are plain ASCII without controls.
  bool suspect = false;
  for (const char *p = s; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    suspect |= b < 0x20 || b >= 0x7F;
  }
  if (!suspect) return nullptr;

  const char *charset = locale_charset();
  size_t n = 0;
  uint32_t *cps =
      u32_conv_from_encoding(charset, iconveh_error, s, std::strlen(s), nullptr, nullptr, &n);
  if (cps == nullptr) {
    // Not text in the locale's encoding: escape the bytes that are controls
    // on their own (C0 and DEL), and every byte from 0x80 to 0x9F.
    n = std::strlen(s);
    cps = static_cast<uint32_t *>(std::malloc((n + 1) * sizeof *cps));
    if (cps == nullptr) error(EXIT_FAILURE, errno, "%s", "escape");
    for (size_t i = 0; i < n; ++i) cps[i] = static_cast<unsigned char>(s[i]);
  }
  size_t controls = 0;
  for (size_t i = 0; i < n; ++i) controls += is_control(cps[i]) ? 1 : 0;
  if (controls == 0) {
    std::free(cps);
    return nullptr;
  }
  auto *escaped = static_cast<uint32_t *>(std::malloc((n + 6 * controls + 1) * sizeof *cps));
  if (escaped == nullptr) error(EXIT_FAILURE, errno, "%s", "escape");
  uint32_t *out = escaped;
  for (size_t i = 0; i < n; ++i) {
    if (is_control(cps[i]))
      out = put_escape(out, cps[i]);
    else
      *out++ = cps[i];
  }
  *out = 0;
  std::free(cps);
  char *result = u32_strconv_to_encoding(escaped, charset, iconveh_question_mark);
  std::free(escaped);
  if (result == nullptr) error(EXIT_FAILURE, errno, "%s", "escape");
  return result;
}

// ---- What failed, and where --------------------------------------------------

// What a character named by a diagnosis did wrong, by the failure's code; null
// for the codes that are about a label as a whole.
const char *character_fault(int rc) {
  switch (rc) {
    case KAVO_DISALLOWED: return "is not allowed";
    case KAVO_UNASSIGNED: return "is unassigned";
    case KAVO_CONTEXTJ:
    case KAVO_CONTEXTO: return "is not allowed in this context";
    case KAVO_CONTEXTJ_NO_RULE:
    case KAVO_CONTEXTO_NO_RULE: return "has no contextual rule";
    case KAVO_INVALID_TRANSITIONAL: return "is not valid in UTS #46 transitional processing";
    case KAVO_INVALID_NONTRANSITIONAL: return "is not valid in UTS #46 non-transitional processing";
    case KAVO_NOT_NFC: return "keeps the label from being in normalization form C";
    case KAVO_LEADING_COMBINING: return "is a combining mark, which cannot begin a label";
    case KAVO_DOT_IN_LABEL: return "is a dot inside a label";
    case KAVO_ALABEL_ROUNDTRIP_FAILED: return "cannot be carried by an A-label";
    case KAVO_ENCODING_ERROR: return "is no Unicode scalar value";
    default: return nullptr;
  }
}

// UTF-8 text as the user should see it: in the locale's encoding (what it
// cannot hold as an escape sequence), with control characters escaped.
std::string shown_text(std::string_view utf8) {
  const std::string copy(utf8);
  char *local = u8_strconv_to_encoding(reinterpret_cast<const uint8_t *>(copy.c_str()),
                                       locale_charset(), iconveh_escape_sequence);
  if (local == nullptr) return "?";
  char *escaped = escape_controls(local);
  std::string out = escaped ? escaped : local;
  std::free(escaped);
  std::free(local);
  return out;
}

// The bytes of label number `label` of a name in UTF-8, cut as the
// conversion cuts it: at "." and, when UTS #46 maps them to dots, at U+3002,
// U+FF0E and U+FF61. Empty when there is no such label.
std::string_view label_of(std::string_view name, size_t label, bool mapped_dots) {
  static constexpr std::string_view other_dots[] = {"\u3002", "\uFF0E", "\uFF61"};
  size_t start = 0;
  for (size_t i = 0; i <= name.size();) {
    size_t dot = 0;  // the length of the dot at i, or 0
    if (i == name.size() || name[i] == '.') {
      dot = 1;
    } else if (mapped_dots) {
      for (std::string_view d : other_dots)
        if (name.substr(i, d.size()) == d) dot = d.size();
    }
    if (dot == 0) {
      ++i;
      continue;
    }
    if (label == 0) return name.substr(start, i - start);
    --label;
    start = i += dot;
  }
  return {};
}

// After the failure line of a lookup or a registration: one line that names
// the label, and the character where the library can name one, that made the
// string s (in the locale's encoding) fail with rc. Nothing when the failure
// is about no single label, or s does not convert to UTF-8.
void print_diagnosis(const char *s, int rc, int flags, bool registering) {
  uint8_t *utf8 = u8_strconv_from_encoding(s, locale_charset(), iconveh_error);
  if (utf8 == nullptr) return;
  kavo_diagnosis d{};
  d.size = sizeof d;
  // The locale entry points normalise to NFC.
  const int code = registering
                       ? kavo_diagnose_register(utf8, nullptr, flags | KAVO_NORMALIZE_NFC, &d)
                       : kavo_diagnose_lookup(utf8, flags | KAVO_NORMALIZE_NFC, &d);
  const std::string_view name(reinterpret_cast<const char *>(utf8));
  if (code == rc && d.label != SIZE_MAX) {
    std::string line = "label " + std::to_string(d.label + 1);
    const std::string_view label =
        registering ? name : label_of(name, d.label, !(flags & KAVO_NO_TR46));
    const size_t label_at = static_cast<size_t>(label.data() - name.data());
    if (!label.empty() && d.offset >= label_at && d.offset + d.length <= label_at + label.size())
      line += " \"" + shown_text(label) + "\"";
    const std::string_view range = name.substr(d.offset, d.length);
    const char *fault = character_fault(rc);
    if (d.codepoint != 0 && fault != nullptr) {
      char cp[16];
      std::snprintf(cp, sizeof cp, "U+%04X", static_cast<unsigned>(d.codepoint));
      std::string character = cp;
      char uname[UNINAME_MAX];
      if (unicode_character_name(d.codepoint, uname) != nullptr)
        character += std::string(" ") + uname;
      // The range is that character, or an A-label that decodes to it.
      uint32_t first = 0;
      const int first_len = u8_mbtouc(&first, reinterpret_cast<const uint8_t *>(range.data()),
                                      range.size());
      if (first == d.codepoint && static_cast<size_t>(first_len) == range.size())
        line += ": " + character + " at byte " + std::to_string(d.offset) + " " + fault;
      else
        line += ": it decodes to " + character + ", which " + fault;
    } else if (range.size() != label.size() || range.data() != label.data()) {
      line += ": \"" + shown_text(range) + "\" at byte " + std::to_string(d.offset) + ": " +
              kavo_strerror(rc);
    } else {
      line += std::string(": ") + kavo_strerror(rc);
    }
    error(0, 0, "%s", line.c_str());
  }
  std::free(utf8);
}

// True for the names a C library gives the character set of the C locale.
bool is_ascii_charset(const char *charset) {
  for (const char *ascii : {"ASCII", "US-ASCII", "ANSI_X3.4-1968", "646"})
    if (strcasecmp(charset, ascii) == 0) return true;
  return false;
}

// After a string that did not convert from the locale's encoding to UTF-8:
// when that encoding is ASCII (the C and POSIX locales, where no locale is
// set, as in containers and cron jobs), one line on the way out, once a run.
void suggest_utf8_locale() {
  static bool suggested = false;
  if (suggested || !is_ascii_charset(locale_charset())) return;
  suggested = true;
  const char *locale = std::setlocale(LC_CTYPE, nullptr);
  error(0, 0, "strings are read as ASCII under the locale \"%s\"; for UTF-8 input, set %s",
        locale ? locale : "C", "LC_ALL=C.UTF-8");
}

// The failure line of a string s that failed with rc, after the results so
// far (error() flushes standard output first); with line > 0 it names that
// line of standard input. A person reading standard error (a terminal), or
// --debug, also gets the label and the character that failed.
void report_failure(const char *s, bool truncated, int rc, const char *mode, int flags,
                    const argspec_args_info &args_info, uintmax_t line) {
  if (line > 0)
    error(0, 0, "line %ju: %s: %s", line, mode, kavo_strerror(rc));
  else
    error(0, 0, "%s: %s", mode, kavo_strerror(rc));
  const bool decoding = args_info.decode_given && !args_info.register_given;
  if (!truncated && !decoding && (args_info.debug_given || isatty(fileno(stderr))))
    print_diagnosis(s, rc, flags, args_info.register_given != 0);
  if (rc == KAVO_ICONV_FAIL) suggest_utf8_locale();
}

// Converts one string of len bytes and prints its result; line is its line
// number when it comes from standard input, else 0. A failure ends the
// program with status 1, after the results printed so far; under
// --keep-going it is reported, an empty line takes the result's place, and
// false is returned.
bool process_input(char *s, size_t len, const argspec_args_info &args_info, int flags,
                   bool terminal, uintmax_t line) {
  if (len > 0 && s[len - 1] == '\n') {
    s[--len] = '\0';
    // A line of a file written on Windows ends in CR LF; the CR belongs to
    // the line's end, not to the string.
    if (len > 0 && s[len - 1] == '\r') s[--len] = '\0';
  }
  // A NUL byte would cut the string short: the rest of it would be lost and
  // the result would pass for the whole string's.
  const bool truncated = std::strlen(s) != len;

  if (!truncated && std::strcmp(s, "show w") == 0) {
    std::printf("%s\n", warranty_text);
    return true;
  }
  if (!truncated && std::strcmp(s, "show c") == 0) {
    std::printf("%s\n", conditions_text);
    return true;
  }

  if (args_info.debug_given) dump("input", s);

  char *result = nullptr;
  const char *mode;
  int rc = KAVO_ENCODING_ERROR;
  if (args_info.register_given) {
    mode = "register";
    if (!truncated) rc = kavo_register_ul(s, nullptr, &result, flags);
  } else if (args_info.decode_given) {
    mode = "decode";
    if (!truncated) rc = kavo_to_unicode_lzlz(s, &result, 0);
  } else {
    mode = "toAscii";
    if (!truncated) rc = kavo_to_ascii_lz(s, &result, flags);
  }
  if (rc != KAVO_OK) {
    const bool keep_going = args_info.keep_going_given != 0;
    report_failure(s, truncated, rc, mode, flags, args_info, keep_going ? line : 0);
    if (!keep_going) std::exit(EXIT_FAILURE);
    // Output lines stay paired with input lines.
    std::printf("\n");
    return false;
  }

  const char *output = result ? result : "";
  if (args_info.debug_given) dump("output", output);
  char *shown = terminal ? escape_controls(output) : nullptr;
  std::printf("%s\n", shown ? shown : output);
  std::free(shown);
  kavo_free(result);
  return true;
}

int flags_from(const argspec_args_info &args_info) {
  int flags = KAVO_NONTRANSITIONAL;
  if (args_info.tr46t_given)
    flags = KAVO_TRANSITIONAL;
  else if (args_info.tr46nt_given)
    flags = KAVO_NONTRANSITIONAL;
  else if (args_info.no_tr46_given)
    flags = KAVO_NO_TR46;
  if (args_info.usestd3asciirules_given) flags |= KAVO_USE_STD3_ASCII_RULES;
  if (args_info.no_alabelroundtrip_given) flags |= KAVO_NO_ALABEL_ROUNDTRIP;
  return flags;
}

}  // namespace

int main(int argc, char *argv[]) {
  std::setlocale(LC_ALL, "");

  program_name = argv[0];
  if (!program_name) {
    std::fputs("A NULL argv[0] was passed through an exec system call.\n", stderr);
    std::abort();
  }

  argspec_args_info args_info;
  if (cmdline_parser_noexit(argc, argv, &args_info) != 0) {
    // After the parser's own message, as GNU tools do.
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program_name);
    return EXIT_FAILURE;
  }

  if (args_info.version_given) {
    print_version();
    finish(&args_info);
  }
  if (args_info.help_given) {
    print_usage();
    finish(&args_info);
  }

  bool interactive = !args_info.quiet_given && args_info.inputs_num == 0 && isatty(fileno(stdin));
  if (interactive) print_greeting();
  if (args_info.debug_given) std::fprintf(stderr, "Charset: %s\n", locale_charset());
  if (interactive)
    std::fputs("Type each input string on a line by itself, terminated by a newline character.\n",
               stderr);

  int flags = flags_from(args_info);

  const bool terminal = isatty(fileno(stdout)) != 0;
  bool failed = false;
  if (args_info.inputs_num > 0) {
    for (uint32_t i = 0; i < args_info.inputs_num; ++i)
      failed |= !process_input(args_info.inputs[i], std::strlen(args_info.inputs[i]), args_info,
                               flags, terminal, 0);
  } else {
    // One buffer, grown by getline to the longest line and reused.
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t got;
    uintmax_t number = 0;
    while ((got = getline(&line, &capacity, stdin)) != -1)
      failed |= !process_input(line, static_cast<size_t>(got), args_info, flags, terminal,
                               ++number);
    int read_errno = errno;
    std::free(line);
    if (std::ferror(stdin)) error(EXIT_FAILURE, read_errno, "%s", "input error");
  }

  finish(&args_info, failed);
}
