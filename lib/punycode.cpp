// Punycode, RFC 3492: Bootstring with the Punycode parameters, for one label
// without its "xn--" prefix.
//
// All Bootstring state is unsigned 32-bit; every step that could wrap is
// tested first (RFC 3492 section 6.4). Beyond RFC 3492 both directions refuse
// code points above U+10FFFF and the high surrogates U+D800..U+DBFF, and the
// decoder accepts only letters, digits, "-" and "_" ("_" reads as digit 0).
// Neither direction allocates; lengths are written only on success.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "punycode.h"

#include "utf8.h"

namespace kavo::internal {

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

// The number of bits set. Without the POPCNT instruction in the target,
// std::popcount is a call into the compiler's runtime; the same sum of bit
// fields written here stays inline.
constexpr uint32_t bits_set(uint64_t x) {
#ifdef __POPCNT__
  return static_cast<uint32_t>(std::popcount(x));
#else
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<uint32_t>((x * 0x0101010101010101) >> 56);
#endif
}
static_assert(bits_set(0) == 0 && bits_set(~uint64_t{0}) == 64 && bits_set(0x8000000000000001) == 2);

// The threshold for digit position k under the current bias (RFC 3492
// section 6.2/6.3: clamped to [tmin, tmax]).
constexpr uint32_t threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return tmin;
  if (k >= bias + tmax) return tmax;
  return k - bias;
}

// Decoder input classes: 0..35 a digit value, hyphen_class for "-", anything
// else refused_class.
constexpr uint8_t refused_class = 0x80;
constexpr uint8_t hyphen_class = 0x40;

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

// Digit value 0..35 to its byte: "a".."z", then "0".."9". Never upper case.
char encode_digit(uint32_t d) { return "abcdefghijklmnopqrstuvwxyz0123456789"[d]; }

// The last step of adapt, (base * delta) / (delta + skew), for every delta
// it can meet (at most ((base - tmin) * tmax) / 2): the division by a
// variable divisor, on the decoder's path from one integer to the next,
// costs more than the look-up.
constexpr uint32_t adapt_limit = ((base - tmin) * tmax) / 2;  // 455
constexpr auto adapt_tail = [] {
  std::array<uint8_t, adapt_limit + 1> t{};
  for (uint32_t d = 0; d <= adapt_limit; ++d) t[d] = static_cast<uint8_t>((base * d) / (d + skew));
  return t;
}();

// The digits that the decoder reads at the start of an integer without
// overflow tests.
constexpr uint32_t unchecked_digits = 6;

// Bias adaptation, RFC 3492 section 6.1. (The loop runs at most five times
// and mostly not at all; the decoder waits on its result, and a loop that is
// predicted costs less time than a longer computation without branches.)
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
  delta = firsttime ? delta / damp : delta / 2;
  delta += delta / numpoints;
  uint32_t k = 0;
  while (delta > adapt_limit) {
    delta /= base - tmin;
    k += base;
  }
  return k + adapt_tail[delta];
}

// Writes q as a generalized variable-length integer (RFC 3492 section 3.3)
// from output[out]; the new end, or 0 when the output is full (a digit is
// always written, so a success never ends at 0).
size_t write_integer(uint32_t q, uint32_t bias, char *output, size_t out, size_t max_out) {
  for (uint32_t k = base;; k += base) {
    if (out >= max_out) return 0;
    const uint32_t t = threshold(k, bias);
    if (q < t) break;
    output[out++] = encode_digit(t + (q - t) % (base - t));
    q = (q - t) / (base - t);
  }
  output[out++] = encode_digit(q);
  return out;
}

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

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

  // A label of at most 64 code points (every label that fits a DNS name) is
  // encoded from its non-basic code points sorted by value and position, and
  // a set of the positions handled so far: see below.
  constexpr uint32_t short_label = 64;
  const bool short_input = len <= short_label;
  std::array<uint32_t, short_label> keys;    // value << 6 | position, in input order
  std::array<uint32_t, short_label> sorted;  // the same, sorted
  uint32_t others = 0;
  uint64_t handled = 0;  // positions whose code point is below n

  // The basic code points, in order. Each keeps one byte free behind it so
  // that the delimiter always fits.
  for (uint32_t j = 0; j < len; ++j) {
    const uint32_t c = input[j];
    if (is_basic(c)) {
      if (max_out - out < 2) return KAVO_PUNYCODE_BIG_OUTPUT;
      output[out++] = static_cast<char>(c);
      if (short_input) handled |= uint64_t{1} << j;
    } else if (c > max_code_point || is_high_surrogate(c)) {
      return KAVO_PUNYCODE_BAD_INPUT;
    } else if (short_input) {
      keys[others++] = c << 6 | j;
    }
  }
  if (short_input) {
    // Each key goes to its rank (the keys differ in their positions):
    // comparisons without branches.
    for (uint32_t x = 0; x < others; ++x) {
      uint32_t rank = 0;
      for (uint32_t y = 0; y < others; ++y) rank += keys[y] < keys[x];
      sorted[rank] = keys[x];
    }
  }

  const auto b = static_cast<uint32_t>(out);
  uint32_t h = b;
  if (b > 0) output[out++] = delimiter;

  if (short_input) {
    // The steps of the loop below, taken in the same order with the same
    // tests: the next value m is the next one in sorted order; the delta
    // increments for the code points below n between two occurrences of n are
    // counted from the position set at once, and an increment that would
    // wrap is caught by comparing the count with the room left in delta.
    //
    // The handled positions before an occurrence are counted as a prefix of
    // the set; those between two occurrences are the difference of two
    // prefixes (an occurrence itself is not handled yet), and those after the
    // last one are the rest of the set, whose size is h.
    //
    // Nothing can wrap here, so there is no overflow test: every code point
    // is at most U+10FFFF and there are at most 64, so the step to the next
    // value adds at most 0x10FFFF * 64 to delta, which holds at most 65 from
    // before (delta restarts at 0 after each occurrence), and the counts add
    // at most 64 more: far below 2^32.
    for (uint32_t s = 0; s < others;) {
      const uint32_t m = sorted[s] >> 6;
      delta += (m - n) * (h + 1);
      n = m;
      const uint32_t handled_count = h;  // the size of the set
      uint32_t counted = 0;              // handled positions before the last occurrence
      uint64_t occurrences = 0;
      for (; s < others && sorted[s] >> 6 == m; ++s) {
        const uint32_t at = sorted[s] & 63;
        const uint32_t prefix = bits_set(handled & ((uint64_t{1} << at) - 1));
        delta += prefix - counted;
        counted = prefix;
        out = write_integer(delta, bias, output, out, max_out);
        if (out == 0) return KAVO_PUNYCODE_BIG_OUTPUT;
        bias = adapt(delta, h + 1, h == b);
        delta = 0;
        ++h;
        occurrences |= uint64_t{1} << at;
      }
      delta += handled_count - counted;
      handled |= occurrences;
      ++delta;
      ++n;
    }
    *output_length = out;
    return KAVO_OK;
  }

  while (h < len) {
    // The smallest code point not yet handled.
    uint32_t m = max_u32;
    for (uint32_t j = 0; j < len; ++j)
      if (input[j] >= n && input[j] < m) m = input[j];

    // (m - n) * (h + 1) > max_u32 - delta, in 64 bits: the same test as
    // m - n > (max_u32 - delta) / (h + 1), without the division.
    if (uint64_t{m - n} * (h + 1) > max_u32 - delta) return KAVO_PUNYCODE_OVERFLOW;
    delta += (m - n) * (h + 1);
    n = m;

    for (uint32_t j = 0; j < len; ++j) {
      const uint32_t c = input[j];
      if (c < n) {
        if (++delta == 0) return KAVO_PUNYCODE_OVERFLOW;
      }
      if (c == n) {
        out = write_integer(delta, bias, output, out, max_out);
        if (out == 0) return KAVO_PUNYCODE_BIG_OUTPUT;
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

namespace kavo::internal {

namespace {

// RFC 3492 section 6.2, into output[0, max_out), which with scratch has room
// for punycode_scratch entries more. count receives the number of code points
// in output when the decoder stops, on failure as well: they are exactly what
// inserting in place leaves there (none when the alphabet refuses the input).
// Without scratch nothing past them is written. canonical (when not null, on
// success): whether the input is what the encoder writes for the decoded code
// points, letters of either case taken as one (see
// punycode_decode_canonical). Inlined into each caller (bench/README.md says
// why).
template <bool track>
[[gnu::always_inline]] inline int decode(size_t input_length, const char *input, uint32_t max_out,
                                         uint32_t *output, bool scratch, uint32_t &count,
                                         bool *canonical) noexcept {
  count = 0;
  if (input_length == 0) return KAVO_PUNYCODE_BAD_INPUT;

  // Check the alphabet and find the last delimiter in one pass.
  const auto *in = reinterpret_cast<const unsigned char *>(input);
  size_t b = 0;
  for (size_t j = 0; j < input_length; ++j) {
    const uint8_t cls = decoder_classes[in[j]];
    if (cls == refused_class) return KAVO_PUNYCODE_BAD_INPUT;
    if (cls == hyphen_class) b = j;
  }

  uint32_t out = 0;
  size_t pos = 0;
  const auto stop = [&](int rc) -> int {
    count = out;
    return rc;
  };
  if (in[b] == delimiter) {
    // Neither an empty basic part nor an empty extended part.
    if (b == 0 || b == input_length - 1) return stop(KAVO_PUNYCODE_BAD_INPUT);
    // At least one code point follows the basic ones.
    if (b >= max_out) return stop(KAVO_PUNYCODE_BIG_OUTPUT);
    for (size_t j = 0; j < b; ++j) output[j] = in[j];
    out = static_cast<uint32_t>(b);
    pos = b + 1;
  }

  uint32_t n = initial_n;
  uint32_t i = 0;
  uint32_t bias = initial_bias;
  // In the encoder's order the insertions come by value, and those of one
  // value from left to right; the encoder writes no "_".
  bool in_order = true;
  uint32_t last_n = 0;
  uint32_t last_at = 0;

  while (pos < input_length) {
    const uint32_t oldi = i;
    // Within the first six digits of an integer nothing can overflow while i
    // starts below 2^31: i grows by at most 35 * (1 + 35 + ... + 35^5), less
    // than 36^6 = 2176782336, and w stays at most 35^6 = 1838265625. Those
    // digits are read without the tests (same answers, no multiplication);
    // the rest, with.
    uint32_t w = 1;
    uint32_t k = base;
    bool ended = false;
    if (oldi < 0x80000000u) {
      for (uint32_t j = 0; j < unchecked_digits; ++j, k += base) {
        if (pos >= input_length) return stop(KAVO_PUNYCODE_BAD_INPUT);
        if (track && in[pos] == '_') in_order = false;
        const uint32_t digit = decoder_classes[in[pos++]];
        i += digit * w;
        const uint32_t t = threshold(k, bias);
        if (digit < t) {
          ended = true;
          break;
        }
        w *= base - t;
      }
    }
    for (; !ended; k += base) {
      if (pos >= input_length) return stop(KAVO_PUNYCODE_BAD_INPUT);
      if (track && in[pos] == '_') in_order = false;
      const uint32_t digit = decoder_classes[in[pos++]];
      // digit > (max_u32 - i) / w exactly when digit * w > max_u32 - i (w is
      // at least 1); in 64 bits no division is needed.
      if (uint64_t{digit} * w > max_u32 - i) return stop(KAVO_PUNYCODE_OVERFLOW);
      i += digit * w;
      const uint32_t t = threshold(k, bias);
      if (digit < t) break;
      // Likewise w > max_u32 / (base - t).
      if (uint64_t{w} * (base - t) > max_u32) return stop(KAVO_PUNYCODE_OVERFLOW);
      w *= base - t;
    }

    // With out at 2^32 - 1 the array is full (the capacity is clamped to
    // 32 bits) and out + 1 below would wrap to zero.
    if (out == max_u32) return stop(KAVO_PUNYCODE_BIG_OUTPUT);
    const uint32_t numpoints = out + 1;

    bias = adapt(i - oldi, numpoints, oldi == 0);
    if (i / numpoints > max_u32 - n) return stop(KAVO_PUNYCODE_OVERFLOW);
    n += i / numpoints;
    if (n > max_code_point || is_high_surrogate(n)) return stop(KAVO_PUNYCODE_BAD_INPUT);
    i %= numpoints;

    if (out >= max_out) return stop(KAVO_PUNYCODE_BIG_OUTPUT);
    if (track) {
      if (n == last_n && i <= last_at) in_order = false;
      last_n = n;
      last_at = i;
    }
    // Insert at i. In a label the move is short: a fixed block of
    // punycode_scratch entries is moved whenever it covers the tail (it may
    // carry entries past out into the scratch room, which nothing reads), so
    // that neither a loop's end nor a call's size is mispredicted.
    if (scratch && out - i <= punycode_scratch) {
      std::array<uint32_t, punycode_scratch> tail;
      std::memcpy(tail.data(), output + i, sizeof tail);
      std::memcpy(output + i + 1, tail.data(), sizeof tail);
    } else {
      std::memmove(output + i + 1, output + i, (out - i) * sizeof *output);
    }
    output[i++] = n;
    ++out;
  }

  const int rc = stop(KAVO_OK);
  if (track && rc == KAVO_OK) *canonical = in_order && out <= max_label_codepoints;
  return rc;
}

// The most code points decoded in a local array before they are handed out:
// every label that fits a DNS name, and one more.
constexpr uint32_t staged_codepoints = max_label_codepoints + 1;

// decode for a caller whose array has no scratch room: decoded in a local
// array and copied. What is in the caller's array afterwards, on failure too,
// is what decoding in place leaves there. More code points than the local
// array holds are decoded again in place.
template <bool track>
int decode_staged(size_t input_length, const char *input, size_t *output_length,
                  uint32_t *output, bool *canonical) noexcept {
  const uint32_t max_out =
      *output_length > max_u32 ? max_u32 : static_cast<uint32_t>(*output_length);
  std::array<uint32_t, staged_codepoints + punycode_scratch> stage;
  uint32_t count = 0;
  int rc = decode<track>(input_length, input, std::min(max_out, staged_codepoints), stage.data(),
                         true, count, canonical);
  if (rc == KAVO_PUNYCODE_BIG_OUTPUT && max_out > staged_codepoints)
    rc = decode<track>(input_length, input, max_out, output, false, count, canonical);
  else if (count > 0)
    std::memcpy(output, stage.data(), count * sizeof *output);
  if (rc == KAVO_OK) *output_length = count;
  return rc;
}

}  // namespace

}  // namespace kavo::internal

extern "C" KAVO_API int _kavo_punycode_decode(size_t input_length, const char *input,
                                              size_t *output_length, uint32_t *output) noexcept {
  return decode_staged<false>(input_length, input, output_length, output, nullptr);
}

namespace kavo::internal {

int punycode_decode_scratch(size_t input_length, const char *input, size_t *output_length,
                            uint32_t *output) noexcept {
  const uint32_t max_out =
      *output_length > max_u32 ? max_u32 : static_cast<uint32_t>(*output_length);
  uint32_t count = 0;
  const int rc = decode<false>(input_length, input, max_out, output, true, count, nullptr);
  if (rc == KAVO_OK) *output_length = count;
  return rc;
}

// The encoder is a function of the decoded code points; the input is its
// output exactly when the decoder read the insertions in the order in which
// the encoder writes them (by value, those of one value from left to right):
// then every delta, and so every bias, is the encoder's, each delta has a
// single spelling as a variable-length integer (RFC 3492 section 3.3: a digit
// below the threshold ends it, one at or above continues it, and the digit
// is fixed modulo base - t), "_" aside, which reads as "a". The basic part is
// copied both ways. Insertions out of that order give different deltas. For
// at most 63 code points the encoder meets no overflow (see
// punycode_round_trips). The tests hold this against the encoder.
int punycode_decode_canonical(size_t input_length, const char *input, size_t *output_length,
                              uint32_t *output, bool *canonical) noexcept {
  return decode_staged<true>(input_length, input, output_length, output, canonical);
}

// The decoder inverts the encoder (RFC 3492 section 6) except where its own
// limits refuse the encoding. For at most 63 code points encoded by the
// encoder, none of them refuses it but the alphabet:
//   - the basic code points come back as they went in if the decoder accepts
//     each of them (letters, digits, "-", "_"; refused_class marks the rest),
//     and the last "-" of the encoding is the delimiter: digits are never "-";
//   - with no code point of 0x80 or above the encoding is the basic part
//     followed by the delimiter (or empty), which the decoder refuses;
//   - no overflow: every delta is at most (0x10FFFF - 0x80) * 63 plus twice
//     the label length, far below 2^32 - 63, so neither the decoder's
//     integers nor its position i can exceed 32 bits; a w that would overflow
//     exceeds the delta it is part of;
//   - more than 63 code points never fit the decoder's room; fewer always do;
//   - the code point checks refuse what the encoder refused already.
// The tests hold this against the decoder on generated labels.
bool punycode_decoder_takes(uint32_t c) noexcept {
  return is_basic(c) && decoder_classes[c] != refused_class;
}

bool punycode_round_trips(const uint32_t *input, size_t input_length) noexcept {
  if (input_length > max_label_codepoints) return false;  // more than the room
  bool extended = false;
  for (size_t j = 0; j < input_length; ++j) {
    const uint32_t c = input[j];
    if (!is_basic(c))
      extended = true;
    else if (!punycode_decoder_takes(c))
      return false;
  }
  return extended;
}

size_t punycode_round_trip_failure(std::span<const uint32_t> input) noexcept {
  if (input.size() > max_label_codepoints) return SIZE_MAX;
  for (size_t j = 0; j < input.size(); ++j)
    if (is_basic(input[j]) && !punycode_decoder_takes(input[j])) return j;
  return SIZE_MAX;
}

}  // namespace kavo::internal
