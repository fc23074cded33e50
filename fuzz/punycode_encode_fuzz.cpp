// The Punycode encoder with the capacity taken from the input, into a buffer
// of exactly that size. Checks the codes, that a failure leaves the length
// alone, that the exact capacity succeeds and one byte less does not, and that
// the decoder gives the code points back where it accepts the encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

int encode(const std::vector<uint32_t> &cps, size_t capacity, std::string *out, size_t *len) {
  std::vector<char> buf(capacity);
  *len = capacity;
  int rc = _kavo_punycode_encode(cps.size(), cps.data(), len, buf.data());
  if (rc == KAVO_OK) *out = std::string(buf.data(), *len);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 512);
  const int mode = in.ConsumeIntegralInRange(0, 2);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  // Code points: raw 32-bit values; 16-bit values (mostly in range); or the
  // UTF-8 text, which keeps labels plausible.
  std::u32string cps32;
  if (mode == 0) {
    cps32 = fuzz::raw_u32(bytes);
  } else if (mode == 1) {
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
      cps32 += static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
  } else {
    cps32 = fuzz::decode_lenient(bytes);
  }
  const std::vector<uint32_t> cps(cps32.begin(), cps32.end());

  std::string out;
  size_t len = 0;
  const int rc = encode(cps, capacity, &out, &len);
  fuzz::check(rc == KAVO_OK || rc == KAVO_PUNYCODE_BAD_INPUT || rc == KAVO_PUNYCODE_BIG_OUTPUT ||
                  rc == KAVO_PUNYCODE_OVERFLOW,
              "unexpected code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(len == capacity, "length written on failure", rc);
    return 0;
  }
  fuzz::check(len <= capacity, "length beyond the capacity");
  bool basic_only = true;
  bool decodable = true;  // every basic code point is one the decoder accepts
  for (uint32_t c : cps) {
    if (c >= 0x80) {
      basic_only = false;
      continue;
    }
    bool accepted = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    decodable = decodable && accepted;
  }
  // The digits are lower-case letters and digits only.
  size_t basics = 0;
  for (uint32_t c : cps) basics += c < 0x80;
  for (size_t i = basics + (basics > 0); i < out.size(); ++i) {
    char c = out[i];
    fuzz::check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), "digit out of the alphabet");
  }
  // The exact length suffices; one byte less does not.
  std::string again;
  size_t len2 = 0;
  int rc2 = encode(cps, len, &again, &len2);
  fuzz::check(rc2 == KAVO_OK && again == out, "exact capacity fails", rc2);
  if (len > 0) {
    rc2 = encode(cps, len - 1, &again, &len2);
    fuzz::check(rc2 == KAVO_PUNYCODE_BIG_OUTPUT, "one byte less does not fail", rc2);
  }
  // Round trip, where the decoder reads the encoding back: some non-basic
  // code point, and only basic code points from its alphabet.
  if (!basic_only && decodable) {
    std::vector<uint32_t> back(cps.size());
    size_t blen = back.size();
    int rc3 = _kavo_punycode_decode(out.size(), out.data(), &blen, back.data());
    fuzz::check(rc3 == KAVO_OK, "encoding does not decode", rc3);
    back.resize(blen);
    fuzz::check(back == cps, "decoding differs from the input");
  }
  return 0;
}
