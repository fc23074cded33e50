// Domain lookup (RFC 5891 section 5, with UTS #46 processing in front) and
// the conversion of one label to its ASCII form.
#include <uninorm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The checks of the conversion that UTS #46 validation has already passed
// for a label of its output (or for the decoded A-label): NFC,
// UTS #46 section 4.1 criteria 1, 2 and 5; they cannot fail a second time.
// (The TR46 bit stays: it also grants the STD3 leniency of CHECK_DISALLOWED.)
constexpr int proven_by_tr46 = CHECK_NFC | CHECK_2HYPHEN | CHECK_LEADING_COMBINING;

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

  // What the encoder writes behind "xn--" for the label's decoded form when
  // the label is canonical: the label itself, with its letters after the last
  // "-" (the digits) in lower case.
  void write_encoding(uint8_t *out) const {
    if (bytes != nullptr)
      std::memcpy(out, bytes, len);
    else
      std::transform(cps, cps + len, out, [](uint32_t c) { return static_cast<uint8_t>(c); });
    // The digits, from the end back to the last "-" (or the prefix).
    for (size_t i = len; i > alabel_prefix_len && out[i - 1] != '-'; --i)
      out[i - 1] = static_cast<uint8_t>(fold_ascii_letter(out[i - 1]));
  }
};

// The Punycode part of an A-label, decoded, and whether it is exactly what
// the encoder writes for the result (_kavo_punycode_decode_canonical).
struct decoded_alabel {
  std::array<uint32_t, max_label_codepoints> cps;
  size_t count = 0;
  bool canonical = false;

  int decode(const char *punycode, size_t len) {
    count = cps.size();
    return _kavo_punycode_decode_canonical(len, punycode, &count, cps.data(), &canonical);
  }
  std::span<const uint32_t> view() const { return {cps.data(), count}; }
};

// Checks a label given as code points, encodes it behind "xn--" and proves
// the round trip: for an A-label, the re-encoding must equal the label as
// given; for a U-label, the encoding must decode to the same code points.
// checked: the outcome of the checks, when they have been run on the label
// already (with UTS #46 validation).
// canonical: the A-label is known to be exactly what the encoder writes for
// cps (letters of either case taken as one); then it fits exactly when it
// is no longer than the room, and nothing needs encoding.
int encode_label(std::span<const uint32_t> cps, int checks, const alabel_input *alabel,
                 uint8_t *dst, size_t *dstlen, int flags, const int *checked = nullptr,
                 bool canonical = false) {
  // Transitional processing runs no IDNA2008 test on the label.
  if (!(flags & KAVO_TRANSITIONAL)) {
    const int rc = checked != nullptr ? *checked : _kavo_check_label(checks, cps.data(), cps.size());
    if (rc != KAVO_OK) return rc;
  }

  if (alabel != nullptr && canonical && alabel->len <= *dstlen) {
    alabel->write_encoding(dst);
    *dstlen = alabel->len;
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
  if (flags & KAVO_NO_ALABEL_ROUNDTRIP) return KAVO_OK;

  // The encoder copies every ASCII code point, the decoder accepts only
  // letters, digits, "-" and "_": a U-label holding anything else (a space
  // that UTS #46 mapping produced, say) fails here, and that is all that can
  // fail (see _kavo_punycode_round_trips): nothing needs decoding.
  return _kavo_punycode_round_trips(cps.data(), cps.size()) ? KAVO_OK
                                                            : KAVO_ALABEL_ROUNDTRIP_FAILED;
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
// for the surrogates that the decoder lets through. validated: UTS #46
// validation has passed the decoded label (so it is in NFC, and normalising
// it changes nothing).
int decoded_alabel_to_ascii(std::span<const uint32_t> decoded, const alabel_input &given,
                            bool validated, bool canonical, uint8_t *dst, size_t *dstlen,
                            int flags, const int *checked = nullptr) {
  for (uint32_t c : decoded)
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return KAVO_ENCODING_ERROR;
  int checks = lookup_checks(flags);
  owned<uint32_t> hold;
  if (validated) {
    checks &= ~proven_by_tr46;
  } else if (int rc = normalise_label(&decoded, &hold, flags); rc != KAVO_OK) {
    return rc;
  }
  // Normalising may have changed the code points: then the A-label is no
  // longer known to be their encoding.
  return encode_label(decoded, checks, &given, dst, dstlen, flags, checked, canonical && !hold);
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
      return decoded_alabel_to_ascii({tr46->decoded.data(), tr46->decoded_len}, given, true,
                                     tr46->canonical, dst, dstlen, flags,
                                     tr46->converted_checked ? &tr46->converted_check : nullptr);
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
    decoded_alabel decoded;
    if (int rc = decoded.decode(bytes, part.size()); rc != KAVO_OK) return rc;
    return decoded_alabel_to_ascii(decoded.view(), given, false, decoded.canonical, dst, dstlen,
                                   flags);
  }

  if (tr46 != nullptr) {
    // The whole normalised domain is in NFC and so is each label (U+002E is a
    // starter that composes with nothing): normalising changes nothing and
    // CHECK_NFC passes.
    return encode_label(label, lookup_checks(flags) & ~proven_by_tr46, nullptr, dst, dstlen,
                        flags, tr46->converted_checked ? &tr46->converted_check : nullptr);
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
    // domain); the lookup converts it (to nothing). While nothing has failed
    // the label will be converted, and its conversion checks run in the same
    // pass as the UTS #46 ones.
    if (start < d.len) {
      const bool converting =
          tr46_err == KAVO_OK && lookup_err == KAVO_OK && !(flags & KAVO_TRANSITIONAL);
      const int conversion_checks = converting ? lookup_checks(flags) & ~proven_by_tr46 : 0;
      if (int rc = tr46_check_label(label, flags, &r, conversion_checks); rc != KAVO_OK) return rc;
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

// ---------------------------------------------------------------------------
// An all-ASCII name with UTS #46 processing, in one pass and in place
// ---------------------------------------------------------------------------

// What UTS #46 mapping does to each byte of an ASCII name: A-Z become a-z;
// a-z, 0-9, "-" and "." are valid; every other byte from 0x01 to 0x7F is
// disallowed_STD3_valid (kept, or disallowed under the STD3 rules). The tests
// hold the path against the plain steps for every byte.
constexpr uint8_t ascii_lower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}
constexpr bool ascii_std3_valid(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
#if !defined(__SSE2__)
// A byte's mapping without the STD3 rules (SSE2 maps 16 bytes at a time).
using ascii_table = std::array<uint8_t, 256>;
constexpr ascii_table make_ascii_table() {
  ascii_table t{};
  for (size_t c = 1; c < 0x80; ++c)
    t[c] = static_cast<uint8_t>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  return t;
}
constexpr ascii_table ascii_mapped = make_ascii_table();
#endif

// Returned when the name is not for this path: it holds a byte of 0x80 or
// above.
constexpr int not_plain_ascii = 1;

// The lookup of a name of ASCII bytes, with UTS #46 processing: what
// tr46_map_domain and lookup_mapped do, done on the bytes in place. Mapping keeps the bytes ASCII, and ASCII is in NFC. Of the
// UTS #46 label checks only the hyphen rules can fail: after mapping no
// capital is left, and any other byte that is not valid is
// disallowed_STD3_valid, dropped under the STD3 rules and accepted by the
// lenient check without them. The conversion copies each label that is no
// A-label and gives back each A-label that it accepts as it stands, so the
// result is the mapped name itself, within the limits of a label and a name.
// The positions of the dots in a mapped name of at most 254 bytes.
class dot_set {
 public:
  void add(size_t at) { bits_[at / 64] |= uint64_t{1} << (at % 64); }
  // A mask of 16 positions from at on.
  void add16(size_t at, unsigned mask) {
    const uint64_t m = mask;
    bits_[at / 64] |= m << (at % 64);
    if (at % 64 > 48 && at / 64 + 1 < words) bits_[at / 64 + 1] |= m >> (64 - at % 64);
  }
  // The words that hold the dots of a name of m bytes, and one of them.
  static size_t words_used(size_t m) { return (m + 63) / 64; }
  uint64_t word(size_t k) const { return bits_[k]; }

 private:
  static constexpr size_t words = 4;
  uint64_t bits_[words] = {};
};

#if defined(__SSE2__)
// UTS #46 mapping of 16 ASCII bytes without the STD3 rules (capitals to small
// letters, everything else kept), stored at to.
inline void store_mapped16(__m128i v, uint8_t *to) {
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                   _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
}
#endif

// Maps n ASCII bytes (capitals to small letters, everything else kept) into
// name and notes their dots: KAVO_OK, or not_plain_ascii for a byte of 0x80
// or above. name has room for 16 bytes more than n.
int map_ascii_bytes(const uint8_t *src, size_t n, uint8_t *name, dot_set *dots) {
#if defined(__SSE2__)
  // 16 bytes at a time. A byte of 0x80 or above has its sign bit set.
  auto map16 = [&](const uint8_t *from, size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    if (_mm_movemask_epi8(v) != 0) return false;
    store_mapped16(v, name + at);
    dots->add16(at, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))));
    return true;
  };
  if (n < 16) {
    // A short name is copied into a block of zeros first (zero maps to zero
    // and is no dot); name has room for the whole block.
    alignas(16) std::array<uint8_t, 16> block{};
    std::memcpy(block.data(), src, n);
    if (!map16(block.data(), 0)) return not_plain_ascii;
  } else {
    // The last 16 bytes overlap the block before them.
    size_t j = 0;
    for (; j + 16 <= n; j += 16)
      if (!map16(src + j, j)) return not_plain_ascii;
    if (j < n && !map16(src + n - 16, n - 16)) return not_plain_ascii;
  }
  return KAVO_OK;
#else
  for (size_t j = 0; j < n; ++j) {
    const uint8_t c = src[j];
    if (c >= 0x80) return not_plain_ascii;
    if (c == '.') {
      name[j] = c;
      dots->add(j);
    } else {
      name[j] = ascii_mapped[c];
    }
  }
  return KAVO_OK;
#endif
}

// Step 1 of lookup_ascii_name: the mapped name into name, its length (that
// of src: nothing is dropped) in *m, its dots in *dots. not_plain_ascii,
// KAVO_DISALLOWED (a byte other than a letter, a digit, "-" or "." under the
// STD3 rules), KAVO_TOO_BIG_DOMAIN or KAVO_OK, in that order of precedence,
// as UTS #46 processing finds them.
int map_ascii_name(const uint8_t *src, size_t n, uint8_t *name, size_t *m, dot_set *dots,
                   int flags) {
  const bool std3 = (flags & KAVO_USE_STD3_ASCII_RULES) != 0;
  if (n > max_mapped_codepoints) {
    bool disallowed = false;
    for (size_t j = 0; j < n; ++j) {
      if (src[j] >= 0x80) return not_plain_ascii;
      disallowed |= std3 && !ascii_std3_valid(ascii_lower(src[j]));
    }
    return disallowed ? KAVO_DISALLOWED : KAVO_TOO_BIG_DOMAIN;
  }
  if (int rc = map_ascii_bytes(src, n, name, dots); rc != KAVO_OK) return rc;
  if (std3 && !std::all_of(name, name + n, ascii_std3_valid)) return KAVO_DISALLOWED;
  *m = n;
  return KAVO_OK;
}

// One A-label of lookup_ascii_name (UTS #46 section 4 step 4), label[0..n)
// ending at end in the mapped name, with the failures so far in *tr46_err and
// *lookup_err: decoded from the bytes, its decoding failure returned (it ends
// everything at once), its check remembered; then, while nothing has failed,
// converted like a decoded A-label of lookup_mapped. Its re-encoding equals it
// (the mapped label is in lower case, as the encoder writes) and is written
// over it. Kept out of line: the loop over plain labels stays small.
[[gnu::noinline]] int ascii_alabel_step(uint8_t *label, size_t n, size_t end, int flags,
                                        int *tr46_err, int *lookup_err) {
  decoded_alabel decoded;
  if (int rc = decoded.decode(reinterpret_cast<const char *>(label) + alabel_prefix_len,
                              n - alabel_prefix_len);
      rc != KAVO_OK)
    return rc;
  const bool converting = *tr46_err == KAVO_OK && *lookup_err == KAVO_OK &&
                          !(flags & (KAVO_TRANSITIONAL | KAVO_NO_ALABEL_ROUNDTRIP));
  int converted_check = KAVO_OK;
  const int rc = converting
                     ? _kavo_check_label_twice(tr46_checks_alabel(flags),
                                               lookup_checks(flags) & ~proven_by_tr46,
                                               decoded.cps.data(), decoded.count, &converted_check)
                     : _kavo_check_label(tr46_checks_alabel(flags), decoded.cps.data(),
                                         decoded.count);
  if (rc != KAVO_OK) *tr46_err = rc;
  if (*tr46_err == KAVO_OK && *lookup_err == KAVO_OK && (flags & KAVO_NO_ALABEL_ROUNDTRIP)) {
    // Without the round trip the conversion copies it like any ASCII label.
    if (n > max_label_bytes)
      *lookup_err = KAVO_TOO_BIG_LABEL;
    else if (end > max_domain_codepoints - 2)
      *lookup_err = KAVO_TOO_BIG_DOMAIN;
  } else if (*tr46_err == KAVO_OK && *lookup_err == KAVO_OK) {
    alabel_input given;
    given.bytes = label;
    given.len = n;
    label_buffer out;
    size_t out_len = out.size();
    *lookup_err = decoded_alabel_to_ascii(decoded.view(), given, true, decoded.canonical,
                                         out.data(), &out_len, flags,
                                         converting ? &converted_check : nullptr);
    if (*lookup_err == KAVO_OK) {
      std::memcpy(label, out.data(), out_len);  // out_len == n
      if (end > max_domain_codepoints - 2) *lookup_err = KAVO_TOO_BIG_DOMAIN;
    }
  }
  return KAVO_OK;
}

#if defined(__SSE2__)
// Returned by short_ascii_name when the labels need the walk of
// lookup_ascii_name.
constexpr int not_decided = 2;

// Most names are short, and their labels need nothing but mapping: no label
// begins or ends with "-" or has "--" in its third and fourth places (so it
// is no "xn--" label either). UTS #46 then accepts every label, no label and
// not the name is too long, and the result is the mapped name. For a name of
// n < 64 bytes (no STD3 rules) this is decided on masks of its 64 bytes,
// without a branch per label: KAVO_OK with the mapped name in name[0..n]
// (terminated), not_plain_ascii, or not_decided when some label needs a look
// (a mask may also send a harmless name there; the walk decides).
int short_ascii_name(const uint8_t *src, size_t n, uint8_t *name) {
  constexpr size_t width = 64;
  // The name and its terminator in 64 bytes of zeros (zero maps to zero and
  // is neither a dot nor a hyphen).
  for (size_t k = 0; k < width; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(name + k), _mm_setzero_si128());
  std::memcpy(name, src, n);
  uint64_t high = 0;
  uint64_t dots = 0;
  uint64_t hyphens = 0;
  for (size_t k = 0; k < width; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + k));
    store_mapped16(v, name + k);
    auto bits = [&](__m128i m) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))} << k; };
    high |= bits(v);
    dots |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    hyphens |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  }
  if (high != 0) return not_plain_ascii;
  // The first byte of each label, and the last (for an empty label these
  // fall on a dot or the terminator, which is no hyphen).
  const uint64_t firsts = (dots << 1) | 1;
  const uint64_t lasts = (dots | (uint64_t{1} << n)) >> 1;
  // A hyphen first or last, or the third of a label followed by another.
  if ((hyphens & (firsts | lasts | ((firsts << 2) & (hyphens >> 1)))) != 0) return not_decided;
  return KAVO_OK;
}
#endif

int lookup_ascii_name(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) {
  uint8_t *name = buf->data();
  size_t m = 0;
  dot_set dots;
  const bool std3 = (flags & KAVO_USE_STD3_ASCII_RULES) != 0;
  const size_t length = std::strlen(reinterpret_cast<const char *>(src));
#if defined(__SSE2__)
  if (!std3 && length < 64) {
    const int rc = short_ascii_name(src, length, name);
    if (rc == KAVO_OK) *len = length;
    if (rc != not_decided) return rc;
  }
#endif
  if (int rc = map_ascii_name(src, length, name, &m, &dots, flags); rc != KAVO_OK) return rc;

  // UTS #46 checks every label and the last failure counts (a decoding
  // failure ends it at once); the conversion counts only while neither has
  // failed, and its first failure wins. label_step takes the label from start
  // to end (a dot or the end of the name); a code other than KAVO_OK ends the
  // lookup at once.
  int tr46_err = KAVO_OK;
  int lookup_err = KAVO_OK;
  auto label_step = [&](size_t start, size_t end, bool last) -> int {
    uint8_t *label = name + start;
    const size_t n = end - start;
    if (n >= alabel_prefix_len && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
        label[3] == '-')
      return ascii_alabel_step(label, n, end, flags, &tr46_err, &lookup_err);
    // UTS #46 stops before the empty label after a final dot (or of an
    // empty name); the conversion handles it.
    if (!last || n > 0) {
      if (n >= 4 && label[2] == '-' && label[3] == '-')
        tr46_err = KAVO_2HYPHEN;
      else if (n >= 1 && (label[0] == '-' || label[n - 1] == '-'))
        tr46_err = KAVO_HYPHEN_STARTEND;
    }
    if (tr46_err == KAVO_OK && lookup_err == KAVO_OK) {
      // As name_builder::append: 253 bytes, 254 with the empty last label.
      const size_t limit =
          (n == 0 && last) ? max_domain_codepoints - 1 : max_domain_codepoints - 2;
      if (n > max_label_bytes)
        lookup_err = KAVO_TOO_BIG_LABEL;
      else if (end > limit)
        lookup_err = KAVO_TOO_BIG_DOMAIN;
    }
    return KAVO_OK;
  };
  size_t start = 0;
  for (size_t k = 0; k < dots.words_used(m); ++k) {
    for (uint64_t w = dots.word(k); w != 0; w &= w - 1) {
      const size_t end = k * 64 + static_cast<size_t>(__builtin_ctzll(w));
      if (int rc = label_step(start, end, false); rc != KAVO_OK) return rc;
      start = end + 1;
    }
  }
  if (int rc = label_step(start, m, true); rc != KAVO_OK) return rc;
  if (tr46_err != KAVO_OK) return tr46_err;
  if (lookup_err != KAVO_OK) return lookup_err;
  name[m] = 0;
  *len = m;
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
    decoded_alabel decoded;
    if (int rc = decoded.decode(reinterpret_cast<const char *>(src) + alabel_prefix_len,
                                len - alabel_prefix_len);
        rc != KAVO_OK)
      return rc;
    alabel_input given;
    given.bytes = src;
    given.len = len;
    return decoded_alabel_to_ascii(decoded.view(), given, false, decoded.canonical, dst, dstlen,
                                   flags);
  }

  codepoint_label cps;
  if (int rc = _kavo_utf8_to_label(src, len, &cps, flags & KAVO_NORMALIZE_NFC); rc != KAVO_OK)
    return rc;
  return encode_label({cps.cps, cps.n}, lookup_checks(flags), nullptr, dst, dstlen, flags);
}

int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept {
  if (_kavo_check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  if (flags & KAVO_NO_TR46) return lookup_utf8_labels(src, buf, len, flags);
  if (int rc = lookup_ascii_name(src, buf, len, flags); rc != not_plain_ascii) return rc;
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
