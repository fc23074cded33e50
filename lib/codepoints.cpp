// UTF-8 labels to code points (optionally in NFC), and the ASCII test.
#include <utility>

#include <uninorm.h>
#include <unistr.h>

#include "codepoints.h"

#include "memory.h"
#include "output.h"
#include "tables.h"
#include "utf8.h"

namespace kavo::internal {

int _kavo_utf8_to_codepoints(const uint8_t *s, size_t len, uint32_t **out, size_t *outlen,
                             bool nfc) noexcept {
  // u8_to_u32 rejects malformed UTF-8, encoded surrogates and values above
  // U+10FFFF; for empty input it returns a valid empty array.
  size_t n = 0;
  owned<uint32_t> cps(u8_to_u32(s, len, nullptr, &n));
  if (!cps) return conversion_failure(KAVO_ENCODING_ERROR);

  // Normalising costs an allocation; the quick check (UAX #15) proves most
  // labels already in NFC.
  if (nfc && nfc_quick_check(cps.get(), n) == 0) {
    size_t normalized_len = 0;
    owned<uint32_t> normalized(u32_normalize(UNINORM_NFC, cps.get(), n, nullptr, &normalized_len));
    if (!normalized) {
      cps.reset();
      return conversion_failure(KAVO_NFC);
    }
    cps = std::move(normalized);
    n = normalized_len;
  }

  *out = cps.release();
  *outlen = n;
  return KAVO_OK;
}

bool _kavo_all_ascii(const uint8_t *s, size_t len) noexcept {
  return all_ascii(std::span<const uint8_t>(s, len));
}

codepoint_label::~codepoint_label() { free_keeping_errno(heap); }

int utf8_to_label(const uint8_t *s, size_t len, codepoint_label *out, bool nfc) noexcept {
  if (len > codepoint_label::local_size) {
    // A long label takes the allocating way (it has at most len code points).
    uint32_t *cps = nullptr;
    size_t n = 0;
    if (int rc = _kavo_utf8_to_codepoints(s, len, &cps, &n, nfc); rc != KAVO_OK) return rc;
    out->heap = cps;
    out->cps = cps;
    out->n = n;
    return KAVO_OK;
  }
  // Well-formed UTF-8 as u8_to_u32 reads it.
  size_t n = 0;
  for (size_t j = 0; j < len; ++n) {
    const size_t r = utf8_decode(s + j, len - j, &out->local[n]);
    if (r == 0) return KAVO_ENCODING_ERROR;
    j += r;
  }
  out->cps = out->local;
  out->n = n;
  if (nfc && nfc_quick_check(out->local, n) == 0) {
    size_t normalized_len = 0;
    uint32_t *normalized = u32_normalize(UNINORM_NFC, out->local, n, nullptr, &normalized_len);
    if (normalized == nullptr) return conversion_failure(KAVO_NFC);
    out->heap = normalized;
    out->cps = normalized;
    out->n = normalized_len;
  }
  return KAVO_OK;
}

}  // namespace kavo::internal
