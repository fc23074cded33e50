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

#include "lookup.h"

namespace kavo::internal {
namespace {

constexpr size_t no_label = SIZE_MAX;
constexpr size_t not_found = SIZE_MAX;

// Bytes [from, to) of the input.
struct byte_range {
  size_t from = 0;
  size_t to = 0;
};

// What failed: the code, the label, the bytes and the character.
struct finding {
  int code = KAVO_OK;
  size_t label = no_label;
  byte_range range;
  uint32_t codepoint = 0;
};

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

int combining_class(uint32_t cp) {
  if (cp <= 0xFFFF && (codepoint_props(cp) & props_ccc_zero)) return 0;
  return uc_combining_class(cp);
}

// True when nothing before cp can reorder or compose with it or what follows
// (UAX #15 section 9: a starter with NFC_Quick_Check Yes). NFC of a string
// is then NFC of the piece before it followed by NFC of the rest.
bool nfc_boundary_before(uint32_t cp) {
  return _kavo_nfc_qc_find(cp) == nullptr && combining_class(cp) == 0;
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
      while (b < j && combining_class(cps[b]) != 0) ++b;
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
// Which character a failing check trips on
// ---------------------------------------------------------------------------

unsigned tr46_flag(uint32_t cp) {
  tr46_entry e;
  return _kavo_tr46_lookup(cp, &e) == 0 ? tr46_status_flags[e.status] : 0u;
}

template <class Pred>
size_t first_where(std::span<const uint32_t> label, Pred pred) {
  const auto it = std::find_if(label.begin(), label.end(), pred);
  return it == label.end() ? not_found : static_cast<size_t>(it - label.begin());
}

// The longest run of non-starters before a character that is normalised to
// find out whether it composes with what precedes it (UAX #15 section 13
// lets a stream-safe text have 30); longer runs are not tried, which keeps
// the search linear.
constexpr size_t nfc_probe_limit = 32;

// The first character that keeps the label from being in NFC (UTS #46
// section 4.1 criterion 1): one that never occurs in NFC, one whose
// combining class is out of canonical order, or one that composes with what
// comes before it.
size_t nfc_culprit(std::span<const uint32_t> label) {
  int last_class = 0;
  size_t starter = 0;
  for (size_t i = 0; i < label.size(); ++i) {
    const uint32_t cp = label[i];
    if (!is_scalar_value(cp)) return i;
    const nfc_qc_range *qc = _kavo_nfc_qc_find(cp);
    const int cls = combining_class(cp);
    if (qc != nullptr && qc->value == 1) return i;  // NFC_Quick_Check No
    if (cls != 0 && cls < last_class) return i;
    if (qc != nullptr && i > starter && i - starter <= nfc_probe_limit) {
      // Maybe: it is out of place if it composes with the text before it.
      const std::span<const uint32_t> piece = label.subspan(starter, i + 1 - starter);
      std::array<uint32_t, 2 * nfc_probe_limit> local;
      size_t len = local.size();
      uint32_t *r = u32_normalize(UNINORM_NFC, piece.data(), piece.size(), local.data(), &len);
      owned<uint32_t> heap(r != local.data() ? r : nullptr);
      if (r != nullptr && !std::equal(piece.begin(), piece.end(), r, r + len)) return i;
    }
    if (cls == 0) starter = i;
    last_class = cls;
  }
  return not_found;
}

// The position of the character of label on which the checks fail with
// code, or not_found when the failure is about the label as a whole.
// ulabel: the label was given as a U-label, so a failed round trip is
// about one of its characters.
size_t culprit(std::span<const uint32_t> label, int checks, int code, bool ulabel) {
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  const unsigned std3 =
      tr46 && (checks & CHECK_STD3_LENIENT) ? (TR46_STD3_VALID | TR46_STD3_MAPPED) : 0u;
  switch (code) {
    case KAVO_NOT_NFC:
      return (checks & CHECK_NFC) ? nfc_culprit(label) : not_found;
    case KAVO_LEADING_COMBINING:
      return (checks & CHECK_LEADING_COMBINING) && !label.empty() ? 0 : not_found;
    case KAVO_DISALLOWED:
      // RFC 5891 section 4.2.2, with the UTS #46 leniency for the STD3
      // statuses when the checks grant it.
      return first_where(label, [&](uint32_t cp) {
        return _kavo_is_disallowed(cp) && (tr46_flag(cp) & std3) == 0;
      });
    case KAVO_CONTEXTJ:
    case KAVO_CONTEXTJ_NO_RULE:
      // RFC 5892 Appendix A.1 and A.2.
      if (checks & CHECK_CONTEXTJ) return first_where(label, _kavo_is_contextj);
      for (size_t i = 0; i < label.size(); ++i)
        if (_kavo_check_contextj(label.data(), label.size(), i) != KAVO_OK) return i;
      return not_found;
    case KAVO_CONTEXTO:
    case KAVO_CONTEXTO_NO_RULE: {
      // RFC 5892 Appendix A.3 to A.9.
      if (checks & CHECK_CONTEXTO) return first_where(label, _kavo_is_contexto);
      if (code == KAVO_CONTEXTO_NO_RULE && (checks & CHECK_CONTEXTO_HAS_RULE)) {
        const size_t i = first_where(label, [](uint32_t cp) {
          return _kavo_is_contexto(cp) && !_kavo_contexto_has_rule(cp);
        });
        if (i != not_found) return i;
      }
      contexto_scan scan{label.data(), label.size()};
      for (size_t i = 0; i < label.size(); ++i)
        if (check_contexto_scan(&scan, i) != KAVO_OK) return i;
      return not_found;
    }
    case KAVO_UNASSIGNED:
      return first_where(label, _kavo_is_unassigned);
    case KAVO_DOT_IN_LABEL:
      return first_where(label, [](uint32_t cp) { return cp == '.'; });
    case KAVO_INVALID_TRANSITIONAL:
    case KAVO_INVALID_NONTRANSITIONAL: {
      // UTS #46 section 4.1 criteria 4 and 6.
      const bool transitional = (checks & CHECK_TR46_TRANSITIONAL) != 0;
      const unsigned accepted = TR46_VALID | (transitional ? 0u : TR46_DEVIATION) | std3;
      return first_where(label, [&](uint32_t cp) { return (tr46_flag(cp) & accepted) == 0; });
    }
    case KAVO_ENCODING_ERROR:
      // A decoded A-label that is no Unicode text.
      return first_where(label, [](uint32_t cp) { return !is_scalar_value(cp); });
    case KAVO_ALABEL_ROUNDTRIP_FAILED:
      if (!ulabel) return not_found;
      return first_where(label,
                         [](uint32_t cp) { return cp < 0x80 && !punycode_decoder_takes(cp); });
    default:
      return not_found;  // hyphens, bidi, lengths, Punycode: the whole label
  }
}

// The finding for a failure of label number `label` (code points with their
// sources, bytes `whole` of s), the checks that failed with code having been
// run on it.
finding label_finding(const uint8_t *s, size_t n, size_t label, const traced_text &text,
                      size_t first, size_t last, byte_range whole, int checks, int code,
                      bool ulabel) {
  finding f{code, label, whole, 0};
  const size_t i = culprit(text.cps().subspan(first, last - first), checks, code, ulabel);
  if (i == not_found) return f;
  f.range = text.source(first + i);
  f.codepoint = char_spanning(s, n, f.range);
  return f;
}

// The finding for a failure inside the decoded form of an A-label: the whole
// A-label, and the decoded character that failed.
finding alabel_finding(size_t label, byte_range whole, std::span<const uint32_t> decoded,
                       int checks, int code) {
  finding f{code, label, whole, 0};
  const size_t i = culprit(decoded, checks, code, false);
  if (i != not_found) f.codepoint = decoded[i];
  return f;
}

// The Punycode part of an A-label (given as ASCII code points or bytes),
// decoded with the room a lookup gives it.
struct decoded_label {
  std::array<uint32_t, max_label_codepoints> cps;
  size_t n = 0;
  std::span<const uint32_t> view() const { return {cps.data(), n}; }
};

// ---------------------------------------------------------------------------
// The lookup
// ---------------------------------------------------------------------------

// The checks that the label conversion runs (none when transitional).
int conversion_checks(int flags) { return (flags & KAVO_TRANSITIONAL) ? 0 : lookup_checks(flags); }

// The length limit of the joined name, as the lookup applies it after each
// converted label: 253 bytes, 254 when the last label is the empty one after
// a final dot.
struct name_length {
  size_t len = 0;
  bool append(size_t n, bool last) {
    if (len + n > max_name_bytes(n == 0 && last)) return false;
    len += n + (last ? 0 : 1);
    return true;
  }
};

// Where the conversion of one label (_kavo_label_to_ascii) fails with code:
// its text with sources in text[first..last), the label's bytes `whole`.
// The label is converted as the lookup converts it: an ASCII label is copied
// (only its length can fail), an A-label decoded and checked, a U-label
// checked, and its round trip proven.
finding conversion_finding(const uint8_t *s, size_t n, size_t label, const traced_text &text,
                           size_t first, size_t last, byte_range whole, int code, int flags) {
  const std::span<const uint32_t> cps = text.cps().subspan(first, last - first);
  const int checks = conversion_checks(flags);
  if (!all_ascii(cps))
    return label_finding(s, n, label, text, first, last, whole, checks, code, true);
  if ((flags & KAVO_NO_ALABEL_ROUNDTRIP) || !has_alabel_prefix(cps)) return {code, label, whole, 0};
  decoded_label d;
  if (cps.size() - alabel_prefix_len <= 4 * max_label_bytes) {
    std::array<char, 4 * max_label_bytes> bytes;
    std::transform(cps.begin() + alabel_prefix_len, cps.end(), bytes.begin(),
                   [](uint32_t c) { return static_cast<char>(c); });
    d.n = d.cps.size();
    if (_kavo_punycode_decode(cps.size() - alabel_prefix_len, bytes.data(), &d.n, d.cps.data()) !=
        KAVO_OK)
      return {code, label, whole, 0};
  }
  return alabel_finding(label, whole, d.view(), checks, code);
}

// Without UTS #46 the labels are the caller's bytes between dots, and the
// first that fails (or makes the name too long) decides.
finding find_without_tr46(const uint8_t *s, size_t n, int code, int flags) {
  name_length name;
  size_t label = 0;
  for (size_t start = 0;; ++label) {
    size_t end = start;
    while (end < n && s[end] != '.') ++end;
    const bool last = end == n;
    label_buffer out;
    size_t count = out.size();
    const int rc = label_to_ascii(s + start, end - start, out.data(), &count, flags);
    const byte_range whole{start, end};
    if (rc != KAVO_OK) {
      if (rc != code) return {code, no_label, {0, n}, 0};
      traced_text text;
      byte_range bad;
      if (int r = decode_traced(s, n, whole, &text, &bad); r != KAVO_OK)
        return r == KAVO_ENCODING_ERROR && code == r ? finding{code, label, bad, 0}
                                                     : finding{code, label, whole, 0};
      traced_text normalized;
      const traced_text *t = (flags & KAVO_NORMALIZE_NFC) ? in_nfc(text, &normalized) : &text;
      if (t == nullptr) return {code, label, whole, 0};
      return conversion_finding(s, n, label, *t, 0, t->size(), whole, code, flags);
    }
    if (!name.append(count, last)) return {code, no_label, {0, n}, 0};
    if (last) break;
    start = end + 1;
  }
  return {code, no_label, {0, n}, 0};
}

// UTS #46 section 4 steps 1 and 2 with sources: the mapped domain (at most
// max_domain_codepoints - 1 code points, as processing allows), or the
// finding that ends processing: ill-formed UTF-8, which wins wherever it
// is, else the first disallowed character (under the STD3 rules, the
// disallowed_STD3 statuses count as disallowed).
bool map_traced(const uint8_t *s, size_t n, int flags, traced_text *mapped, finding *stop,
                int code) {
  constexpr size_t limit = max_mapped_codepoints;
  if (!mapped->reserve(limit)) {
    *stop = {code, no_label, {0, n}, 0};
    return false;
  }
  size_t m = 0;     // code points produced, also past the limit
  size_t dots = 0;  // labels ended so far
  bool disallowed = false;
  for (size_t at = 0; at < n;) {
    uint32_t cp;
    size_t len;
    if (!next_char(s, n, at, &cp, &len)) {
      *stop = {KAVO_ENCODING_ERROR, dots, {at, at + ill_formed_length(s + at, n - at)}, 0};
      return false;
    }
    const byte_range here{at, at + len};
    at += len;
    // After a disallowed character only ill-formed UTF-8 can still win; the
    // mapping goes on only to count the labels.
    tr46_entry e;
    const unsigned status = _kavo_tr46_lookup(cp, &e) == 0 ? tr46_status_flags[e.status] : 0u;
    const tr46_action action = tr46_action_of(status, flags);
    if (action == tr46_action::disallowed) {
      if (!disallowed) *stop = {KAVO_DISALLOWED, dots, here, cp};
      disallowed = true;
      continue;
    }
    std::array<uint32_t, tr46_max_replacement> repl;
    size_t count = 0;
    if (action == tr46_action::keep) {
      repl[0] = cp;
      count = 1;
    } else if (action == tr46_action::replace) {
      count = _kavo_tr46_expand(repl.data(), &e);
    }
    for (size_t k = 0; k < count; ++k, ++m) {
      if (repl[k] == '.') ++dots;
      if (!disallowed && m < limit && !mapped->push(repl[k], here)) {
        *stop = {code, no_label, {0, n}, 0};
        return false;
      }
    }
  }
  if (disallowed) return false;
  if (m > limit) {
    *stop = {KAVO_TOO_BIG_DOMAIN, no_label, {0, n}, 0};
    return false;
  }
  return true;
}

// With UTS #46: the mapped and normalised domain, label by label. UTS #46
// checks every label and reports the last failure, except that an A-label
// whose Punycode does not decode ends everything at once; the conversion
// runs only while neither has failed, and its first failure counts when
// UTS #46 accepts the whole domain.
finding find_with_tr46(const uint8_t *s, size_t n, int code, int flags) {
  traced_text mapped;
  finding stop;
  if (!map_traced(s, n, flags, &mapped, &stop, code)) return stop;
  traced_text normalized;
  const traced_text *nfc = in_nfc(mapped, &normalized);
  if (nfc == nullptr) return {code, no_label, {0, n}, 0};
  const traced_text &text = *nfc;
  const std::span<const uint32_t> cps = text.cps();

  finding tr46_failure, conversion_failure;
  name_length name;
  size_t prev_end = 0;  // the bytes after the last dot
  for (size_t start = 0, label = 0;; ++label) {
    size_t end = start;
    while (end < cps.size() && cps[end] != '.') ++end;
    const bool last = end == cps.size();
    const std::span<const uint32_t> part = cps.subspan(start, end - start);
    const byte_range whole =
        start < end ? text.sources(start, end) : byte_range{prev_end, prev_end};
    if (end < cps.size()) prev_end = text.source(end).to;

    // UTS #46 section 4 steps 3 and 4; it stops before the empty label after
    // a final dot.
    if (start < cps.size()) {
      tr46_label r;
      if (int rc = tr46_check_label(part, flags, &r); rc != KAVO_OK) return {rc, label, whole, 0};
      if (r.check != KAVO_OK && r.alabel)
        tr46_failure =
            alabel_finding(label, whole, r.decoded_view(), tr46_checks_alabel(flags), r.check);
      else if (r.check != KAVO_OK)
        tr46_failure = label_finding(s, n, label, text, start, end, whole, tr46_checks_plain(flags),
                                     r.check, false);
    }

    if (tr46_failure.code == KAVO_OK && conversion_failure.code == KAVO_OK) {
      label_buffer out;
      size_t count = out.size();
      if (int rc = codepoint_label_to_ascii(part, nullptr, out.data(), &count, flags);
          rc != KAVO_OK)
        conversion_failure = conversion_finding(s, n, label, text, start, end, whole, rc, flags);
      else if (!name.append(count, last))
        conversion_failure = {KAVO_TOO_BIG_DOMAIN, no_label, {0, n}, 0};
    }
    if (last) break;
    start = end + 1;
  }
  return tr46_failure.code != KAVO_OK ? tr46_failure : conversion_failure;
}

finding diagnose_lookup(const uint8_t *src, int flags, int code) {
  const size_t n = std::strlen(reinterpret_cast<const char *>(src));
  switch (code) {
    case KAVO_INVALID_FLAGS:
    case KAVO_MALLOC:
      return {code, no_label, {0, 0}, 0};
    case KAVO_TOO_BIG_DOMAIN:
      return {code, no_label, {0, n}, 0};
    default:
      break;
  }
  (void)check_flags(&flags);
  finding f = (flags & KAVO_NO_TR46) ? find_without_tr46(src, n, code, flags)
                                     : find_with_tr46(src, n, code, flags);
  // Retraced to another code: say nothing rather than something wrong.
  if (f.code != code) f = {code, no_label, {0, n}, 0};
  return f;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

// Registration holds its one label to the checks of RFC 5891 section 4; a
// given A-label is what every range refers to.
finding diagnose_register(const uint8_t *ulabel, const uint8_t *alabel, int flags, int code) {
  if (code == KAVO_MALLOC) return {code, no_label, {0, 0}, 0};
  if (alabel != nullptr) {
    const size_t n = std::strlen(reinterpret_cast<const char *>(alabel));
    finding f{code, 0, {0, n}, 0};
    // Past the checks of length, prefix and bytes, the label is decoded; a
    // failing check names the decoded character.
    if (n > max_label_bytes || n <= alabel_prefix_len || !_kavo_all_ascii(alabel, n)) return f;
    std::array<uint32_t, max_label_bytes> decoded;
    size_t count = decoded.size();
    if (_kavo_punycode_decode(n - alabel_prefix_len,
                              reinterpret_cast<const char *>(alabel) + alabel_prefix_len, &count,
                              decoded.data()) != KAVO_OK)
      return f;
    return alabel_finding(0, f.range, {decoded.data(), count}, checks_registration, code);
  }
  const size_t n = std::strlen(reinterpret_cast<const char *>(ulabel));
  finding f{code, 0, {0, n}, 0};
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
  return label_finding(ulabel, n, 0, *t, 0, t->size(), {0, n}, checks_registration, code, false);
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
  const size_t length = f.range.to - f.range.from;
  put(offsetof(kavo_diagnosis, code), f.code);
  put(offsetof(kavo_diagnosis, label), f.label);
  put(offsetof(kavo_diagnosis, offset), f.range.from);
  put(offsetof(kavo_diagnosis, length), length);
  put(offsetof(kavo_diagnosis, codepoint), f.codepoint);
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
