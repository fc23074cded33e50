// The lookup done the plain way, step by step, for the tests to hold the
// library's lookup against: UTS #46 processing into a new UTF-8 string, then
// each label of it converted from UTF-8 on its own, with every conversion and
// check that the library proves unnecessary still done. And a generator of
// domain names for those comparisons and for the round-trip property.
#ifndef KAVO_LOOKUP_REFERENCE_H
#define KAVO_LOOKUP_REFERENCE_H

#include <uninorm.h>
#include <unistr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "internal.h"

namespace reference {

struct free_deleter {
  void operator()(void *p) const { std::free(p); }
};
template <class T>
using malloced = std::unique_ptr<T, free_deleter>;

inline int conversion_failure(int otherwise) { return errno == ENOMEM ? KAVO_MALLOC : otherwise; }

// UTS #46 preprocessing: map, normalise, check every label (last failure
// wins), and hand back the domain as UTF-8.
inline int tr46(const uint8_t *domain, std::string *out, int flags) {
  const bool transitional = (flags & KAVO_TRANSITIONAL) != 0;
  const bool std3 = (flags & KAVO_USE_STD3_ASCII_RULES) != 0;
  size_t n = 0;
  malloced<uint32_t> in(u8_to_u32(domain, u8_strlen(domain) + 1, nullptr, &n));
  if (!in) return conversion_failure(KAVO_ENCODING_ERROR);

  enum { keep, replace, drop };
  auto action = [&](const tr46_entry &e) {
    if (_kavo_tr46_is(&e, TR46_VALID)) return keep;
    if (_kavo_tr46_is(&e, TR46_MAPPED)) return replace;
    if (_kavo_tr46_is(&e, TR46_IGNORED)) return drop;
    if (_kavo_tr46_is(&e, TR46_DEVIATION)) return transitional ? replace : keep;
    if (_kavo_tr46_is(&e, TR46_STD3_VALID)) return std3 ? drop : keep;
    return std3 ? drop : replace;  // TR46_STD3_MAPPED
  };

  size_t m = 0;
  for (size_t i = 0; in.get()[i] != 0; ++i) {
    tr46_entry e;
    _kavo_tr46_lookup(in.get()[i], &e);
    if (_kavo_tr46_is(&e, TR46_DISALLOWED)) return KAVO_DISALLOWED;
    int a = action(e);
    m += a == keep ? 1 : a == replace ? e.map_count : 0;
  }
  if (m >= 255) return KAVO_TOO_BIG_DOMAIN;

  malloced<uint32_t> mapped(static_cast<uint32_t *>(std::malloc((m + 1) * sizeof(uint32_t))));
  if (!mapped) return KAVO_MALLOC;
  size_t w = 0;
  for (size_t i = 0; in.get()[i] != 0; ++i) {
    tr46_entry e;
    _kavo_tr46_lookup(in.get()[i], &e);
    int a = action(e);
    if (a == keep) mapped.get()[w++] = in.get()[i];
    if (a == replace) w += _kavo_tr46_expand(mapped.get() + w, &e);
  }
  in.reset();
  mapped.get()[m] = 0;

  size_t nn = 0;
  malloced<uint32_t> nfc(u32_normalize(UNINORM_NFC, mapped.get(), m + 1, nullptr, &nn));
  mapped.reset();
  if (!nfc) return conversion_failure(KAVO_ENCODING_ERROR);

  const uint32_t *s = nfc.get();
  const int lenient = std3 ? 0 : CHECK_STD3_LENIENT;
  int err = 0;
  size_t i = 0;
  while (s[i] != 0) {
    size_t e = i;
    while (s[e] != 0 && s[e] != '.') ++e;
    const uint32_t *label = s + i;
    const size_t len = e - i;
    int rc;
    if (len >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-') {
      size_t bl = 0;
      malloced<uint8_t> bytes(u32_to_u8(label + 4, len - 4, nullptr, &bl));
      if (!bytes) return conversion_failure(KAVO_ENCODING_ERROR);
      uint32_t decoded[63];
      size_t dn = 63;
      rc = _kavo_punycode_decode(bl, reinterpret_cast<const char *>(bytes.get()), &dn, decoded);
      if (rc != KAVO_OK) return rc;
      rc = _kavo_check_label(0x000F | CHECK_TR46_NONTRANSITIONAL | lenient, decoded, dn);
    } else {
      rc = _kavo_check_label(
          0x000F | (transitional ? CHECK_TR46_TRANSITIONAL : CHECK_TR46_NONTRANSITIONAL) | lenient,
          label, len);
    }
    if (rc != KAVO_OK) err = rc;
    i = s[e] == '.' ? e + 1 : e;
  }
  if (err != KAVO_OK || out == nullptr) return err;
  size_t bl = 0;
  malloced<uint8_t> result(u32_to_u8(s, nn, nullptr, &bl));
  if (!result) return conversion_failure(KAVO_ENCODING_ERROR);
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
  if (_kavo_all_ascii(src, len)) {
    if ((flags & KAVO_NO_ALABEL_ROUNDTRIP) || len < 4 || std::memcmp(src, "xn--", 4) != 0) {
      if (len > 63) return KAVO_TOO_BIG_LABEL;
      std::memcpy(dst, src, len);
      *dstlen = len;
      return KAVO_OK;
    }
    uint32_t decoded[63];
    size_t dn = 63;
    if (int rc = _kavo_punycode_decode(len - 4, reinterpret_cast<const char *>(src) + 4, &dn,
                                       decoded);
        rc != KAVO_OK)
      return rc;
    size_t ul = 0;
    utf8.reset(u32_to_u8(decoded, dn, nullptr, &ul));
    if (!utf8) return conversion_failure(KAVO_ENCODING_ERROR);
    label = utf8.get();
    label_len = ul;
    is_alabel = true;
  }
  uint32_t *raw = nullptr;
  size_t n = 0;
  if (int rc = _kavo_utf8_to_codepoints(label, label_len, &raw, &n, flags & KAVO_NORMALIZE_NFC);
      rc != KAVO_OK)
    return rc;
  malloced<uint32_t> cps(raw);
  if (!(flags & KAVO_TRANSITIONAL)) {
    int checks = 0x0D5B | ((flags & KAVO_NONTRANSITIONAL) ? 0x2000 : 0) |
                 ((flags & KAVO_USE_STD3_ASCII_RULES) ? 0 : 0x4000);
    if (int rc = _kavo_check_label(checks, cps.get(), n); rc != KAVO_OK) return rc;
  }
  std::memcpy(dst, "xn--", 4);
  size_t pl = *dstlen - 4;
  if (int rc = _kavo_punycode_encode(n, cps.get(), &pl, reinterpret_cast<char *>(dst) + 4);
      rc != KAVO_OK)
    return rc;
  *dstlen = pl + 4;
  if (is_alabel) {
    if (*dstlen != len) return KAVO_ALABEL_ROUNDTRIP_FAILED;
    for (size_t i = 0; i < len; ++i) {
      auto fold = [](uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
      if (fold(dst[i]) != fold(src[i])) return KAVO_ALABEL_ROUNDTRIP_FAILED;
    }
    return KAVO_OK;
  }
  if (flags & KAVO_NO_ALABEL_ROUNDTRIP) return KAVO_OK;
  uint32_t back[63];
  size_t bn = 63;
  if (_kavo_punycode_decode(pl, reinterpret_cast<const char *>(dst) + 4, &bn, back) != KAVO_OK ||
      bn != n || u32_cmp(back, cps.get(), n) != 0)
    return KAVO_ALABEL_ROUNDTRIP_FAILED;
  return KAVO_OK;
}

// The whole lookup.
inline int lookup(const uint8_t *src, std::string *out, int flags) {
  if (src == nullptr) return KAVO_OK;
  if (_kavo_check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  std::string mapped;
  const uint8_t *p = src;
  if (!(flags & KAVO_NO_TR46)) {
    if (int rc = tr46(src, &mapped, flags); rc != KAVO_OK) return rc;
    p = reinterpret_cast<const uint8_t *>(mapped.c_str());
  }
  uint8_t buf[256];
  size_t len = 0;
  for (;;) {
    const uint8_t *e = p;
    while (*e != 0 && *e != '.') ++e;
    uint8_t label[63];
    size_t n = 63;
    if (int rc = label_to_ascii(p, static_cast<size_t>(e - p), label, &n, flags); rc != KAVO_OK)
      return rc;
    if (len + n > ((n == 0 && *e == 0) ? 254u : 253u)) return KAVO_TOO_BIG_DOMAIN;
    std::memcpy(buf + len, label, n);
    len += n;
    if (*e == '.') buf[len++] = '.';
    buf[len] = 0;
    if (*e == 0) break;
    p = e + 1;
  }
  if (out != nullptr) out->assign(reinterpret_cast<const char *>(buf), len);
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
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::u32string name;
  const size_t labels = 1 + pick(4);
  for (size_t l = 0; l < labels; ++l) {
    if (l > 0) name += U'.';
    const size_t kind = pick(20);
    if (kind == 0) continue;  // empty label
    if (kind == 1) {          // long: around the 63-byte limit
      const size_t len = 55 + pick(15);
      for (size_t i = 0; i < len; ++i) name += static_cast<char32_t>(pick(3) == 0 ? 0xF1 : 'a' + pick(26));
      continue;
    }
    const size_t count = 1 + pick(static_cast<size_t>(max_pieces));
    for (size_t i = 0; i < count; ++i) name += pieces[pick(pieces.size())];
  }
  if (pick(10) == 0) name += U'.';
  return name;
}

}  // namespace reference

#endif
