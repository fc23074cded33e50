// Domain lookup (RFC 5891 section 5, with UTS #46 processing in front): each
// form of a name through the walk over its labels, and the entry points.
#include "lookup.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "bidi.h"
#include "label_syntax.h"
#include "label_to_ascii.h"
#include "utf8.h"
#include "output.h"
#include "tr46.h"
#include "walk.h"

namespace kavo::internal {

namespace {

// The label conversion of a label of bytes or of code points.
int convert_label(std::span<const uint8_t> label, const tr46_label *, uint8_t *dst,
                  size_t *dstlen, options o) {
  return label_to_ascii(label.data(), label.size(), dst, dstlen, o);
}
int convert_label(std::span<const uint32_t> label, const tr46_label *tr46, uint8_t *dst,
                  size_t *dstlen, options o) {
  return codepoint_label_to_ascii(label, tr46, dst, dstlen, o);
}

// The steps of the walk for a name held as units: without UTS #46 the
// caller's UTF-8 bytes or code points, with it the mapped and normalised
// domain. Each label is validated when UTS #46 runs, converted, and joined
// to the name in buf. Made for UTS #46 alone (alone, which converts labels
// its own way and holds the whole name to CheckBidi) apart from the other
// modes, whose labels then pay for no test of it.
template <class Char, bool alone>
struct lookup_steps {
  using failure = int;
  struct scratch {
    // What UTS #46 validation found of this label (in tr46 below), when it
    // ran on it.
    const tr46_label *tr46 = nullptr;
    // UTS #46 alone: an ASCII label (or an A-label that decodes to ASCII)
    // is its own conversion, copied straight from there; any other label is
    // converted in place, at the end of the name.
    std::span<const uint32_t> same;
    bool in_place = false;
    ascii_label_buffer out;
  };

  std::span<const Char> name;
  options o;
  domain_buffer &buf;
  size_t len = 0;
  bool bidi_domain = false;  // some label holds a right-to-left character
  // The findings of the label being converted: validation and conversion
  // of one label follow each other.
  tr46_label tr46;

  // Not made from a braced list, which would clear the label buffers for
  // every name.
  lookup_steps(std::span<const Char> name_, options o_, domain_buffer &buf_) noexcept
      : name(name_), o(o_), buf(buf_) {}

  std::span<const Char> label(const label_place &p) const {
    return name.subspan(p.start, p.end - p.start);
  }
  size_t end_of(size_t start) const { return end_at_dot(name, start); }
  bool validate(const label_place &p, scratch &s, int &f) {
    if constexpr (std::is_same_v<Char, uint32_t>) {
      s.tr46 = &tr46;
      if (int rc = validate_label(label(p), o, &tr46); rc != KAVO_OK) {
        f = rc;
        return false;
      }
      f = tr46.check;
      if constexpr (alone) bidi_domain |= tr46.rtl;
    }
    return true;
  }
  int convert(const label_place &p, scratch &s, size_t *n) {
    if constexpr (alone && std::is_same_v<Char, uint32_t>) return convert_uts46(p, s, n);
    // (No findings for the empty label after a final dot: it converts to
    // nothing all the same.)
    *n = s.out.size();
    return convert_label(label(p), s.tr46, s.out.data(), n, o);
  }
  // UTS #46 section 4.2 step 2: a label that is ASCII after processing
  // stays as it is (within 63 bytes when the DNS lengths are tested); any
  // other becomes an A-label.
  int convert_uts46(const label_place &p, scratch &s, size_t *n) {
    const bool alabel = s.tr46 != nullptr && s.tr46->alabel;
    const std::span<const uint32_t> processed =
        alabel ? s.tr46->decoded_view() : std::span<const uint32_t>(label(p));
    // An A-label that the decoder found to be what the encoder writes for a
    // non-ASCII label re-encodes to itself (the mapped label is in lower
    // case): it is its own conversion.
    const bool itself = alabel && s.tr46->canonical && !all_ascii(processed);
    if (itself || all_ascii(processed)) {
      s.same = itself ? std::span<const uint32_t>(label(p)) : processed;
      *n = s.same.size();
      return !o.dns_lengths() || label_fits(*n) ? KAVO_OK : KAVO_TOO_BIG_LABEL;
    }
    // The walk admits the label only when the name has room for it: it is
    // written where it goes, in the room the name has (which holds every
    // label that fits the DNS) or, when that is too small, in room for the
    // longest label.
    s.in_place = true;
    const size_t room = buf.capacity() - std::min(buf.capacity(), len + 2);
    *n = room;
    const int rc = uts46_label_to_ascii(processed, buf.data() + len, n, o);
    if (rc != KAVO_PUNYCODE_BIG_OUTPUT || room >= sizeof(long_label_buffer)) return rc;
    if (int grown = buf.reserve(len + sizeof(long_label_buffer) + 2); grown != KAVO_OK)
      return grown;
    *n = sizeof(long_label_buffer);
    return uts46_label_to_ascii(processed, buf.data() + len, n, o);
  }
  int append(const label_place &p, const scratch &s, size_t n) {
    if (int rc = buf.reserve(len + n + 2); rc != KAVO_OK) return rc;
    if (alone && !s.same.empty())
      std::transform(s.same.begin(), s.same.end(), buf.data() + len,
                     [](uint32_t c) { return static_cast<uint8_t>(c); });
    else if (!alone || !s.in_place)
      std::memcpy(buf.data() + len, s.out.data(), n);
    len += n;
    if (!p.last) buf[len++] = '.';
    return KAVO_OK;
  }
  // UTS #46 alone, CheckBidi: once the name is a Bidi domain name, every
  // label (an A-label decoded) is held to RFC 5893 section 2.
  int after_labels() {
    if constexpr (alone && std::is_same_v<Char, uint32_t>) {
      if (bidi_domain) return check_bidi_domain(name, o);
    }
    return KAVO_OK;
  }
  static int failed(const label_place &, int code) { return code; }
};

template <class Char, bool alone>
int walk_name(std::span<const Char> name, domain_buffer *buf, size_t *len, options o) {
  lookup_steps<Char, alone> steps(name, o, *buf);
  const int rc = walk_labels(name.size(), o, steps, len);
  if (buf->reserve(steps.len + 1) == KAVO_OK) (*buf)[steps.len] = 0;
  return rc;
}
// (Only a name of code points is looked up by UTS #46 alone: it is mapped.)
int lookup_name(std::span<const uint32_t> name, domain_buffer *buf, size_t *len, options o) {
  return o.uts46_only() ? walk_name<uint32_t, true>(name, buf, len, o)
                        : walk_name<uint32_t, false>(name, buf, len, o);
}
int lookup_name(std::span<const uint8_t> name, domain_buffer *buf, size_t *len, options o) {
  return walk_name<uint8_t, false>(name, buf, len, o);
}

// The lookup of a name that holds non-ASCII bytes, under UTS #46. Out of
// line, as is the lookup without UTS #46: the way of ASCII names through
// lookup_into then sets up no working storage of theirs.
[[gnu::noinline]] int lookup_mapped_utf8(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         options o) {
  tr46_domain d;
  if (int rc = map_domain(src, &d, o); rc != KAVO_OK) return rc;
  return lookup_name(std::span<const uint32_t>(d.cps, d.len), buf, len, o);
}

[[gnu::noinline]] int lookup_utf8_labels(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         options o) {
  return lookup_name(std::span(src, std::strlen(reinterpret_cast<const char *>(src))), buf, len, o);
}

}  // namespace

int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, options o) noexcept {
  if (!o.uts46()) return lookup_utf8_labels(src, buf, len, o);
  if (int rc; lookup_ascii_name(src, buf, len, o, &rc)) return rc;
  return lookup_mapped_utf8(src, buf, len, o);
}

int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           options o) noexcept {
  if (!o.uts46()) return lookup_name(src, buf, len, o);
  tr46_domain d;
  if (int rc = map_domain(src, &d, o); rc != KAVO_OK) return rc;
  return lookup_name(std::span<const uint32_t>(d.cps, d.len), buf, len, o);
}

}  // namespace kavo::internal

using namespace kavo::internal;

// The lookup into the caller's buffer: the same conversion as kavo_lookup_u8,
// then a copy instead of an allocation.
extern "C" int kavo_lookup_u8_buf(const uint8_t *src, uint8_t *dst, size_t dstlen,
                                  int flags) noexcept {
  if (src == nullptr) {
    if (dst != nullptr && dstlen > 0) dst[0] = 0;
    return KAVO_OK;
  }
  options o;
  if (resolve_options(flags, &o) != KAVO_OK) return KAVO_INVALID_FLAGS;
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_into(src, &buf, &len, o); rc != KAVO_OK) return rc;
  if (dst == nullptr) return KAVO_OK;
  if (len >= dstlen) return KAVO_TOO_BIG_DOMAIN;
  std::memcpy(dst, buf.data(), len + 1);
  return KAVO_OK;
}

extern "C" int kavo_lookup_u8(const uint8_t *src, uint8_t **lookupname, int flags) noexcept {
  if (null_input(src, lookupname)) return KAVO_OK;
  options o;
  if (resolve_options(flags, &o) != KAVO_OK) return KAVO_INVALID_FLAGS;
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_into(src, &buf, &len, o); rc != KAVO_OK) return rc;
  return hand_over(text_of(buf, len), lookupname);
}
