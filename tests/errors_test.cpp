// Result texts, version check, kavo_free and the flags check.
#include <cerrno>
#include <cstring>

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

// Each code is checked against both its symbol and its message. The invalid-flags code has its own
// symbol but is expected to share the fallback message "Unknown error".
TEST(ResultTexts, EveryCodeHasItsNameAndMessage) {
  struct Case {
    int code;
    const char *name;
    const char *message;
  };
  // The last four rows probe values next to the known ones: -99 sits just above -100, -315 just
  // past -314, and positive values are never results, so each must map to the fallback texts.
  const Case cases[] = {
      {0, "KAVO_OK", "success"},
      {-100, "KAVO_MALLOC", "out of memory"},
      {-101, "KAVO_NO_NODESET", "could not determine locale encoding format"},
      {-102, "KAVO_ICONV_FAIL", "could not convert string to UTF-8"},
      {-200, "KAVO_ENCODING_ERROR", "string encoding error"},
      {-201, "KAVO_NFC", "string could not be NFC normalized"},
      {-202, "KAVO_PUNYCODE_BAD_INPUT", "string contains invalid punycode data"},
      {-203, "KAVO_PUNYCODE_BIG_OUTPUT", "punycode encoded data will be too large"},
      {-204, "KAVO_PUNYCODE_OVERFLOW", "punycode conversion resulted in overflow"},
      {-205, "KAVO_TOO_BIG_DOMAIN", "domain name longer than 255 characters"},
      {-206, "KAVO_TOO_BIG_LABEL", "domain label longer than 63 characters"},
      {-207, "KAVO_INVALID_ALABEL", "input A-label is not valid"},
      {-208, "KAVO_UALABEL_MISMATCH", "input A-label and U-label does not match"},
      {-209, "KAVO_INVALID_FLAGS", "Unknown error"},
      {-210, "KAVO_EMPTY_LABEL", "domain name has an empty label"},
      {-300, "KAVO_NOT_NFC", "string is not in Unicode NFC format"},
      {-301, "KAVO_2HYPHEN", "string contains forbidden two hyphens pattern"},
      {-302, "KAVO_HYPHEN_STARTEND", "string start/ends with forbidden hyphen"},
      {-303, "KAVO_LEADING_COMBINING", "string contains a forbidden leading combining character"},
      {-304, "KAVO_DISALLOWED", "string contains a disallowed character"},
      {-305, "KAVO_CONTEXTJ", "string contains a forbidden context-j character"},
      {-306, "KAVO_CONTEXTJ_NO_RULE", "string contains a context-j character with null rule"},
      {-307, "KAVO_CONTEXTO", "string contains a forbidden context-o character"},
      {-308, "KAVO_CONTEXTO_NO_RULE", "string contains a context-o character with null rule"},
      {-309, "KAVO_UNASSIGNED", "string contains unassigned code point"},
      {-310, "KAVO_BIDI", "string has forbidden bi-directional properties"},
      {-311, "KAVO_DOT_IN_LABEL", "domain label has forbidden dot (TR46)"},
      {-312, "KAVO_INVALID_TRANSITIONAL",
       "domain label has character forbidden in transitional mode (TR46)"},
      {-313, "KAVO_INVALID_NONTRANSITIONAL",
       "domain label has character forbidden in non-transitional mode (TR46)"},
      {-314, "KAVO_ALABEL_ROUNDTRIP_FAILED", "A-label roundtrip failed"},
      // Unknown codes get the fallback texts.
      {1, "KAVO_UNKNOWN", "Unknown error"},
      {5, "KAVO_UNKNOWN", "Unknown error"},
      {-315, "KAVO_UNKNOWN", "Unknown error"},
      {-99, "KAVO_UNKNOWN", "Unknown error"},
  };
  // Streaming c.code names the failing row, since a mismatch alone shows only the two strings.
  for (const Case &c : cases) {
    EXPECT_STREQ(kavo_strerror_symbol(c.code), c.name) << c.code;
    EXPECT_STREQ(kavo_strerror(c.code), c.message) << c.code;
  }
}

// static_assert makes any change to a public constant fail the build rather than a test run.
// KAVO_URL is 0x300, which is KAVO_UTS46 | KAVO_NO_CHECK_HYPHENS (0x100 | 0x200).
TEST(ResultTexts, HeaderConstantsHaveTheirValues) {
  static_assert(KAVO_OK == 0 && KAVO_MALLOC == -100 && KAVO_ICONV_FAIL == -102);
  static_assert(KAVO_INVALID_FLAGS == -209 && KAVO_ALABEL_ROUNDTRIP_FAILED == -314);
  static_assert(KAVO_EMPTY_LABEL == -210);
  static_assert(KAVO_UTS46 == 0x100 && KAVO_NO_CHECK_HYPHENS == 0x200 &&
                KAVO_VERIFY_DNS_LENGTH == 0x400 && KAVO_URL == 0x300);
  static_assert(KAVO_NORMALIZE_NFC == 0x01 && KAVO_ALABEL_ROUNDTRIP == 0x02 &&
                KAVO_TRANSITIONAL == 0x04 && KAVO_NONTRANSITIONAL == 0x08 &&
                KAVO_USE_STD3_ASCII_RULES == 0x20 && KAVO_NO_TR46 == 0x40 &&
                KAVO_NO_ALABEL_ROUNDTRIP == 0x80);
#if !defined(KAVO_UALABEL_MISMATCH) || !defined(KAVO_NO_ALABEL_ROUNDTRIP)
#error "constants must be testable with #ifdef"
#endif
  // One byte per component: 0x02, 0x03, 0x02 gives 2.3.2, the same version as the string below.
  static_assert(KAVO_VERSION_NUMBER == 0x020302);
  EXPECT_STREQ(KAVO_VERSION, "2.3.2");
}

TEST(Version, NotNewerRequestsGetTheVersion) {
  for (const char *req : {"2.3.2", "2.3.1", "2.3", "2.3.02", "", "0.9", "1.99.99", "2.3.1.9"}) {
    EXPECT_STREQ(kavo_check_version(req), "2.3.2") << '"' << req << '"';
  }
  EXPECT_STREQ(kavo_check_version(nullptr), "2.3.2");
  for (const char *req : {"100.100", "2.3.10", "2.4", "2.3.2.1", "3", "2.3.3"}) {
    EXPECT_EQ(kavo_check_version(req), nullptr) << '"' << req << '"';
  }
}

// kavo_free must take null and leave errno as it found it, both for null and for a real block, so
// a caller can release memory before reading an error cause.
TEST(Free, NullIsAcceptedAndErrnoKept) {
  errno = EILSEQ;
  kavo_free(nullptr);
  EXPECT_EQ(errno, EILSEQ);
  errno = ENOMEM;
  kavo_free(std::malloc(32));
  EXPECT_EQ(errno, ENOMEM);
}

// check_flags rewrites the word through the pointer. It fails on pairs that exclude each other:
// 0x0C (both modes), 0x44 and 0x48 (a mode with KAVO_NO_TR46), and 0x82 (round trip on and off).
// Otherwise a word with no mode and no 0x40 gains KAVO_NONTRANSITIONAL: 0x00 becomes 0x08, 0x02
// becomes 0x0A, and 0x110 becomes 0x118 with the unknown bit 0x10 kept. KAVO_NO_TR46 words such as
// 0x40 and 0xC0 stay as they are.
TEST(FlagsCheck, RejectsConflictsAndCompletesTheMode) {
  struct Case {
    int in;
    int rc;
    int out;  // the word afterwards (unchanged on failure)
  };
  const Case cases[] = {
      {0x0C, KAVO_INVALID_FLAGS, 0x0C}, {0x48, KAVO_INVALID_FLAGS, 0x48},
      {0x44, KAVO_INVALID_FLAGS, 0x44}, {0x4C, KAVO_INVALID_FLAGS, 0x4C},
      {0x82, KAVO_INVALID_FLAGS, 0x82}, {0x40, KAVO_OK, 0x40},
      {0x00, KAVO_OK, 0x08},            {0x20, KAVO_OK, 0x28},
      {0x04, KAVO_OK, 0x04},            {0x24, KAVO_OK, 0x24},
      {0x08, KAVO_OK, 0x08},            {0x02, KAVO_OK, 0x0A},
      {0xC0, KAVO_OK, 0xC0},            {0x10 | 0x100, KAVO_OK, 0x118},
  };
  for (const Case &c : cases) {
    int flags = c.in;
    // Flag words are printed in hex to match the table.
    EXPECT_EQ(check_flags(&flags), c.rc) << std::hex << c.in;
    EXPECT_EQ(flags, c.out) << std::hex << c.in;
  }
}

}  // namespace
