// Declarations shared inside libkavo: character tables, label checks,
// conversion helpers, TR46 processing and the per-label conversion.
// Nothing here is exported from the shared library (see libkavo.map).
#ifndef KAVO_INTERNAL_H
#define KAVO_INTERNAL_H

#include <unistring/version.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "kavo.h"

namespace kavo::internal {

// ---------------------------------------------------------------------------
// Limits fixed by the DNS (RFC 1034 section 3.1, RFC 5890 section 2.3.2.1).
// ---------------------------------------------------------------------------
inline constexpr size_t max_label_bytes = 63;      // an ASCII label
inline constexpr size_t alabel_prefix_len = 4;     // "xn--"
inline constexpr size_t max_punycode_bytes = max_label_bytes - alabel_prefix_len;  // 59
inline constexpr size_t max_label_codepoints = 63; // decoded label
inline constexpr size_t max_domain_codepoints = 255;
inline constexpr size_t domain_buffer_bytes = 256; // 255 bytes + terminator

// The most bytes a looked-up name may hold: 255 on the wire less 2, or less 1
// when the label that ends it is the empty one after a final dot.
constexpr size_t max_name_bytes(bool ends_in_empty_label) {
  return ends_in_empty_label ? max_domain_codepoints - 1 : max_domain_codepoints - 2;
}

// ---------------------------------------------------------------------------
// Rules every path shares, written once. They take bytes or code points.
// ---------------------------------------------------------------------------

// The A-label prefix "xn--" (RFC 5890 section 2.3.2.1), exactly as written:
// the lookup, UTS #46 processing and registration take no other case.
template <class Char>
constexpr bool has_alabel_prefix(std::span<const Char> s) {
  return s.size() >= alabel_prefix_len && s[0] == 'x' && s[1] == 'n' && s[2] == '-' && s[3] == '-';
}
inline bool has_alabel_prefix(const uint8_t *s, size_t len) {
  return has_alabel_prefix(std::span<const uint8_t>(s, len));
}
// Decoding to Unicode takes the prefix in any case of its letters.
template <class Char>
constexpr bool has_alabel_prefix_any_case(std::span<const Char> s) {
  return s.size() >= alabel_prefix_len && (s[0] | 0x20) == 'x' && (s[1] | 0x20) == 'n' &&
         s[2] == '-' && s[3] == '-';
}

// RFC 5891 section 4.2.3.1 and UTS #46 section 4.1 criterion 2: "--" in the
// third and fourth positions.
template <class Char>
constexpr bool has_hyphens_3_4(std::span<const Char> label) {
  return label.size() >= 4 && label[2] == '-' && label[3] == '-';
}
// RFC 5891 section 4.2.3.1 and UTS #46 section 4.1 criterion 3: "-" first or
// last.
template <class Char>
constexpr bool has_hyphen_at_end(std::span<const Char> label) {
  return !label.empty() && (label.front() == '-' || label.back() == '-');
}
// Both hyphen rules, in their order: KAVO_2HYPHEN, KAVO_HYPHEN_STARTEND or
// KAVO_OK.
template <class Char>
constexpr int check_hyphen_rules(std::span<const Char> label) {
  if (has_hyphens_3_4(label)) return KAVO_2HYPHEN;
  if (has_hyphen_at_end(label)) return KAVO_HYPHEN_STARTEND;
  return KAVO_OK;
}

// The hyphen rules for all labels of a name of n < 64 bytes at once, on bit
// masks of the positions of its dots and hyphens (bit i for byte i): false
// when check_hyphen_rules passes every label; true when some label may fail
// it (each label must then be looked at). The first and last byte of each
// label are found from the dots; for an empty label they fall on a dot or on
// the end, which is no hyphen.
constexpr bool hyphen_rules_may_fail(uint64_t dots, uint64_t hyphens, size_t n) {
  const uint64_t firsts = (dots << 1) | 1;
  const uint64_t lasts = (dots | (uint64_t{1} << n)) >> 1;
  // A hyphen first or last, or the third of a label followed by another.
  return (hyphens & (firsts | lasts | ((firsts << 2) & (hyphens >> 1)))) != 0;
}

// Every byte or code point is below 0x80 (_kavo_all_ascii for a pointer and
// a length).
template <class Char>
constexpr bool all_ascii(std::span<const Char> s) {
  for (Char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A Unicode scalar value: no surrogate, nothing above U+10FFFF.
constexpr bool is_scalar_value(uint32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Reads one well-formed UTF-8 sequence (Unicode section 3.9, table 3-7: no
// overlong form, no surrogate, nothing above U+10FFFF, nothing truncated) of
// at most avail bytes at s. Returns its length (1 to 4) and stores its code
// point, or returns 0 and, when subpart is not null, stores the length of the
// ill-formed part (the lead byte and the continuation bytes allowed after it,
// at least 1: the "maximal subpart" of section 3.9). A zero byte is no
// continuation byte, so a zero-terminated string is never read past its end,
// whatever avail says.
inline size_t utf8_decode(const uint8_t *s, size_t avail, uint32_t *cp,
                          size_t *subpart = nullptr) noexcept {
  const uint32_t b0 = s[0];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t extra = 0;
  uint32_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  uint32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const uint32_t b = i < avail ? s[i] : 0;
    if (b < lo || b > hi) extra = 0;  // ill-formed from byte i on
    if (extra == 0) {
      if (subpart != nullptr) *subpart = i;
      return 0;
    }
    c = (c << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  if (extra == 0) {  // no lead byte
    if (subpart != nullptr) *subpart = 1;
    return 0;
  }
  *cp = c;
  return extra + 1;
}

// The code of a failed libunistring conversion: KAVO_MALLOC when memory ran
// out, else the code named for that conversion. Temporaries released before
// errno is read keep it (memory.h).
inline int conversion_failure(int code) noexcept { return errno == ENOMEM ? KAVO_MALLOC : code; }

// A null input is no error for any entry point: a null result is stored
// where there is a place for one. True when input was null and the entry
// point is done.
template <class Output>
bool null_input(const void *input, Output **output) noexcept {
  if (input != nullptr) return false;
  if (output != nullptr) *output = nullptr;
  return true;
}

// Hands a result to the caller: a newly allocated zero-terminated copy of s,
// stored through out when the caller asked for one.
inline int hand_over(std::string_view s, char **out) noexcept {
  if (out == nullptr) return KAVO_OK;
  auto *copy = static_cast<char *>(std::malloc(s.size() + 1));
  if (copy == nullptr) return KAVO_MALLOC;
  std::memcpy(copy, s.data(), s.size());
  copy[s.size()] = '\0';
  *out = copy;
  return KAVO_OK;
}
inline int hand_over(std::string_view s, uint8_t **out) noexcept {
  return hand_over(s, reinterpret_cast<char **>(out));
}

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------

// Rejects contradictory flag combinations and adds KAVO_NONTRANSITIONAL when
// no TR46 mode is chosen. Returns KAVO_OK or KAVO_INVALID_FLAGS; on failure
// the word is left unchanged. Inline: every lookup starts with it.
inline int check_flags(int *flags) noexcept {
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

// Whether the decoder takes the basic code point c in an encoding (letters,
// digits, "-" and "_"; RFC 3492 section 5 lets a decoder refuse the others,
// which the encoder copies all the same).
bool punycode_decoder_takes(uint32_t c) noexcept;

// For code points that the encoder has just encoded: whether the decoder,
// given that encoding and room for max_label_codepoints, gives them back.
// Answers without decoding.
bool punycode_round_trips(const uint32_t *input, size_t input_length) noexcept;

// _kavo_punycode_decode, telling on success whether the input is exactly
// (letters of either case taken as one) what _kavo_punycode_encode writes for
// the decoded code points; false for more than max_label_codepoints of them.
int punycode_decode_canonical(size_t input_length, const char *input, size_t *output_length,
                              uint32_t *output, bool *canonical) noexcept;

// Room past the capacity that punycode_decode_scratch may write.
inline constexpr size_t punycode_scratch = 16;

// _kavo_punycode_decode into an array with room for *output_length +
// punycode_scratch code points, all of which it may overwrite (on failure
// the array holds nothing of use). Saves the copy out of a local array.
int punycode_decode_scratch(size_t input_length, const char *input, size_t *output_length,
                            uint32_t *output) noexcept;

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

// ---------------------------------------------------------------------------
// Shortcuts over libunistring's character properties
//
// A range test spares the label checks most of their questions to
// libunistring about bidi classes: may_be_rtl is false only where
// uc_bidi_category gives no R, AL or AN. Unicode does not promise it (a new
// version may place a right-to-left letter anywhere, and libunistring classes
// some unassigned code points by their block), so the ranges were proven,
// code point by code point, against one libunistring release only. They stand in for
// libunistring only when the release linked at run time is that one; with
// any other the checks ask libunistring about every code point. The tests
// hold the ranges against the linked libunistring for every code point when
// it is the proven release, and the checks' answers either way.
// ---------------------------------------------------------------------------

// _libunistring_version ((major << 16) + (minor << 8) + subminor) of the
// release the ranges were proven against: libunistring 1.0.
inline constexpr int unistring_proven_version = 0x010000;

// Whether the ranges may stand in for libunistring's answers.
enum class unistring_ranges : bool { not_proven, proven };

// The answer for a libunistring release, given by its _libunistring_version.
constexpr unistring_ranges unistring_ranges_for(int version) noexcept {
  return version == unistring_proven_version ? unistring_ranges::proven
                                             : unistring_ranges::not_proven;
}

// The answer for the release linked at run time (a load of its version).
inline unistring_ranges linked_unistring_ranges() noexcept {
  return unistring_ranges_for(_libunistring_version);
}

// Under the proven release, true for every code point to which
// uc_bidi_category gives the class R, AL or AN (and for some others). Those
// lie in the blocks of the right-to-left scripts (U+0590..U+08FF,
// U+FB1D..U+FEFF, U+10800..U+10FFF, U+1E800..U+1EFFF), plus U+200F
// RIGHT-TO-LEFT MARK and U+2065, unassigned, which libunistring 1.0 classes
// AL (as it does the unassigned code points of U+FE10..U+FE6F).
inline bool may_be_rtl(uint32_t cp) noexcept {
  if (cp < 0x0590) return false;
  if (cp <= 0x08FF) return true;
  if (cp < 0xFB1D) return cp == 0x200F || cp == 0x2065;
  if (cp <= 0xFEFF) return true;
  return (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

// The same question for any release: false only where the ranges are proven
// and rule the code point out.
inline bool may_be_rtl(uint32_t cp, unistring_ranges ranges) noexcept {
  return ranges == unistring_ranges::not_proven || may_be_rtl(cp);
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
// The label conversion to ASCII (RFC 5891 section 5.4): no hyphen test at the
// ends, and a CONTEXTO code point needs a rule but the rule does not run.
inline constexpr int checks_lookup = CHECK_NFC | CHECK_2HYPHEN | CHECK_LEADING_COMBINING |
                                     CHECK_DISALLOWED | CHECK_CONTEXTJ_RULE |
                                     CHECK_CONTEXTO_HAS_RULE | CHECK_UNASSIGNED | CHECK_BIDI;
static_assert(checks_lookup == 0x0D5B);
// UTS #46 section 4.1 criteria 1 to 3 and 5; the caller adds a UTS #46 mode
// bit and, without the STD3 rules, the leniency.
inline constexpr int checks_tr46 =
    CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND | CHECK_LEADING_COMBINING;
static_assert(checks_tr46 == 0x000F);
// Registration (RFC 5891 section 4.2), CONTEXTO rules included.
inline constexpr int checks_registration =
    CHECK_NFC | CHECK_2HYPHEN | CHECK_HYPHEN_STARTEND | CHECK_LEADING_COMBINING | CHECK_DISALLOWED |
    CHECK_CONTEXTJ_RULE | CHECK_CONTEXTO_RULE | CHECK_UNASSIGNED | CHECK_BIDI;
static_assert(checks_registration == 0x0E5F);

// Runs the selected checks in their fixed order; 0 or the first failure's code.
// The form without a ranges argument uses linked_unistring_ranges().
int _kavo_check_label(int checks, const uint32_t *label, size_t n) noexcept;
int _kavo_check_label(int checks, const uint32_t *label, size_t n,
                      unistring_ranges ranges) noexcept;
// What the checks ask of the code points of a label, found in one pass that
// reads each code point's table byte once (codepoint_props). None of it
// depends on the mode or the leniency, so the facts found for one check set
// serve another (UTS #46 validation and the lookup's own checks read a label
// once). Each check then answers from these facts what its own pass over the
// label would answer; the checks that run rules still visit the positions,
// but only in a label that holds a code point they apply to.
struct label_facts {
  // Bit 8 * property + status index (the low six bits of the table byte) is
  // set when some code point has that IDNA2008 property and that UTS #46
  // status index.
  uint64_t kinds = 0;
  bool nfc_known = false;      // nfc_quick was found (the set asked for CHECK_NFC)
  bool nfc_quick = true;       // the NFC quick check passes
  bool rtl_candidate = false;  // a code point that may_be_rtl
  // Every code point is PVALID and valid in UTS #46, the quick check passes
  // and no code point may be right-to-left: then every check after the first
  // four passes, and the NFC check too (no surrogate or value above U+10FFFF
  // is PVALID).
  bool plain = false;
};

// The facts that the check set needs of a label.
label_facts find_label_facts(int checks, std::span<const uint32_t> label) noexcept;
// _kavo_check_label, from facts that find_label_facts found for this label
// (for any check set).
int check_label_with_facts(int checks, std::span<const uint32_t> label,
                           const label_facts &facts) noexcept;
// The same under the ranges given (both calls under the same ranges).
label_facts find_label_facts(int checks, std::span<const uint32_t> label,
                             unistring_ranges ranges) noexcept;
int check_label_with_facts(int checks, std::span<const uint32_t> label, const label_facts &facts,
                           unistring_ranges ranges) noexcept;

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
int check_contexto_scan(contexto_scan *scan, size_t pos) noexcept;

// RFC 5893 section 2. The forms without a ranges argument use
// linked_unistring_ranges().
int _kavo_check_bidi(const uint32_t *label, size_t n) noexcept;
int _kavo_check_bidi(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n) noexcept;
bool has_rtl_character(const uint32_t *label, size_t n, unistring_ranges ranges) noexcept;

// ---------------------------------------------------------------------------
// Code-point helpers (codepoints.cpp)
// ---------------------------------------------------------------------------

// UTF-8 bytes to a newly allocated code-point array (released with
// free_keeping_errno), normalised to NFC when nfc is non-zero and the quick check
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
int utf8_to_label(const uint8_t *s, size_t len, codepoint_label *out, int nfc) noexcept;

}  // namespace kavo::internal

#endif
