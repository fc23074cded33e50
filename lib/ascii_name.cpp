// The lookup of a name of ASCII bytes under UTS #46 processing: what
// map_domain and the walk over the mapped domain do, done on the bytes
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

#include "label_syntax.h"
#include "label_to_ascii.h"
#include "lookup.h"
#include "tr46.h"
#include "utf8.h"
#include "walk.h"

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
// name and notes their dots: false for a byte of 0x80 or above. name has
// room for 16 bytes more than n.
bool map_ascii_bytes(const uint8_t *src, size_t n, uint8_t *name, dot_set *dots) {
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
    if (!map16(block.data(), 0)) return false;
  } else {
    // The last 16 bytes overlap the block before them.
    size_t j = 0;
    for (; j + 16 <= n; j += 16)
      if (!map16(src + j, j)) return false;
    if (j < n && !map16(src + n - 16, n - 16)) return false;
  }
  return true;
#else
  for (size_t j = 0; j < n; ++j) {
    const uint8_t c = src[j];
    if (c >= 0x80) return false;
    if (c == '.') {
      name[j] = c;
      dots->add(j);
    } else {
      name[j] = ascii_mapped_bytes[c];
    }
  }
  return true;
#endif
}

// Step 1 of lookup_ascii_name: the mapped name into name, its length (that
// of src: nothing is dropped) in *m, its dots in *dots. False for a byte of
// 0x80 or above; else true with KAVO_DISALLOWED (a byte other than a letter,
// a digit, "-" or "." under the STD3 rules), KAVO_TOO_BIG_DOMAIN or KAVO_OK
// in *rc, in that order of precedence, as UTS #46 processing finds them.
bool map_ascii_name(const uint8_t *src, size_t n, uint8_t *name, size_t *m, dot_set *dots,
                    options o, int *rc) {
  if (n > max_mapped_codepoints) {
    bool disallowed = false;
    for (size_t j = 0; j < n; ++j) {
      if (src[j] >= 0x80) return false;
      disallowed |= o.std3() && !ascii_is_valid(ascii_mapped(src[j]));
    }
    *rc = disallowed ? KAVO_DISALLOWED : KAVO_TOO_BIG_DOMAIN;
    return true;
  }
  if (!map_ascii_bytes(src, n, name, dots)) return false;
  if (o.std3() && !std::all_of(name, name + n, [](uint8_t c) { return ascii_is_valid(c); })) {
    *rc = KAVO_DISALLOWED;
    return true;
  }
  *m = n;
  *rc = KAVO_OK;
  return true;
}

#if defined(__SSE2__)
// What short_ascii_name finds.
enum class short_name { mapped, not_ascii, needs_walk };

// Most names are short, and their labels need nothing but mapping: no label
// begins or ends with "-" or has "--" in its third and fourth places (so it
// is no "xn--" label either). UTS #46 then accepts every label, no label and
// not the name is too long, and the result is the mapped name. For a name of
// n < 64 bytes (no STD3 rules) this is decided on masks of its 64 bytes,
// without a branch per label: mapped, with the mapped name in name[0..n]
// (terminated); not_ascii; or needs_walk when some label needs a look (a
// mask may also send a harmless name there; the walk decides).
short_name short_ascii_name(const uint8_t *src, size_t n, uint8_t *name) {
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
  if (high != 0) return short_name::not_ascii;
  return hyphen_rules_may_fail(dots, hyphens, n) ? short_name::needs_walk : short_name::mapped;
}
#endif

// The steps of the walk over the mapped name, in place in name: its dots
// are taken from the set in order. Of the UTS #46 validity checks only the
// hyphen rules can fail a mapped label of ASCII bytes that is no A-label: no
// capital is left, and any other byte that is not valid is
// disallowed_STD3_valid, refused in mapping under the STD3 rules and
// accepted by the lenient check without them (check_ascii_label would find
// the same). Such a label converts to itself; an A-label is decoded and
// validated, and its re-encoding (which equals it: the mapped label is in
// lower case, as the encoder writes) is written over it, or without the
// round trip it is kept like any other label.
struct ascii_name_steps {
  using failure = int;
  struct scratch {
    bool alabel = false;
  };

  uint8_t *name;
  size_t size;
  const dot_set &dots;
  options o;
  size_t words;          // the words of the dot set that the name uses
  size_t word = 0;       // the next word of the dot set to read
  uint64_t pending = 0;  // the dots not taken yet of the word before it
  // The findings and the re-encoding of the A-label being converted:
  // validation and conversion of one label follow each other.
  tr46_label tr46;
  ascii_label_buffer out;
  // UTS #46 alone: a label that this way cannot convert was met.
  bool needs_general = false;
  // UTS #46 alone: some label holds a right-to-left character.
  bool bidi_domain = false;

  // A constructor of its own, so that the label buffers are not cleared for
  // every name (as making the record from a braced list would).
  ascii_name_steps(uint8_t *name_, size_t size_, const dot_set &dots_, options o_) noexcept
      : name(name_), size(size_), dots(dots_), o(o_), words(dot_set::words_used(size_)) {}

  size_t end_of(size_t) {
    while (pending == 0) {
      if (word == words) return size;
      pending = dots.word(word++);
    }
    const size_t end = (word - 1) * 64 + static_cast<size_t>(__builtin_ctzll(pending));
    pending &= pending - 1;
    return end;
  }
  std::span<uint8_t> label(const label_place &p) const {
    return {name + p.start, p.end - p.start};
  }
  bool validate(const label_place &p, scratch &s, int &f) {
    const std::span<const uint8_t> l = label(p);
    s.alabel = has_alabel_prefix(l);
    if (s.alabel) return validate_alabel(l, s, f);
    f = o.check_hyphens() ? check_hyphen_rules(l) : KAVO_OK;
    return true;
  }
  // An A-label: decoded and validated by UTS #46.
  bool validate_alabel(std::span<const uint8_t> l, scratch &, int &f) {
    if (int rc = validate_label(l, o, &tr46); rc != KAVO_OK) {
      f = rc;
      return false;
    }
    f = tr46.check;
    bidi_domain |= tr46.rtl;  // (only UTS #46 alone asks)
    return true;
  }
  int convert(const label_place &p, scratch &s, size_t *n) {
    *n = p.end - p.start;
    if (s.alabel && o.uts46_only()) {
      // UTS #46 alone re-encodes what an A-label decodes to: the label
      // itself when the decoder found it to be what the encoder writes (the
      // mapped label is in lower case) and it decodes to a non-ASCII label;
      // any other takes the general way.
      needs_general |= !tr46.canonical || all_ascii(tr46.decoded_view());
      return !o.dns_lengths() || label_fits(*n) ? KAVO_OK : KAVO_TOO_BIG_LABEL;
    }
    if (s.alabel && o.alabel_roundtrip()) return convert_alabel(label(p), s);
    return !o.dns_lengths() || label_fits(*n) ? KAVO_OK : KAVO_TOO_BIG_LABEL;
  }
  int convert_alabel(std::span<const uint8_t> l, scratch &) {
    size_t out_len = out.size();
    return validated_alabel_to_ascii(l, tr46, out.data(), &out_len, o);
  }
  int append(const label_place &p, const scratch &s, size_t n) {
    if (s.alabel && o.alabel_roundtrip() && !o.uts46_only())
      std::memcpy(name + p.start, out.data(), n);
    return KAVO_OK;
  }
  // UTS #46 alone, CheckBidi: an A-label that decodes to a right-to-left
  // character makes the name a Bidi domain name (no ASCII label holds one).
  int after_labels() const {
    return bidi_domain ? check_bidi_domain(std::span<const uint8_t>(name, size), o) : KAVO_OK;
  }
  static int failed(const label_place &, int code) { return code; }
};

// lookup_ascii_name past the names that short_ascii_name decides: mapped,
// then walked. Out of line, so that those names set up none of its storage.
[[gnu::noinline]] bool map_and_walk(const uint8_t *src, size_t length, uint8_t *name,
                                    size_t *len, options o, int *rc) noexcept {
  size_t m = 0;
  dot_set dots;
  if (!map_ascii_name(src, length, name, &m, &dots, o, rc)) return false;
  if (*rc != KAVO_OK) return true;
  ascii_name_steps steps(name, m, dots, o);
  *rc = walk_labels(m, o, steps, len);
  if (steps.needs_general) return false;
  name[m] = 0;
  return true;
}

}  // namespace

bool lookup_ascii_name(const uint8_t *src, domain_buffer *buf, size_t *len, options o,
                       int *rc) noexcept {
  uint8_t *name = buf->data();
  const size_t length = std::strlen(reinterpret_cast<const char *>(src));
  // A name longer than the DNS allows, when that is no failure, takes the
  // general way.
  if (length > max_mapped_codepoints && !o.dns_lengths()) return false;
#if defined(__SSE2__)
  // The masks know nothing of empty labels, and an empty name is no result
  // for UTS #46 alone.
  if (!o.std3() && length < 64 && !o.verify_dns_length() && (length > 0 || !o.uts46_only())) {
    const short_name verdict = short_ascii_name(src, length, name);
    if (verdict == short_name::not_ascii) return false;
    if (verdict == short_name::mapped) {
      *len = length;
      *rc = KAVO_OK;
      return true;
    }
  }
#endif
  return map_and_walk(src, length, name, len, o, rc);
}

}  // namespace kavo::internal
