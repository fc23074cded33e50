// The conversion of one label of a name being looked up to its ASCII form
// (RFC 5891 section 5.4 and 5.5): an ASCII label is copied, an A-label is
// decoded, checked and must encode back to itself, a U-label is checked,
// encoded behind "xn--" and must decode back to itself.
#include <uninorm.h>

#include <algorithm>
#include <cstring>

#include "label_to_ascii.h"

#include "checks.h"
#include "codepoints.h"
#include "label_syntax.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

uint32_t fold_ascii_letter(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// An ASCII label that is not taken for an A-label: copied as it is.
template <class Char>
int copy_ascii_label(std::span<const Char> label, uint8_t *dst, size_t *dstlen) {
  if (!label_fits(label.size()) || label.size() > *dstlen) return KAVO_TOO_BIG_LABEL;
  std::transform(label.begin(), label.end(), dst, [](Char c) { return static_cast<uint8_t>(c); });
  *dstlen = label.size();
  return KAVO_OK;
}

// The A-label as given (bytes, or code points below U+0080), kept for the
// comparison with its re-encoding.
template <class Char>
struct alabel_input {
  std::span<const Char> label;

  // Equal to out[0..n) with only the letters A-Z and a-z folded together
  // (no locale: RFC 5890 section 2.3.2.1).
  bool same_as(const uint8_t *out, size_t n) const {
    return n == label.size() && std::equal(label.begin(), label.end(), out, [](Char a, uint8_t b) {
             return fold_ascii_letter(a) == fold_ascii_letter(b);
           });
  }

  // What the encoder writes behind "xn--" for the label's decoded form when
  // the label is canonical: the label itself, with its letters after the last
  // "-" (the digits) in lower case.
  void write_encoding(uint8_t *out) const {
    if constexpr (sizeof(Char) == 1)
      std::memcpy(out, label.data(), label.size());
    else
      std::transform(label.begin(), label.end(), out,
                     [](Char c) { return static_cast<uint8_t>(c); });
    for (size_t i = label.size(); i > alabel_prefix_len && out[i - 1] != '-'; --i)
      out[i - 1] = static_cast<uint8_t>(fold_ascii_letter(out[i - 1]));
  }
};

// Checks a label given as code points, encodes it behind "xn--" and proves
// the round trip: for an A-label, the re-encoding must equal the label as
// given; for a U-label, the encoding must decode to the same code points.
// canonical: the A-label is known to be exactly what the encoder writes for
// cps (letters of either case taken as one); then it fits exactly when it
// is no longer than the room, and nothing needs encoding.
// facts: what UTS #46 validation learned of cps, when it has checked them.
template <class Char>
int encode_label(std::span<const uint32_t> cps, int checks, const alabel_input<Char> *alabel,
                 uint8_t *dst, size_t *dstlen, options o, const label_facts *facts = nullptr,
                 bool canonical = false) {
  // Transitional processing runs no IDNA2008 test on the label (its set of
  // checks is empty).
  if (checks != 0) {
    const int rc = facts != nullptr ? check_label_with_facts(checks, cps, *facts)
                                    : _kavo_check_label(checks, cps.data(), cps.size());
    if (rc != KAVO_OK) return rc;
  }

  if (alabel != nullptr && canonical && alabel->label.size() <= *dstlen) {
    alabel->write_encoding(dst);
    *dstlen = alabel->label.size();
    return KAVO_OK;
  }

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
  if (!o.alabel_roundtrip()) return KAVO_OK;

  // The encoder copies every ASCII code point, the decoder accepts only
  // letters, digits, "-" and "_": a U-label holding anything else (a space
  // that UTS #46 mapping produced, say) fails here, and that is all that can
  // fail (see punycode_round_trips): nothing needs decoding.
  return punycode_round_trips(cps.data(), cps.size()) ? KAVO_OK : KAVO_ALABEL_ROUNDTRIP_FAILED;
}

// The code points of a U-label, normalised to NFC when asked for and needed
// (as _kavo_utf8_to_codepoints does for UTF-8).
int normalise_label(std::span<const uint32_t> *cps, owned<uint32_t> *hold, options o) {
  if (!o.nfc() || nfc_quick_check(cps->data(), cps->size())) return KAVO_OK;
  size_t n = 0;
  uint32_t *r = u32_normalize(UNINORM_NFC, cps->data(), cps->size(), nullptr, &n);
  if (r == nullptr) return conversion_failure(KAVO_NFC);
  hold->reset(r);
  *cps = {r, n};
  return KAVO_OK;
}

// What UTS #46 validation learned of a label, if anything.
const label_facts *facts_of(const tr46_label *tr46) {
  return tr46 != nullptr && tr46->has_facts ? &tr46->facts : nullptr;
}

// An A-label after decoding. It is treated as the U-label it decodes to, which
// passes through UTF-8 first: the identity for scalar values, and a failure
// for the surrogates that the decoder lets through. validated: what UTS #46
// validation found when it passed the decoded label (so it is in NFC, and
// normalising it changes nothing), or null.
template <class Char>
int decoded_alabel_to_ascii(std::span<const uint32_t> decoded, std::span<const Char> label,
                            const tr46_label *validated, bool canonical, uint8_t *dst,
                            size_t *dstlen, options o) {
  if (!all_scalar_values(decoded)) return KAVO_ENCODING_ERROR;
  const check_sets sets = check_sets_for(o);
  int checks = sets.conversion;
  owned<uint32_t> hold;
  if (validated != nullptr) {
    checks = sets.conversion_after_uts46;
  } else if (int rc = normalise_label(&decoded, &hold, o); rc != KAVO_OK) {
    return rc;
  }
  // Normalising may have changed the code points: then the A-label is no
  // longer known to be their encoding.
  const alabel_input<Char> given{label};
  return encode_label(decoded, checks, &given, dst, dstlen, o, facts_of(validated),
                      canonical && !hold);
}

// An ASCII label: copied, or, with the exact prefix, an A-label decoded from
// its bytes (code points below U+0080 are narrowed to them first).
template <class Char>
int ascii_label_to_ascii(std::span<const Char> label, uint8_t *dst, size_t *dstlen,
                         options o) {
  // Only the exact lower-case prefix marks an A-label here.
  if (!o.alabel_roundtrip() || !has_alabel_prefix(label))
    return copy_ascii_label(label, dst, dstlen);
  const std::span<const Char> part = label.subspan(alabel_prefix_len);
  std::array<char, domain_buffer_bytes> local;
  owned<char> heap;
  const char *bytes;
  if constexpr (sizeof(Char) == 1) {
    bytes = reinterpret_cast<const char *>(part.data());
  } else {
    char *narrow = local.data();
    if (part.size() > local.size()) {
      heap.reset(static_cast<char *>(std::malloc(part.size())));
      if (!heap) return KAVO_MALLOC;
      narrow = heap.get();
    }
    std::transform(part.begin(), part.end(), narrow, [](Char c) { return static_cast<char>(c); });
    bytes = narrow;
  }
  std::array<uint32_t, max_label_codepoints> decoded;
  size_t count = decoded.size();
  bool canonical = false;
  if (int rc = punycode_decode_canonical(part.size(), bytes, &count, decoded.data(), &canonical);
      rc != KAVO_OK)
    return rc;
  return decoded_alabel_to_ascii({decoded.data(), count}, label, nullptr, canonical, dst, dstlen,
                                 o);
}

}  // namespace

int uts46_label_to_ascii(std::span<const uint32_t> label, uint8_t *dst, size_t *dstlen,
                         options o) noexcept {
  // The Punycode part holds a digit at least for each code point.
  if (label.size() > max_long_punycode_bytes || *dstlen < alabel_prefix_len)
    return KAVO_PUNYCODE_BIG_OUTPUT;
  std::memcpy(dst, "xn--", alabel_prefix_len);
  size_t n = std::min(*dstlen - alabel_prefix_len, max_long_punycode_bytes);
  if (int rc = _kavo_punycode_encode_internal(label.size(), label.data(), &n,
                                              reinterpret_cast<char *>(dst) + alabel_prefix_len);
      rc != KAVO_OK)
    return rc;
  *dstlen = n + alabel_prefix_len;
  if (o.dns_lengths() && !label_fits(*dstlen)) return KAVO_TOO_BIG_LABEL;
  return KAVO_OK;
}

int codepoint_label_to_ascii(std::span<const uint32_t> label, const tr46_label *tr46, uint8_t *dst,
                             size_t *dstlen, options o) noexcept {
  if (o.uts46_only())
    return uts46_label_to_ascii(tr46 != nullptr && tr46->alabel ? tr46->decoded_view() : label, dst,
                                dstlen, o);
  if (all_ascii(label)) {
    if (tr46 != nullptr && tr46->alabel && o.alabel_roundtrip())
      return decoded_alabel_to_ascii(tr46->decoded_view(), label, tr46, tr46->canonical, dst,
                                     dstlen, o);
    return ascii_label_to_ascii(label, dst, dstlen, o);
  }
  const alabel_input<uint8_t> *no_alabel = nullptr;
  if (tr46 != nullptr) {
    // The whole normalised domain is in NFC and so is each label (U+002E is a
    // starter that composes with nothing): normalising changes nothing and
    // CHECK_NFC passes.
    return encode_label(label, check_sets_for(o).conversion_after_uts46, no_alabel, dst, dstlen, o,
                        facts_of(tr46));
  }
  owned<uint32_t> hold;
  if (int rc = normalise_label(&label, &hold, o); rc != KAVO_OK) return rc;
  return encode_label(label, check_sets_for(o).conversion, no_alabel, dst, dstlen, o);
}

int validated_alabel_to_ascii(std::span<const uint8_t> label, const tr46_label &tr46, uint8_t *dst,
                              size_t *dstlen, options o) noexcept {
  return decoded_alabel_to_ascii(tr46.decoded_view(), label, &tr46, tr46.canonical, dst, dstlen,
                                 o);
}

int label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                   options o) noexcept {
  if (_kavo_all_ascii(src, len))
    return ascii_label_to_ascii(std::span(src, len), dst, dstlen, o);
  codepoint_label cps;
  if (int rc = utf8_to_label(src, len, &cps, o.nfc()); rc != KAVO_OK) return rc;
  const alabel_input<uint8_t> *no_alabel = nullptr;
  return encode_label({cps.cps, cps.n}, check_sets_for(o).conversion, no_alabel, dst, dstlen, o);
}

}  // namespace kavo::internal
