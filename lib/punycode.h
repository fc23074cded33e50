// Punycode (punycode.cpp), RFC 3492: what the library asks of the codec
// besides the exported _kavo_punycode_encode and _kavo_punycode_decode
// (declared in kavo.h).
#ifndef KAVO_PUNYCODE_H
#define KAVO_PUNYCODE_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "kavo.h"
#include "dns_limits.h"

namespace kavo::internal {

// ---------------------------------------------------------------------------
// Punycode (punycode.cpp), RFC 3492. Exported; declared in kavo.h:
//   _kavo_punycode_encode, _kavo_punycode_decode
// The hidden second name of the encoder, for calls from inside the library:
// ---------------------------------------------------------------------------
extern "C" int _kavo_punycode_encode_internal(size_t input_length, const uint32_t *input,
                                              size_t *output_length, char *output) noexcept;

// Whether the decoder takes the basic code point c in an encoding (letters,
// digits, "-" and "_"; RFC 3492 section 5 lets a decoder refuse the others,
// which the encoder copies all the same).
bool punycode_decoder_takes(uint32_t c) noexcept;

// For code points that the encoder has just encoded: whether the decoder,
// given that encoding and room for max_label_codepoints, gives them back.
// Answers without decoding.
bool punycode_round_trips(const uint32_t *input, size_t input_length) noexcept;
// Where punycode_round_trips fails on code points that hold a non-basic one:
// the first basic code point that the decoder refuses, or SIZE_MAX when the
// failure is about the whole (its length, or no non-basic code point).
size_t punycode_round_trip_failure(std::span<const uint32_t> input) noexcept;

// _kavo_punycode_decode, telling on success whether the input is exactly
// (letters of either case taken as one) what _kavo_punycode_encode writes for
// the decoded code points; false for more than max_label_codepoints of them.
int punycode_decode_canonical(size_t input_length, const char *input, size_t *output_length,
                              uint32_t *output, bool *canonical) noexcept;

// Room past the capacity that punycode_decode_scratch may write.
inline constexpr size_t punycode_scratch = 16;

// _kavo_punycode_decode into an array with room for *output_length +
// punycode_scratch code points, all of which it may overwrite (on failure
// the array holds nothing of use). Saves the copy out of a local array.
int punycode_decode_scratch(size_t input_length, const char *input, size_t *output_length,
                            uint32_t *output) noexcept;

}  // namespace kavo::internal

#endif
