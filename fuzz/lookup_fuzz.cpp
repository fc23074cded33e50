// Lookup in every input form, with the flags taken from the input. Checks that
// every call returns a defined code, writes nothing on failure, answers with a
// short ASCII name on success, and that the forms agree with each other.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

struct answer {
  int rc;
  std::string out;
};

// Checks the common invariants of an allocated to-ASCII result. Takes the
// output variable by address, so that it is read after the call.
answer take(int rc, char *const *outp) {
  char *out = *outp;
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<char>(), "output written on failure", rc);
    return {rc, {}};
  }
  fuzz::check(out != nullptr && out != fuzz::sentinel<char>(), "no output on success");
  std::string s = out;
  kavo_free(out);
  fuzz::check(s.size() <= 254, "result longer than 254 bytes", static_cast<int>(s.size()));
  for (char c : s) fuzz::check(static_cast<unsigned char>(c) < 0x80, "non-ASCII result");
  return {rc, s};
}

answer take(int rc, uint8_t *const *outp) {
  char *out = reinterpret_cast<char *>(*outp);
  return take(rc, &out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>();
  const int form = in.ConsumeIntegralInRange(0, 3);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string text = fuzz::cut_at_nul(bytes);

  char *out = fuzz::sentinel<char>();
  auto *out8 = fuzz::sentinel<uint8_t>();
  const answer u8 =
      take(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), &out8, flags), &out8);
  // A null output runs the same conversion.
  int rc_null = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), nullptr, flags);
  fuzz::check(rc_null == u8.rc, "null output changes the code", rc_null, u8.rc);
  out = fuzz::sentinel<char>();
  answer a = take(kavo_to_ascii_8z(text.c_str(), &out, flags), &out);
  fuzz::check(a.rc == u8.rc && a.out == u8.out, "kavo_to_ascii_8z differs", a.rc, u8.rc);

  switch (form) {
    case 0: {  // locale forms under UTF-8: the lookup with KAVO_NORMALIZE_NFC
      out8 = fuzz::sentinel<uint8_t>();
      answer nfc = take(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), &out8,
                                       flags | KAVO_NORMALIZE_NFC),
                        &out8);
      out = fuzz::sentinel<char>();
      a = take(kavo_lookup_ul(text.c_str(), &out, flags), &out);
      // Malformed UTF-8 is an iconv failure here and an encoding error there.
      if (fuzz::valid_utf8(text))
        fuzz::check(a.rc == nfc.rc && a.out == nfc.out, "kavo_lookup_ul differs", a.rc, nfc.rc);
      else
        fuzz::check(a.rc == KAVO_ICONV_FAIL, "malformed UTF-8 not refused by iconv", a.rc);
      out = fuzz::sentinel<char>();
      answer lz = take(kavo_to_ascii_lz(text.c_str(), &out, flags), &out);
      fuzz::check(lz.rc == a.rc && lz.out == a.out, "kavo_to_ascii_lz differs", lz.rc, a.rc);
      break;
    }
    case 1: {  // locale forms under Latin-1: any byte string converts
      if (!fuzz::use_locale(true)) break;
      out = fuzz::sentinel<char>();
      a = take(kavo_lookup_ul(text.c_str(), &out, flags), &out);
      fuzz::use_locale(false);
      fuzz::check(a.rc != KAVO_ICONV_FAIL, "Latin-1 input refused", a.rc);
      break;
    }
    case 2:
    case 3: {  // code points: of the UTF-8 text, or raw 32-bit values
      std::u32string cps = form == 2 ? fuzz::decode_lenient(text) : fuzz::raw_u32(bytes);
      const auto z = fuzz::zero_terminated(cps);
      out = fuzz::sentinel<char>();
      answer z4 = take(kavo_to_ascii_4z(z.data(), &out, flags), &out);
      if (form == 2 && fuzz::valid_utf8(text))
        fuzz::check(z4.rc == u8.rc && z4.out == u8.out, "kavo_to_ascii_4z differs", z4.rc, u8.rc);
      // The counted forms (a zero inside ends the name), on a copy without
      // terminator unless it is empty (whose data() would be a null input).
      std::vector<uint32_t> counted(cps.begin(), cps.end());
      if (counted.empty()) counted.push_back(0xFFFFFFFF);  // not read: count 0
      out = fuzz::sentinel<char>();
      answer i4 = take(kavo_to_ascii_4i_alloc(counted.data(), cps.size(), &out, flags), &out);
      // The counted forms convert all their code points to UTF-8 before the
      // lookup stops at a zero, so a bad value anywhere is an encoding error.
      bool all_scalar = true;
      for (char32_t c : cps) all_scalar = all_scalar && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
      if (all_scalar)
        fuzz::check(i4.rc == z4.rc && i4.out == z4.out, "kavo_to_ascii_4i_alloc differs", i4.rc, z4.rc);
      else
        fuzz::check(i4.rc == KAVO_ENCODING_ERROR, "bad code point accepted", i4.rc);
      std::vector<char> buf(64, '\x5A');
      int rc = kavo_to_ascii_4i(counted.data(), cps.size(), buf.data(), flags);
      fuzz::check(fuzz::known(rc), "unknown code", rc);
      if (i4.rc != KAVO_OK) {
        fuzz::check(rc == i4.rc, "kavo_to_ascii_4i differs", rc, i4.rc);
      } else if (i4.out.size() > 63) {
        fuzz::check(rc == KAVO_TOO_BIG_DOMAIN, "kavo_to_ascii_4i accepts more than 63", rc);
      } else {
        fuzz::check(rc == KAVO_OK && i4.out == buf.data(), "kavo_to_ascii_4i differs", rc);
      }
      if (rc != KAVO_OK)
        for (char c : buf) fuzz::check(c == '\x5A', "kavo_to_ascii_4i wrote on failure", rc);
      break;
    }
  }
  return 0;
}
