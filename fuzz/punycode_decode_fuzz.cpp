// The Punycode decoder with the capacity taken from the input, into an array
// of exactly that size. Checks the codes, that a failure leaves the length
// alone, the range of every decoded code point, that the exact capacity
// succeeds and one less does not, and that re-encoding the result and
// decoding it again gives the same code points.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_util.h"

namespace {

int decode(const std::string &in, size_t capacity, std::vector<uint32_t> *out, size_t *len) {
  std::vector<uint32_t> buf(capacity);
  *len = capacity;
  int rc = _kavo_punycode_decode(in.size(), in.data(), len, buf.data());
  if (rc == KAVO_OK) *out = std::vector<uint32_t>(buf.begin(), buf.begin() + static_cast<long>(*len));
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 512);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  std::vector<uint32_t> cps;
  size_t len = 0;
  const int rc = decode(bytes, capacity, &cps, &len);
  fuzz::check(rc == KAVO_OK || rc == KAVO_PUNYCODE_BAD_INPUT || rc == KAVO_PUNYCODE_BIG_OUTPUT ||
                  rc == KAVO_PUNYCODE_OVERFLOW,
              "unexpected code", rc);
  if (rc != KAVO_OK) {
    fuzz::check(len == capacity, "length written on failure", rc);
    return 0;
  }
  fuzz::check(len <= capacity && len <= bytes.size(), "more code points than capacity or input");
  for (uint32_t c : cps)
    fuzz::check(c < 0x110000 && !(c >= 0xD800 && c <= 0xDBFF), "decoded value out of range",
                static_cast<int>(c));
  std::vector<uint32_t> again;
  size_t len2 = 0;
  int rc2 = decode(bytes, len, &again, &len2);
  fuzz::check(rc2 == KAVO_OK && again == cps, "exact capacity fails", rc2);
  if (len > 0) {
    rc2 = decode(bytes, len - 1, &again, &len2);
    fuzz::check(rc2 == KAVO_PUNYCODE_BIG_OUTPUT, "one less does not fail", rc2);
  }
  // Re-encode (with room for every digit) and decode again.
  std::vector<char> enc(12 * cps.size() + 16);  // at most 11 digits per code point
  size_t elen = enc.size();
  int rc3 = _kavo_punycode_encode(cps.size(), cps.data(), &elen, enc.data());
  // A non-canonical input can reach its result along deltas that the
  // canonical encoding sums differently; the encoder may then overflow.
  fuzz::check(rc3 == KAVO_OK || rc3 == KAVO_PUNYCODE_OVERFLOW, "result does not re-encode", rc3);
  if (rc3 == KAVO_OK) {
    std::vector<uint32_t> third;
    size_t len3 = 0;
    int rc4 = decode(std::string(enc.data(), elen), cps.size() + 1, &third, &len3);
    fuzz::check(rc4 == KAVO_OK && third == cps, "re-encoded result decodes differently", rc4);
  }
  return 0;
}
