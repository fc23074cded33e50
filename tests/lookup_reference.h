// The lookup done the plain way, step by step, for the tests to hold the
// library's lookup against: UTS #46 processing into a new UTF-8 string, then
// each label of it converted from UTF-8 on its own, with every conversion and
// check that the library proves unnecessary still done. And a generator of
// domain names for those comparisons and for the round-trip property.
#ifndef KAVO_LOOKUP_REFERENCE_H
#define KAVO_LOOKUP_REFERENCE_H

#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "bidi.h"
#include "codepoints.h"
#include "context_rules.h"
#include "dns_limits.h"
#include "label_syntax.h"
#include "options.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "utf8.h"
#include "punycode_reference.h"

namespace reference {

using namespace kavo::internal;

// Releases buffers with std::free, which is what libunistring's allocating calls (given a null
// result buffer) require, as opposed to delete.
struct free_deleter {
  void operator()(void *p) const { std::free(p); }
};
// Owns a malloc'd buffer so that each early return in the functions below frees it without an
// explicit call.
template <class T>
using malloced = std::unique_ptr<T, free_deleter>;

// libunistring sets errno to ENOMEM when allocation fails, so that case becomes KAVO_MALLOC and
// any other failure becomes the caller's code. errno must be read right after the failing call,
// before anything else can overwrite it.
inline int unistring_failure(int otherwise) { return errno == ENOMEM ? KAVO_MALLOC : otherwise; }

// The bidi rule as RFC 5893 section 2 is applied to one label here: a label
// holding a code point of class R, AL or AN must begin with R, AL (then rules
// 2 and 3) or L (then rules 5 and 6); only the class of the last code point
// decides whether the label ends properly. Every class from libunistring,
// every code point asked.
inline int check_bidi(const uint32_t *label, size_t n) {
  // The first pass only decides whether the rule applies; a label with no R, AL or AN code point
  // passes with no further check, and this includes the empty label.
  bool rtl = false;
  for (size_t i = 0; i < n; ++i) {
    const int c = uc_bidi_category(label[i]);
    if (c == UC_BIDI_R || c == UC_BIDI_AL || c == UC_BIDI_AN) rtl = true;
  }
  if (!rtl) return KAVO_OK;
  // Reached only when some code point set rtl, so n is at least 1 and label[0] exists.
  const int first = uc_bidi_category(label[0]);
  const bool rtl_label = first == UC_BIDI_R || first == UC_BIDI_AL;
  // A first code point that is neither R, AL nor L fails at once; for example, a European digit
  // (EN) followed by an Arabic letter fails here.
  if (!rtl_label && first != UC_BIDI_L) return KAVO_BIDI;
  bool ends = true;
  // Each later code point must either be allowed to end the label or be neutral, otherwise the
  // label fails immediately. A one-code-point label never enters the loop and keeps ends true.
  for (size_t i = 1; i < n; ++i) {
    const int c = uc_bidi_category(label[i]);
    const bool may_end = rtl_label ? (c == UC_BIDI_R || c == UC_BIDI_AL || c == UC_BIDI_EN ||
                                      c == UC_BIDI_AN || c == UC_BIDI_NSM)
                                   : (c == UC_BIDI_L || c == UC_BIDI_EN || c == UC_BIDI_NSM);
    const bool neutral = c == UC_BIDI_ES || c == UC_BIDI_CS || c == UC_BIDI_ET ||
                         c == UC_BIDI_ON || c == UC_BIDI_BN;
    if (!may_end && !neutral) return KAVO_BIDI;
    ends = may_end;
  }
  return ends ? KAVO_OK : KAVO_BIDI;
}

// The label check sequence, one pass over the label per check, in the order
// of the checks, each code point looked up in the searched tables for each
// check that asks about it, and the NFC check done by normalising.
inline int check_label(int checks, const uint32_t *label, size_t n) {
  // The STD3 leniency is honoured only together with a TR46 check, both in the disallowed check
  // and in the TR46 status check at the end.
  const bool tr46 = (checks & (CHECK_TR46_TRANSITIONAL | CHECK_TR46_NONTRANSITIONAL)) != 0;
  const bool lenient = tr46 && (checks & CHECK_STD3_LENIENT) != 0;
  const bool transitional = (checks & CHECK_TR46_TRANSITIONAL) != 0;
  // The label is in NFC exactly when normalising it changes neither its length nor any code point.
  // A normalisation failure yields KAVO_NFC, or KAVO_MALLOC on ENOMEM.
  if (checks & CHECK_NFC) {
    size_t len = 0;
    malloced<uint32_t> nfc(u32_normalize(UNINORM_NFC, label, n, nullptr, &len));
    if (!nfc) return unistring_failure(KAVO_NFC);
    if (len != n || (n > 0 && std::memcmp(nfc.get(), label, n * sizeof *label) != 0))
      return KAVO_NOT_NFC;
  }
  // Checks positions three and four, so "ab--c" fails, while labels shorter than four code points
  // cannot. In tr46() an "xn--" label is checked on its decoded content, never on the prefix.
  if ((checks & CHECK_2HYPHEN) && n >= 4 && label[2] == '-' && label[3] == '-')
    return KAVO_2HYPHEN;
  // The n >= 1 guards keep the empty label from indexing label[0] or label[n - 1].
  if ((checks & CHECK_HYPHEN_STARTEND) && n >= 1 && (label[0] == '-' || label[n - 1] == '-'))
    return KAVO_HYPHEN_STARTEND;
  // Any code point of general category M (mark) at the start of the label fails this check.
  if ((checks & CHECK_LEADING_COMBINING) && n >= 1 &&
      uc_is_general_category(label[0], UC_CATEGORY_M))
    return KAVO_LEADING_COMBINING;
  // A disallowed code point is excused only under leniency, when the TR46 lookup succeeds and
  // marks it STD3 valid or STD3 mapped; a failed lookup never excuses it.
  if (checks & CHECK_DISALLOWED)
    for (size_t i = 0; i < n; ++i) {
      if (!_kavo_is_disallowed(label[i])) continue;
      tr46_entry e;
      if (lenient && _kavo_tr46_lookup(label[i], &e) == 0 &&
          (_kavo_tr46_is(&e, TR46_STD3_VALID) || _kavo_tr46_is(&e, TR46_STD3_MAPPED)))
        continue;
      return KAVO_DISALLOWED;
    }
  // This check rejects any joiner outright, whereas the next check asks the joiner rule at each
  // position and returns its first non-OK code.
  if (checks & CHECK_CONTEXTJ)
    for (size_t i = 0; i < n; ++i)
      if (_kavo_is_contextj(label[i])) return KAVO_CONTEXTJ;
  if (checks & CHECK_CONTEXTJ_RULE)
    for (size_t i = 0; i < n; ++i)
      if (int rc = _kavo_check_contextj(label, n, i); rc != KAVO_OK) return rc;
  if (checks & CHECK_CONTEXTO)
    for (size_t i = 0; i < n; ++i)
      if (_kavo_is_contexto(label[i])) return KAVO_CONTEXTO;
  // Fails only on a CONTEXTO code point for which no rule exists; the rule itself is applied by
  // the following check.
  if (checks & CHECK_CONTEXTO_HAS_RULE)
    for (size_t i = 0; i < n; ++i)
      if (_kavo_is_contexto(label[i]) && !_kavo_contexto_has_rule(label[i]))
        return KAVO_CONTEXTO_NO_RULE;
  if (checks & CHECK_CONTEXTO_RULE)
    for (size_t i = 0; i < n; ++i)
      if (int rc = _kavo_check_contexto(label, n, i); rc != KAVO_OK) return rc;
  if (checks & CHECK_UNASSIGNED)
    for (size_t i = 0; i < n; ++i)
      if (_kavo_is_unassigned(label[i])) return KAVO_UNASSIGNED;
  if (checks & CHECK_BIDI)
    if (int rc = check_bidi(label, n); rc != KAVO_OK) return rc;
  // The callers shown here split labels on '.', so only a label decoded from an A-label can hold a
  // dot at this point.
  if (tr46) {
    for (size_t i = 0; i < n; ++i)
      if (label[i] == '.') return KAVO_DOT_IN_LABEL;
    // Every code point must be found in the table with an accepted status: VALID always, DEVIATION
    // only outside transitional mode, and the STD3 statuses only under leniency. The error code
    // reports which mode failed.
    for (size_t i = 0; i < n; ++i) {
      tr46_entry e;
      const bool known = _kavo_tr46_lookup(label[i], &e) == 0;
      if (known && (_kavo_tr46_is(&e, TR46_VALID) ||
                    (!transitional && _kavo_tr46_is(&e, TR46_DEVIATION)) ||
                    (lenient && (_kavo_tr46_is(&e, TR46_STD3_VALID) ||
                                 _kavo_tr46_is(&e, TR46_STD3_MAPPED)))))
        continue;
      return transitional ? KAVO_INVALID_TRANSITIONAL : KAVO_INVALID_NONTRANSITIONAL;
    }
  }
  return KAVO_OK;
}

// The NFC quick check of UAX #15 over the searched NFC_QC table.
inline int nfc_quick_check(const uint32_t *s, size_t n) {
  // Returns 0 as soon as combining classes fall out of order or a code point appears in the NFC_QC
  // table. For example, U+0316 (class 220) after U+0301 (class 230) gives 0. A starter (class 0)
  // resets the order.
  int last = 0;
  for (size_t i = 0; i < n; ++i) {
    const int cls = uc_combining_class(s[i]);
    if (cls != 0 && cls < last) return 0;
    if (_kavo_nfc_qc_find(s[i]) != nullptr) return 0;
    last = cls;
  }
  return 1;
}

// UTF-8 bytes to newly allocated code points, normalised when asked and the
// quick check cannot clear them.
inline int utf8_to_codepoints(const uint8_t *s, size_t len, malloced<uint32_t> *out, size_t *n,
                              bool nfc) {
  // The allocating form writes the code point count to *n; invalid UTF-8 yields null.
  malloced<uint32_t> cps(u8_to_u32(s, len, nullptr, n));
  if (!cps) return unistring_failure(KAVO_ENCODING_ERROR);
  // Normalisation is skipped only when the quick check returns 1, which means the text is already
  // in NFC.
  if (nfc && nfc_quick_check(cps.get(), *n) == 0) {
    size_t m = 0;
    malloced<uint32_t> norm(u32_normalize(UNINORM_NFC, cps.get(), *n, nullptr, &m));
    // The unnormalised buffer is freed before the result is tested, so on failure *out is left
    // untouched.
    cps.reset();
    if (!norm) return unistring_failure(KAVO_NFC);
    cps = std::move(norm);
    *n = m;
  }
  *out = std::move(cps);
  return KAVO_OK;
}

// UTS #46 preprocessing: map, normalise, check every label (last failure
// wins), and hand back the domain as UTF-8.
inline int tr46(const uint8_t *domain, std::string *out, int flags) {
  const bool transitional = (flags & KAVO_TRANSITIONAL) != 0;
  const bool std3 = (flags & KAVO_USE_STD3_ASCII_RULES) != 0;
  size_t n = 0;
  // The terminating zero is converted too, so both loops below can stop on it.
  malloced<uint32_t> in(u8_to_u32(domain, u8_strlen(domain) + 1, nullptr, &n));
  if (!in) return unistring_failure(KAVO_ENCODING_ERROR);

  enum { keep, replace, drop };
  // The first matching status wins, and any status not listed falls through to replace.
  auto action = [&](const tr46_entry &e) {
    if (_kavo_tr46_is(&e, TR46_VALID)) return keep;
    if (_kavo_tr46_is(&e, TR46_MAPPED)) return replace;
    if (_kavo_tr46_is(&e, TR46_IGNORED)) return drop;
    if (_kavo_tr46_is(&e, TR46_DEVIATION)) return transitional ? replace : keep;
    if (_kavo_tr46_is(&e, TR46_STD3_VALID)) return keep;
    return replace;  // TR46_STD3_MAPPED
  };
  // UTS #46 section 4 step 1: under the STD3 rules the two STD3 statuses are
  // disallowed.
  auto disallowed = [&](const tr46_entry &e) {
    return _kavo_tr46_is(&e, TR46_DISALLOWED) ||
           (std3 && (_kavo_tr46_is(&e, TR46_STD3_VALID) || _kavo_tr46_is(&e, TR46_STD3_MAPPED)));
  };

  // The first pass sizes the output: a kept code point counts 1, a replaced one counts its
  // map_count, and a dropped one counts 0. For example, "Ab" gives 1 for mapped 'A' plus 1 for
  // valid 'b', so m = 2.
  size_t m = 0;
  for (size_t i = 0; in.get()[i] != 0; ++i) {
    tr46_entry e;
    // The lookup's return value is ignored, and e is used as filled in.
    _kavo_tr46_lookup(in.get()[i], &e);
    if (disallowed(e)) return KAVO_DISALLOWED;
    int a = action(e);
    m += a == keep ? 1 : a == replace ? e.map_count : 0;
  }
  // The size cap is tested on the mapped count before anything is allocated.
  if (m >= 255) return KAVO_TOO_BIG_DOMAIN;

  malloced<uint32_t> mapped(static_cast<uint32_t *>(std::malloc((m + 1) * sizeof(uint32_t))));
  if (!mapped) return KAVO_MALLOC;
  size_t w = 0;
  for (size_t i = 0; in.get()[i] != 0; ++i) {
    tr46_entry e;
    _kavo_tr46_lookup(in.get()[i], &e);
    int a = action(e);
    if (a == keep) mapped.get()[w++] = in.get()[i];
    // w advances by the count that _kavo_tr46_expand returns, so the sizing pass must agree with
    // it for the terminator at m to follow the last code point.
    if (a == replace) w += _kavo_tr46_expand(mapped.get() + w, &e);
  }
  in.reset();
  mapped.get()[m] = 0;

  size_t nn = 0;
  // Normalising m + 1 code points carries the terminator through, so nn includes it and the split
  // loop below can stop on the zero.
  malloced<uint32_t> nfc(u32_normalize(UNINORM_NFC, mapped.get(), m + 1, nullptr, &nn));
  mapped.reset();
  if (!nfc) return unistring_failure(KAVO_ENCODING_ERROR);

  const uint32_t *s = nfc.get();
  // When the STD3 rules are off, the label checks accept the STD3 statuses.
  const int lenient = std3 ? 0 : CHECK_STD3_LENIENT;
  int err = 0;
  size_t i = 0;
  // Empty labels are checked too: "a..b" passes an empty middle label to check_label. After a
  // final dot, i lands on the terminator, so no empty last label is checked.
  while (s[i] != 0) {
    size_t e = i;
    while (s[e] != 0 && s[e] != '.') ++e;
    const uint32_t *label = s + i;
    const size_t len = e - i;
    int rc;
    // The prefix is matched in lowercase only, as it stands after the mapping step.
    if (len >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-') {
      size_t bl = 0;
      malloced<uint8_t> bytes(u32_to_u8(label + 4, len - 4, nullptr, &bl));
      if (!bytes) return unistring_failure(KAVO_ENCODING_ERROR);
      // A decoded label may hold at most 63 code points; dn goes in as the capacity and comes back
      // as the count.
      uint32_t decoded[63];
      size_t dn = 63;
      rc = punycode_decode(bl, reinterpret_cast<const char *>(bytes.get()), &dn, decoded);
      // A decoding failure returns at once, while check failures only record their code and the
      // loop moves on to the next label.
      if (rc != KAVO_OK) return rc;
      // A decoded A-label is always checked nontransitionally, whatever the transitional flag
      // says.
      rc = check_label(0x000F | CHECK_TR46_NONTRANSITIONAL | lenient, decoded, dn);
    } else {
      rc = check_label(
          0x000F | (transitional ? CHECK_TR46_TRANSITIONAL : CHECK_TR46_NONTRANSITIONAL) | lenient,
          label, len);
    }
    // A later failing label overwrites the code of an earlier one, so the last failure is the one
    // returned.
    if (rc != KAVO_OK) err = rc;
    i = s[e] == '.' ? e + 1 : e;
  }
  // With a null out, only the result of the checks is returned.
  if (err != KAVO_OK || out == nullptr) return err;
  size_t bl = 0;
  // nn counts the terminator, so the UTF-8 result is zero-terminated and can be assigned as a C
  // string.
  malloced<uint8_t> result(u32_to_u8(s, nn, nullptr, &bl));
  if (!result) return unistring_failure(KAVO_ENCODING_ERROR);
  *out = reinterpret_cast<const char *>(result.get());
  return KAVO_OK;
}

// The conversion of one UTF-8 label to ASCII.
inline int label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                          int flags) {
  const uint8_t *label = src;
  size_t label_len = len;
  bool is_alabel = false;
  malloced<uint8_t> utf8;
  // An all-ASCII label is copied through unchanged, case included, unless it begins with a
  // lowercase "xn--" and the round trip is enabled.
  if (_kavo_all_ascii(src, len)) {
    if ((flags & KAVO_NO_ALABEL_ROUNDTRIP) || len < 4 || std::memcmp(src, "xn--", 4) != 0) {
      // The 63-byte limit is tested here only for the copied label; encoded output is bounded by
      // the capacity in *dstlen.
      if (len > 63) return KAVO_TOO_BIG_LABEL;
      std::memcpy(dst, src, len);
      *dstlen = len;
      return KAVO_OK;
    }
    // An A-label is decoded and converted back to UTF-8, then takes the same path as a U-label;
    // is_alabel marks it for the final comparison against src.
    uint32_t decoded[63];
    size_t dn = 63;
    if (int rc = punycode_decode(len - 4, reinterpret_cast<const char *>(src) + 4, &dn,
                                       decoded);
        rc != KAVO_OK)
      return rc;
    size_t ul = 0;
    utf8.reset(u32_to_u8(decoded, dn, nullptr, &ul));
    if (!utf8) return unistring_failure(KAVO_ENCODING_ERROR);
    label = utf8.get();
    label_len = ul;
    is_alabel = true;
  }
  malloced<uint32_t> cps;
  size_t n = 0;
  if (int rc = utf8_to_codepoints(label, label_len, &cps, &n, (flags & KAVO_NORMALIZE_NFC) != 0);
      rc != KAVO_OK)
    return rc;
  // With KAVO_TRANSITIONAL set, the label checks are skipped entirely.
  if (!(flags & KAVO_TRANSITIONAL)) {
    int checks = 0x0D5B | ((flags & KAVO_NONTRANSITIONAL) ? 0x2000 : 0) |
                 ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : 0x4000);
    if (int rc = check_label(checks, cps.get(), n); rc != KAVO_OK) return rc;
  }
  std::memcpy(dst, "xn--", 4);
  // pl starts as the room left after the prefix (59 for the 63-byte buffer that lookup passes) and
  // comes back as the encoded length.
  size_t pl = *dstlen - 4;
  if (int rc = punycode_encode(n, cps.get(), &pl, reinterpret_cast<char *>(dst) + 4);
      rc != KAVO_OK)
    return rc;
  *dstlen = pl + 4;
  // The re-encoded A-label must match the input byte for byte, folding only ASCII uppercase: input
  // "xn--ABC" would match an encoding "xn--abc". dst keeps the re-encoded form.
  if (is_alabel) {
    if (*dstlen != len) return KAVO_ALABEL_ROUNDTRIP_FAILED;
    for (size_t i = 0; i < len; ++i) {
      auto fold = [](uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
      if (fold(dst[i]) != fold(src[i])) return KAVO_ALABEL_ROUNDTRIP_FAILED;
    }
    return KAVO_OK;
  }
  // With the round trip disabled, a U-label's encoding is not decoded back.
  if (flags & KAVO_NO_ALABEL_ROUNDTRIP) return KAVO_OK;
  uint32_t back[63];
  size_t bn = 63;
  // The encoding must decode back to exactly the same count and sequence of code points.
  if (punycode_decode(pl, reinterpret_cast<const char *>(dst) + 4, &bn, back) != KAVO_OK ||
      bn != n || u32_cmp(back, cps.get(), n) != 0)
    return KAVO_ALABEL_ROUNDTRIP_FAILED;
  return KAVO_OK;
}

// The whole lookup.
inline int lookup(const uint8_t *src, std::string *out, int flags) {
  // A null src succeeds without touching out.
  if (src == nullptr) return KAVO_OK;
  // flags is passed by address, so the value used below is whatever check_flags left in it.
  if (check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  std::string mapped;
  const uint8_t *p = src;
  if (!(flags & KAVO_NO_TR46)) {
    if (int rc = tr46(src, &mapped, flags); rc != KAVO_OK) return rc;
    // p points into mapped, which stays alive until the end of the function.
    p = reinterpret_cast<const uint8_t *>(mapped.c_str());
  }
  // Holds at most 254 name bytes plus the terminator.
  uint8_t buf[256];
  size_t len = 0;
  for (;;) {
    const uint8_t *e = p;
    while (*e != 0 && *e != '.') ++e;
    uint8_t label[63];
    size_t n = 63;
    if (int rc = label_to_ascii(p, static_cast<size_t>(e - p), label, &n, flags); rc != KAVO_OK)
      return rc;
    // The cap is 253 bytes, or 254 only for the empty label after a final dot. A 253-byte name
    // plus "." passes: the dot brings len to 254, and the empty last label adds 0. An empty input
    // yields "".
    if (len + n > ((n == 0 && *e == 0) ? 254u : 253u)) return KAVO_TOO_BIG_DOMAIN;
    std::memcpy(buf + len, label, n);
    len += n;
    // A dot follows each label except the last, and buf stays zero-terminated after each pass.
    if (*e == '.') buf[len++] = '.';
    buf[len] = 0;
    if (*e == 0) break;
    p = e + 1;
  }
  if (out != nullptr) out->assign(reinterpret_cast<const char *>(buf), len);
  return KAVO_OK;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

// kavo_to_unicode_8z4z step by step: each label with "xn--" in any case of
// the letters decoded, every other label converted from UTF-8 and counted.
inline int to_unicode_codepoints(const char *input, std::u32string *out) {
  std::u32string name;
  const char *p = input;
  while (*p != 0) {
    const char *e = p;
    while (*e != 0 && *e != '.') ++e;
    const auto len = static_cast<size_t>(e - p);
    std::u32string label;
    // Unlike the lookup, this matches the prefix in any case of its letters.
    if (len >= 4 && (p[0] == 'x' || p[0] == 'X') && (p[1] == 'n' || p[1] == 'N') && p[2] == '-' &&
        p[3] == '-') {
      uint32_t decoded[63];
      size_t n = 63;
      if (int rc = punycode_decode(len - 4, p + 4, &n, decoded); rc != KAVO_OK) return rc;
      label.assign(decoded, decoded + n);
    } else {
      size_t n = 0;
      malloced<uint32_t> cps(u8_to_u32(reinterpret_cast<const uint8_t *>(p), len, nullptr, &n));
      if (!cps) return unistring_failure(KAVO_ENCODING_ERROR);
      // Here the 63 limit counts code points, not bytes.
      if (n > 63) return KAVO_TOO_BIG_LABEL;
      label.assign(cps.get(), cps.get() + n);
    }
    const bool dot = *e == '.';
    // The whole name is capped at 255 code points, dots included.
    if (name.size() + label.size() + (dot ? 1 : 0) > 255) return KAVO_TOO_BIG_DOMAIN;
    name += label;
    if (dot) {
      name += U'.';
      ++e;
    }
    p = e;
  }
  *out = name;
  return KAVO_OK;
}

// kavo_to_unicode_8z8z: the code points, then UTF-8.
inline int to_unicode_utf8(const char *input, std::string *out) {
  std::u32string name;
  if (int rc = to_unicode_codepoints(input, &name); rc != KAVO_OK) return rc;
  size_t n = 0;
  // name.size() + 1 takes in the terminator that c_str() provides, so the UTF-8 result is
  // zero-terminated.
  malloced<uint8_t> u8(u32_to_u8(reinterpret_cast<const uint32_t *>(name.c_str()),
                                 name.size() + 1, nullptr, &n));
  if (!u8) return unistring_failure(KAVO_ENCODING_ERROR);
  *out = reinterpret_cast<const char *>(u8.get());
  return KAVO_OK;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

// kavo_register_u8 step by step, the A-label registered again through a
// nested call on its decoded UTF-8 form.
inline int register_label(const char *ulabel, const char *alabel, std::string *out, int flags) {
  // With both labels null, the call succeeds and leaves out untouched.
  if (alabel == nullptr && ulabel == nullptr) return KAVO_OK;
  if (alabel != nullptr) {
    const size_t len = std::strlen(alabel);
    if (len > 63) return KAVO_TOO_BIG_LABEL;
    // The bare "xn--" is rejected by len <= 4, and the prefix must be lowercase.
    if (len <= 4 || std::memcmp(alabel, "xn--", 4) != 0) return KAVO_INVALID_ALABEL;
    if (!_kavo_all_ascii(reinterpret_cast<const uint8_t *>(alabel), len))
      return KAVO_INVALID_ALABEL;
    uint32_t decoded[252];
    size_t n = 252;
    if (int rc = punycode_decode(len - 4, alabel + 4, &n, decoded); rc != KAVO_OK) return rc;
    size_t ul = 0;
    malloced<uint8_t> u8(u32_to_u8(decoded, n, nullptr, &ul));
    if (!u8) return unistring_failure(KAVO_ENCODING_ERROR);
    const std::string unicode(reinterpret_cast<const char *>(u8.get()), ul);
    // The given U-label must equal the decoded UTF-8 byte for byte, with no normalisation.
    if (ulabel != nullptr && unicode != ulabel) return KAVO_UALABEL_MISMATCH;
    std::string again;
    // The nested call runs with flags 0 and therefore without NFC. Its result must equal alabel
    // byte for byte, so any difference in case or form fails.
    if (int rc = register_label(unicode.c_str(), nullptr, &again, 0); rc != KAVO_OK) return rc;
    if (again != alabel) return KAVO_UALABEL_MISMATCH;
    *out = alabel;
    return KAVO_OK;
  }
  const size_t len = u8_strlen(reinterpret_cast<const uint8_t *>(ulabel));
  // An all-ASCII U-label of up to 63 bytes is returned as it is, with no checks.
  if (_kavo_all_ascii(reinterpret_cast<const uint8_t *>(ulabel), len)) {
    if (len > 63) return KAVO_TOO_BIG_LABEL;
    *out = ulabel;
    return KAVO_OK;
  }
  malloced<uint32_t> cps;
  size_t n = 0;
  if (int rc = utf8_to_codepoints(reinterpret_cast<const uint8_t *>(ulabel), len, &cps, &n,
                                  (flags & KAVO_NORMALIZE_NFC) != 0);
      rc != KAVO_OK)
    return rc;
  if (int rc = check_label(0x0E5F, cps.get(), n); rc != KAVO_OK) return rc;
  // The prefix plus at most 59 encoded bytes keeps the A-label within 63 bytes.
  char buf[64] = "xn--";
  size_t pl = 59;
  if (int rc = punycode_encode(n, cps.get(), &pl, buf + 4); rc != KAVO_OK) return rc;
  *out = std::string(buf, 4 + pl);
  return KAVO_OK;
}

// ---------------------------------------------------------------------------
// Generated names
// ---------------------------------------------------------------------------

// Pieces that names are made of: plain ASCII, case, hyphens and underscores,
// letters of many scripts, combining marks, joiners, characters that UTS #46
// maps, drops, turns into dots or spaces, or forbids, and A-labels good and
// bad.
inline const std::vector<std::u32string> &name_pieces(bool with_alabels) {
  // Picks are uniform over entries, so the repeated "-" makes a single hyphen twice as likely.
  static const std::vector<std::u32string> plain = {
      U"a", U"b", U"z", U"e", U"x", U"n", U"q", U"0", U"7", U"-", U"-", U"--", U"_", U"A", U"Z",
      U"E", U" ", U"$", U"abc", U"example", U"www", U"com",
      U"\u00E4", U"\u00FC", U"\u00F1", U"\u00E9", U"\u00E5", U"\u00DF", U"\u00C4", U"\u00DC",
      U"\u0130", U"\u1E9E", U"\u03C2", U"\u03C3", U"\u03A3", U"\u03B1", U"\u0440", U"\u0444",
      U"\u0420", U"\u4ED6", U"\u4EEC", U"\u4E2D", U"\u6587", U"\u30C9", U"\uAC00",
      U"\u1100\u1161", U"\u0627", U"\u0644", U"\u0628", U"\u0660", U"\u06F0", U"\u0661",
      U"\u05E9", U"\u05DD", U"\u0915", U"\u094D", U"\u200D", U"\u200C", U"\u0301", U"\u0308",
      U"\u030A", U"\u0316", U"\u0305", U"\u00B7", U"\u0375", U"\u30FB", U"\u00AD", U"\uFE0F",
      U"\u3002", U"\uFF0E", U"\uFF61", U"\uFF21", U"\uFF58", U"\u00A0", U"\u00A8", U"\u02DC",
      U"\u2474", U"\u2260", U"\u00BA", U"\uFB01", U"\u32FF", U"\u212B", U"\u2126", U"\u0378",
      U"\uFFFD", U"\u2488", U"\u19DA", U"\u0640", U"\u1B44", U"\u0488", U"\U0001F600",
      U"\U0001E900", U"\U00011930", U"\u0DCA", U"\u0F0B", U"\u2F00", U"\u3400", U"\uFDFA"};
  static const std::vector<std::u32string> with = [] {
    std::vector<std::u32string> v = plain;
    for (const char32_t *s : {U"xn--bcher-kva", U"xn--zca", U"xn--wca", U"xn--te_", U"xn--ab-miv",
                              U"xn--", U"xn---", U"xn--tda", U"xn--_-eha", U"XN--ZCA",
                              U"xn--p1ai", U"xn--nnqt1l", U"xn--1-qic9a", U"xn--d9juau41awczczp",
                              U"xn--9999z", U"xn--9z9b", U"xn--r49b", U"Xn--a"})
      v.emplace_back(s);
    return v;
  }();
  return with_alabels ? with : plain;
}

// A name of one to four labels, each of up to max_pieces pieces; sometimes an
// empty label, a final dot, or a long label.
inline std::u32string random_name(std::mt19937 &rng, bool with_alabels, int max_pieces = 6) {
  const auto &pieces = name_pieces(with_alabels);
  // Returns a uniform index in [0, n - 1]; n must be at least 1.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::u32string name;
  const size_t labels = 1 + pick(4);
  for (size_t l = 0; l < labels; ++l) {
    if (l > 0) name += U'.';
    // One kind in 20 gives an empty label, one in 20 a long label, and the rest give labels made
    // of pieces.
    const size_t kind = pick(20);
    if (kind == 0) continue;  // empty label
    if (kind == 1) {          // long: around the 63-byte limit
      // 55 to 69 code points, each U+00F1 (two UTF-8 bytes) with chance 1/3, so byte lengths fall
      // on both sides of 63. For example, 60 code points with 10 of them U+00F1 make 70 bytes.
      const size_t len = 55 + pick(15);
      for (size_t i = 0; i < len; ++i) name += static_cast<char32_t>(pick(3) == 0 ? 0xF1 : 'a' + pick(26));
      continue;
    }
    // max_pieces must be at least 1, or pick would be asked for a range of zero.
    const size_t count = 1 + pick(static_cast<size_t>(max_pieces));
    for (size_t i = 0; i < count; ++i) name += pieces[pick(pieces.size())];
  }
  // One name in 10 gains a final dot, which after an empty last label gives "..".
  if (pick(10) == 0) name += U'.';
  return name;
}

}  // namespace reference

#endif
