// UTS #46 processing of a whole domain before the IDNA2008 steps (UTS #46
// section 4: map, normalise, break into labels, convert and validate).
//
// Where this departs from UTS #46 on purpose:
//   - a disallowed code point ends processing at once with KAVO_DISALLOWED
//     (under the STD3 rules, so does a disallowed_STD3_valid or
//     disallowed_STD3_mapped one: UTS #46 section 4 step 1);
//   - an A-label is only checked; the result keeps its "xn--" form.
#include "tr46.h"

#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <type_traits>

#include "bidi.h"
#include "label_syntax.h"
#include "output.h"
#include "punycode.h"
#include "utf8.h"

namespace kavo::internal {

namespace {

// Reads the code points of a zero-terminated UTF-8 string: next gives 1 and
// the code point, 0 at the terminator, -1 for a sequence that is not
// well-formed.
struct utf8_source {
  const uint8_t *p;

  int next(uint32_t *cp) noexcept {
    if (*p == 0) return 0;
    const size_t n = utf8_decode(p, SIZE_MAX, cp);
    if (n == 0) return -1;
    p += n;
    return 1;
  }
};

// Code points already known to be scalar values, up to a count.
struct codepoint_source {
  const uint32_t *p;
  const uint32_t *end;

  int next(uint32_t *cp) noexcept {
    if (p == end) return 0;
    *cp = *p++;
    return 1;
  }
};

// Steps 1 and 2 of UTS #46 section 4 over any source of code points, into
// mapped with room for limit code points and a terminator. The mapped domain
// is written as it is measured; once it passes the limit only the measuring
// goes on, since a disallowed code point further on still wins. The count
// goes to *total; KAVO_TOO_BIG_DOMAIN when it passes the limit.
template <class Source>
[[gnu::always_inline]] inline int map_from(Source src, uint32_t *mapped, size_t limit,
                                           size_t *total, tr46_domain *d, options o,
                                           mapping_for purpose) noexcept {
  const bool keep_disallowed = purpose == mapping_for::display;
  size_t m = 0;  // code points the mapping produces, also past the limit
  bool ascii = true;

  auto keep = [&](uint32_t c) {
    if (m < limit) mapped[m] = c;
    ++m;
  };

  // The NFC quick check of the mapped domain, done while it is written for
  // the code points kept as they are in the BMP, whose table byte is at hand;
  // a replacement or a code point outside the BMP leaves it to
  // nfc_quick_check afterwards.
  bool nfc_tracked = true;
  bool nfc_yes = true;
  int last_class = 0;

  // A disallowed code point ends the step, unless the input turns out not
  // to be well-formed further on (it is converted as a whole before mapping).
  auto disallowed = [&src]() {
    uint32_t rest;
    int more;
    while ((more = src.next(&rest)) > 0) {
    }
    return more < 0 ? KAVO_ENCODING_ERROR : KAVO_DISALLOWED;
  };

  uint32_t c;
  int got;
  while ((got = src.next(&c)) > 0) {
    if (c < 0x80) {
      if (ascii_is_upper(c)) {
        keep(c + ('a' - 'A'));
      } else if (ascii_is_valid(c) || !o.std3() || keep_disallowed) {
        keep(c);
      } else {
        return disallowed();  // disallowed_STD3_valid under the STD3 rules
      }
      last_class = 0;
      continue;
    }
    // The status from the direct table (the record itself is searched only
    // for a replacement), or from the search outside the BMP.
    tr46_entry e;
    unsigned status;
    uint8_t props = 0;
    if (c <= 0xFFFF) {
      props = codepoint_props(c);
      status = props_tr46_flag(props);
    } else {
      _kavo_tr46_lookup(c, &e);
      status = props_tr46_flag(static_cast<uint8_t>(e.status));
    }
    const mapping_action action = mapping_action_of(status, o);
    if (action == mapping_action::drop) continue;
    if (action == mapping_action::disallowed && !keep_disallowed) return disallowed();
    const bool replace = action == mapping_action::replace;
    ascii = false;
    if (!replace) {
      keep(c);
      if (c > 0xFFFF) {
        nfc_tracked = false;
      } else if (c >= 0x300) {  // below, class 0 and NFC_QC Yes (see nfc_quick_check)
        if (props & props_nfc_qc) nfc_yes = false;
        const int cls = (props & props_ccc_zero) ? 0 : uc_combining_class(c);
        if (cls != 0 && cls < last_class) nfc_yes = false;
        last_class = cls;
      } else {
        last_class = 0;
      }
      continue;
    }
    nfc_tracked = false;
    if (c <= 0xFFFF) _kavo_tr46_lookup(c, &e);
    if (m + e.map_count <= limit) {
      m += _kavo_tr46_expand(mapped + m, &e);
    } else {
      m += e.map_count;
    }
  }
  if (got < 0) return KAVO_ENCODING_ERROR;
  *total = m;
  if (m > limit) return KAVO_TOO_BIG_DOMAIN;
  mapped[m] = 0;

  // Normalise (UTS #46 section 4 step 2). Every code point here has a status
  // other than disallowed in the Unicode 13.0 table, so it is assigned in
  // Unicode 13.0, where the quick check's "yes" means the string is in NFC
  // (UAX #15 section 9): then normalising would change nothing.
  if (ascii || (nfc_tracked ? nfc_yes : nfc_quick_check(mapped, m) != 0)) {
    d->cps = mapped;
    d->len = m;
    d->ascii = ascii;
    return KAVO_OK;
  }
  size_t n = d->nfc_local.size();
  uint32_t *r = u32_normalize(UNINORM_NFC, mapped, m + 1, d->nfc_local.data(), &n);
  if (r == nullptr) return conversion_failure(KAVO_ENCODING_ERROR);
  if (r != d->nfc_local.data()) d->nfc_heap.reset(r);
  // The terminator is a starter that composes with nothing: it stays last.
  d->cps = r;
  d->len = n - 1;
  d->ascii = std::all_of(r, r + d->len, [](uint32_t x) { return x < 0x80; });
  return KAVO_OK;
}

}  // namespace

// A domain that outgrew the domain's own array, mapped again into one of its
// length (total code points).
template <class Source>
[[gnu::noinline]] int map_again(Source src, tr46_domain *d, options o, mapping_for purpose,
                                size_t total) noexcept {
  if (total >= SIZE_MAX / sizeof(uint32_t)) return KAVO_MALLOC;
  d->mapped_heap.reset(static_cast<uint32_t *>(std::malloc((total + 1) * sizeof(uint32_t))));
  if (!d->mapped_heap) return KAVO_MALLOC;
  return map_from(src, d->mapped_heap.get(), total, &total, d, o, purpose);
}

// Maps into the domain's own array; a domain that outgrows it is mapped
// again, when the options do not test the lengths.
template <class Source>
int map_any(Source src, tr46_domain *d, options o, mapping_for purpose) noexcept {
  size_t total = 0;
  const int rc = map_from(src, d->mapped.data(), max_mapped_codepoints, &total, d, o, purpose);
  if (rc != KAVO_TOO_BIG_DOMAIN || (o.dns_lengths() && purpose == mapping_for::lookup)) return rc;
  return map_again(src, d, o, purpose, total);
}

int map_domain(const uint8_t *domain, tr46_domain *d, options o,
               mapping_for purpose) noexcept {
  return map_any(utf8_source{domain}, d, o, purpose);
}

int map_domain(std::span<const uint32_t> domain, tr46_domain *d, options o) noexcept {
  return map_any(codepoint_source{domain.data(), domain.data() + domain.size()}, d, o,
                 mapping_for::lookup);
}

template <class Char>
int check_ascii_label(int checks, std::span<const Char> label) noexcept {
  // CHECK_NFC: ASCII is in NFC. CHECK_LEADING_COMBINING: no ASCII code point
  // is a mark.
  if (checks & CHECK_2HYPHEN && has_hyphens_3_4(label)) return KAVO_2HYPHEN;
  if (checks & CHECK_NO_ALABEL_PREFIX && has_alabel_prefix(label)) return KAVO_2HYPHEN;
  if (checks & CHECK_HYPHEN_STARTEND && has_hyphen_at_end(label)) return KAVO_HYPHEN_STARTEND;
  if (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) {
    const int invalid = (checks & CHECK_TR46_TRANSITIONAL) ? KAVO_INVALID_TRANSITIONAL
                                                           : KAVO_INVALID_NONTRANSITIONAL;
    // Every STD3 status of an ASCII code point is disallowed_STD3_valid.
    const bool lenient = (checks & (CHECK_STD3_LENIENT | CHECK_STD3_LENIENT_VALID)) != 0;
    // UTS #46 section 4.1 criteria 5 and 6; a dot anywhere comes first.
    int status_rc = KAVO_OK;
    for (uint32_t c : label) {
      if (c == '.') return KAVO_DOT_IN_LABEL;
      if (status_rc == KAVO_OK && !ascii_is_valid(c) && (ascii_is_upper(c) || !lenient))
        status_rc = invalid;
    }
    return status_rc;
  }
  return KAVO_OK;
}
template int check_ascii_label(int, std::span<const uint8_t>) noexcept;
template int check_ascii_label(int, std::span<const uint32_t>) noexcept;

namespace {

// The Punycode part of an A-label of code points as the bytes the decoder
// reads: in local (all ASCII, as mapping made them in any label the lookup
// decodes) or, failing that, converted to UTF-8 in heap.
std::span<const uint8_t> punycode_bytes(std::span<const uint32_t> part,
                                        std::array<uint8_t, domain_buffer_bytes> &local,
                                        owned<uint8_t> &heap, int *rc) {
  if (part.size() <= local.size() && all_ascii(part)) {
    std::copy(part.begin(), part.end(), local.begin());
    return {local.data(), part.size()};
  }
  size_t n = local.size();
  uint8_t *u = u32_to_u8(part.data(), part.size(), local.data(), &n);
  if (u == nullptr) {
    *rc = conversion_failure(KAVO_ENCODING_ERROR);
    return {};
  }
  if (u != local.data()) heap.reset(u);
  return {u, n};
}

// _kavo_check_label, keeping what the checks learned of the label in r; and
// whether the label holds a right-to-left character (RFC 5893 section 1.4),
// which UTS #46 alone asks of every label for CheckBidi.
[[gnu::always_inline]] inline int check_with_facts(int checks, std::span<const uint32_t> label,
                                                  tr46_label *r, options o) {
  r->facts = find_label_facts(checks, label);
  r->has_facts = true;
  r->rtl = o.uts46_only() && r->facts.rtl_candidate && has_rtl_character(label);
  return check_label_with_facts(checks, label, r->facts);
}

// The Punycode part of an A-label, bytes, decoded into r and validated.
[[gnu::always_inline]] inline int decode_and_validate(std::span<const uint8_t> bytes, options o,
                                                     tr46_label *r) noexcept {
  // UTS #46 alone decodes as RFC 3492 section 5 reads digits: letters and
  // digits only after the last "-" (the library's decoder also takes "_").
  // Of the bytes that the decoder takes, only "_" is no letter, digit or
  // "-": a part without one needs no further look.
  if (o.uts46_only() && std::find(bytes.begin(), bytes.end(), uint8_t{'_'}) != bytes.end()) {
    const auto digits = std::find(bytes.rbegin(), bytes.rend(), uint8_t{'-'}).base();
    if (std::any_of(digits, bytes.end(), [](uint8_t c) {
          return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }))
      return KAVO_PUNYCODE_BAD_INPUT;
  }
  size_t count = r->decoded.size();
  int rc = punycode_decode_canonical(bytes.size(), reinterpret_cast<const char *>(bytes.data()),
                                     &count, r->decoded.data(), &r->canonical);
  // A decoded label of more than 63 code points can pass only under UTS #46
  // alone (its length is not tested for display, or without
  // VerifyDnsLength); elsewhere the decoder's room ends it at once.
  if (rc == KAVO_PUNYCODE_BIG_OUTPUT && o.uts46_only()) {
    r->long_decoded.reset(
        static_cast<uint32_t *>(std::malloc(max_long_label_codepoints * sizeof(uint32_t))));
    if (!r->long_decoded) return KAVO_MALLOC;
    count = max_long_label_codepoints;
    rc = punycode_decode_canonical(bytes.size(), reinterpret_cast<const char *>(bytes.data()),
                                   &count, r->long_decoded.get(), &r->canonical);
  }
  if (rc != KAVO_OK) return rc;
  r->decoded_len = count;
  r->check = check_with_facts(check_sets_for(o).uts46_alabel, r->decoded_view(), r, o);
  return KAVO_OK;
}

template <class Char>
int validate(std::span<const Char> label, options o, tr46_label *r) noexcept {
  r->check = KAVO_OK;
  r->has_facts = false;
  r->long_decoded.reset();
  r->rtl = false;
  r->alabel = has_alabel_prefix(label);
  if (!r->alabel) {
    const int checks = check_sets_for(o).uts46_label;
    if (all_ascii(label)) {
      r->check = check_ascii_label(checks, label);
    } else if constexpr (std::is_same_v<Char, uint32_t>) {
      // The domain is in NFC, and so is each of its labels: U+002E is a
      // starter that composes with nothing on either side (UAX #15), so
      // normalising the whole equals normalising each label. CHECK_NFC cannot
      // fail and is left out.
      r->check = check_with_facts(checks & ~CHECK_NFC, label, r, o);
    }
    return KAVO_OK;
  }

  // An A-label is decoded and the result validated (UTS #46 section 4 step 4,
  // always by the non-transitional criteria).
  if constexpr (std::is_same_v<Char, uint8_t>) {
    return decode_and_validate(label.subspan(alabel_prefix_len), o, r);
  } else {
    std::array<uint8_t, domain_buffer_bytes> local;
    owned<uint8_t> heap;
    int rc = KAVO_OK;
    const std::span<const uint8_t> bytes =
        punycode_bytes(label.subspan(alabel_prefix_len), local, heap, &rc);
    if (rc != KAVO_OK) return rc;
    return decode_and_validate(bytes, o, r);
  }
}

template <class Char>
int bidi_domain(std::span<const Char> name, options o, bidi_break *where) noexcept {
  for (size_t start = 0, index = 0;; ++index) {
    const size_t end = end_at_dot(name, start);
    const std::span<const Char> label = name.subspan(start, end - start);
    tr46_label r;
    const bool decoded = has_alabel_prefix(label) && validate(label, o, &r) == KAVO_OK;
    size_t at = 0;
    const int rc = decoded ? check_bidi_strict(r.decoded_view(), where ? &at : nullptr)
                           : check_bidi_strict(label, where ? &at : nullptr);
    if (rc != KAVO_OK) {
      if (where != nullptr)
        *where = {index, start, end, at, decoded, decoded ? r.decoded_view()[at] : label[at]};
      return KAVO_BIDI;
    }
    if (end == name.size()) return KAVO_OK;
    start = end + 1;
  }
}

}  // namespace

int check_bidi_domain(std::span<const uint32_t> name, options o, bidi_break *where) noexcept {
  return bidi_domain(name, o, where);
}
int check_bidi_domain(std::span<const uint8_t> name, options o, bidi_break *where) noexcept {
  return bidi_domain(name, o, where);
}

int validate_label(std::span<const uint32_t> label, options o, tr46_label *r) noexcept {
  return validate(label, o, r);
}
int validate_label(std::span<const uint8_t> label, options o, tr46_label *r) noexcept {
  return validate(label, o, r);
}

}  // namespace kavo::internal
