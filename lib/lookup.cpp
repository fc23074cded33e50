// Domain lookup (RFC 5891 section 5, with UTS #46 processing in front): the
// walk over the labels of a domain, and the entry point.
#include "lookup.h"

#include <algorithm>
#include <cstring>

namespace kavo::internal {

namespace {

// Joins converted labels in the working buffer, within the length limit of a
// name (max_name_bytes).
class name_builder {
 public:
  explicit name_builder(domain_buffer *buf) : buf_(*buf) { buf_[0] = 0; }

  int append(const uint8_t *label, size_t n, bool last) {
    if (len_ + n > max_name_bytes(n == 0 && last)) return KAVO_TOO_BIG_DOMAIN;
    std::memcpy(buf_.data() + len_, label, n);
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

// The label conversion of a label of bytes or of code points.
int convert_label(std::span<const uint8_t> label, uint8_t *dst, size_t *dstlen, int flags) {
  return label_to_ascii(label.data(), label.size(), dst, dstlen, flags);
}
int convert_label(std::span<const uint32_t> label, uint8_t *dst, size_t *dstlen, int flags) {
  return codepoint_label_to_ascii(label, nullptr, dst, dstlen, flags);
}

// Without UTS #46: the caller's text label by label, cut at "." only; the
// first label that fails decides.
template <class Char>
int lookup_labels(std::span<const Char> src, domain_buffer *buf, size_t *len, int flags) {
  name_builder name(buf);
  for (;;) {
    const auto dot = std::find(src.begin(), src.end(), Char{'.'});
    const bool last = dot == src.end();
    const auto n = static_cast<size_t>(dot - src.begin());
    label_buffer label;
    size_t count = label.size();
    if (int rc = convert_label(src.first(n), label.data(), &count, flags); rc != KAVO_OK) return rc;
    if (int rc = name.append(label.data(), count, last); rc != KAVO_OK) return rc;
    if (last) break;
    src = src.subspan(n + 1);
  }
  *len = name.length();
  return KAVO_OK;
}

// With UTS #46: one walk over the mapped and normalised domain asks UTS #46
// about each label and converts it. UTS #46 checks every label and reports
// the last failure (a decoding failure at once); only when it accepts the
// whole domain does the conversion's first failure count. So a label is
// converted only while neither has failed yet.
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

    tr46_label r;
    // UTS #46 stops before the empty label after a final dot (or of an empty
    // domain); the lookup converts it (to nothing).
    if (start < d.len) {
      if (int rc = tr46_check_label(label, flags, &r); rc != KAVO_OK) return rc;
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

// The lookup of a name that holds non-ASCII bytes, under UTS #46. Out of
// line, as is the lookup without UTS #46: the way of ASCII names through
// lookup_into then sets up no working storage of theirs.
[[gnu::noinline]] int lookup_mapped_utf8(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         int flags) {
  tr46_domain d;
  if (int rc = tr46_map_domain(src, &d, flags); rc != KAVO_OK) return rc;
  return lookup_mapped(d, buf, len, flags);
}

[[gnu::noinline]] int lookup_utf8_labels(const uint8_t *src, domain_buffer *buf, size_t *len,
                                         int flags) {
  return lookup_labels(std::span(src, std::strlen(reinterpret_cast<const char *>(src))), buf, len,
                       flags);
}

}  // namespace

int lookup_into(const uint8_t *src, domain_buffer *buf, size_t *len, int flags) noexcept {
  if (check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  if (flags & KAVO_NO_TR46) return lookup_utf8_labels(src, buf, len, flags);
  if (int rc = lookup_ascii_name(src, buf, len, flags); rc != not_plain_ascii) return rc;
  return lookup_mapped_utf8(src, buf, len, flags);
}

int lookup_codepoints_into(std::span<const uint32_t> src, domain_buffer *buf, size_t *len,
                           int flags) noexcept {
  if (check_flags(&flags) != KAVO_OK) return KAVO_INVALID_FLAGS;
  if (flags & KAVO_NO_TR46) return lookup_labels(src, buf, len, flags);
  tr46_domain d;
  if (int rc = tr46_map_codepoints(src, &d, flags); rc != KAVO_OK) return rc;
  return lookup_mapped(d, buf, len, flags);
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
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_into(src, &buf, &len, flags); rc != KAVO_OK) return rc;
  if (dst == nullptr) return KAVO_OK;
  if (len >= dstlen) return KAVO_TOO_BIG_DOMAIN;
  std::memcpy(dst, buf.data(), len + 1);
  return KAVO_OK;
}

extern "C" int kavo_lookup_u8(const uint8_t *src, uint8_t **lookupname, int flags) noexcept {
  if (null_input(src, lookupname)) return KAVO_OK;
  domain_buffer buf;
  size_t len = 0;
  if (int rc = lookup_into(src, &buf, &len, flags); rc != KAVO_OK) return rc;
  return hand_over(text_of(buf, len), lookupname);
}
