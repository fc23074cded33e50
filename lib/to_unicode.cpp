// Decoding an ASCII-compatible domain name back to Unicode.
//
// Every label that starts with "xn--" (any case of the x and the n) is
// Punycode-decoded (RFC 3492), every other label is kept as it stands, and the
// labels are joined with "." again. Nothing is mapped, normalised or checked
// against the IDNA2008 or UTS #46 rules: only the encodings and the lengths
// (63 code points a label, 255 a name with its dots) are. The flags are
// accepted for symmetry with the other conversions and ignored.
//
// The UTF-8 name is decoded once into a stack buffer; every entry point
// converts from there into the form it hands out.
#include <strings.h>
#include <uniconv.h>
#include <unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "label_syntax.h"
#include "dns_limits.h"
#include "memory.h"
#include "output.h"
#include "punycode.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

// 255 code points and the terminating zero.
using name_buffer = std::array<uint32_t, max_domain_codepoints + 1>;
// A label's code points, with the room that the decoder may use past them.
using decoded_label_buffer = std::array<uint32_t, max_label_codepoints + punycode_scratch>;

// The longest UTF-8 form of a decoded name: four bytes a code point and the
// terminator.
constexpr size_t max_name_utf8_bytes = max_domain_codepoints * 4 + 1;

// The prefix test of decoding: "xn--" in any case of the letters (the lookup
// accepts only the lower-case prefix).
bool is_alabel(const char *s, size_t len) noexcept {
  return has_alabel_prefix_any_case(std::span<const char>(s, len));
}

// A label that is not an A-label: its number of code points, after checking
// that it is well-formed UTF-8, and the code points themselves into label
// when it is not null. The whole label is validated before its length is
// judged, so invalid UTF-8 is reported before an excess length (as
// u8_to_u32 followed by the length test would).
inline int utf8_label(const uint8_t *s, size_t len, decoded_label_buffer *label, size_t &count) noexcept {
  size_t n = 0;
  for (size_t j = 0; j < len; ++n) {
    uint32_t c = s[j];
    if (c < 0x80) {
      ++j;
    } else {
      const size_t r = utf8_decode(s + j, len - j, &c);
      if (r == 0) return KAVO_ENCODING_ERROR;
      j += r;
    }
    if (label != nullptr && n < max_label_codepoints) (*label)[n] = c;
  }
  if (n > max_label_codepoints) return KAVO_TOO_BIG_LABEL;
  count = n;
  return KAVO_OK;
}

// One label of a name being decoded: its bytes as given, and its code points
// (an A-label's decoded ones; another label's only when they were asked for).
struct decoded_label {
  std::string_view bytes;
  bool alabel;
  const uint32_t *cps;
  size_t count;
};

// Walks the labels of a zero-terminated UTF-8 name: decodes each "xn--"
// label, validates every other one (its code points into the label buffer
// only when every_codepoint), holds the name to its length, and hands each
// label to take, with whether a "." follows it. The first failing label
// decides; later labels are not looked at. A final "." ends the name without
// an empty label behind it.
template <class Take>
int walk_name(const char *input, bool every_codepoint, Take &&take) noexcept {
  decoded_label_buffer label;
  size_t len = 0;  // code points so far, with the dots
  const char *p = input;
  while (*p != '\0') {
    const char *end = strchrnul(p, '.');
    const auto bytes = static_cast<size_t>(end - p);
    const bool alabel = is_alabel(p, bytes);
    size_t count = 0;
    if (alabel) {
      count = max_label_codepoints;
      if (int rc = punycode_decode_scratch(bytes - alabel_prefix_len, p + alabel_prefix_len, &count,
                                           label.data());
          rc != KAVO_OK)
        return rc;
    } else if (int rc = utf8_label(reinterpret_cast<const uint8_t *>(p), bytes,
                                   every_codepoint ? &label : nullptr, count);
               rc != KAVO_OK) {
      return rc;
    }
    const bool dot = *end == '.';
    if (len + count + (dot ? 1 : 0) > max_domain_codepoints) return KAVO_TOO_BIG_DOMAIN;
    len += count + (dot ? 1 : 0);
    take(decoded_label{{p, bytes}, alabel, label.data(), count}, dot);
    p = dot ? end + 1 : end;
  }
  return KAVO_OK;
}

// Decodes a zero-terminated UTF-8 name into name, zero-terminated; length
// receives the number of code points before the terminator.
int decode_name(const char *input, name_buffer &name, size_t &length) noexcept {
  size_t len = 0;
  if (int rc = walk_name(input, true,
                         [&](const decoded_label &l, bool dot) {
                           std::copy_n(l.cps, l.count, name.data() + len);
                           len += l.count;
                           if (dot) name[len++] = '.';
                         });
      rc != KAVO_OK)
    return rc;
  name[len] = 0;
  length = len;
  return KAVO_OK;
}

// UTF-8 name to a newly allocated zero-terminated code-point array, stored
// through output when it is not null. input is not null.
int name_to_codepoints(const char *input, uint32_t **output) noexcept {
  name_buffer name;
  size_t len = 0;
  if (int rc = decode_name(input, name, len); rc != KAVO_OK) return rc;
  if (output != nullptr) {
    uint32_t *copy = u32_cpy_alloc(name.data(), len + 1);
    if (copy == nullptr) return conversion_failure(KAVO_ENCODING_ERROR);
    *output = copy;
  }
  return KAVO_OK;
}

// Zero-terminated code-point name to a newly allocated zero-terminated
// code-point array. input is not null; result is always set on success.
int codepoint_name_to_codepoints(const uint32_t *input, owned<uint32_t> &result) noexcept {
  // Surrogates and values above U+10FFFF fail here.
  size_t bytes = 0;
  owned<uint8_t> u8(u32_to_u8(input, u32_strlen(input) + 1, nullptr, &bytes));
  if (!u8) return conversion_failure(KAVO_ENCODING_ERROR);
  uint32_t *decoded = nullptr;
  if (int rc = name_to_codepoints(reinterpret_cast<const char *>(u8.get()), &decoded);
      rc != KAVO_OK)
    return rc;
  result.reset(decoded);
  return KAVO_OK;
}

// Appends the UTF-8 form of a scalar value.
uint8_t *put_utf8(uint8_t *out, uint32_t c) noexcept {
  if (c < 0x80) {
    *out++ = static_cast<uint8_t>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<uint8_t>(0xC0 | c >> 6);
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<uint8_t>(0xE0 | c >> 12);
    *out++ = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<uint8_t>(0xF0 | c >> 18);
    *out++ = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  }
  return out;
}

// UTF-8 name to a newly allocated zero-terminated UTF-8 string. input is not
// null; result is always set on success. The same as decode_name followed by
// the conversion of its code points to UTF-8, written as UTF-8 at once: a
// label that is not an A-label is well-formed UTF-8 already and is copied; a
// decoded label is encoded. The conversion refuses the low surrogates that
// the decoder lets through, but only once the whole name has been decoded
// (a decoding failure further on wins).
int name_to_utf8(const char *input, owned<char> &result) noexcept {
  std::array<uint8_t, max_name_utf8_bytes> buf;
  uint8_t *out = buf.data();
  bool surrogate = false;
  if (int rc = walk_name(input, false,
                         [&](const decoded_label &l, bool dot) {
                           if (l.alabel) {
                             for (size_t j = 0; j < l.count; ++j) {
                               surrogate |= !is_scalar_value(l.cps[j]);  // no UTF-8 form
                               out = put_utf8(out, l.cps[j]);
                             }
                           } else {
                             std::memcpy(out, l.bytes.data(), l.bytes.size());
                             out += l.bytes.size();
                           }
                           if (dot) *out++ = '.';
                         });
      rc != KAVO_OK)
    return rc;
  if (surrogate) return KAVO_ENCODING_ERROR;

  char *copy = nullptr;
  const auto size = static_cast<size_t>(out - buf.data());
  if (int rc = hand_over({reinterpret_cast<const char *>(buf.data()), size}, &copy); rc != KAVO_OK)
    return rc;
  result.reset(copy);
  return KAVO_OK;
}

// Gives a result to the caller, when it asked for one (else it is released).
template <class T>
int pass_on(owned<T> &result, T **output) noexcept {
  if (output != nullptr) *output = result.release();
  return KAVO_OK;
}

// A null charset stands for UTF-8 here.
bool is_utf8_charset(const char *charset) noexcept {
  return charset == nullptr || strcasecmp(charset, "UTF-8") == 0;
}

// UTF-8 name to a newly allocated string in charset (null: UTF-8). input is
// not null.
int name_to_charset(const char *input, const char *charset, char **output) noexcept {
  owned<char> u8;
  if (int rc = name_to_utf8(input, u8); rc != KAVO_OK) return rc;
  // The decoded UTF-8 is valid, so a conversion to UTF-8 would only copy it.
  if (!is_utf8_charset(charset)) {
    owned<char> converted(
        u8_strconv_to_encoding(reinterpret_cast<const uint8_t *>(u8.get()), charset, iconveh_error));
    u8.reset();
    if (!converted) return conversion_failure(KAVO_ENCODING_ERROR);
    u8 = std::move(converted);
  }
  return pass_on(u8, output);
}

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

extern "C" KAVO_API int kavo_to_unicode_8z4z(const char *input, uint32_t **output,
                                             int /*flags*/) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  return name_to_codepoints(input, output);
}

extern "C" KAVO_API int kavo_to_unicode_4z4z(const uint32_t *input, uint32_t **output,
                                             int /*flags*/) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  owned<uint32_t> result;
  if (int rc = codepoint_name_to_codepoints(input, result); rc != KAVO_OK) return rc;
  return pass_on(result, output);
}

extern "C" KAVO_API int kavo_to_unicode_44i(const uint32_t *in, size_t inlen, uint32_t *out,
                                            size_t *outlen, int /*flags*/) noexcept {
  if (in == nullptr) {
    if (outlen != nullptr) *outlen = 0;
    return KAVO_OK;
  }
  // A zero-terminated copy; a zero inside the input ends the name.
  if (inlen >= SIZE_MAX / sizeof *in) return KAVO_MALLOC;
  owned<uint32_t> copy(static_cast<uint32_t *>(std::malloc((inlen + 1) * sizeof *in)));
  if (!copy) return KAVO_MALLOC;
  std::copy_n(in, inlen, copy.get());
  copy.get()[inlen] = 0;

  owned<uint32_t> result;
  const int rc = codepoint_name_to_codepoints(copy.get(), result);
  copy.reset();
  if (rc != KAVO_OK) return rc;

  // The full length is reported even when the buffer holds only part of it.
  const size_t n = u32_strlen(result.get());
  if (out != nullptr && outlen != nullptr) std::copy_n(result.get(), std::min(n, *outlen), out);
  if (outlen != nullptr) *outlen = n;
  return KAVO_OK;
}

extern "C" KAVO_API int kavo_to_unicode_8z8z(const char *input, char **output,
                                             int /*flags*/) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  return name_to_charset(input, nullptr, output);
}

extern "C" KAVO_API int kavo_to_unicode_8zlz(const char *input, char **output,
                                             int /*flags*/) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  return name_to_charset(input, locale_charset(), output);
}

extern "C" KAVO_API int kavo_to_unicode_lzlz(const char *input, char **output,
                                             int /*flags*/) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  const char *charset = locale_charset();
  if (is_utf8_charset(charset)) {
    // UTF-8 to UTF-8 is a validation and a copy; validate and use the input.
    if (u8_check(reinterpret_cast<const uint8_t *>(input), std::strlen(input)) != nullptr)
      return KAVO_ICONV_FAIL;
    return name_to_charset(input, charset, output);
  }
  owned<uint8_t> u8(u8_strconv_from_encoding(input, charset, iconveh_error));
  if (!u8) return conversion_failure(KAVO_ICONV_FAIL);
  return name_to_charset(reinterpret_cast<const char *>(u8.get()), charset, output);
}
