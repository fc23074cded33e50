// Result texts, memory release and the version check.
#include <cstring>
#include <string.h>  // strverscmp (GNU)

#include "kavo.h"
#include "memory.h"

namespace kavo::internal {

namespace {

// One row of code_texts: a result code with the name of its constant and the text kavo_strerror
// gives for it.
struct code_text {
  int code;
  const char *symbol;
  const char *message;  // null: the code has a name but no message of its own
};

// Searched front to back by find_code, so should a code appear twice the first row wins.
// KAVO_INVALID_FLAGS has a symbol but no message, so kavo_strerror answers "Unknown error" for it
// while kavo_strerror_symbol names it.
constexpr code_text code_texts[] = {
    {KAVO_OK, "KAVO_OK", "success"},
    {KAVO_MALLOC, "KAVO_MALLOC", "out of memory"},
    {KAVO_NO_NODESET, "KAVO_NO_NODESET", "could not determine locale encoding format"},
    {KAVO_ICONV_FAIL, "KAVO_ICONV_FAIL", "could not convert string to UTF-8"},
    {KAVO_ENCODING_ERROR, "KAVO_ENCODING_ERROR", "string encoding error"},
    {KAVO_NFC, "KAVO_NFC", "string could not be NFC normalized"},
    {KAVO_PUNYCODE_BAD_INPUT, "KAVO_PUNYCODE_BAD_INPUT", "string contains invalid punycode data"},
    {KAVO_PUNYCODE_BIG_OUTPUT, "KAVO_PUNYCODE_BIG_OUTPUT",
     "punycode encoded data will be too large"},
    {KAVO_PUNYCODE_OVERFLOW, "KAVO_PUNYCODE_OVERFLOW", "punycode conversion resulted in overflow"},
    {KAVO_TOO_BIG_DOMAIN, "KAVO_TOO_BIG_DOMAIN", "domain name longer than 255 characters"},
    {KAVO_TOO_BIG_LABEL, "KAVO_TOO_BIG_LABEL", "domain label longer than 63 characters"},
    {KAVO_INVALID_ALABEL, "KAVO_INVALID_ALABEL", "input A-label is not valid"},
    {KAVO_UALABEL_MISMATCH, "KAVO_UALABEL_MISMATCH", "input A-label and U-label does not match"},
    {KAVO_INVALID_FLAGS, "KAVO_INVALID_FLAGS", nullptr},
    {KAVO_EMPTY_LABEL, "KAVO_EMPTY_LABEL", "domain name has an empty label"},
    {KAVO_NOT_NFC, "KAVO_NOT_NFC", "string is not in Unicode NFC format"},
    {KAVO_2HYPHEN, "KAVO_2HYPHEN", "string contains forbidden two hyphens pattern"},
    {KAVO_HYPHEN_STARTEND, "KAVO_HYPHEN_STARTEND", "string start/ends with forbidden hyphen"},
    {KAVO_LEADING_COMBINING, "KAVO_LEADING_COMBINING",
     "string contains a forbidden leading combining character"},
    {KAVO_DISALLOWED, "KAVO_DISALLOWED", "string contains a disallowed character"},
    {KAVO_CONTEXTJ, "KAVO_CONTEXTJ", "string contains a forbidden context-j character"},
    {KAVO_CONTEXTJ_NO_RULE, "KAVO_CONTEXTJ_NO_RULE",
     "string contains a context-j character with null rule"},
    {KAVO_CONTEXTO, "KAVO_CONTEXTO", "string contains a forbidden context-o character"},
    {KAVO_CONTEXTO_NO_RULE, "KAVO_CONTEXTO_NO_RULE",
     "string contains a context-o character with null rule"},
    {KAVO_UNASSIGNED, "KAVO_UNASSIGNED", "string contains unassigned code point"},
    {KAVO_BIDI, "KAVO_BIDI", "string has forbidden bi-directional properties"},
    {KAVO_DOT_IN_LABEL, "KAVO_DOT_IN_LABEL", "domain label has forbidden dot (TR46)"},
    {KAVO_INVALID_TRANSITIONAL, "KAVO_INVALID_TRANSITIONAL",
     "domain label has character forbidden in transitional mode (TR46)"},
    {KAVO_INVALID_NONTRANSITIONAL, "KAVO_INVALID_NONTRANSITIONAL",
     "domain label has character forbidden in non-transitional mode (TR46)"},
    {KAVO_ALABEL_ROUNDTRIP_FAILED, "KAVO_ALABEL_ROUNDTRIP_FAILED", "A-label roundtrip failed"},
};

// A linear scan over the table; null for any code it does not list, which each caller turns into
// its own fallback text.
const code_text *find_code(int rc) noexcept {
  for (const code_text &t : code_texts)
    if (t.code == rc) return &t;
  return nullptr;
}

// The KAVO_VERSION string, compared against and returned by kavo_check_version.
constexpr const char library_version[] = KAVO_VERSION;

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

// Returns a static string that the caller must not free: the row's message, or "Unknown error"
// when the code is not listed or its row has no message.
extern "C" const char *kavo_strerror(int rc) noexcept {
  const code_text *t = find_code(rc);
  return t && t->message ? t->message : "Unknown error";
}

// The constant's name as text, or "KAVO_UNKNOWN" for a code not in the table.
extern "C" const char *kavo_strerror_symbol(int rc) noexcept {
  const code_text *t = find_code(rc);
  return t ? t->symbol : "KAVO_UNKNOWN";
}

// Releases a result the library hands over, such as the copy that hand_over allocates with malloc,
// and leaves errno as it was.
extern "C" void kavo_free(void *ptr) noexcept { free_keeping_errno(ptr); }

// strverscmp compares the digit runs as numbers, so a request of "1.9" against a library of "1.10"
// gives a negative result and the library's version is returned. A request newer than the library
// gives null, and a null request always gets the version.
extern "C" const char *kavo_check_version(const char *req_version) noexcept {
  if (req_version == nullptr || strverscmp(req_version, library_version) <= 0)
    return library_version;
  return nullptr;
}
