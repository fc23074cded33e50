// Domain lookup (RFC 5891 section 5, with UTS #46 processing in front) and
// the conversion of one label to its ASCII form.
#include <uninorm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lookup.h"

namespace {

bool is_ascii(uint32_t c) { return c < 0x80; }

bool all_ascii(std::span<const uint32_t> s) {
  return std::all_of(s.begin(), s.end(), is_ascii);
}

template <class Char>
bool starts_with_alabel_prefix(std::span<const Char> s) {
  return s.size() >= alabel_prefix_len && s[0] == 'x' && s[1] == 'n' && s[2] == '-' &&
         s[3] == '-';
}

uint32_t fold_ascii_letter(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The label conversion's checks (RFC 5891 section 5.4, and the UTS #46
// validity criteria when non-transitional).
int lookup_checks(int flags) {
  return checks_lookup | ((flags & KAVO_NONTRANSITIONAL) ? CHECK_TR46_NONTRANSITIONAL : 0) |
         ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : CHECK_STD3_LENIENT);
}

// An ASCII label that is not taken for an A-label: copied as it is.
template <class Char>
int copy_ascii_label(std::span<const Char> label, uint8_t *dst, size_t *dstlen) {
  if (label.size() > max_label_bytes || label.size() > *dstlen) return KAVO_TOO_BIG_LABEL;
  std::transform(label.begin(), label.end(), dst, [](Char c) { return static_cast<uint8_t>(c); });
  *dstlen = label.size();
  return KAVO_OK;
}

// The A-label as given, kept for the comparison with its re-encoding.
struct alabel_input {
  const uint8_t *bytes = nullptr;    // as UTF-8 bytes, or
  const uint32_t *cps = nullptr;     // as ASCII code points
  size_t len = 0;

  // Equal to out[0..n) with only the letters A-Z and a-z folded together
  // (no locale: RFC 5890 section 2.3.2.1).
  bool same_as(const uint8_t *out, size_t n) const {
    if (n != len) return false;
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = bytes ? bytes[i] : cps[i];
      if (fold_ascii_letter(c) != fold_ascii_letter(out[i])) return false;
    }
    return true;
  }
};

// Checks a label given as code points, encodes it behind "xn--" and proves
// the round trip: for an A-label, the re-encoding must equal the label as
// given; for a U-label, the encoding must decode to the same code points.
int encode_label(std::span<const uint32_t> cps, int checks, const alabel_input *alabel,
                 uint8_t *dst, size_t *dstlen, int flags) {
  // Transitional processing runs no IDNA2008 test on the label.
  if (!(flags & KAVO_TRANSITIONAL))
    if (int rc = _kavo_check_label(checks, cps.data(), cps.size()); rc != KAVO_OK) return rc;

  if (*dstlen < alabel_prefix_len) return KAVO_PUNYCODE_BIG_OUTPUT;
  std::memcpy(dst, "xn--", alabel_prefix_len);
  size_t n = *dstlen - alabel_prefix_len;
  if (int rc = _kavo_punycode_encode_internal(cps.size(), cps.data(), &n,
                                              reinterpret_cast<char *>(dst) + alabel_prefix_len);
      rc != KAVO_OK)
    return rc;
  *dstlen = n + alabel_prefix_len;

  if (alabel != nullptr)
    return alabel->same_as(dst, *dstlen) ? KAVO_OK : KAVO_ALABEL_ROUNDTRIP_FAILED;
  if (flags & KAVO_NO_ALABEL_ROUNDTRIP) return KAVO_OK;

  // The encoder copies every ASCII code point, the decoder accepts only
  // letters, digits, "-" and "_": a U-label holding anything else (a space
  // that UTS #46 mapping produced, say) fails here.
  std::array<uint32_t, max_label_codepoints> back;
  size_t count = back.size();
  if (_kavo_punycode_decode(n, reinterpret_cast<const char *>(dst) + alabel_prefix_len, &count,
                            back.data()) != KAVO_OK ||
      count != cps.size() || !std::equal(cps.begin(), cps.end(), back.begin()))
    return KAVO_ALABEL_ROUNDTRIP_FAILED;
  return KAVO_OK;
}

// The code points of a U-label, normalised to NFC when asked for and needed
// (as _kavo_utf8_to_codepoints does for UTF-8).
int normalise_label(std::span<const uint32_t> *cps, owned<uint32_t> *hold, int flags) {
  if (!(flags & KAVO_NORMALIZE_NFC) || nfc_quick_check(cps->data(), cps->size())) return KAVO_OK;
  size_t n = 0;
  uint32_t *r = u32_normalize(UNINORM_NFC, cps->data(), cps->size(), nullptr, &n);
  if (r == nullptr) return errno == ENOMEM ? KAVO_MALLOC : KAVO_NFC;
  hold->reset(r);
  *cps = {r, n};
  return KAVO_OK;
}

// An A-label after decoding. It is treated as the U-label it decodes to, which
// passes through UTF-8 first: the identity for scalar values, and a failure
// for the surrogates that the decoder lets through. known_nfc: the decoded
// label is already known to be in NFC.
int decoded_alabel_to_ascii(std::span<const uint32_t> decoded, const alabel_input &given,
                            bool known_nfc, uint8_t *dst, size_t *dstlen, int flags) {
  for (uint32_t c : decoded)
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return KAVO_ENCODING_ERROR;
  int checks = lookup_checks(flags);
  owned<uint32_t> hold;
  if (known_nfc) {
    checks &= ~CHECK_NFC;
  } else if (int rc = normalise_label(&decoded, &hold, flags); rc != KAVO_OK) {
    return rc;
  }
  return encode_label(decoded, checks, &given, dst, dstlen, flags);
}

// The label conversion for a label of code points. tr46: what UTS #46
// processing found for this label, when the label comes from its output (then
// the label is in NFC, and an A-label has been decoded and found in NFC).
int codepoint_label_to_ascii(std::span<const uint32_t> label, const tr46_label *tr46,
                             uint8_t *dst, size_t *dstlen, int flags) {
  if (all_ascii(label)) {
    if ((flags & KAVO_NO_ALABEL_ROUNDTRIP) || !starts_with_alabel_prefix(label))
      return copy_ascii_label(label, dst, dstlen);
    alabel_input given;
    given.cps = label.data();
    given.len = label.size();
    if (tr46 != nullptr && tr46->alabel)
      return decoded_alabel_to_ascii({tr46->decoded.data(), tr46->decoded_len}, given, true, dst,
                                     dstlen, flags);
    // The decoder reads bytes.
    std::span<const uint32_t> part = label.subspan(alabel_prefix_len);
    std::array<char, domain_buffer_bytes> local;
    owned<char> heap;
    char *bytes = local.data();
    if (part.size() > local.size()) {
      heap.reset(static_cast<char *>(std::malloc(part.size())));
      if (!heap) return KAVO_MALLOC;
      bytes = heap.get();
    }
    std::transform(part.begin(), part.end(), bytes, [](uint32_t c) { return static_cast<char>(c); });
    std::array<uint32_t, max_label_codepoints> decoded;
    size_t count = decoded.size();
    if (int rc = _kavo_punycode_decode(part.size(), bytes, &count, decoded.data()); rc != KAVO_OK)
      return rc;
    return decoded_alabel_to_ascii({decoded.data(), count}, given, false, dst, dstlen, flags);
  }

  if (tr46 != nullptr) {
    // The whole normalised domain is in NFC and so is each label (U+002E is a
    // starter that composes with nothing): normalising changes nothing and
    // CHECK_NFC passes.
    return encode_label(label, lookup_checks(flags) & ~CHECK_NFC, nullptr, dst, dstlen, flags);
  }
  owned<uint32_t> hold;
  if (int rc = normalise_label(&label, &hold, flags); rc != KAVO_OK) return rc;
  return encode_label(label, lookup_checks(flags), nullptr, dst, dstlen, flags);
}

// Joins converted labels in the working buffer, within the length limit of a
// name: 253 bytes, or 254 when the last label is the empty one after a final
// dot (RFC 1034 section 3.1: 255 octets on the wire).
class name_builder {
 public:
  explicit name_builder(domain_buffer *buf) : buf_(*buf) { buf_[0] = 0; }

  // A converted label: bytes, or code points below U+0080.
  template <class Char>
  int append(const Char *label, size_t n, bool last) {
    const size_t limit = (n == 0 && last) ? max_domain_codepoints - 1 : max_domain_codepoints - 2;
    if (len_ + n > limit) return KAVO_TOO_BIG_DOMAIN;
    std::transform(label, label + n, buf_.data() + len_,
                   [](Char c) { return static_cast<uint8_t>(c); });
    len_ += n;
    if (!last) buf_[len_++] = '.';
    buf_[len_] = 0;
    return KAVO_OK;
  }
  size_t length() const { return len_; }

 private:
  domain_buffer &buf_;
  size_t len_ = 0;
};

using label_buffer = std::array<uint8_t, max_label_bytes>;

// Without UTS #46: the caller's UTF-8 text, label by label; the first label
// that fails decides.
int lookup_utf8_labels(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) {
  name_builder name(buf);
  const char *p = reinterpret_cast<const char *>(src);
  for (;;) {
    const size_t n = std::strcspn(p, ".");
    const bool last = p[n] == 0;
    label_buffer label;
    size_t count = label.size();
    if (int rc = _kavo_label_to_ascii(reinterpret_cast<const uint8_t *>(p), n, label.data(), &count,
                                      flags);
        rc != KAVO_OK)
      return rc;
    if (int rc = name.append(label.data(), count, last); rc != KAVO_OK) return rc;
    if (last) break;
    p += n + 1;
  }
  *len = name.length();
  return KAVO_OK;
}

// Without UTS #46, for code points.
int lookup_codepoint_labels(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                            int flags) {
  name_builder name(buf);
  for (;;) {
    const auto dot = std::find(src.begin(), src.end(), uint32_t{'.'});
    const bool last = dot == src.end();
    const auto n = static_cast<size_t>(dot - src.begin());
    label_buffer label;
    size_t count = label.size();
    if (int rc = codepoint_label_to_ascii(src.first(n), nullptr, label.data(), &count, flags);
        rc != KAVO_OK)
      return rc;
    if (int rc = name.append(label.data(), count, last); rc != KAVO_OK) return rc;
    if (last) break;
    src = src.subspan(n + 1);
  }
  *len = name.length();
  return KAVO_OK;
}

// With UTS #46: one walk over the mapped and normalised domain does both the
// UTS #46 label checks and the label conversion. UTS #46 checks every label
// and reports the last failure (a decoding failure at once); only when it
// accepts the whole domain does the conversion's first failure count. So a
// label is converted only while neither has failed yet.
int lookup_mapped(const tr46_domain &d, domain_buffer *buf, size_t *len, int flags) {
  name_builder name(buf);
  int tr46_err = KAVO_OK;
  int lookup_err = KAVO_OK;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < d.len && d.cps[end] != '.') ++end;
    const bool last = end == d.len;
    const std::span<const uint32_t> label(d.cps + start, end - start);

    // The common case, an ASCII label in an ASCII domain that is no A-label:
    // UTS #46 checks it, and the conversion copies it.
    if (d.ascii && !starts_with_alabel_prefix(label)) {
      if (start < d.len)
        if (int rc = tr46_check_ascii_label(tr46_checks_plain(flags), label); rc != KAVO_OK)
          tr46_err = rc;
      if (tr46_err == KAVO_OK && lookup_err == KAVO_OK)
        lookup_err = label.size() > max_label_bytes
                         ? KAVO_TOO_BIG_LABEL
                         : name.append(label.data(), label.size(), last);
      if (last) break;
      start = end + 1;
      continue;
    }

    tr46_label r;
    // UTS #46 stops before the empty label after a final dot (or of an empty
    // domain); the lookup converts it (to nothing).
    if (start < d.len) {
      if (int rc = tr46_check_label(label, flags, &r); rc != KAVO_OK) return rc;
      if (r.check != KAVO_OK) tr46_err = r.check;
    }
    if (tr46_err == KAVO_OK && lookup_err == KAVO_OK) {
      label_buffer out;
      size_t count = out.size();
      int rc = codepoint_label_to_ascii(label, &r, out.data(), &count, flags);
      if (rc == KAVO_OK) rc = name.append(out.data(), count, last);
      lookup_err = rc;
    }
    if (last) break;
    start = end + 1;
  }
  if (tr46_err != KAVO_OK) return tr46_err;
  if (lookup_err != KAVO_OK) return lookup_err;
  *len = name.length();
  return KAVO_OK;
}

}  // namespace

int _kavo_label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                         int flags) noexcept {
  const std::span<const uint8_t> label(src, len);
  if (_kavo_all_ascii(src, len)) {
    // Only the exact lower-case prefix marks an A-label here.
    if ((flags & KAVO_NO_ALABEL_ROUNDTRIP) || !starts_with_alabel_prefix(label))
      return copy_ascii_label(label, dst, dstlen);
    std::array<uint32_t, max_label_codepoints> decoded;
    size_t count = decoded.size();
    if (int rc = _kavo_punycode_decode(len - alabel_prefix_len,
                                       reinterpret_cast<const char *>(src) + alabel_prefix_len,
                                       &count, decoded.data());
        rc != KAVO_OK)
      return rc;
    alabel_input given;
    given.bytes = src;
    given.len = len;
    return decoded_alabel_to_ascii({decoded.data(), count}, given, false, dst, dstlen, flags);
  }

  uint32_t *cps = nullptr;
  size_t count = 0;
  if (int rc = _kavo_utf8_to_codepoints(src, len, &cps, &count, flags & KAVO_NORMALIZE_NFC);
      rc != KAVO_OK)
    return rc;
  owned<uint32_t> hold(cps);
  return encode_label({cps, count}, lookup_checks(flags), nullptr, dst, dstlen, flags);
}

int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept {
  if (_kavo_check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  if (flags & KAVO_NO_TR46) return lookup_utf8_labels(src, buf, len, flags);
  tr46_domain d;
  if (int rc = tr46_map_domain(src, &d, flags); rc != KAVO_OK) return rc;
  return lookup_mapped(d, buf, len, flags);
}

int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           int flags) noexcept {
  if (_kavo_check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  if (flags & KAVO_NO_TR46) return lookup_codepoint_labels(src, buf, len, flags);
  tr46_domain d;
  if (int rc = tr46_map_codepoints(src, &d, flags); rc != KAVO_OK) return rc;
  return lookup_mapped(d, buf, len, flags);
}

extern "C" int kavo_lookup_u8(const uint8_t *src, uint8_t **lookupname, int flags) noexcept {
  if (src == nullptr) {
    if (lookupname != nullptr) *lookupname = nullptr;
    return KAVO_OK;
  }
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_into(src, &buf, &len, flags); rc != KAVO_OK) return rc;
  if (lookupname != nullptr) {
    auto *result = static_cast<uint8_t *>(std::malloc(len + 1));
    if (result == nullptr) return KAVO_MALLOC;
    std::memcpy(result, buf.data(), len + 1);
    *lookupname = result;
  }
  return KAVO_OK;
}
