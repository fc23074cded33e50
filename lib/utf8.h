// UTF-8 and code points: the ASCII test, scalar values, and the one UTF-8
// decoder of the library.
#ifndef KAVO_UTF8_H
#define KAVO_UTF8_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace kavo::internal {

// Every byte or code point is below 0x80 (_kavo_all_ascii for a pointer and
// a length).
template <class Char>
constexpr bool all_ascii(std::span<const Char> s) {
  for (Char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A Unicode scalar value: no surrogate, nothing above U+10FFFF.
constexpr bool is_scalar_value(uint32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }
// Every code point of s is one. (A loop of its own: handed to std::all_of
// as a function, the test is a call for each code point.)
constexpr bool all_scalar_values(std::span<const uint32_t> s) {
  for (uint32_t c : s)
    if (!is_scalar_value(c)) return false;
  return true;
}

// Reads one well-formed UTF-8 sequence (Unicode section 3.9, table 3-7: no
// overlong form, no surrogate, nothing above U+10FFFF, nothing truncated) of
// at most avail bytes at s. Returns its length (1 to 4) and stores its code
// point, or returns 0 and, when subpart is not null, stores the length of the
// ill-formed part (the lead byte and the continuation bytes allowed after it,
// at least 1: the "maximal subpart" of section 3.9). A zero byte is no
// continuation byte, so a zero-terminated string is never read past its end,
// whatever avail says.
inline size_t utf8_decode(const uint8_t *s, size_t avail, uint32_t *cp,
                          size_t *subpart = nullptr) noexcept {
  const uint32_t b0 = s[0];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t extra = 0;
  uint32_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  uint32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const uint32_t b = i < avail ? s[i] : 0;
    if (b < lo || b > hi) extra = 0;  // ill-formed from byte i on
    if (extra == 0) {
      if (subpart != nullptr) *subpart = i;
      return 0;
    }
    c = (c << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  if (extra == 0) {  // no lead byte
    if (subpart != nullptr) *subpart = 1;
    return 0;
  }
  *cp = c;
  return extra + 1;
}

}  // namespace kavo::internal

#endif
