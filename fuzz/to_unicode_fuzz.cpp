// Decoding in all six forms. Checks codes and untouched outputs, and that the
// forms agree: the code-point forms with the UTF-8 core, the UTF-8 and locale
// forms with the code points converted.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

std::u32string take_cps(int rc, uint32_t *out) {
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<uint32_t>(), "output written on failure", rc);
    return {};
  }
  fuzz::check(out != nullptr && out != fuzz::sentinel<uint32_t>(), "no output on success");
  std::u32string s;
  for (const uint32_t *p = out; *p; ++p) s += static_cast<char32_t>(*p);
  kavo_free(out);
  fuzz::check(s.size() <= 255, "result longer than 255 code points", static_cast<int>(s.size()));
  return s;
}

std::string take_text(int rc, char *out) {
  fuzz::check(fuzz::known(rc), "unknown code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(out == fuzz::sentinel<char>(), "output written on failure", rc);
    return {};
  }
  fuzz::check(out != nullptr && out != fuzz::sentinel<char>(), "no output on success");
  std::string s = out;
  kavo_free(out);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::use_locale(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int flags = in.ConsumeIntegral<uint16_t>();  // ignored by every form
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 300);
  const bool raw = in.ConsumeBool();
  const bool latin1 = in.ConsumeBool();
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string text = fuzz::cut_at_nul(bytes);

  uint32_t *o32 = fuzz::sentinel<uint32_t>();
  const int rc = kavo_to_unicode_8z4z(text.c_str(), &o32, flags);
  const std::u32string core = take_cps(rc, o32);
  int rc_null = kavo_to_unicode_8z4z(text.c_str(), nullptr, flags);
  fuzz::check(rc_null == rc, "null output changes the code", rc_null, rc);
  int rc0 = kavo_to_unicode_8z4z(text.c_str(), nullptr, 0);
  fuzz::check(rc0 == rc, "flags change the code", rc0, rc);

  // UTF-8 out: the core's code points, unless one of them (a low surrogate
  // from the decoder) has no UTF-8 form.
  char *o = fuzz::sentinel<char>();
  const int rc8 = kavo_to_unicode_8z8z(text.c_str(), &o, flags);
  const std::string u8 = take_text(rc8, o);
  if (rc != KAVO_OK) {
    fuzz::check(rc8 == rc, "kavo_to_unicode_8z8z differs", rc8, rc);
  } else {
    bool has_surrogate = false;
    for (char32_t c : core) has_surrogate = has_surrogate || (c >= 0xD800 && c <= 0xDFFF);
    if (has_surrogate) {
      fuzz::check(rc8 == KAVO_ENCODING_ERROR, "surrogate written as UTF-8", rc8);
    } else {
      fuzz::check(rc8 == KAVO_OK && fuzz::decode_lenient(u8) == core && fuzz::valid_utf8(u8),
                  "kavo_to_unicode_8z8z differs", rc8);
    }
  }
  // The UTF-8 locale forms give the UTF-8 result; lzlz also converts its
  // input, so malformed UTF-8 is an iconv failure there.
  o = fuzz::sentinel<char>();
  const int rclz = kavo_to_unicode_8zlz(text.c_str(), &o, flags);
  const std::string lz = take_text(rclz, o);
  fuzz::check(rclz == rc8 && lz == u8, "kavo_to_unicode_8zlz differs", rclz, rc8);
  o = fuzz::sentinel<char>();
  const int rcll = kavo_to_unicode_lzlz(text.c_str(), &o, flags);
  const std::string ll = take_text(rcll, o);
  if (fuzz::valid_utf8(text))
    fuzz::check(rcll == rc8 && ll == u8, "kavo_to_unicode_lzlz differs", rcll, rc8);
  else
    fuzz::check(rcll == KAVO_ICONV_FAIL, "malformed UTF-8 not refused by iconv", rcll);
  if (latin1 && fuzz::use_locale(true)) {
    o = fuzz::sentinel<char>();
    const int rcl1 = kavo_to_unicode_lzlz(text.c_str(), &o, flags);
    take_text(rcl1, o);
    fuzz::use_locale(false);
    fuzz::check(rcl1 != KAVO_ICONV_FAIL, "Latin-1 input refused", rcl1);
  }

  // Code points in: of the UTF-8 text (then the same as the core), or raw.
  const std::u32string cps = raw ? fuzz::raw_u32(bytes) : fuzz::decode_lenient(text);
  const auto z = fuzz::zero_terminated(cps);
  o32 = fuzz::sentinel<uint32_t>();
  const int rc4 = kavo_to_unicode_4z4z(z.data(), &o32, flags);
  const std::u32string from4 = take_cps(rc4, o32);
  if (!raw && fuzz::valid_utf8(text))
    fuzz::check(rc4 == rc && from4 == core, "kavo_to_unicode_4z4z differs", rc4, rc);

  // The caller-buffer form on an exactly sized copy and an exactly sized
  // buffer; it copies at most the capacity and reports the full length.
  std::vector<uint32_t> counted(cps.begin(), cps.end());
  if (counted.empty()) counted.push_back(0xFFFFFFFF);  // not read: count 0; data() not null
  std::vector<uint32_t> buf(capacity);
  size_t len = capacity;
  const int rci = kavo_to_unicode_44i(counted.data(), cps.size(), buf.data(), &len, flags);
  fuzz::check(rci == rc4, "kavo_to_unicode_44i differs", rci, rc4);
  if (rci == KAVO_OK) {
    fuzz::check(len == from4.size(), "kavo_to_unicode_44i length differs");
    fuzz::check(std::u32string(buf.begin(), buf.begin() + static_cast<long>(std::min(len, capacity))) ==
                    from4.substr(0, capacity),
                "kavo_to_unicode_44i content differs");
  } else {
    fuzz::check(len == capacity, "kavo_to_unicode_44i length written on failure", rci);
  }
  return 0;
}
