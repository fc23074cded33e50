// Domain lookup (RFC 5891 section 5, with UTS #46 processing in front): each
// form of a name through the walk over its labels, and the entry points.
#include "lookup.h"

#include <cstring>
#include <type_traits>

#include "label_to_ascii.h"
#include "output.h"
#include "tr46.h"
#include "walk.h"

namespace kavo::internal {

namespace {

// The label conversion of a label of bytes or of code points.
int convert_label(std::span<const uint8_t> label, const tr46_label *, uint8_t *dst,
                  size_t *dstlen, const options &o) {
  return label_to_ascii(label.data(), label.size(), dst, dstlen, o);
}
int convert_label(std::span<const uint32_t> label, const tr46_label *tr46, uint8_t *dst,
                  size_t *dstlen, const options &o) {
  return codepoint_label_to_ascii(label, tr46, dst, dstlen, o);
}

// The steps of the walk for a name held as units: without UTS #46 the
// caller's UTF-8 bytes or code points, with it the mapped and normalised
// domain. Each label is validated when UTS #46 runs, converted, and joined
// to the name in buf.
template <class Char>
struct lookup_steps {
  using failure = int;
  struct scratch {
    tr46_label tr46;
    ascii_label_buffer out;
  };

  std::span<const Char> name;
  bool uts46;
  const options &o;
  domain_buffer &buf;
  size_t len = 0;

  std::span<const Char> label(const label_place &p) const {
    return name.subspan(p.start, p.end - p.start);
  }
  size_t end_of(size_t start) const { return end_at_dot(name, start); }
  bool validate(const label_place &p, scratch &s, int &f) {
    if constexpr (std::is_same_v<Char, uint32_t>) {
      if (int rc = validate_label(label(p), o, &s.tr46); rc != KAVO_OK) {
        f = rc;
        return false;
      }
      f = s.tr46.check;
    }
    return true;
  }
  int convert(const label_place &p, scratch &s, size_t *n) {
    *n = s.out.size();
    return convert_label(label(p), uts46 ? &s.tr46 : nullptr, s.out.data(), n, o);
  }
  void append(const label_place &p, const scratch &s, size_t n) {
    std::memcpy(buf.data() + len, s.out.data(), n);
    len += n;
    if (!p.last) buf[len++] = '.';
  }
  static int too_long() { return KAVO_TOO_BIG_DOMAIN; }
};

template <class Char>
int lookup_name(std::span<const Char> name, bool uts46, domain_buffer *buf, size_t *len,
                const options &o) {
  lookup_steps<Char> steps{name, uts46, o, *buf};
  const int rc = walk_labels(name.size(), uts46, steps, len);
  (*buf)[steps.len] = 0;
  return rc;
}

// The lookup of a name that holds non-ASCII bytes, under UTS #46. Out of
// line, as is the lookup without UTS #46: the way of ASCII names through
// lookup_into then sets up no working storage of theirs.
[[gnu::noinline]] int lookup_mapped_utf8(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         const options &o) {
  tr46_domain d;
  if (int rc = map_domain(src, &d, o); rc != KAVO_OK) return rc;
  return lookup_name(std::span<const uint32_t>(d.cps, d.len), true, buf, len, o);
}

[[gnu::noinline]] int lookup_utf8_labels(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         const options &o) {
  return lookup_name(std::span(src, std::strlen(reinterpret_cast<const char *>(src))), false, buf,
                     len, o);
}

}  // namespace

int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, const options &o) noexcept {
  if (!o.uts46()) return lookup_utf8_labels(src, buf, len, o);
  if (int rc; lookup_ascii_name(src, buf, len, o, &rc)) return rc;
  return lookup_mapped_utf8(src, buf, len, o);
}

int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           const options &o) noexcept {
  if (!o.uts46()) return lookup_name(src, false, buf, len, o);
  tr46_domain d;
  if (int rc = map_domain(src, &d, o); rc != KAVO_OK) return rc;
  return lookup_name(std::span<const uint32_t>(d.cps, d.len), true, buf, len, o);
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
