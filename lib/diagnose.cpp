// What made a lookup or a registration fail, and where in its input.
//
// The code is always the conversion's own: a diagnosis runs the conversion
// first and answers with its code, so a name that converts pays for nothing
// else. Only after a failure are the steps retraced on a copy that keeps, for
// every code point, the bytes of the input it came from (through UTF-8
// decoding, UTS #46 mapping and normalisation), label by label in the order
// in which the conversion reports failures, up to the label that fails with
// that code. The check that failed is then asked which character it trips
// on. When the retracing cannot reproduce the code (it always should), the
// diagnosis says so by naming no label instead of naming a wrong one.
#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>

#include "checks.h"
#include "codepoints.h"
#include "label_syntax.h"
#include "label_to_ascii.h"
#include "dns_limits.h"
#include "memory.h"
#include "options.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "tr46.h"
#include "utf8.h"
#include "walk.h"

namespace kavo::internal {
namespace {

constexpr size_t no_label = SIZE_MAX;

// Bytes [from, to) of the input.
struct byte_range {
  size_t from = 0;
  size_t to = 0;
};

// What failed: the code, the label, the bytes and the character, and the
// bytes of the whole label.
struct finding {
  int code = KAVO_OK;
  size_t label = no_label;
  byte_range range;
  uint32_t codepoint = 0;
  byte_range label_range;
};

// The walk over the labels asks a finding for its code.
int failure_code(const finding &f) { return f.code; }

// A failure about no single label: the whole input, or nothing of it.
finding about_name(int code, byte_range range) { return {code, no_label, range, 0, {}}; }

// A failure of label number `label` (bytes `whole`) as a whole.
finding about_label(int code, size_t label, byte_range whole) {
  return {code, label, whole, 0, whole};
}

// Code points, each with the bytes of the input it came from.
class traced_text {
 public:
  // Room for capacity code points (more are made room for as they come).
  bool reserve(size_t capacity) { return capacity <= cap_ || grow(capacity); }
  bool push(uint32_t cp, byte_range from) {
    if (n_ == cap_ && !grow(cap_ < 16 ? 16 : 2 * cap_)) return false;
    cps_.get()[n_] = cp;
    src_.get()[n_] = from;
    ++n_;
    return true;
  }
  size_t size() const { return n_; }
  void truncate(size_t n) { n_ = std::min(n_, n); }
  std::span<const uint32_t> cps() const { return {cps_.get(), n_}; }
  byte_range source(size_t i) const { return src_.get()[i]; }
  // The bytes that code points [first, last) came from: all of them, and
  // what lies between.
  byte_range sources(size_t first, size_t last) const {
    byte_range r = src_.get()[first];
    for (size_t i = first + 1; i < last; ++i) {
      r.from = std::min(r.from, src_.get()[i].from);
      r.to = std::max(r.to, src_.get()[i].to);
    }
    return r;
  }

 private:
  bool grow(size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(byte_range)) return false;
    void *cps = std::realloc(cps_.get(), capacity * sizeof(uint32_t));
    if (cps == nullptr) return false;
    cps_.release();
    cps_.reset(static_cast<uint32_t *>(cps));
    void *src = std::realloc(src_.get(), capacity * sizeof(byte_range));
    if (src == nullptr) return false;
    src_.release();
    src_.reset(static_cast<byte_range *>(src));
    cap_ = capacity;
    return true;
  }

  owned<uint32_t> cps_;
  owned<byte_range> src_;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// ---------------------------------------------------------------------------
// UTF-8 with byte offsets
// ---------------------------------------------------------------------------

// The length of the ill-formed sequence at s[0..n) (its maximal subpart).
size_t ill_formed_length(const uint8_t *s, size_t n) {
  uint32_t cp;
  size_t subpart = 1;
  utf8_decode(s, n, &cp, &subpart);
  return subpart;
}

// One character of s[at..n): its code point and length, or false for an
// ill-formed sequence.
bool next_char(const uint8_t *s, size_t n, size_t at, uint32_t *cp, size_t *len) {
  *len = utf8_decode(s + at, n - at, cp);
  return *len != 0;
}

// The character that begins at s[at], when it is exactly s[at..to): else 0.
uint32_t char_spanning(const uint8_t *s, size_t n, byte_range r) {
  uint32_t cp = 0;
  size_t len = 0;
  if (r.from >= r.to || r.to > n || !next_char(s, n, r.from, &cp, &len)) return 0;
  return r.from + len == r.to ? cp : 0;
}

// Decodes s[r.from..r.to) into out, each code point traced to its bytes.
// KAVO_OK, or KAVO_ENCODING_ERROR with the ill-formed bytes in *bad.
int decode_traced(const uint8_t *s, size_t n, byte_range r, traced_text *out, byte_range *bad) {
  // Room for exactly the characters: every byte that is no continuation byte
  // begins one (or is ill-formed, which ends the decoding).
  const size_t count = static_cast<size_t>(
      std::count_if(s + r.from, s + r.to, [](uint8_t b) { return (b & 0xC0) != 0x80; }));
  if (!out->reserve(count)) return KAVO_MALLOC;
  for (size_t at = r.from; at < r.to;) {
    uint32_t cp;
    size_t len;
    if (!next_char(s, r.to, at, &cp, &len)) {
      *bad = {at, at + ill_formed_length(s + at, n - at)};
      return KAVO_ENCODING_ERROR;
    }
    if (!out->push(cp, {at, at + len})) return KAVO_MALLOC;
    at += len;
  }
  return KAVO_OK;
}

// ---------------------------------------------------------------------------
// Normalisation to NFC that keeps track of the sources
// ---------------------------------------------------------------------------

// True when nothing before cp can reorder or compose with it or what follows
// (UAX #15 section 9: a starter with NFC_Quick_Check Yes). NFC of a string
// is then NFC of the piece before it followed by NFC of the rest.
bool nfc_boundary_before(uint32_t cp) {
  return _kavo_nfc_qc_find(cp) == nullptr && canonical_combining_class(cp) == 0;
}

// NFC of code points [i, j) of in, held in nfc (allocated when it does not
// fit local).
struct piece_nfc {
  std::array<uint32_t, 64> local;
  owned<uint32_t> heap;
  const uint32_t *cps = nullptr;
  size_t len = 0;

  int normalize(const traced_text &in, size_t i, size_t j) {
    len = local.size();
    uint32_t *r = u32_normalize(UNINORM_NFC, in.cps().data() + i, j - i, local.data(), &len);
    if (r == nullptr) return conversion_failure(KAVO_NFC);
    if (r != local.data()) heap.reset(r);
    cps = r;
    return KAVO_OK;
  }
  std::span<const uint32_t> view() const { return {cps, len}; }
};

// Appends nfc, the NFC of code points [i, j) of in, to out: what normalising
// left alone at either end keeps its own bytes, what it changed in between
// gets the bytes of all it came from.
int append_normalized(const traced_text &in, size_t i, size_t j, std::span<const uint32_t> nfc,
                      traced_text *out) {
  const std::span<const uint32_t> was = in.cps().subspan(i, j - i);
  const size_t len = nfc.size();
  size_t head = 0, tail = 0;
  while (head < len && head < was.size() && nfc[head] == was[head]) ++head;
  while (tail < len - head && tail < was.size() - head &&
         nfc[len - 1 - tail] == was[was.size() - 1 - tail])
    ++tail;
  const byte_range middle =
      head < was.size() - tail ? in.sources(i + head, j - tail) : in.sources(i, j);
  for (size_t k = 0; k < len; ++k) {
    const byte_range from = k < head          ? in.source(i + k)
                            : k >= len - tail ? in.source(j - (len - k))
                                              : middle;
    if (!out->push(nfc[k], from)) return KAVO_MALLOC;
  }
  return KAVO_OK;
}

// NFC of in into out, piece by piece between the boundaries. A piece that
// the quick check passes keeps its code points and their sources. Any other
// is normalised starter by starter (each with the non-starters after it),
// which traces each result to fewer bytes, when that gives what normalising
// the whole piece gives; otherwise as a whole.
int normalize_traced(const traced_text &in, traced_text *out) {
  if (!out->reserve(in.size())) return KAVO_MALLOC;
  const std::span<const uint32_t> cps = in.cps();
  for (size_t i = 0; i < cps.size();) {
    size_t j = i + 1;
    while (j < cps.size() && !nfc_boundary_before(cps[j])) ++j;
    if (nfc_quick_check(cps.data() + i, j - i)) {
      for (size_t k = i; k < j; ++k)
        if (!out->push(cps[k], in.source(k))) return KAVO_MALLOC;
      i = j;
      continue;
    }
    piece_nfc whole;
    if (int rc = whole.normalize(in, i, j); rc != KAVO_OK) return rc;
    const size_t mark = out->size();
    bool same = true;
    for (size_t a = i; a < j && same;) {
      size_t b = a + 1;
      while (b < j && canonical_combining_class(cps[b]) != 0) ++b;
      piece_nfc part;
      same = part.normalize(in, a, b) == KAVO_OK &&
             append_normalized(in, a, b, part.view(), out) == KAVO_OK;
      a = b;
    }
    const std::span<const uint32_t> fine = out->cps().subspan(mark);
    if (!same || !std::equal(fine.begin(), fine.end(), whole.cps, whole.cps + whole.len)) {
      out->truncate(mark);
      if (int rc = append_normalized(in, i, j, whole.view(), out); rc != KAVO_OK) return rc;
    }
    i = j;
  }
  return KAVO_OK;
}

// The text in NFC: in itself when the quick check passes, else its normalisation,
// held in *hold; null when that fails.
const traced_text *in_nfc(const traced_text &in, traced_text *hold) {
  if (nfc_quick_check(in.cps().data(), in.size())) return &in;
  return normalize_traced(in, hold) == KAVO_OK ? hold : nullptr;
}

// ---------------------------------------------------------------------------
// Where in a label a failure lies, as the failing step finds it
// ---------------------------------------------------------------------------

// The code points of a label that the label conversion fails on with code,
// under the check set it ran. ulabel: the label was given as a U-label, so
// a failed round trip is about one of its characters.
check_site conversion_site(std::span<const uint32_t> cps, int checks, int code, bool ulabel) {
  switch (code) {
    case KAVO_ENCODING_ERROR: {
      // A decoded A-label that is no Unicode text.
      const auto it = std::find_if_not(cps.begin(), cps.end(), is_scalar_value);
      if (it == cps.end()) return {};
      return {static_cast<size_t>(it - cps.begin()), 1};
    }
    case KAVO_ALABEL_ROUNDTRIP_FAILED: {
      const size_t at = ulabel ? punycode_round_trip_failure(cps) : SIZE_MAX;
      if (at == SIZE_MAX) return {};
      return {at, 1};
    }
    default:
      return locate_check_failure(checks, cps, code);
  }
}

// The finding for a failure at `site` of label number `label`: code points
// [first, last) of text, whose bytes are `whole`.
finding label_finding(const uint8_t *s, size_t n, size_t label, const traced_text &text,
                      size_t first, byte_range whole, int code, check_site site) {
  finding f = about_label(code, label, whole);
  if (site.count == 0) return f;
  f.range = text.sources(first + site.index, first + site.index + site.count);
  f.codepoint = char_spanning(s, n, text.source(first + site.index));
  return f;
}

// The finding for a failure inside the decoded form of an A-label: the whole
// A-label, and the decoded character that failed.
finding alabel_finding(size_t label, byte_range whole, std::span<const uint32_t> decoded,
                       int checks, int code) {
  finding f = about_label(code, label, whole);
  const check_site site = conversion_site(decoded, checks, code, false);
  if (site.count != 0) f.codepoint = decoded[site.index];
  return f;
}

// The Punycode part of an A-label, decoded with the room a lookup gives it.
struct alabel_decoding {
  std::array<uint32_t, max_label_codepoints> cps;
  size_t n = 0;
  std::span<const uint32_t> view() const { return {cps.data(), n}; }
};

// ---------------------------------------------------------------------------
// The lookup
// ---------------------------------------------------------------------------

// Where the conversion of one label (label_to_ascii) fails with code: its
// text with sources in text[first..last), the label's bytes `whole`. The
// label is converted as the lookup converts it: an ASCII label is copied
// (only its length can fail), an A-label decoded and checked, a U-label
// checked, and its round trip proven.
finding conversion_finding(const uint8_t *s, size_t n, size_t label, const traced_text &text,
                           size_t first, size_t last, byte_range whole, int code,
                           options o) {
  const std::span<const uint32_t> cps = text.cps().subspan(first, last - first);
  const int checks = check_sets_for(o).conversion;
  if (!all_ascii(cps))
    return label_finding(s, n, label, text, first, whole, code,
                         conversion_site(cps, checks, code, true));
  if (!o.alabel_roundtrip() || !has_alabel_prefix(cps)) return about_label(code, label, whole);
  alabel_decoding d;
  if (cps.size() - alabel_prefix_len <= 4 * max_label_bytes) {
    std::array<char, 4 * max_label_bytes> bytes;
    std::transform(cps.begin() + alabel_prefix_len, cps.end(), bytes.begin(),
                   [](uint32_t c) { return static_cast<char>(c); });
    d.n = d.cps.size();
    if (_kavo_punycode_decode(cps.size() - alabel_prefix_len, bytes.data(), &d.n, d.cps.data()) !=
        KAVO_OK)
      return about_label(code, label, whole);
  }
  return alabel_finding(label, whole, d.view(), checks, code);
}

// Without UTS #46 the labels are the caller's bytes between dots.
struct steps_without_uts46 {
  using failure = finding;
  struct scratch {};

  const uint8_t *s;
  size_t n;
  options o;

  size_t end_of(size_t start) const { return end_at_dot(std::span(s, n), start); }
  static bool validate(const label_place &, scratch &, finding &) { return true; }
  finding convert(const label_place &p, scratch &, size_t *count) const {
    ascii_label_buffer out;
    *count = out.size();
    const int rc = label_to_ascii(s + p.start, p.end - p.start, out.data(), count, o);
    if (rc == KAVO_OK) return {};
    const byte_range whole{p.start, p.end};
    traced_text text;
    byte_range bad;
    if (int r = decode_traced(s, n, whole, &text, &bad); r != KAVO_OK)
      return r == KAVO_ENCODING_ERROR && rc == r ? finding{rc, p.index, bad, 0, whole}
                                                 : about_label(rc, p.index, whole);
    traced_text normalized;
    const traced_text *t = o.nfc() ? in_nfc(text, &normalized) : &text;
    if (t == nullptr) return about_label(rc, p.index, whole);
    return conversion_finding(s, n, p.index, *t, 0, t->size(), whole, rc, o);
  }
  static finding append(const label_place &, const scratch &, size_t) { return {}; }
  static finding after_labels() { return {}; }
  finding failed(const label_place &p, int code) const {
    if (code == KAVO_EMPTY_LABEL) return about_label(code, p.index, {p.start, p.end});
    return about_name(code, {0, n});
  }
};

// UTS #46 section 4 steps 1 and 2 with sources: the mapped domain (at most
// max_domain_codepoints - 1 code points, as processing allows), or the
// finding that ends processing: ill-formed UTF-8, which wins wherever it
// is, else the first disallowed character (under the STD3 rules, the
// disallowed_STD3 statuses count as disallowed).
bool map_traced(const uint8_t *s, size_t n, options o, traced_text *mapped, finding *stop,
                int code) {
  const size_t limit = o.dns_lengths() ? max_mapped_codepoints : SIZE_MAX;
  if (!mapped->reserve(std::min(limit, max_mapped_codepoints))) {
    *stop = about_name(code, {0, n});
    return false;
  }
  size_t m = 0;     // code points produced, also past the limit
  size_t dots = 0;  // labels ended so far
  size_t label_start = 0;
  bool disallowed = false;
  bool label_ended = false;  // the dot after the first disallowed character
  for (size_t at = 0; at < n;) {
    uint32_t cp;
    size_t len;
    if (!next_char(s, n, at, &cp, &len)) {
      const byte_range bad{at, at + ill_formed_length(s + at, n - at)};
      size_t end = bad.to;
      while (end < n && s[end] != '.') ++end;
      *stop = {KAVO_ENCODING_ERROR, dots, bad, 0, {label_start, end}};
      return false;
    }
    const byte_range here{at, at + len};
    at += len;
    // After a disallowed character only ill-formed UTF-8 can still win; the
    // mapping goes on only to count the labels.
    tr46_entry e;
    const unsigned status = _kavo_tr46_lookup(cp, &e) == 0 ? tr46_status_flags[e.status] : 0u;
    const mapping_action action = mapping_action_of(status, o);
    if (action == mapping_action::disallowed) {
      if (!disallowed) *stop = {KAVO_DISALLOWED, dots, here, cp, {label_start, here.to}};
      disallowed = true;
      continue;
    }
    std::array<uint32_t, tr46_max_replacement> repl;
    size_t count = 0;
    if (action == mapping_action::keep) {
      repl[0] = cp;
      count = 1;
    } else if (action == mapping_action::replace) {
      count = _kavo_tr46_expand(repl.data(), &e);
    }
    for (size_t k = 0; k < count; ++k, ++m) {
      if (repl[k] == '.') {
        // The label of the first disallowed character ends here.
        if (disallowed && !label_ended) {
          stop->label_range.to = here.from;
          label_ended = true;
        }
        ++dots;
        label_start = here.to;
      }
      if (!disallowed && m < limit && !mapped->push(repl[k], here)) {
        *stop = about_name(code, {0, n});
        return false;
      }
    }
  }
  if (disallowed) {
    // No dot after it: its label runs to the end.
    if (!label_ended) stop->label_range.to = n;
    return false;
  }
  if (m > limit) {
    *stop = about_name(KAVO_TOO_BIG_DOMAIN, {0, n});
    return false;
  }
  return true;
}

// With UTS #46: the mapped and normalised domain, label by label.
struct steps_with_uts46 {
  using failure = finding;
  struct scratch {
    tr46_label tr46;
  };

  const uint8_t *s;
  size_t n;
  const traced_text &text;
  options o;
  bool bidi_domain = false;

  std::span<const uint32_t> part(const label_place &p) const {
    return text.cps().subspan(p.start, p.end - p.start);
  }
  // The bytes of a label: those its code points came from, or for an empty
  // label the place after the dot before it.
  byte_range whole(const label_place &p) const {
    if (!p.empty()) return text.sources(p.start, p.end);
    const size_t at = p.start == 0 ? 0 : text.source(p.start - 1).to;
    return {at, at};
  }
  size_t end_of(size_t start) const { return end_at_dot(text.cps(), start); }
  bool validate(const label_place &p, scratch &sc, finding &f) {
    tr46_label &r = sc.tr46;
    if (int rc = validate_label(part(p), o, &r); rc != KAVO_OK) {
      f = about_label(rc, p.index, whole(p));
      return false;
    }
    bidi_domain |= r.rtl;
    if (r.check == KAVO_OK) return true;
    const check_sets sets = check_sets_for(o);
    if (r.alabel)
      f = alabel_finding(p.index, whole(p), r.decoded_view(), sets.uts46_alabel, r.check);
    else
      f = label_finding(s, n, p.index, text, p.start, whole(p), r.check,
                        locate_check_failure(sets.uts46_label, part(p), r.check));
    return true;
  }
  finding convert(const label_place &p, scratch &sc, size_t *count) const {
    long_label_buffer out;
    // The room the lookup gives a label: that of a DNS label but for UTS #46
    // alone.
    *count = o.uts46_only() ? out.size() : max_label_bytes;
    int rc = KAVO_OK;
    if (!o.uts46_only()) {
      rc = codepoint_label_to_ascii(part(p), nullptr, out.data(), count, o);
    } else {
      // UTS #46 alone: an ASCII label (or decoded A-label) stays as it is.
      const std::span<const uint32_t> processed = sc.tr46.alabel ? sc.tr46.decoded_view() : part(p);
      if (!all_ascii(processed))
        rc = codepoint_label_to_ascii(part(p), &sc.tr46, out.data(), count, o);
      else if (*count = processed.size(); o.dns_lengths() && !label_fits(*count))
        rc = KAVO_TOO_BIG_LABEL;
    }
    if (rc == KAVO_OK) return {};
    if (o.uts46_only()) return about_label(rc, p.index, whole(p));
    return conversion_finding(s, n, p.index, text, p.start, p.end, whole(p), rc, o);
  }
  static finding append(const label_place &, const scratch &, size_t) { return {}; }
  // UTS #46 alone, CheckBidi: the first label of a Bidi domain name that
  // breaks RFC 5893 section 2, and the character where it does.
  finding after_labels() const {
    if (!o.uts46_only() || !bidi_domain) return {};
    bidi_break b;
    if (check_bidi_domain(text.cps(), o, &b) == KAVO_OK) return {};
    label_place p;
    p.start = b.start;
    p.end = b.end;
    finding f = about_label(KAVO_BIDI, b.label, whole(p));
    if (b.decoded) {
      f.codepoint = b.codepoint;
    } else {
      f.range = text.source(b.start + b.at);
      f.codepoint = char_spanning(s, n, f.range);
    }
    return f;
  }
  finding failed(const label_place &p, int code) const {
    if (code == KAVO_EMPTY_LABEL && !(p.last && p.empty() && p.index == 0))
      return about_label(code, p.index, whole(p));
    return about_name(code, {0, n});
  }
};

finding find_with_uts46(const uint8_t *s, size_t n, int code, options o) {
  traced_text mapped;
  finding stop;
  if (!map_traced(s, n, o, &mapped, &stop, code)) return stop;
  traced_text normalized;
  const traced_text *nfc = in_nfc(mapped, &normalized);
  if (nfc == nullptr) return about_name(code, {0, n});
  steps_with_uts46 steps{s, n, *nfc, o};
  size_t length = 0;
  return walk_labels(nfc->size(), o, steps, &length);
}

finding diagnose_lookup(const uint8_t *src, int flags, int code) {
  const size_t n = std::strlen(reinterpret_cast<const char *>(src));
  switch (code) {
    case KAVO_INVALID_FLAGS:
    case KAVO_MALLOC:
      return about_name(code, {0, 0});
    case KAVO_TOO_BIG_DOMAIN:
      return about_name(code, {0, n});
    case KAVO_EMPTY_LABEL:
      if (n == 0) return about_name(code, {0, 0});
      break;
    default:
      break;
  }
  options o;
  (void)resolve_options(flags, &o);
  finding f;
  if (o.uts46()) {
    f = find_with_uts46(src, n, code, o);
  } else {
    steps_without_uts46 steps{src, n, o};
    size_t length = 0;
    f = walk_labels(n, o, steps, &length);
  }
  // Retraced to another code: say nothing rather than something wrong.
  if (f.code != code) f = about_name(code, {0, n});
  return f;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

// Registration holds its one label to the checks of RFC 5891 section 4; a
// given A-label is what every range refers to.
finding diagnose_register(const uint8_t *ulabel, const uint8_t *alabel, int flags, int code) {
  if (code == KAVO_MALLOC) return about_name(code, {0, 0});
  if (alabel != nullptr) {
    const size_t n = std::strlen(reinterpret_cast<const char *>(alabel));
    const finding f = about_label(code, 0, {0, n});
    // Past the checks of length, prefix and bytes, the label is decoded; a
    // failing check names the decoded character.
    if (!label_fits(n) || n <= alabel_prefix_len || !_kavo_all_ascii(alabel, n)) return f;
    std::array<uint32_t, max_label_bytes> decoded;
    size_t count = decoded.size();
    if (_kavo_punycode_decode(n - alabel_prefix_len,
                              reinterpret_cast<const char *>(alabel) + alabel_prefix_len, &count,
                              decoded.data()) != KAVO_OK)
      return f;
    return alabel_finding(0, f.range, {decoded.data(), count}, checks_registration, code);
  }
  const size_t n = std::strlen(reinterpret_cast<const char *>(ulabel));
  finding f = about_label(code, 0, {0, n});
  if (_kavo_all_ascii(ulabel, n)) return f;  // only its length can fail
  traced_text text;
  byte_range bad;
  if (int r = decode_traced(ulabel, n, {0, n}, &text, &bad); r != KAVO_OK) {
    if (r == KAVO_ENCODING_ERROR && code == r) f.range = bad;
    return f;
  }
  traced_text normalized;
  const traced_text *t = (flags & KAVO_NORMALIZE_NFC) ? in_nfc(text, &normalized) : &text;
  if (t == nullptr) return f;
  return label_finding(ulabel, n, 0, *t, 0, {0, n}, code,
                       locate_check_failure(checks_registration, t->cps(), code));
}

// Copies f into the caller's record: only the fields that lie wholly within
// the first d->size bytes, never d->size itself.
void store(const finding &f, kavo_diagnosis *d) {
  if (d == nullptr) return;
  const size_t room = std::min(d->size, sizeof(kavo_diagnosis));
  auto put = [&](size_t offset, const auto &value) {
    if (offset + sizeof value <= room)
      std::memcpy(reinterpret_cast<char *>(d) + offset, &value, sizeof value);
  };
  put(offsetof(kavo_diagnosis, code), f.code);
  put(offsetof(kavo_diagnosis, label), f.label);
  put(offsetof(kavo_diagnosis, offset), f.range.from);
  put(offsetof(kavo_diagnosis, length), f.range.to - f.range.from);
  put(offsetof(kavo_diagnosis, codepoint), f.codepoint);
  put(offsetof(kavo_diagnosis, label_offset), f.label_range.from);
  put(offsetof(kavo_diagnosis, label_length), f.label_range.to - f.label_range.from);
}

}  // namespace
}  // namespace kavo::internal

using namespace kavo::internal;

extern "C" int kavo_diagnose_lookup(const uint8_t *src, int flags, kavo_diagnosis *d) noexcept {
  const int code = kavo_lookup_u8(src, nullptr, flags);
  store(code == KAVO_OK ? finding{} : diagnose_lookup(src, flags, code), d);
  return code;
}

extern "C" int kavo_diagnose_register(const uint8_t *ulabel, const uint8_t *alabel, int flags,
                                      kavo_diagnosis *d) noexcept {
  const int code = kavo_register_u8(reinterpret_cast<const char *>(ulabel),
                                    reinterpret_cast<const char *>(alabel), nullptr, flags);
  store(code == KAVO_OK ? finding{} : diagnose_register(ulabel, alabel, flags, code), d);
  return code;
}
