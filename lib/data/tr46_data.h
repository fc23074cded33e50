// The packed UTS #46 mapping table (generated into data/tr46_table.cpp by
// data/gen_tr46_table.py, which describes the layout). Only lib/tables.cpp,
// which reads it, and the table tests include this header; the rest of the
// library goes through _kavo_tr46_lookup, _kavo_tr46_is and _kavo_tr46_expand.
#ifndef KAVO_TR46_DATA_H
#define KAVO_TR46_DATA_H

#include <cstddef>
#include <cstdint>

namespace kavo::internal {

// Status index (3 bits of a record) to its TR46_* flag (also declared in
// ../tables.h, for the per-code-point summary of codepoint_props).
extern const uint8_t tr46_status_flags[8];

// U+0000..U+00FF, 5-byte records: first (1), span (1), V (3).
extern const uint8_t tr46_tier1[];
extern const size_t tr46_tier1_bytes;
// U+0100..U+FFFF, 7-byte records: first (2), span (2), V (3).
extern const uint8_t tr46_tier2[];
extern const size_t tr46_tier2_bytes;
// U+10000..U+10FFFF, 8-byte records: first (3), span (2), V (3).
extern const uint8_t tr46_tier3[];
extern const size_t tr46_tier3_bytes;

// Replacements, each code point in 7-bit groups, most significant first.
extern const uint8_t tr46_map_data[];
extern const size_t tr46_map_data_bytes;

}  // namespace kavo::internal

#endif
