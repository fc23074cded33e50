// To Unicode for display, validated: UTS #46 section 4.2 ToUnicode. The
// name is mapped, normalised and cut into labels as a lookup would do it;
// every A-label is decoded and every label validated, by the UTS #46
// validity criteria alone or by everything the default mode's lookup holds
// a label to. A label that passes is shown in Unicode, one that fails as
// the mapped input gave it, and the first failure's code is reported beside
// the display form.
#include <unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "bidi.h"
#include "checks.h"
#include "punycode.h"
#include "dns_limits.h"
#include "label_syntax.h"
#include "label_to_ascii.h"
#include "memory.h"
#include "options.h"
#include "output.h"
#include "tr46.h"
#include "utf8.h"
#include "walk.h"

namespace kavo::internal {

namespace {

// The display form as it is built: code points, on the heap as it grows.
class codepoint_text {
 public:
  int append(std::span<const uint32_t> cps) noexcept {
    if (cps.size() > cap_ - len_) {
      size_t want = std::max(2 * cap_, len_ + cps.size() + 1);
      if (want > SIZE_MAX / sizeof(uint32_t)) return KAVO_MALLOC;
      void *p = std::realloc(data_.get(), want * sizeof(uint32_t));
      if (p == nullptr) return KAVO_MALLOC;
      data_.release();
      data_.reset(static_cast<uint32_t *>(p));
      cap_ = want;
    }
    std::copy(cps.begin(), cps.end(), data_.get() + len_);
    len_ += cps.size();
    return KAVO_OK;
  }
  std::span<const uint32_t> view() const { return {data_.get(), len_}; }

 private:
  owned<uint32_t> data_;
  size_t len_ = 0;
  size_t cap_ = 0;
};

// What validation says of one label, and what to show of it.
struct label_verdict {
  int code = KAVO_OK;
  bool rtl = false;                   // holds a right-to-left character
  std::span<const uint32_t> unicode;  // its Unicode form, when it passed
};

// Validates one label (no dot in it) of the mapped, normalised name, as the
// options ask. r keeps an A-label's decoded form.
label_verdict judge_label(std::span<const uint32_t> label, options o, tr46_label *r) {
  label_verdict v;
  if (int rc = validate_label(label, o, r); rc != KAVO_OK) {
    v.code = rc;  // an A-label that does not decode
    return v;
  }
  v.rtl = r->rtl;
  v.unicode = r->alabel ? r->decoded_view() : label;
  if (r->check != KAVO_OK) {
    v.code = r->check;
    return v;
  }
  // What an A-label decodes to is shown as Unicode, which a reader may type
  // in again: mapping must leave it as it is. The default mode's lookup
  // accepts a disallowed_STD3_mapped character there without the STD3
  // rules (U+309C becomes a space and U+309A when typed); the display does
  // not.
  if (r->alabel && !o.uts46_only()) {
    const int kept = CHECK_TR46_NONTRANSITIONAL | (o.std3() ? 0 : CHECK_STD3_LENIENT_VALID);
    if (int rc = check_label_with_facts(kept, v.unicode, r->facts); rc != KAVO_OK) {
      v.code = rc;
      return v;
    }
  }
  if (!o.uts46_only() && (r->alabel || !all_ascii(label))) {
    // The default mode: the IDNA2008 rules of the lookup's conversion, on a
    // U-label or a decoded A-label, and its round trip, but not its lengths.
    const int checks = check_sets_for(o).conversion_after_uts46;
    const std::span<const uint32_t> u = v.unicode;
    if (checks != 0) v.code = check_label_with_facts(checks, u, r->facts);
    // The re-encoding of an A-label must be the A-label (known for 63 code
    // points at most; the decoder takes spellings that are no Punycode, and
    // a form shown for one must not be that of another name, so this holds
    // also when the lookup takes A-labels as given); a U-label's code points
    // must come back.
    if (v.code == KAVO_OK && r->alabel && !r->canonical && u.size() <= max_label_codepoints)
      v.code = KAVO_ALABEL_ROUNDTRIP_FAILED;
    if (v.code == KAVO_OK && !r->alabel && o.alabel_roundtrip() &&
        punycode_round_trip_failure(u) != SIZE_MAX)
      v.code = KAVO_ALABEL_ROUNDTRIP_FAILED;
  }
  return v;
}

int display(const uint8_t *src, uint8_t **dst, options o, int *label_error) {
  tr46_domain d;
  if (int rc = map_domain(src, &d, o, mapping_for::display); rc != KAVO_OK) return rc;
  const std::span<const uint32_t> name(d.cps, d.len);

  // UTS #46 alone checks the bidi rule on every label once some label holds
  // a right-to-left character: a first pass finds out, decoding only the
  // A-labels, until it finds one.
  bool bidi_domain = false;
  if (o.uts46_only()) {
    for (size_t start = 0; start < name.size() && !bidi_domain;) {
      const size_t end = end_at_dot(name, start);
      const std::span<const uint32_t> label = name.subspan(start, end - start);
      tr46_label r;
      bidi_domain = has_alabel_prefix(label) ? judge_label(label, o, &r).rtl
                                             : has_rtl_character(label);
      start = end + 1;
    }
  }

  codepoint_text out;
  int first_error = KAVO_OK;
  for (size_t start = 0, index = 0;; ++index) {
    const size_t end = end_at_dot(name, start);
    const bool last = end == name.size();
    const std::span<const uint32_t> label = name.subspan(start, end - start);
    tr46_label r;
    label_verdict v;
    if (label.empty()) {
      // VerifyDnsLength: no empty label but the root label after a final dot.
      if (o.verify_dns_length() && !(last && index > 0)) v.code = KAVO_EMPTY_LABEL;
    } else {
      v = judge_label(label, o, &r);
      if (v.code == KAVO_OK && bidi_domain && check_bidi_strict(v.unicode) != KAVO_OK)
        v.code = KAVO_BIDI;
    }
    if (v.code != KAVO_OK && first_error == KAVO_OK) first_error = v.code;
    if (int rc = out.append(v.code == KAVO_OK ? v.unicode : label); rc != KAVO_OK) return rc;
    if (last) break;
    constexpr uint32_t dot = '.';
    if (int rc = out.append({&dot, 1}); rc != KAVO_OK) return rc;
    start = end + 1;
  }

  // Every code point shown is a scalar value: a label that decodes to a
  // surrogate fails its validation and is shown as it was given.
  const std::span<const uint32_t> text = out.view();
  size_t n = 0;
  owned<uint8_t> utf8(u32_to_u8(text.data(), text.size(), nullptr, &n));
  if (!utf8) return conversion_failure(KAVO_ENCODING_ERROR);
  if (dst != nullptr) {
    if (int rc = hand_over({reinterpret_cast<const char *>(utf8.get()), n}, dst); rc != KAVO_OK)
      return rc;
  }
  if (label_error != nullptr) *label_error = first_error;
  return KAVO_OK;
}

}  // namespace

}  // namespace kavo::internal

using namespace kavo::internal;

extern "C" int kavo_to_unicode_display_u8(const uint8_t *src, uint8_t **dst, int flags,
                                          int *label_error) noexcept {
  if (src == nullptr) {
    if (dst != nullptr) *dst = nullptr;
    if (label_error != nullptr) *label_error = KAVO_OK;
    return KAVO_OK;
  }
  options o;
  if (resolve_options(flags, &o) != KAVO_OK) return KAVO_INVALID_FLAGS;
  return display(src, dst, o, label_error);
}
