// The lookup for input in the locale's encoding and for code points.
//
// Each form is the UTF-8 lookup of its input's UTF-8 form. Code points are
// not turned into UTF-8 and decoded again: they are checked the way the
// conversion to UTF-8 would check them (a surrogate or a value above U+10FFFF
// fails it) and looked up as they are.
#include <unistr.h>
#include <uniconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "codepoints.h"
#include "lookup.h"
#include "memory.h"
#include "options.h"
#include "output.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

// Counted code points with a zero appended, as the UTF-8 lookup would see
// them: the name ends at the first zero, but every code point must be a
// scalar value for the conversion to UTF-8 to succeed.
int counted_name(const uint32_t *input, size_t inlen, std::span<const uint32_t> *name) {
  // The copy with its zero would need inlen + 1 code points.
  if (inlen >= SIZE_MAX / sizeof(uint32_t)) return KAVO_MALLOC;
  const std::span<const uint32_t> all(input, inlen);
  if (!std::all_of(all.begin(), all.end(), [](uint32_t c) { return c == 0 || is_scalar_value(c); }))
    return KAVO_ENCODING_ERROR;
  const auto zero = std::find(all.begin(), all.end(), uint32_t{0});
  *name = all.first(static_cast<size_t>(zero - all.begin()));
  return KAVO_OK;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Encodings in which every byte below 0x80 stands for that ASCII character,
// so that ASCII text converts to itself.
bool ascii_compatible(std::string_view charset) {
  return equal_ignoring_case(charset, "ASCII") || equal_ignoring_case(charset, "ANSI_X3.4-1968") ||
         (charset.size() > 9 && equal_ignoring_case(charset.substr(0, 9), "ISO-8859-"));
}

// The input in the locale's encoding as UTF-8: either the input itself, when
// converting it would only copy it, or a new string held by *hold.
int locale_to_utf8(const char *src, const uint8_t **utf8, owned<uint8_t> *hold) {
  const char *charset = locale_charset();
  const size_t len = std::strlen(src);
  const auto *bytes = reinterpret_cast<const uint8_t *>(src);
  // From UTF-8 the conversion is a validation and a copy; ASCII text in an
  // ASCII-compatible encoding is its own UTF-8.
  if (equal_ignoring_case(charset, "UTF-8")) {
    if (u8_check(bytes, len) != nullptr) return KAVO_ICONV_FAIL;
    *utf8 = bytes;
    return KAVO_OK;
  }
  if (ascii_compatible(charset) && _kavo_all_ascii(bytes, len)) {
    *utf8 = bytes;
    return KAVO_OK;
  }
  uint8_t *converted = u8_strconv_from_encoding(src, charset, iconveh_error);
  if (converted == nullptr) return conversion_failure(KAVO_ICONV_FAIL);
  hold->reset(converted);
  *utf8 = converted;
  return KAVO_OK;
}

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

extern "C" int kavo_lookup_ul(const char *src, char **lookupname, int flags) noexcept {
  const uint8_t *utf8 = nullptr;
  owned<uint8_t> hold;
  if (src != nullptr)
    if (int rc = locale_to_utf8(src, &utf8, &hold); rc != KAVO_OK) return rc;
  return kavo_lookup_u8(utf8, reinterpret_cast<uint8_t **>(lookupname),
                        flags | KAVO_NORMALIZE_NFC);
}

extern "C" int kavo_to_ascii_8z(const char *input, char **output, int flags) noexcept {
  return kavo_lookup_u8(reinterpret_cast<const uint8_t *>(input),
                        reinterpret_cast<uint8_t **>(output), flags);
}

extern "C" int kavo_to_ascii_lz(const char *input, char **output, int flags) noexcept {
  return kavo_lookup_ul(input, output, flags);
}

extern "C" int kavo_to_ascii_4z(const uint32_t *input, char **output, int flags) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  const std::span<const uint32_t> name(input, u32_strlen(input));
  if (!all_scalar_values(name)) return KAVO_ENCODING_ERROR;
  options o;
  if (resolve_options(flags, &o) != KAVO_OK) return KAVO_INVALID_FLAGS;
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_codepoints_into(name, &buf, &len, o); rc != KAVO_OK) return rc;
  return hand_over(text_of(buf, len), output);
}

namespace kavo::internal {

namespace {

// The lookup of a counted code-point name into the working buffer.
int lookup_counted(const uint32_t *input, size_t inlen, domain_buffer *buf, size_t *len,
                   int flags) noexcept {
  std::span<const uint32_t> name;
  if (int rc = counted_name(input, inlen, &name); rc != KAVO_OK) return rc;
  options o;
  if (resolve_options(flags, &o) != KAVO_OK) return KAVO_INVALID_FLAGS;
  return lookup_codepoints_into(name, buf, len, o);
}

}  // namespace

}  // namespace kavo::internal

extern "C" int kavo_to_ascii_4i_alloc(const uint32_t *input, size_t inlen, char **output,
                                      int flags) noexcept {
  if (null_input(input, output)) return KAVO_OK;
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_counted(input, inlen, &buf, &len, flags); rc != KAVO_OK) return rc;
  return hand_over(text_of(buf, len), output);
}

extern "C" int kavo_to_ascii_4i(const uint32_t *input, size_t inlen, char *output,
                                int flags) noexcept {
  if (input == nullptr) {
    if (output != nullptr) output[0] = 0;
    return KAVO_OK;
  }
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_counted(input, inlen, &buf, &len, flags); rc != KAVO_OK) return rc;
  // The caller's buffer holds 63 bytes and the terminator.
  if (len > max_label_bytes) return KAVO_TOO_BIG_DOMAIN;
  if (output != nullptr) std::memcpy(output, buf.data(), len + 1);
  return KAVO_OK;
}
