// Punycode (RFC 3492) done the plain way, step by step as the library's codec
// is specified, every overflow test a division: the reference that the tests
// hold the library's codec against, and that the other references use.
#ifndef KAVO_PUNYCODE_REFERENCE_H
#define KAVO_PUNYCODE_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kavo.h"

namespace reference {

// Threshold t for the digit at position k, clamped to 1..26 around the bias: with the starting
// bias 72, k=36 gives 1 and k=108 gives 26.
inline uint32_t puny_threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return 1;
  if (k >= bias + 26) return 26;
  return k - bias;
}

// Scales delta down (by 700 on the first adaptation, by 2 after), adds its share per code point,
// then counts divisions by 35 until it is at most 455. Example: delta=1400, numpoints=1, first
// time: 1400/700=2, plus 2/1 gives 4; no loop; 0 + 144/42 = 3.
inline uint32_t puny_adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
  delta = firsttime ? delta / 700 : delta / 2;
  delta += delta / numpoints;
  uint32_t k = 0;
  while (delta > 455) {
    delta /= 35;
    k += 36;
  }
  return k + (36 * delta) / (delta + 38);
}

// *output_length is the capacity on entry and the byte count on success. Basic code points are
// copied first, then '-' if there were any, then each larger code point in ascending order as a
// variable-length delta.
inline int punycode_encode(size_t input_length, const uint32_t *input, size_t *output_length,
                           char *output) {
  const uint32_t max = 0xFFFFFFFF;
  if (input_length > max) return KAVO_PUNYCODE_OVERFLOW;
  const auto len = static_cast<uint32_t>(input_length);
  uint32_t n = 128, delta = 0, bias = 72;
  size_t out = 0;
  const size_t max_out = *output_length;
  for (uint32_t j = 0; j < len; ++j) {
    if (input[j] < 0x80) {
      if (max_out - out < 2) return KAVO_PUNYCODE_BIG_OUTPUT;
      output[out++] = static_cast<char>(input[j]);
    } else if (input[j] > 0x10FFFF || (input[j] >= 0xD800 && input[j] <= 0xDBFF)) {
      return KAVO_PUNYCODE_BAD_INPUT;
    }
  }
  const auto b = static_cast<uint32_t>(out);
  uint32_t h = b;
  if (b > 0) output[out++] = '-';
  while (h < len) {
    uint32_t m = max;
    for (uint32_t j = 0; j < len; ++j)
      if (input[j] >= n && input[j] < m) m = input[j];
    // The test is a division, so adding (m - n) * (h + 1) to delta can never wrap 32 bits.
    if (m - n > (max - delta) / (h + 1)) return KAVO_PUNYCODE_OVERFLOW;
    delta += (m - n) * (h + 1);
    n = m;
    for (uint32_t j = 0; j < len; ++j) {
      // Every smaller code point passed bumps delta; a wrap to zero counts as overflow.
      if (input[j] < n && ++delta == 0) return KAVO_PUNYCODE_OVERFLOW;
      if (input[j] == n) {
        uint32_t q = delta;
        // Writes q in base 36 with thresholds t; digit values below 26 become 'a'..'z' (d + 97),
        // and 26..35 become '0'..'9' (d + 22).
        for (uint32_t k = 36;; k += 36) {
          if (out >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
          const uint32_t t = puny_threshold(k, bias);
          if (q < t) break;
          const uint32_t d = t + (q - t) % (36 - t);
          output[out++] = static_cast<char>(d < 26 ? d + 97 : d + 22);
          q = (q - t) / (36 - t);
        }
        output[out++] = static_cast<char>(q < 26 ? q + 97 : q + 22);
        // firsttime is true only for the first non-basic code point, while h still equals b.
        bias = puny_adapt(delta, h + 1, h == b);
        delta = 0;
        ++h;
      }
    }
    ++delta;
    ++n;
  }
  *output_length = out;
  return KAVO_OK;
}

// The digit value of an accepted byte, 36 for "-", -1 for anything else.
inline int puny_digit(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c == '_') return 0;
  if (c == '-') return 36;
  return -1;
}

// Reverses punycode_encode; upper and lower case letters decode alike.
inline int punycode_decode(size_t input_length, const char *input, size_t *output_length,
                           uint32_t *output) {
  const uint32_t max = 0xFFFFFFFF;
  const auto *in = reinterpret_cast<const unsigned char *>(input);
  if (input_length == 0) return KAVO_PUNYCODE_BAD_INPUT;
  size_t b = 0;
  for (size_t j = 0; j < input_length; ++j) {
    if (puny_digit(in[j]) < 0) return KAVO_PUNYCODE_BAD_INPUT;
    // b ends at the last '-'; with none it stays 0, so the check below looks at in[0] and reads
    // the whole input as digits.
    if (in[j] == '-') b = j;
  }
  const uint32_t max_out = *output_length > max ? max : static_cast<uint32_t>(*output_length);
  uint32_t out = 0;
  size_t pos = 0;
  if (in[b] == '-') {
    if (b == 0 || b == input_length - 1) return KAVO_PUNYCODE_BAD_INPUT;
    if (b >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
    for (size_t j = 0; j < b; ++j) output[j] = in[j];
    out = static_cast<uint32_t>(b);
    pos = b + 1;
  }
  uint32_t n = 128, i = 0, bias = 72;
  while (pos < input_length) {
    const uint32_t oldi = i;
    uint32_t w = 1;
    for (uint32_t k = 36;; k += 36) {
      // Input that ends inside a variable-length integer is bad input.
      if (pos >= input_length) return KAVO_PUNYCODE_BAD_INPUT;
      const auto digit = static_cast<uint32_t>(puny_digit(in[pos++]));
      if (digit > (max - i) / w) return KAVO_PUNYCODE_OVERFLOW;
      i += digit * w;
      const uint32_t t = puny_threshold(k, bias);
      if (digit < t) break;
      if (w > max / (36 - t)) return KAVO_PUNYCODE_OVERFLOW;
      w *= 36 - t;
    }
    if (out == max) return KAVO_PUNYCODE_BIG_OUTPUT;
    bias = puny_adapt(i - oldi, out + 1, oldi == 0);
    // n grows by i / (out + 1), and i becomes the insertion slot. Example "zca": z=25 (w becomes
    // 35), c=2 (i=95), a=0 stops at t=26; n = 128 + 95 = 0xDF, inserted at 0.
    if (i / (out + 1) > max - n) return KAVO_PUNYCODE_OVERFLOW;
    n += i / (out + 1);
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDBFF)) return KAVO_PUNYCODE_BAD_INPUT;
    i %= out + 1;
    if (out >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
    // Shifts the tail one place right to open slot i before the new code point is stored.
    std::memmove(output + i + 1, output + i, (out - i) * sizeof *output);
    output[i++] = n;
    ++out;
  }
  *output_length = out;
  return KAVO_OK;
}

}  // namespace reference

#endif
