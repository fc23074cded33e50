// UTF-8 labels to code points (optionally in NFC), and the ASCII test.
#include <cerrno>
#include <utility>

#include <uninorm.h>
#include <unistr.h>

#include "internal.h"
#include "memory.h"

int _kavo_utf8_to_codepoints(const uint8_t *s, size_t len, uint32_t **out, size_t *outlen,
                             int nfc) noexcept {
  // u8_to_u32 rejects malformed UTF-8, encoded surrogates and values above
  // U+10FFFF; for empty input it returns a valid empty array.
  size_t n = 0;
  owned<uint32_t> cps(u8_to_u32(s, len, nullptr, &n));
  if (!cps) return errno == ENOMEM ? KAVO_MALLOC : KAVO_ENCODING_ERROR;

  // Normalising costs an allocation; the quick check (UAX #15) proves most
  // labels already in NFC.
  if (nfc != 0 && nfc_quick_check(cps.get(), n) == 0) {
    size_t normalized_len = 0;
    owned<uint32_t> normalized(u32_normalize(UNINORM_NFC, cps.get(), n, nullptr, &normalized_len));
    if (!normalized) {
      cps.reset();
      return errno == ENOMEM ? KAVO_MALLOC : KAVO_NFC;
    }
    cps = std::move(normalized);
    n = normalized_len;
  }

  *out = cps.release();
  *outlen = n;
  return KAVO_OK;
}

bool _kavo_all_ascii(const uint8_t *s, size_t len) noexcept {
  for (size_t i = 0; i < len; ++i)
    if (s[i] >= 0x80) return false;
  return true;
}
