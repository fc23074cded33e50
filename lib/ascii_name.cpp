// The lookup of a name of ASCII bytes under UTS #46 processing: what
// tr46_map_domain and the walk over the mapped domain do, done on the bytes
// in place. Mapping keeps the bytes ASCII (capitals become small letters;
// under the STD3 rules any byte but a letter, a digit, "-" and "." is
// disallowed), and ASCII is in NFC. Of the UTS #46 label checks then only
// the hyphen rules can fail, and A-labels are decoded and validated. The
// conversion copies each label that is no A-label and gives back each A-label
// that it accepts as it stands, so the result is the mapped name itself,
// within the limits of a label and a name.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lookup.h"

namespace kavo::internal {

namespace {

// What UTS #46 mapping does to each byte of an ASCII name (ascii_mapped,
// ascii_is_valid in tr46.h): capitals become small letters, and every byte
// that is not then valid is disallowed_STD3_valid (kept, or disallowed under
// the STD3 rules). The tests hold the path against the plain steps for every
// byte.
#if !defined(__SSE2__)
// A byte's mapping without the STD3 rules (SSE2 maps 16 bytes at a time).
using ascii_table = std::array<uint8_t, 256>;
constexpr ascii_table make_ascii_table() {
  ascii_table t{};
  for (uint32_t c = 1; c < 0x80; ++c) t[c] = static_cast<uint8_t>(ascii_mapped(c));
  return t;
}
constexpr ascii_table ascii_mapped_bytes = make_ascii_table();
#endif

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
    dots->add16(at,
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))));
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
      name[j] = ascii_mapped_bytes[c];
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
      disallowed |= std3 && !ascii_is_valid(ascii_mapped(src[j]));
    }
    return disallowed ? KAVO_DISALLOWED : KAVO_TOO_BIG_DOMAIN;
  }
  if (int rc = map_ascii_bytes(src, n, name, dots); rc != KAVO_OK) return rc;
  if (std3 && !std::all_of(name, name + n, [](uint8_t c) { return ascii_is_valid(c); }))
    return KAVO_DISALLOWED;
  *m = n;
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
    auto bits = [&](__m128i m) {
      return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))} << k;
    };
    high |= bits(v);
    dots |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    hyphens |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  }
  if (high != 0) return not_plain_ascii;
  return hyphen_rules_may_fail(dots, hyphens, n) ? not_decided : KAVO_OK;
}
#endif

// The steps after mapping for one label, name[start..end) of the mapped
// name (end at a dot or at the end of the name), with the failures so far in
// *tr46_err and *lookup_err: UTS #46 checks every label and the last failure
// counts (a decoding failure ends everything at once: returned); the
// conversion counts only while neither has failed, and its first failure
// wins. The label is copied as it is, unless it is an A-label
// (alabel_step).
int alabel_step(std::span<uint8_t> label, size_t end, int flags, int *tr46_err, int *lookup_err);

int label_step(uint8_t *name, size_t start, size_t end, bool last, int flags, int *tr46_err,
               int *lookup_err) {
  const std::span<uint8_t> label(name + start, end - start);
  if (has_alabel_prefix(std::span<const uint8_t>(label)))
    return alabel_step(label, end, flags, tr46_err, lookup_err);
  // UTS #46 stops before the empty label after a final dot (or of an empty
  // name); the conversion handles it. Of its checks only the hyphen rules
  // can fail a mapped label of ASCII bytes: no capital is left, and any
  // other byte that is not valid is disallowed_STD3_valid, refused in
  // mapping under the STD3 rules and accepted by the lenient check without
  // them (tr46_check_ascii_label would find the same).
  if (!last || !label.empty())
    if (int rc = check_hyphen_rules(std::span<const uint8_t>(label)); rc != KAVO_OK) *tr46_err = rc;
  if (*tr46_err != KAVO_OK || *lookup_err != KAVO_OK) return KAVO_OK;
  if (label.size() > max_label_bytes)
    *lookup_err = KAVO_TOO_BIG_LABEL;
  else if (end > max_name_bytes(label.empty() && last))
    *lookup_err = KAVO_TOO_BIG_DOMAIN;
  return KAVO_OK;
}

// label_step for an A-label: decoded and validated by UTS #46; then, while
// nothing has failed, converted. Its re-encoding equals it (the mapped label
// is in lower case, as the encoder writes) and is written over it; without
// the round trip it is copied like any other label. Out of line, so that
// the loop over plain labels stays small.
[[gnu::noinline]] int alabel_step(std::span<uint8_t> label, size_t end, int flags, int *tr46_err,
                                  int *lookup_err) {
  tr46_label r;
  if (int rc = tr46_check_label(std::span<const uint8_t>(label), flags, &r); rc != KAVO_OK)
    return rc;
  if (r.check != KAVO_OK) *tr46_err = r.check;
  if (*tr46_err != KAVO_OK || *lookup_err != KAVO_OK) return KAVO_OK;
  if (!(flags & KAVO_NO_ALABEL_ROUNDTRIP)) {
    label_buffer out;
    size_t out_len = out.size();
    *lookup_err = validated_alabel_to_ascii(label, r, out.data(), &out_len, flags);
    if (*lookup_err != KAVO_OK) return KAVO_OK;
    std::memcpy(label.data(), out.data(), out_len);  // out_len == label.size()
  } else if (label.size() > max_label_bytes) {
    *lookup_err = KAVO_TOO_BIG_LABEL;
    return KAVO_OK;
  }
  if (end > max_name_bytes(false)) *lookup_err = KAVO_TOO_BIG_DOMAIN;
  return KAVO_OK;
}

}  // namespace

int lookup_ascii_name(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept {
  uint8_t *name = buf->data();
  const size_t length = std::strlen(reinterpret_cast<const char *>(src));
#if defined(__SSE2__)
  if (!(flags & KAVO_USE_STD3_ASCII_RULES) && length < 64) {
    const int rc = short_ascii_name(src, length, name);
    if (rc == KAVO_OK) *len = length;
    if (rc != not_decided) return rc;
  }
#endif
  size_t m = 0;
  dot_set dots;
  if (int rc = map_ascii_name(src, length, name, &m, &dots, flags); rc != KAVO_OK) return rc;

  int tr46_err = KAVO_OK;
  int lookup_err = KAVO_OK;
  size_t start = 0;
  for (size_t k = 0; k < dots.words_used(m); ++k) {
    for (uint64_t w = dots.word(k); w != 0; w &= w - 1) {
      const size_t end = k * 64 + static_cast<size_t>(__builtin_ctzll(w));
      if (int rc = label_step(name, start, end, false, flags, &tr46_err, &lookup_err);
          rc != KAVO_OK)
        return rc;
      start = end + 1;
    }
  }
  if (int rc = label_step(name, start, m, true, flags, &tr46_err, &lookup_err); rc != KAVO_OK)
    return rc;
  if (tr46_err != KAVO_OK) return tr46_err;
  if (lookup_err != KAVO_OK) return lookup_err;
  name[m] = 0;
  *len = m;
  return KAVO_OK;
}

}  // namespace kavo::internal
