// Property: a name that the lookup accepts decodes (kavo_to_unicode_8z8z), and
// the decoded name looks up again to the same ASCII name; the ASCII name
// itself also looks up to itself.
//
// Flags under which this holds, and why the others are left out:
// - KAVO_TRANSITIONAL: an A-label is held to the non-transitional rules, so
//   "xn--zca" (U+00DF) passes, while its decoded form is mapped to "ss".
// - KAVO_NO_TR46: ASCII labels pass as they are, so 'XN--ABC' stays, while the
//   decoder takes any case of the prefix and decodes it.
// - KAVO_NO_ALABEL_ROUNDTRIP: "xn--" labels pass unchecked and need not decode.
// - Without KAVO_USE_STD3_ASCII_RULES the label tests tolerate code points
//   whose UTS #46 status is disallowed_STD3_mapped, and so an A-label that
//   decodes to one (U+00A0, say) passes; looked up as Unicode, TR46 maps it
//   (U+00A0 to a space), and the name changes. Under those flags the property
//   is checked only for names whose decoded form holds no such code point.
// All other bits (KAVO_NORMALIZE_NFC, KAVO_ALABEL_ROUNDTRIP, the ignored ones)
// are taken from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"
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

using namespace kavo::internal;

namespace {

constexpr int excluded = KAVO_TRANSITIONAL | KAVO_NO_TR46 | KAVO_NO_ALABEL_ROUNDTRIP;

int lookup(const std::string &in, std::string *out, int flags) {
  uint8_t *o = nullptr;
  int rc = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(in.c_str()), &o, flags);
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc == KAVO_OK) {
    *out = reinterpret_cast<char *>(o);
    kavo_free(o);
  }
  return rc;
}

bool has_std3_mapped(const std::string &utf8) {
  for (char32_t c : fuzz::decode_lenient(utf8)) {
    tr46_entry e{};
    if (_kavo_tr46_lookup(static_cast<uint32_t>(c), &e) == 0 && _kavo_tr46_is(&e, TR46_STD3_MAPPED))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>() & ~excluded;
  const std::string name = fuzz::cut_at_nul(in.ConsumeRemainingBytesAsString());
  // UTS #46 alone without the STD3 rules lets a label hold ASCII characters
  // ("!", " ") that its A-label carries but the Punycode decoder (letters,
  // digits, "-" and "_") does not take back, and without VerifyDnsLength
  // labels longer than decoding allows: there the property cannot hold.
  if ((flags & KAVO_UTS46) &&
      (!(flags & KAVO_USE_STD3_ASCII_RULES) || !(flags & KAVO_VERIFY_DNS_LENGTH)))
    return 0;

  std::string ascii;
  if (lookup(name, &ascii, flags) != KAVO_OK) return 0;

  std::string again;
  int rc = lookup(ascii, &again, flags);
  fuzz::check(rc == KAVO_OK && again == ascii, "the looked-up name does not look up to itself", rc);

  char *decoded = nullptr;
  rc = kavo_to_unicode_8z8z(ascii.c_str(), &decoded, 0);
  fuzz::check(rc == KAVO_OK, "an accepted name does not decode", rc);
  const std::string unicode = decoded;
  kavo_free(decoded);

  if (!(flags & KAVO_USE_STD3_ASCII_RULES) && has_std3_mapped(unicode)) return 0;
  std::string back;
  rc = lookup(unicode, &back, flags);
  fuzz::check(rc == KAVO_OK, "the decoded name is refused", rc);
  fuzz::check(back == ascii, "the decoded name looks up to another name");
  return 0;
}
