// Declarations shared inside libkavo: character tables, label checks,
// conversion helpers, TR46 processing and the per-label conversion.
// Nothing here is exported from the shared library (see libkavo.map).
#ifndef KAVO_INTERNAL_H
#define KAVO_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "kavo.h"

// ---------------------------------------------------------------------------
// Limits fixed by the DNS (RFC 1034 section 3.1, RFC 5890 section 2.3.2.1).
// ---------------------------------------------------------------------------
inline constexpr size_t max_label_bytes = 63;      // an ASCII label
inline constexpr size_t alabel_prefix_len = 4;     // "xn--"
inline constexpr size_t max_punycode_bytes = max_label_bytes - alabel_prefix_len;  // 59
inline constexpr size_t max_label_codepoints = 63; // decoded label
inline constexpr size_t max_domain_codepoints = 255;
inline constexpr size_t domain_buffer_bytes = 256; // 255 bytes + terminator

// True when the first four bytes are exactly "xn--" (no case folding).
inline bool has_alabel_prefix(const uint8_t *s, size_t len) {
  return len >= alabel_prefix_len && s[0] == 'x' && s[1] == 'n' && s[2] == '-' && s[3] == '-';
}

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------

// Rejects contradictory flag combinations and adds KAVO_NONTRANSITIONAL when
// no TR46 mode is chosen. Returns KAVO_OK or KAVO_INVALID_FLAGS; on failure
// the word is left unchanged. Inline: every lookup starts with it.
inline int _kavo_check_flags(int *flags) noexcept {
  const int f = *flags;
  if ((f & KAVO_TRANSITIONAL) && (f & KAVO_NONTRANSITIONAL)) return KAVO_INVALID_FLAGS;
  if ((f & (KAVO_TRANSITIONAL | KAVO_NONTRANSITIONAL)) && (f & KAVO_NO_TR46))
    return KAVO_INVALID_FLAGS;
  if ((f & KAVO_ALABEL_ROUNDTRIP) && (f & KAVO_NO_ALABEL_ROUNDTRIP)) return KAVO_INVALID_FLAGS;
  if (!(f & (KAVO_TRANSITIONAL | KAVO_NO_TR46))) *flags = f | KAVO_NONTRANSITIONAL;
  return KAVO_OK;
}

// ---------------------------------------------------------------------------
// Punycode (punycode.cpp), RFC 3492. Exported; declared in kavo.h:
//   _kavo_punycode_encode, _kavo_punycode_decode
// The hidden second name of the encoder, for calls from inside the library:
// ---------------------------------------------------------------------------
extern "C" int _kavo_punycode_encode_internal(size_t input_length, const uint32_t *input,
                                              size_t *output_length, char *output) noexcept;

// For code points that the encoder has just encoded: whether the decoder,
// given that encoding and room for max_label_codepoints, gives them back.
// Answers without decoding.
bool _kavo_punycode_round_trips(const uint32_t *input, size_t input_length) noexcept;

// _kavo_punycode_decode, telling on success whether the input is exactly
// (letters of either case taken as one) what _kavo_punycode_encode writes for
// the decoded code points; false for more than max_label_codepoints of them.
int _kavo_punycode_decode_canonical(size_t input_length, const char *input,
                                    size_t *output_length, uint32_t *output,
                                    bool *canonical) noexcept;

// Room past the capacity that _kavo_punycode_decode_scratch may write.
inline constexpr size_t punycode_scratch = 16;

// _kavo_punycode_decode into an array with room for *output_length +
// punycode_scratch code points, all of which it may overwrite (on failure
// the array holds nothing of use). Saves the copy out of a local array.
int _kavo_punycode_decode_scratch(size_t input_length, const char *input,
                                  size_t *output_length, uint32_t *output) noexcept;

// ---------------------------------------------------------------------------
// IDNA2008 derived property, Unicode 11.0.0 (tables.cpp, data/idna_property.cpp)
// RFC 5892 section 2.
// ---------------------------------------------------------------------------
enum idna_property_value : uint32_t {
  PVALID = 0,
  CONTEXTJ = 1,
  CONTEXTO = 2,
  DISALLOWED = 3,
  UNASSIGNED = 4,  // never stored in a record
};

struct idna_property_range {
  uint32_t first;
  uint32_t last;      // inclusive
  uint32_t property;  // PVALID .. DISALLOWED
};

extern const idna_property_range idna_property_ranges[];
extern const size_t idna_property_count;

int _kavo_idna_property(uint32_t cp) noexcept;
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
uint8_t _kavo_codepoint_props_searched(uint32_t cp) noexcept;

inline uint8_t codepoint_props(uint32_t cp) noexcept {
  if (cp <= 0xFFFF) return codepoint_props_blocks[codepoint_props_index[cp >> 6]][cp & 63];
  return _kavo_codepoint_props_searched(cp);
}
// The TR46_* flag of each status index (data/tr46_table.cpp; index 7 has none).
extern const uint8_t tr46_status_flags[8];

inline unsigned props_status(uint8_t props) noexcept { return props & props_status_mask; }
// The TR46_* flag of the code point's status, 0 when no record covers it.
inline unsigned props_tr46_flag(uint8_t props) noexcept {
  return tr46_status_flags[props & props_status_mask];
}
inline unsigned props_property(uint8_t props) noexcept {
  return (props >> props_property_shift) & 0x07;
}

// ---------------------------------------------------------------------------
// Label checks (label_checks.cpp, context_rules.cpp, bidi.cpp)
// ---------------------------------------------------------------------------
enum check_bits : int {
  CHECK_NFC = 0x0001,
  CHECK_2HYPHEN = 0x0002,
  CHECK_HYPHEN_STARTEND = 0x0004,
  CHECK_LEADING_COMBINING = 0x0008,
  CHECK_DISALLOWED = 0x0010,
  CHECK_CONTEXTJ = 0x0020,
  CHECK_CONTEXTJ_RULE = 0x0040,
  CHECK_CONTEXTO = 0x0080,
  CHECK_CONTEXTO_HAS_RULE = 0x0100,
  CHECK_CONTEXTO_RULE = 0x0200,
  CHECK_UNASSIGNED = 0x0400,
  CHECK_BIDI = 0x0800,
  CHECK_TR46_TRANSITIONAL = 0x1000,
  CHECK_TR46_NONTRANSITIONAL = 0x2000,
  CHECK_STD3_LENIENT = 0x4000,
};

// Check sets used by the callers of _kavo_check_label.
inline constexpr int checks_lookup = 0x0D5B;        // label conversion to ASCII
inline constexpr int checks_tr46 = 0x000F;          // + a TR46 bit (+ lenient)
inline constexpr int checks_registration = 0x0E5F;  // RFC 5891 section 4

// Runs the selected checks in their fixed order; 0 or the first failure's code.
int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept;
// Two check sets over one label, each code point read once for both: the
// answer of _kavo_check_label(first, ...); when that is 0, the answer of
// _kavo_check_label(second, ...) is stored through second_rc.
int _kavo_check_label_twice(int first, int second, const uint32_t *label, size_t n,
                            int *second_rc) noexcept;

// RFC 5892 Appendix A, one position of a label.
int _kavo_check_contextj(const uint32_t *label, size_t n, size_t pos) noexcept;
int _kavo_check_contexto(const uint32_t *label, size_t n, size_t pos) noexcept;
bool _kavo_contexto_has_rule(uint32_t cp) noexcept;
const char *script_name_of(uint32_t cp) noexcept;

// What the whole-label CONTEXTO rules ask of a label (RFC 5892 Appendix A.8
// and A.9, the Arabic-Indic digits; A.7, KATAKANA MIDDLE DOT). Each answer is
// found by one scan when a rule first needs it and then kept, so judging every
// position of a label with one record stays linear in the label's length.
struct contexto_scan {
  const uint32_t *label;
  size_t n;
  signed char arabic_indic = -1;           // holds U+0660..U+0669 (-1: not yet scanned)
  signed char extended_arabic_indic = -1;  // holds U+06F0..U+06F9
  signed char kana_han = -1;               // holds a Hiragana, Katakana or Han code point
};
// _kavo_check_contexto for position pos of scan->label, keeping what it learns.
int _kavo_check_contexto_scan(contexto_scan *scan, size_t pos) noexcept;

// RFC 5893 section 2.
int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n) noexcept;

// True for every code point to which uc_bidi_category gives the class R, AL
// or AN (and for some others). Those lie in the blocks of the right-to-left
// scripts (U+0590..U+08FF, U+FB1D..U+FEFF, U+10800..U+10FFF,
// U+1E800..U+1EFFF), plus U+200F RIGHT-TO-LEFT MARK and U+2065, unassigned,
// which libunistring 1.0 classes AL (as it does the unassigned code points
// of U+FE10..U+FE6F). The tests hold this against the linked libunistring
// for every code point.
inline bool may_be_rtl(uint32_t cp) noexcept {
  if (cp < 0x0590) return false;
  if (cp <= 0x08FF) return true;
  if (cp < 0xFB1D) return cp == 0x200F || cp == 0x2065;
  if (cp <= 0xFEFF) return true;
  return (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

// ---------------------------------------------------------------------------
// Code-point helpers (codepoints.cpp)
// ---------------------------------------------------------------------------

// UTF-8 bytes to a newly allocated code-point array (released with
// _kavo_release), normalised to NFC when nfc is non-zero and the quick check
// says it may be needed. Nothing is stored on failure.
int _kavo_utf8_to_codepoints(const uint8_t *s, size_t len, uint32_t **out, size_t *outlen,
                             int nfc) noexcept;
bool _kavo_all_ascii(const uint8_t *s, size_t len) noexcept;

// The code points of a label: in the array of the record when they fit, else
// on the heap (held by the record). Records of this kind live on the stack.
struct codepoint_label {
  static constexpr size_t local_size = 64;
  uint32_t local[local_size];
  uint32_t *heap = nullptr;  // released by the destructor
  const uint32_t *cps = nullptr;
  size_t n = 0;
  codepoint_label() = default;
  codepoint_label(const codepoint_label &) = delete;
  codepoint_label &operator=(const codepoint_label &) = delete;
  ~codepoint_label();
};

// _kavo_utf8_to_codepoints into a codepoint_label: the same codes, the same
// code points, and no allocation for a label of up to 64 bytes that needs no
// normalisation.
int _kavo_utf8_to_label(const uint8_t *s, size_t len, codepoint_label *out, int nfc) noexcept;

// ---------------------------------------------------------------------------
// TR46 processing (tr46.cpp), UTS #46 section 4
// ---------------------------------------------------------------------------

// Maps, normalises and validates a whole domain. On success stores a newly
// allocated UTF-8 string through out when out is not null.
int tr46_preprocess(const uint8_t *domain, uint8_t **out, int flags) noexcept;

// ---------------------------------------------------------------------------
// Label conversion to ASCII (lookup.cpp)
// ---------------------------------------------------------------------------

// Converts one label of len bytes into dst; *dstlen holds the capacity on
// entry and the bytes written on return. No terminator is written.
int _kavo_label_to_ascii(const uint8_t *src, size_t len, uint8_t *dst, size_t *dstlen,
                         int flags) noexcept;

#endif
