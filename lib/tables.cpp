// Lookups over the generated character tables: the IDNA2008 derived property
// (RFC 5892), the UTS #46 mapping table and the NFC quick check (UAX #15).
// Every lookup is a binary search over constant data; nothing allocates.
#include <unictype.h>

#include "tables.h"

#include "data/tr46_data.h"

namespace kavo::internal {

namespace {

inline constexpr uint32_t max_codepoint = 0x10FFFF;

// Binary search over sorted, disjoint {first, last} records.
template <class Range>
const Range *find_range(const Range *ranges, size_t count, uint32_t cp) noexcept {
  size_t lo = 0;
  size_t hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const Range &r = ranges[mid];
    if (cp < r.first)
      hi = mid;
    else if (cp > r.last)
      lo = mid + 1;
    else
      return &r;
  }
  return nullptr;
}

// RFC 5892 section 2.5 (LDH) makes "-", digits and small letters PVALID;
// every other ASCII code point is DISALLOWED: capitals are unstable (section
// 2.2), controls, space and symbols fall to the last rule of section 3.
constexpr bool is_ascii_pvalid(uint32_t cp) noexcept {
  return cp == '-' || (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z');
}

// Big-endian unsigned field of N bytes.
template <size_t N>
inline uint32_t load_be(const uint8_t *p) noexcept {
  uint32_t v = 0;
  for (size_t i = 0; i < N; ++i) v = v << 8 | p[i];
  return v;
}

// One tier of the packed UTS #46 table: records of FirstBytes + SpanBytes + 3
// bytes, the last three being V (status bits 0-2, map_offset bits 3-16,
// map_count bits 17-21).
template <size_t FirstBytes, size_t SpanBytes>
int tr46_search(const uint8_t *tier, size_t bytes, uint32_t cp, tr46_entry *entry) noexcept {
  constexpr size_t record_size = FirstBytes + SpanBytes + 3;
  size_t lo = 0;
  size_t hi = bytes / record_size;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const uint8_t *r = tier + mid * record_size;
    uint32_t first = load_be<FirstBytes>(r);
    if (cp < first) {
      hi = mid;
      continue;
    }
    uint32_t span = load_be<SpanBytes>(r + FirstBytes);
    if (cp - first > span) {
      lo = mid + 1;
      continue;
    }
    uint32_t v = load_be<3>(r + FirstBytes + SpanBytes);
    entry->first = first;
    entry->span = static_cast<uint16_t>(span);
    entry->status = v & 0x7u;
    entry->map_offset = (v >> 3) & 0x3FFFu;
    entry->map_count = (v >> 17) & 0x1Fu;
    return 0;
  }
  *entry = tr46_entry{};
  return -1;
}

// Below U+0300 every code point has canonical combining class 0 and
// NFC_Quick_Check Yes: U+0300 is both the first combining mark and the first
// code point of the NFC_QC table.
inline constexpr uint32_t first_nfc_relevant = 0x0300;

}  // namespace

// ---------------------------------------------------------------------------
// IDNA2008 derived property
// ---------------------------------------------------------------------------

using enum idna_property_value;

idna_property_value _kavo_idna_property(uint32_t cp) noexcept {
  if (cp < 0x80) return is_ascii_pvalid(cp) ? PVALID : DISALLOWED;
  const idna_property_range *r = find_range(idna_property_ranges, idna_property_count, cp);
  return r ? r->property : UNASSIGNED;
}

bool _kavo_is_disallowed(uint32_t cp) noexcept { return _kavo_idna_property(cp) == DISALLOWED; }
bool _kavo_is_contextj(uint32_t cp) noexcept { return _kavo_idna_property(cp) == CONTEXTJ; }
bool _kavo_is_contexto(uint32_t cp) noexcept { return _kavo_idna_property(cp) == CONTEXTO; }
bool _kavo_is_unassigned(uint32_t cp) noexcept { return _kavo_idna_property(cp) == UNASSIGNED; }

// ---------------------------------------------------------------------------
// UTS #46 mapping table
// ---------------------------------------------------------------------------

int _kavo_tr46_lookup(uint32_t cp, tr46_entry *entry) noexcept {
  if (cp <= 0xFF) return tr46_search<1, 1>(tr46_tier1, tr46_tier1_bytes, cp, entry);
  if (cp <= 0xFFFF) return tr46_search<2, 2>(tr46_tier2, tr46_tier2_bytes, cp, entry);
  if (cp <= max_codepoint) return tr46_search<3, 2>(tr46_tier3, tr46_tier3_bytes, cp, entry);
  *entry = tr46_entry{};
  return -1;
}

bool _kavo_tr46_is(const tr46_entry *entry, unsigned mask) noexcept {
  return (tr46_status_flags[entry->status] & mask) == mask;
}

size_t _kavo_tr46_expand(uint32_t *out, const tr46_entry *entry) noexcept {
  const uint8_t *p = tr46_map_data + entry->map_offset;
  size_t count = entry->map_count;
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = 0;
    uint8_t byte;
    do {
      byte = *p++;
      cp = cp << 7 | (byte & 0x7Fu);
    } while (byte & 0x80u);
    out[i] = cp;
  }
  return count;
}

// ---------------------------------------------------------------------------
// All three at once
// ---------------------------------------------------------------------------

uint8_t codepoint_props_searched(uint32_t cp) noexcept {
  tr46_entry entry;
  const unsigned status = _kavo_tr46_lookup(cp, &entry) == 0 ? entry.status : props_no_status;
  const auto property = static_cast<unsigned>(_kavo_idna_property(cp));
  const unsigned qc = _kavo_nfc_qc_find(cp) != nullptr ? props_nfc_qc : 0;
  return static_cast<uint8_t>(status | property << props_property_shift | qc);
}

// ---------------------------------------------------------------------------
// NFC quick check
// ---------------------------------------------------------------------------

const nfc_qc_range *_kavo_nfc_qc_find(uint32_t cp) noexcept {
  return find_range(nfc_qc_ranges, nfc_qc_count, cp);
}

// UAX #15 section 9 (Detecting Normalization Forms), with Maybe read as No:
// the string is in NFC when no code point has NFC_Quick_Check No or Maybe and
// the non-zero combining classes never decrease.
int nfc_quick_check(const uint32_t *s, size_t n) noexcept {
  int last_class = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = s[i];
    if (cp < first_nfc_relevant) {
      last_class = 0;
      continue;
    }
    // Listed (No or Maybe): the answer is 0 whatever the combining class.
    int cls;
    if (cp <= 0xFFFF) {
      const uint8_t props = codepoint_props(cp);
      if (props & props_nfc_qc) return 0;
      cls = (props & props_ccc_zero) ? 0 : uc_combining_class(cp);
    } else {
      if (_kavo_nfc_qc_find(cp) != nullptr) return 0;
      cls = uc_combining_class(cp);
    }
    if (cls != 0 && cls < last_class) return 0;
    last_class = cls;
  }
  return 1;
}

}  // namespace kavo::internal
