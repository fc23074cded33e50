// Punycode, RFC 3492: Bootstring with the Punycode parameters, for one label
// without its "xn--" prefix.
//
// All Bootstring state is unsigned 32-bit; every step that could wrap is
// tested first (RFC 3492 section 6.4). Beyond RFC 3492 both directions refuse
// code points above U+10FFFF and the high surrogates U+D800..U+DBFF, and the
// decoder accepts only letters, digits, "-" and "_" ("_" reads as digit 0).
// Neither direction allocates; lengths are written only on success.
#include <array>
#include <cstring>

#include "internal.h"

namespace {

// RFC 3492 section 5.
constexpr uint32_t base = 36;
constexpr uint32_t tmin = 1;
constexpr uint32_t tmax = 26;
constexpr uint32_t skew = 38;
constexpr uint32_t damp = 700;
constexpr uint32_t initial_bias = 72;
constexpr uint32_t initial_n = 0x80;
constexpr char delimiter = '-';

constexpr uint32_t max_u32 = 0xFFFFFFFF;
constexpr uint32_t max_code_point = 0x10FFFF;

constexpr bool is_basic(uint32_t cp) { return cp < 0x80; }

constexpr bool is_high_surrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }

// The threshold for digit position k under the current bias (RFC 3492
// section 6.2/6.3: clamped to [tmin, tmax]).
constexpr uint32_t threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return tmin;
  if (k >= bias + tmax) return tmax;
  return k - bias;
}

// Decoder input classes: 0..35 a digit value, hyphen_class for "-", anything
// else refused.
constexpr uint8_t refused_class = 0xFF;
constexpr uint8_t hyphen_class = 0xFE;

constexpr auto decoder_classes = [] {
  std::array<uint8_t, 256> t{};
  for (auto &v : t) v = refused_class;
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a');
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A');
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0' + 26);
  t['_'] = 0;
  t['-'] = hyphen_class;
  return t;
}();

}  // namespace

// Digit value 0..35 to its byte: "a".."z", then "0".."9". Never upper case.
static char encode_digit(uint32_t d) noexcept {
  return static_cast<char>(d < 26 ? d + 97 : d + 22);
}

// Bias adaptation, RFC 3492 section 6.1.
static uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) noexcept {
  delta = firsttime ? delta / damp : delta / 2;
  delta += delta / numpoints;
  uint32_t k = 0;
  while (delta > ((base - tmin) * tmax) / 2) {
    delta /= base - tmin;
    k += base;
  }
  return k + (base * delta) / (delta + skew);
}

// RFC 3492 section 6.3.
extern "C" KAVO_API int _kavo_punycode_encode(size_t input_length, const uint32_t *input,
                                              size_t *output_length, char *output) noexcept {
  if (input_length > max_u32) return KAVO_PUNYCODE_OVERFLOW;
  const auto len = static_cast<uint32_t>(input_length);

  uint32_t n = initial_n;
  uint32_t delta = 0;
  uint32_t bias = initial_bias;
  size_t out = 0;
  const size_t max_out = *output_length;

  // The basic code points, in order. Each keeps one byte free behind it so
  // that the delimiter always fits.
  for (uint32_t j = 0; j < len; ++j) {
    const uint32_t c = input[j];
    if (is_basic(c)) {
      if (max_out - out < 2) return KAVO_PUNYCODE_BIG_OUTPUT;
      output[out++] = static_cast<char>(c);
    } else if (c > max_code_point || is_high_surrogate(c)) {
      return KAVO_PUNYCODE_BAD_INPUT;
    }
  }

  const auto b = static_cast<uint32_t>(out);
  uint32_t h = b;
  if (b > 0) output[out++] = delimiter;

  while (h < len) {
    // The smallest code point not yet handled.
    uint32_t m = max_u32;
    for (uint32_t j = 0; j < len; ++j)
      if (input[j] >= n && input[j] < m) m = input[j];

    if (m - n > (max_u32 - delta) / (h + 1)) return KAVO_PUNYCODE_OVERFLOW;
    delta += (m - n) * (h + 1);
    n = m;

    for (uint32_t j = 0; j < len; ++j) {
      const uint32_t c = input[j];
      if (c < n) {
        if (++delta == 0) return KAVO_PUNYCODE_OVERFLOW;
      }
      if (c == n) {
        // delta as a generalized variable-length integer.
        uint32_t q = delta;
        for (uint32_t k = base;; k += base) {
          if (out >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
          const uint32_t t = threshold(k, bias);
          if (q < t) break;
          output[out++] = encode_digit(t + (q - t) % (base - t));
          q = (q - t) / (base - t);
        }
        output[out++] = encode_digit(q);
        bias = adapt(delta, h + 1, h == b);
        delta = 0;
        ++h;
      }
    }
    // Cannot wrap: n <= U+10FFFF here, and delta counts at most the code
    // points after the last one just encoded.
    ++delta;
    ++n;
  }

  *output_length = out;
  return KAVO_OK;
}

// The same encoder under a name that only the library itself can call.
extern "C" int _kavo_punycode_encode_internal(size_t input_length, const uint32_t *input,
                                              size_t *output_length, char *output) noexcept
    __attribute__((alias("_kavo_punycode_encode"), visibility("hidden")));

// RFC 3492 section 6.2.
extern "C" KAVO_API int _kavo_punycode_decode(size_t input_length, const char *input,
                                              size_t *output_length, uint32_t *output) noexcept {
  if (input_length == 0) return KAVO_PUNYCODE_BAD_INPUT;

  // Check the alphabet and find the last delimiter in one pass.
  const auto *in = reinterpret_cast<const unsigned char *>(input);
  size_t b = 0;
  for (size_t j = 0; j < input_length; ++j) {
    const uint8_t cls = decoder_classes[in[j]];
    if (cls == refused_class) return KAVO_PUNYCODE_BAD_INPUT;
    if (cls == hyphen_class) b = j;
  }

  const uint32_t max_out =
      *output_length > max_u32 ? max_u32 : static_cast<uint32_t>(*output_length);

  uint32_t out = 0;
  size_t pos = 0;
  if (in[b] == delimiter) {
    // Neither an empty basic part nor an empty extended part.
    if (b == 0 || b == input_length - 1) return KAVO_PUNYCODE_BAD_INPUT;
    // At least one code point follows the basic ones.
    if (b >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
    for (size_t j = 0; j < b; ++j) output[j] = in[j];
    out = static_cast<uint32_t>(b);
    pos = b + 1;
  }

  uint32_t n = initial_n;
  uint32_t i = 0;
  uint32_t bias = initial_bias;

  while (pos < input_length) {
    const uint32_t oldi = i;
    uint32_t w = 1;
    for (uint32_t k = base;; k += base) {
      if (pos >= input_length) return KAVO_PUNYCODE_BAD_INPUT;
      const uint32_t digit = decoder_classes[in[pos++]];
      if (digit > (max_u32 - i) / w) return KAVO_PUNYCODE_OVERFLOW;
      i += digit * w;
      const uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > max_u32 / (base - t)) return KAVO_PUNYCODE_OVERFLOW;
      w *= base - t;
    }

    // With out at 2^32 - 1 the array is full (the capacity is clamped to
    // 32 bits) and out + 1 below would wrap to zero.
    if (out == max_u32) return KAVO_PUNYCODE_BIG_OUTPUT;
    const uint32_t numpoints = out + 1;

    bias = adapt(i - oldi, numpoints, oldi == 0);
    if (i / numpoints > max_u32 - n) return KAVO_PUNYCODE_OVERFLOW;
    n += i / numpoints;
    if (n > max_code_point || is_high_surrogate(n)) return KAVO_PUNYCODE_BAD_INPUT;
    i %= numpoints;

    if (out >= max_out) return KAVO_PUNYCODE_BIG_OUTPUT;
    std::memmove(output + i + 1, output + i, (out - i) * sizeof *output);
    output[i++] = n;
    ++out;
  }

  *output_length = out;
  return KAVO_OK;
}
