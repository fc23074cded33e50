// Registration of a single label (RFC 5891 section 4): a U-label, an A-label
// or both are held to the registration rules, and the A-label is returned.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <uniconv.h>  // also locale_charset
#include <unistr.h>

#include "checks.h"
#include "codepoints.h"
#include "label_syntax.h"
#include "dns_limits.h"
#include "memory.h"
#include "output.h"
#include "punycode.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

// An A-label built from a U-label: "xn--", at most 59 bytes of Punycode and
// the terminator.
constexpr size_t alabel_buffer_bytes = max_label_bytes + 1;  // 64
static_assert(alabel_buffer_bytes == alabel_prefix_len + max_punycode_bytes + 1);

// Room for the label decoded from a given A-label. At most 59 bytes follow
// "xn--", and every code point needs at least one of them, so a decoded label
// holds at most 59 code points and at most 236 bytes of UTF-8; these bounds
// are never reached.
constexpr size_t decoded_label_codepoints = 252;
constexpr size_t decoded_label_bytes = 256;  // UTF-8 and its terminator
static_assert(max_punycode_bytes * 4 < decoded_label_bytes);

// The registration checks on a label of code points, and its A-label.
int alabel_of(const uint32_t *label, size_t count, std::array<char, alabel_buffer_bytes> *alabel,
              size_t *alabel_len) noexcept {
  // RFC 5891 sections 4.2.2 and 4.2.3, CONTEXTO rules and the bidi rule
  // included.
  if (int rc = _kavo_check_label(checks_registration, label, count); rc != KAVO_OK) return rc;

  // RFC 5891 section 4.4: the A-label is "xn--" and the Punycode of the label.
  std::memcpy(alabel->data(), "xn--", alabel_prefix_len);
  size_t encoded = max_punycode_bytes;
  if (int rc = _kavo_punycode_encode_internal(count, label, &encoded,
                                              alabel->data() + alabel_prefix_len);
      rc != KAVO_OK)
    return rc;
  (*alabel)[alabel_prefix_len + encoded] = '\0';
  *alabel_len = alabel_prefix_len + encoded;
  return KAVO_OK;
}

// True when no letter after the last "-" of the Punycode part (the digits)
// is in upper case: the encoder writes digits in lower case.
bool digits_in_lower_case(const char *alabel, size_t len) noexcept {
  size_t digits = alabel_prefix_len;
  for (size_t i = alabel_prefix_len; i < len; ++i)
    if (alabel[i] == '-') digits = i + 1;
  for (size_t i = digits; i < len; ++i)
    if (alabel[i] >= 'A' && alabel[i] <= 'Z') return false;
  return true;
}

// A U-label given without an A-label; nfc: it is normalised first.
int register_ulabel(const char *ulabel, char **out, bool nfc) noexcept {
  const auto *bytes = reinterpret_cast<const uint8_t *>(ulabel);
  size_t len = u8_strlen(bytes);

  // An all-ASCII label is no U-label (RFC 5890 section 2.3.2.1): it is
  // handed back as it stands, unexamined, within the length of a DNS label.
  if (_kavo_all_ascii(bytes, len)) {
    if (!label_fits(len)) return KAVO_TOO_BIG_LABEL;
    return hand_over({ulabel, len}, out);
  }

  codepoint_label label;
  if (int rc = utf8_to_label(bytes, len, &label, nfc); rc != KAVO_OK)
    return rc;
  std::array<char, alabel_buffer_bytes> alabel;
  size_t alabel_len = 0;
  if (int rc = alabel_of(label.cps, label.n, &alabel, &alabel_len); rc != KAVO_OK) return rc;
  return hand_over({alabel.data(), alabel_len}, out);
}

// An A-label, with or without its U-label (RFC 5891 section 4.2.1): it must
// decode to the given U-label, if any, to a label that registers, and be
// exactly that label's A-label.
int register_alabel(const char *ulabel, const char *alabel, char **out) noexcept {
  // The length is all that matters beyond 63 bytes: do not scan further.
  size_t len = strnlen(alabel, max_label_bytes + 1);
  if (!label_fits(len)) return KAVO_TOO_BIG_LABEL;
  const auto *bytes = reinterpret_cast<const uint8_t *>(alabel);
  if (len <= alabel_prefix_len) return KAVO_INVALID_ALABEL;
  if (!has_alabel_prefix(bytes, len)) return KAVO_INVALID_ALABEL;
  if (!_kavo_all_ascii(bytes, len)) return KAVO_INVALID_ALABEL;

  std::array<uint32_t, decoded_label_codepoints> decoded;
  size_t count = decoded.size();
  bool canonical = false;
  if (int rc = punycode_decode_canonical(len - alabel_prefix_len, alabel + alabel_prefix_len,
                                         &count, decoded.data(), &canonical);
      rc != KAVO_OK)
    return rc;

  // The decoded label as UTF-8 (the low surrogates that the decoder lets
  // through have no UTF-8 form).
  std::array<uint8_t, decoded_label_bytes> decoded_utf8;
  size_t utf8_len = decoded_utf8.size() - 1;  // room for the terminator
  uint8_t *converted = u32_to_u8(decoded.data(), count, decoded_utf8.data(), &utf8_len);
  if (converted == nullptr) return conversion_failure(KAVO_ENCODING_ERROR);
  if (converted != decoded_utf8.data()) {
    // Cannot happen with the bounds above; never write past the buffer.
    free_keeping_errno(converted);
    return KAVO_ENCODING_ERROR;
  }

  // The given U-label is compared as given, not normalised.
  if (ulabel != nullptr &&
      std::string_view(ulabel) !=
          std::string_view(reinterpret_cast<const char *>(decoded_utf8.data()), utf8_len))
    return KAVO_UALABEL_MISMATCH;

  // The decoded label is registered like a U-label of its own: all checks, no
  // normalisation, and the encoding back into an A-label. That is done on the
  // decoded code points: their UTF-8 form gives back the same code points, and
  // it is never all ASCII (the decoder inserts at least one code point of 0x80
  // or above), so the nested registration would take exactly these steps.
  if (canonical && digits_in_lower_case(alabel, len)) {
    // The encoder would write the A-label again, byte for byte (its length
    // fits the 59 bytes): only the checks remain.
    if (int rc = _kavo_check_label(checks_registration, decoded.data(), count); rc != KAVO_OK)
      return rc;
    return hand_over({alabel, len}, out);
  }
  std::array<char, alabel_buffer_bytes> reencoded;
  size_t reencoded_len = 0;
  if (int rc = alabel_of(decoded.data(), count, &reencoded, &reencoded_len); rc != KAVO_OK)
    return rc;
  // Only the encoder's own output is an A-label: upper-case digits, "_" and
  // other spellings the decoder tolerates are refused here.
  if (std::string_view(reencoded.data(), reencoded_len) != std::string_view(alabel, len))
    return KAVO_UALABEL_MISMATCH;

  return hand_over({alabel, len}, out);
}

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

extern "C" int kavo_register_u8(const char *ulabel, const char *alabel, char **insertname,
                                int flags) noexcept {
  if (alabel != nullptr) return register_alabel(ulabel, alabel, insertname);
  if (null_input(ulabel, insertname)) return KAVO_OK;
  // Registration honours no flag but KAVO_NORMALIZE_NFC.
  return register_ulabel(ulabel, insertname, (flags & KAVO_NORMALIZE_NFC) != 0);
}

extern "C" int kavo_register_ul(const char *ulabel, const char *alabel, char **insertname,
                                int flags) noexcept {
  owned<uint8_t> utf8;
  if (ulabel != nullptr) {
    utf8.reset(u8_strconv_from_encoding(ulabel, locale_charset(), iconveh_error));
    if (!utf8) return conversion_failure(KAVO_ICONV_FAIL);
  }
  return kavo_register_u8(reinterpret_cast<const char *>(utf8.get()), alabel, insertname,
                          flags | KAVO_NORMALIZE_NFC);
}
