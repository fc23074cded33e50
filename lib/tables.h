// Lookups over the generated character tables (tables.cpp, data/).
#ifndef KAVO_TABLES_H
#define KAVO_TABLES_H

#include <unictype.h>

#include <cstddef>
#include <cstdint>

namespace kavo::internal {

// ---------------------------------------------------------------------------
// IDNA2008 derived property, Unicode 11.0.0 (tables.cpp, data/idna_property.cpp)
// RFC 5892 section 2.
// ---------------------------------------------------------------------------
enum class idna_property_value : uint32_t {
  PVALID = 0,
  CONTEXTJ = 1,
  CONTEXTO = 2,
  DISALLOWED = 3,
  UNASSIGNED = 4,  // never stored in a record
};

struct idna_property_range {
  uint32_t first;
  uint32_t last;                 // inclusive
  idna_property_value property;  // PVALID .. DISALLOWED
};

extern const idna_property_range idna_property_ranges[];
extern const size_t idna_property_count;

idna_property_value _kavo_idna_property(uint32_t cp) noexcept;
bool _kavo_is_disallowed(uint32_t cp) noexcept;
bool _kavo_is_contextj(uint32_t cp) noexcept;
bool _kavo_is_contexto(uint32_t cp) noexcept;
bool _kavo_is_unassigned(uint32_t cp) noexcept;

// ---------------------------------------------------------------------------
// UTS #46 mapping table, IdnaMappingTable 13.0.0 (tables.cpp, data/tr46_table.cpp)
// ---------------------------------------------------------------------------
enum tr46_status_flag : unsigned {
  TR46_VALID = 0x01,
  TR46_MAPPED = 0x02,
  TR46_IGNORED = 0x04,
  TR46_DEVIATION = 0x08,
  TR46_DISALLOWED = 0x10,
  TR46_STD3_MAPPED = 0x20,
  TR46_STD3_VALID = 0x40,
};

struct tr46_entry {
  uint32_t first;
  uint16_t span;            // number of code points in the range minus one
  unsigned map_count : 5;   // code points in the replacement
  unsigned map_offset : 14; // byte offset of the replacement in the blob
  unsigned status : 3;      // index into the status flag table
};

// The longest replacement a record can describe.
inline constexpr size_t tr46_max_replacement = 31;

// 0 and the record covering cp, or -1 and an all-zero entry.
int _kavo_tr46_lookup(uint32_t cp, tr46_entry *entry) noexcept;
// True when every bit of mask is set in the flags of the entry's status.
bool _kavo_tr46_is(const tr46_entry *entry, unsigned mask) noexcept;
// Writes the entry's replacement to out (room for tr46_max_replacement) and
// returns its length.
size_t _kavo_tr46_expand(uint32_t *out, const tr46_entry *entry) noexcept;

// ---------------------------------------------------------------------------
// NFC quick check, Unicode 13.0.0 NFC_QC (tables.cpp, data/nfc_qc.cpp), UAX #15
// ---------------------------------------------------------------------------
struct nfc_qc_range {
  uint32_t first;
  uint32_t last;  // inclusive
  uint8_t value;  // 1 = No, 2 = Maybe
};

extern const nfc_qc_range nfc_qc_ranges[];
extern const size_t nfc_qc_count;

const nfc_qc_range *_kavo_nfc_qc_find(uint32_t cp) noexcept;
// 1 when the string is certainly in NFC, 0 when it must be normalised.
int nfc_quick_check(const uint32_t *s, size_t n) noexcept;

// ---------------------------------------------------------------------------
// The three tables at once, per code point (tables.cpp, data/codepoint_props.cpp)
//
// One byte answers what the hot paths ask of a code point: its UTS #46 status
// index (bits 0-2, the index of tr46_entry::status; 7 for a value that no
// record covers), its IDNA2008 derived property (bits 3-5, PVALID ..
// UNASSIGNED), whether its NFC_Quick_Check is No or Maybe (bit 6) and
// whether its canonical combining class is known to be 0 (bit 7: assigned in
// Unicode 11.0.0 with class 0, which no later version changes). The BMP is
// read from a generated two-stage table; any other value is answered by the
// three searches, with bit 7 clear. The tests hold both against the searches
// and the class against libunistring's for every code point.
// ---------------------------------------------------------------------------
inline constexpr unsigned props_status_mask = 0x07;
inline constexpr unsigned props_no_status = 7;  // above U+10FFFF: no UTS #46 record
inline constexpr unsigned props_property_shift = 3;
inline constexpr unsigned props_nfc_qc = 0x40;
inline constexpr unsigned props_ccc_zero = 0x80;

extern const uint8_t codepoint_props_index[1024];  // cp >> 6 -> block
extern const uint8_t codepoint_props_blocks[][64];
extern const size_t codepoint_props_block_count;

// The byte for a code point outside the BMP, from the three searches.
uint8_t codepoint_props_searched(uint32_t cp) noexcept;

inline uint8_t codepoint_props(uint32_t cp) noexcept {
  if (cp <= 0xFFFF) return codepoint_props_blocks[codepoint_props_index[cp >> 6]][cp & 63];
  return codepoint_props_searched(cp);
}
// The TR46_* flag of each status index (data/tr46_table.cpp; index 7 has none).
extern const uint8_t tr46_status_flags[8];

inline unsigned props_status(uint8_t props) noexcept { return props & props_status_mask; }
// The TR46_* flag of the code point's status, 0 when no record covers it.
inline unsigned props_tr46_flag(uint8_t props) noexcept {
  return tr46_status_flags[props & props_status_mask];
}
inline idna_property_value props_property(uint8_t props) noexcept {
  return static_cast<idna_property_value>((props >> props_property_shift) & 0x07);
}

// The canonical combining class of a code point, asking libunistring only
// when the table byte does not know it to be 0.
inline int canonical_combining_class(uint32_t cp) noexcept {
  if (cp <= 0xFFFF && (codepoint_props(cp) & props_ccc_zero)) return 0;
  return uc_combining_class(cp);
}

}  // namespace kavo::internal

#endif
