// Lookup in every input form, with the flags taken from the input. Checks that
// every call returns a defined code, writes nothing on failure, answers with an
// ASCII name within the length rules the flags ask for on success, that the
// forms agree with each other, and that KAVO_VERIFY_DNS_LENGTH and
// KAVO_NO_CHECK_HYPHENS change only what they are about.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "fuzz_util.h"

namespace {

struct answer {
  int rc;
  std::string out;
};

// Checks the common invariants of an allocated to-ASCII result. Takes the
// output variable by address, so that it is read after the call.
// Whether a looked-up name keeps the DNS limits: labels of at most 63 bytes,
// at most 253 bytes and a final dot; with KAVO_VERIFY_DNS_LENGTH also no
// empty label but the root label after a final dot, and not empty itself.
bool dns_fit(const std::string &s, bool verify) {
  const bool root = s.size() > 1 && s.back() == '.';
  if (s.size() > (root ? 254u : 253u)) return false;
  if (verify && (s.empty() || s == ".")) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    const size_t end = dot == std::string::npos ? s.size() : dot;
    if (end - start > 63) return false;
    if (verify && end == start && !(root && end == s.size())) return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// Checks the common invariants of an allocated to-ASCII result under flags.
// Takes the output variable by address, so that it is read after the call.
answer take(int rc, char *const *outp, int flags) {
  char *out = *outp;
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<char>(), "output written on failure", rc);
    return {rc, {}};
  }
  fuzz::check(out != nullptr && out != fuzz::sentinel<char>(), "no output on success");
  std::string s = out;
  kavo_free(out);
  for (char c : s) fuzz::check(static_cast<unsigned char>(c) < 0x80, "non-ASCII result");
  // UTS #46 alone tests the lengths only with KAVO_VERIFY_DNS_LENGTH; every
  // other mode always does. Long labels still have a Punycode part of at
  // most 1024 bytes, and the result is never empty.
  const bool uts46 = (flags & KAVO_UTS46) != 0, verify = (flags & KAVO_VERIFY_DNS_LENGTH) != 0;
  if (!uts46 || verify) {
    fuzz::check(s.size() <= 254, "result longer than 254 bytes", static_cast<int>(s.size()));
    fuzz::check(dns_fit(s, verify), "result outside the DNS limits", static_cast<int>(s.size()));
  } else {
    fuzz::check(!s.empty(), "empty result");
    for (size_t start = 0; start <= s.size();) {
      const size_t end = std::min(s.find('.', start), s.size());
      if (s.compare(start, 4, "xn--") == 0)
        fuzz::check(end - start <= 4 + 1024, "Punycode part longer than 1024 bytes",
                    static_cast<int>(end - start));
      start = end + 1;
    }
  }
  return {rc, s};
}

answer take(int rc, uint8_t *const *outp, int flags) {
  char *out = reinterpret_cast<char *>(*outp);
  return take(rc, &out, flags);
}

answer lookup(const std::string &text, int flags) {
  auto *out = fuzz::sentinel<uint8_t>();
  return take(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), &out, flags), &out,
              flags);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>() & fuzz::defined_flags;
  const int form = in.ConsumeIntegralInRange(0, 3);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string text = fuzz::cut_at_nul(bytes);

  char *out = fuzz::sentinel<char>();
  auto *out8 = fuzz::sentinel<uint8_t>();
  const answer u8 = lookup(text, flags);
  if ((flags & KAVO_UTS46) && (flags & KAVO_NO_TR46))
    fuzz::check(u8.rc == KAVO_INVALID_FLAGS, "KAVO_UTS46 with KAVO_NO_TR46 accepted", u8.rc);
  // A null output runs the same conversion.
  int rc_null = kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), nullptr, flags);
  fuzz::check(rc_null == u8.rc, "null output changes the code", rc_null, u8.rc);
  // The same entry point under another name; the bits above the defined
  // flags are ignored.
  out = fuzz::sentinel<char>();
  answer a = take(kavo_to_ascii_8z(text.c_str(), &out, flags | ~fuzz::defined_flags), &out, flags);
  fuzz::check(a.rc == u8.rc && a.out == u8.out, "kavo_to_ascii_8z differs", a.rc, u8.rc);

  // KAVO_VERIFY_DNS_LENGTH adds the length rules and nothing else: with it a
  // name passes exactly when it passes without and its result keeps the DNS
  // limits, and it fails then for a length.
  if (u8.rc != KAVO_INVALID_FLAGS) {
    const int verify = KAVO_VERIFY_DNS_LENGTH;
    const answer with = (flags & verify) ? u8 : lookup(text, flags | verify);
    const answer without = (flags & verify) ? lookup(text, flags & ~verify) : u8;
    if (with.rc == KAVO_OK)
      fuzz::check(without.rc == KAVO_OK && without.out == with.out,
                  "KAVO_VERIFY_DNS_LENGTH accepts what fails without it", without.rc);
    if (without.rc == KAVO_OK && !dns_fit(without.out, true))
      fuzz::check(with.rc == KAVO_TOO_BIG_DOMAIN || with.rc == KAVO_TOO_BIG_LABEL ||
                      with.rc == KAVO_PUNYCODE_BIG_OUTPUT || with.rc == KAVO_EMPTY_LABEL,
                  "a name beyond the DNS limits passes or fails for another reason", with.rc);
    else if (without.rc == KAVO_OK)
      fuzz::check(with.rc == KAVO_OK, "KAVO_VERIFY_DNS_LENGTH refuses a name within the limits",
                  with.rc);
    // KAVO_NO_CHECK_HYPHENS only lifts tests.
    if (u8.rc == KAVO_OK && !(flags & KAVO_NO_CHECK_HYPHENS)) {
      const answer lifted = lookup(text, flags | KAVO_NO_CHECK_HYPHENS);
      fuzz::check(lifted.rc == KAVO_OK && lifted.out == u8.out,
                  "KAVO_NO_CHECK_HYPHENS refuses what passes without it", lifted.rc);
    }
  }

  switch (form) {
    case 0: {  // locale forms under UTF-8: the lookup with KAVO_NORMALIZE_NFC
      out8 = fuzz::sentinel<uint8_t>();
      answer nfc = take(kavo_lookup_u8(reinterpret_cast<const uint8_t *>(text.c_str()), &out8,
                                       flags | KAVO_NORMALIZE_NFC),
                        &out8, flags);
      out = fuzz::sentinel<char>();
      a = take(kavo_lookup_ul(text.c_str(), &out, flags), &out, flags);
      // Malformed UTF-8 is an iconv failure here and an encoding error there.
      if (fuzz::valid_utf8(text))
        fuzz::check(a.rc == nfc.rc && a.out == nfc.out, "kavo_lookup_ul differs", a.rc, nfc.rc);
      else
        fuzz::check(a.rc == KAVO_ICONV_FAIL, "malformed UTF-8 not refused by iconv", a.rc);
      out = fuzz::sentinel<char>();
      answer lz = take(kavo_to_ascii_lz(text.c_str(), &out, flags), &out, flags);
      fuzz::check(lz.rc == a.rc && lz.out == a.out, "kavo_to_ascii_lz differs", lz.rc, a.rc);
      break;
    }
    case 1: {  // locale forms under Latin-1: any byte string converts
      if (!fuzz::use_locale(true)) break;
      out = fuzz::sentinel<char>();
      a = take(kavo_lookup_ul(text.c_str(), &out, flags), &out, flags);
      fuzz::use_locale(false);
      fuzz::check(a.rc != KAVO_ICONV_FAIL, "Latin-1 input refused", a.rc);
      break;
    }
    case 2:
    case 3: {  // code points: of the UTF-8 text, or raw 32-bit values
      std::u32string cps = form == 2 ? fuzz::decode_lenient(text) : fuzz::raw_u32(bytes);
      const auto z = fuzz::zero_terminated(cps);
      out = fuzz::sentinel<char>();
      answer z4 = take(kavo_to_ascii_4z(z.data(), &out, flags), &out, flags);
      if (form == 2 && fuzz::valid_utf8(text))
        fuzz::check(z4.rc == u8.rc && z4.out == u8.out, "kavo_to_ascii_4z differs", z4.rc, u8.rc);
      // The counted forms (a zero inside ends the name), on a copy without
      // terminator unless it is empty (whose data() would be a null input).
      std::vector<uint32_t> counted(cps.begin(), cps.end());
      if (counted.empty()) counted.push_back(0xFFFFFFFF);  // not read: count 0
      out = fuzz::sentinel<char>();
      answer i4 = take(kavo_to_ascii_4i_alloc(counted.data(), cps.size(), &out, flags), &out, flags);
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
