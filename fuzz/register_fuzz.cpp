// Registration of a U-label, an A-label, or both, in the UTF-8 and locale
// forms. Checks codes, untouched outputs, the shape of the result, and that an
// A-label that registration produced registers again as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

struct answer {
  int rc;
  std::string out;
};

answer take(int rc, char *out) {
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<char>(), "output written on failure", rc);
    return {rc, {}};
  }
  fuzz::check(out != fuzz::sentinel<char>(), "nothing stored on success");
  std::string s = out ? out : "(null)";
  kavo_free(out);
  return {rc, s};
}

answer reg(const char *u, const char *a, int flags, bool locale_form) {
  char *out = fuzz::sentinel<char>();
  int rc = locale_form ? kavo_register_ul(u, a, &out, flags) : kavo_register_u8(u, a, &out, flags);
  answer r = take(rc, out);
  int rc_null = locale_form ? kavo_register_ul(u, a, nullptr, flags) : kavo_register_u8(u, a, nullptr, flags);
  fuzz::check(rc_null == r.rc, "null result place changes the code", rc_null, r.rc);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>();
  const int which = in.ConsumeIntegralInRange(0, 2);  // U-label, A-label, both
  const int form = in.ConsumeIntegralInRange(0, 2);   // UTF-8, UTF-8 locale, Latin-1 locale
  const std::string first = fuzz::cut_at_nul(in.ConsumeRandomLengthString(256));
  const std::string second = fuzz::cut_at_nul(in.ConsumeRemainingBytesAsString());
  const char *u = which == 1 ? nullptr : first.c_str();
  const char *a = which == 0 ? nullptr : which == 1 ? first.c_str() : second.c_str();

  if (form == 2 && !fuzz::use_locale(true)) return 0;
  const answer r = reg(u, a, flags, form != 0);
  if (form == 2) fuzz::use_locale(false);

  if (form == 1) {
    // Under UTF-8 the locale form is the UTF-8 form with KAVO_NORMALIZE_NFC,
    // except that malformed UTF-8 fails in the conversion.
    if (!u || fuzz::valid_utf8(u)) {
      const answer r8 = reg(u, a, flags | KAVO_NORMALIZE_NFC, false);
      fuzz::check(r8.rc == r.rc && r8.out == r.out, "kavo_register_ul differs", r.rc, r8.rc);
    } else {
      fuzz::check(r.rc == KAVO_ICONV_FAIL, "malformed UTF-8 not refused by iconv", r.rc);
    }
  }
  if (r.rc != KAVO_OK) return 0;

  // The result is an ASCII label of at most 63 bytes.
  fuzz::check(r.out.size() <= 63, "result longer than 63 bytes", static_cast<int>(r.out.size()));
  for (char c : r.out) fuzz::check(static_cast<unsigned char>(c) < 0x80, "non-ASCII result");
  if (a) fuzz::check(r.out == a, "the given A-label is not the result");
  // An A-label that registration made from a U-label, or accepted, registers
  // again as itself. (An all-ASCII U-label is returned as it is, unchecked.)
  bool ascii_ulabel = u != nullptr;
  for (const char *p = u; p && *p; ++p) ascii_ulabel = ascii_ulabel && static_cast<unsigned char>(*p) < 0x80;
  if ((a || !ascii_ulabel) && r.out.compare(0, 4, "xn--") == 0) {
    const answer again = reg(nullptr, r.out.c_str(), 0, false);
    fuzz::check(again.rc == KAVO_OK && again.out == r.out, "produced A-label does not register",
                again.rc);
  }
  return 0;
}
