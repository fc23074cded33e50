// The character tables: IDNA2008 derived property (Unicode 11.0.0), UTS #46
// mapping table and NFC quick check (Unicode 13.0.0). Checks the invariants
// and figures of each table, sweeps every code point against a linear scan of
// the same records and against the Unicode data files, and regenerates the
// tables to prove the committed sources are the generators' output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unictype.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/tr46_data.h"
#include "checks.h"
#include "bidi.h"
#include "codepoints.h"
#include "context_rules.h"
#include "dns_limits.h"
#include "label_syntax.h"
#include "options.h"
#include "output.h"
#include "punycode.h"
#include "tables.h"
#include "utf8.h"

using namespace kavo::internal;
using enum kavo::internal::idna_property_value;

namespace {

// Largest Unicode scalar value; every sweep below runs from 0 up to and including it, which is why
// the loops use <= rather than <.
constexpr uint32_t max_cp = 0x10FFFF;
// Values above the code space, up to the largest uint32_t, on which each lookup must report
// nothing rather than an answer from its table.
constexpr uint32_t past_max[] = {0x110000, 0x110001, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};

// Formats one code point for failure messages with at least four hex digits, so 0x41 gives
// "U+0041" and 0x1E900 gives "U+1E900".
std::string u(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

std::string u(const std::vector<uint32_t> &cps) {
  std::string out = "[";
  // A space goes before every item but the first, known because out still holds only "[" then;
  // {0x61, 0x316} gives "[U+0061 U+0316]".
  for (uint32_t cp : cps) out += (out.size() > 1 ? " " : "") + u(cp);
  return out + "]";
}

// Reads in binary mode so generated sources compare byte for byte; an unopenable file yields
// nullopt rather than an empty string, so callers can tell a missing file from an empty one.
std::optional<std::string> read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A data line of a Unicode file split at ';', comment removed, fields trimmed.
std::vector<std::string> fields_of(const std::string &line) {
  // Everything from the first '#' on is dropped, so a comment line or a blank line yields no
  // fields and callers skip it by field count; "00A0 ; disallowed_STD3_mapped ; 0020 # x" becomes
  // three fields.
  std::string data = line.substr(0, line.find('#'));
  std::vector<std::string> out;
  std::istringstream in(data);
  for (std::string f; std::getline(in, f, ';');) {
    size_t b = f.find_first_not_of(" \t");
    size_t e = f.find_last_not_of(" \t\r");
    // An all-blank field becomes the empty string; trimming '\r' on the right also copes with CRLF
    // line endings.
    out.push_back(b == std::string::npos ? "" : f.substr(b, e - b + 1));
  }
  return out;
}

// Parses either a single value such as "00AD", giving {0xAD, 0xAD}, or a range such as
// "0000..002C", giving {0x0, 0x2C}; both ends are inclusive.
std::pair<uint32_t, uint32_t> range_of(const std::string &field) {
  size_t dots = field.find("..");
  uint32_t first = static_cast<uint32_t>(std::stoul(field.substr(0, dots), nullptr, 16));
  uint32_t last = dots == std::string::npos
                      ? first
                      : static_cast<uint32_t>(std::stoul(field.substr(dots + 2), nullptr, 16));
  return {first, last};
}

// Root of the Unicode data files, fixed by the build through KAVO_UNICODE_DIR; the tests read
// files under its version folders such as "13.0.0".
const std::filesystem::path unicode_dir = KAVO_UNICODE_DIR;

// ===========================================================================
// IDNA2008 derived property
// ===========================================================================

const char *property_name(idna_property_value p) {
  static const char *const names[] = {"PVALID", "CONTEXTJ", "CONTEXTO", "DISALLOWED",
                                      "UNASSIGNED"};
  const auto v = static_cast<uint32_t>(p);
  // Indexes follow the enum's numeric order; any value past 4 prints "?" so a corrupt value in a
  // message cannot index past the array.
  return v <= 4 ? names[v] : "?";
}

TEST(IdnaProperty, RecordsAreSortedDisjointMergedAndSpanTheCodeSpace) {
  // Asserted first because the checks that follow index the first and the last record.
  ASSERT_GT(idna_property_count, 0u);
  EXPECT_EQ(idna_property_ranges[0].first, 0u);
  EXPECT_EQ(idna_property_ranges[idna_property_count - 1].last, max_cp);
  for (size_t i = 0; i < idna_property_count; ++i) {
    const auto &r = idna_property_ranges[i];
    EXPECT_LE(r.first, r.last) << "record " << i << " " << u(r.first);
    // No record may carry UNASSIGNED: unassigned code points are those in no record, which the
    // lookup answers from the gaps.
    EXPECT_LT(static_cast<uint32_t>(r.property), static_cast<uint32_t>(UNASSIGNED))
        << "record " << i << " " << u(r.first);
    if (i == 0) continue;
    const auto &p = idna_property_ranges[i - 1];
    EXPECT_LT(p.last, r.first) << "records " << i - 1 << " and " << i << " overlap at "
                               << u(r.first);
    // Two touching records with the same value should have been one; this catches a table written
    // without merging.
    if (p.last + 1 == r.first) {
      EXPECT_NE(p.property, r.property)
          << "touching records of equal value not merged at " << u(r.first);
    }
  }
}

TEST(IdnaProperty, FiguresOfUnicode11) {
  // Four slots suffice because no record holds UNASSIGNED; .at() throws on a larger value instead
  // of writing past the array.
  std::array<size_t, 4> by_value{};
  size_t gaps = 0;
  for (size_t i = 0; i < idna_property_count; ++i) {
    ++by_value.at(static_cast<size_t>(idna_property_ranges[i].property));
    // A gap is any place where a record does not end right before the next one begins, that is, a
    // run of unassigned code points.
    if (i > 0 && idna_property_ranges[i - 1].last + 1 != idna_property_ranges[i].first) ++gaps;
  }
  EXPECT_EQ(idna_property_count, 2170u);
  EXPECT_EQ(by_value[static_cast<size_t>(PVALID)], 1137u);
  EXPECT_EQ(by_value[static_cast<size_t>(DISALLOWED)], 1026u);
  EXPECT_EQ(by_value[static_cast<size_t>(CONTEXTO)], 6u);
  EXPECT_EQ(by_value[static_cast<size_t>(CONTEXTJ)], 1u);
  EXPECT_EQ(gaps, 667u);
  // Each record takes 12 bytes, so the whole table is 2170 × 12 = 26040 bytes.
  EXPECT_EQ(sizeof(idna_property_range), 12u);
  EXPECT_EQ(idna_property_count * sizeof(idna_property_range), 26040u);
}

// Every code point: the lookup (binary search, ASCII shortcut) and the four
// predicates agree with a linear walk over the same records.
TEST(IdnaProperty, LookupMatchesLinearScanForEveryCodePoint) {
  // i only moves forward as cp rises, so the whole sweep walks the records once instead of
  // searching anew for each code point.
  size_t i = 0;
  for (uint32_t cp = 0; cp <= max_cp; ++cp) {
    while (i < idna_property_count && idna_property_ranges[i].last < cp) ++i;
    // After the walk, record i is the first one ending at or after cp; cp belongs to it only if it
    // also starts at or before cp, otherwise cp lies in a gap or past the last record and is
    // UNASSIGNED.
    const idna_property_value want = i < idna_property_count && idna_property_ranges[i].first <= cp
                                         ? idna_property_ranges[i].property
                                         : UNASSIGNED;
    const idna_property_value got = _kavo_idna_property(cp);
    if (got != want) {
      ADD_FAILURE() << u(cp) << ": lookup " << property_name(got) << ", records "
                    << property_name(want);
      // Stops at the first mismatch so a broken lookup reports one code point rather than over a
      // million failures.
      return;
    }
    // Each predicate must be exactly the comparison with its own value: true there and false for
    // every other property.
    if (_kavo_is_disallowed(cp) != (want == DISALLOWED) ||
        _kavo_is_contextj(cp) != (want == CONTEXTJ) ||
        _kavo_is_contexto(cp) != (want == CONTEXTO) ||
        _kavo_is_unassigned(cp) != (want == UNASSIGNED)) {
      ADD_FAILURE() << u(cp) << ": a predicate disagrees with " << property_name(want);
      return;
    }
  }
  // Past the code space the property is UNASSIGNED, not DISALLOWED, and the predicates must follow
  // that answer.
  for (uint32_t cp : past_max) {
    EXPECT_EQ(_kavo_idna_property(cp), UNASSIGNED) << u(cp);
    EXPECT_TRUE(_kavo_is_unassigned(cp)) << u(cp);
    EXPECT_FALSE(_kavo_is_disallowed(cp)) << u(cp);
  }
}

TEST(IdnaProperty, EdgeCases) {
  struct Case {
    uint32_t first, last;
    idna_property_value value;
  };
  // Each case is an inclusive range and the value every code point in it must have; ASCII is
  // covered end to end, with the hyphen, digits and lowercase letters the only PVALID parts, while
  // uppercase letters fall inside the DISALLOWED run 0x3A..0x60.
  const Case cases[] = {
      {0x0000, 0x002C, DISALLOWED}, {0x002D, 0x002D, PVALID},     {0x002E, 0x002F, DISALLOWED},
      {0x0030, 0x0039, PVALID},     {0x003A, 0x0060, DISALLOWED}, {0x0061, 0x007A, PVALID},
      {0x007B, 0x00B6, DISALLOWED}, {0x00B7, 0x00B7, CONTEXTO},   {0x00DF, 0x00DF, PVALID},
      {0x00F7, 0x00F7, DISALLOWED}, {0x0100, 0x0100, DISALLOWED}, {0x0101, 0x0101, PVALID},
      {0x200C, 0x200D, CONTEXTJ},   {0x0660, 0x0669, CONTEXTO},   {0x06F0, 0x06F9, CONTEXTO},
      {0x30FB, 0x30FB, CONTEXTO},   {0x0375, 0x0375, CONTEXTO},   {0x05F3, 0x05F4, CONTEXTO},
      {0x0640, 0x0640, DISALLOWED}, {0x07FA, 0x07FA, DISALLOWED}, {0x3031, 0x3035, DISALLOWED},
      {0x03C2, 0x03C2, PVALID},     {0x06FD, 0x06FE, PVALID},     {0x0F0B, 0x0F0B, PVALID},
      {0x3007, 0x3007, PVALID},     {0x19DA, 0x19DA, DISALLOWED}, {0x1100, 0x1100, DISALLOWED},
      {0xAC00, 0xD7A3, PVALID},     {0xD800, 0xFA0D, DISALLOWED}, {0xFA0E, 0xFA0F, PVALID},
      {0x0378, 0x0378, UNASSIGNED}, {0x10FE0, 0x10FE0, UNASSIGNED}, {0x32FF, 0x32FF, UNASSIGNED},
      {0x10D00, 0x10D00, PVALID},   {0x1C90, 0x1C90, DISALLOWED}, {0x20D0, 0x20F0, DISALLOWED},
      {0x1D100, 0x1D126, DISALLOWED}, {0xFDD0, 0xFDEF, DISALLOWED},
      {0xE01F0, 0xEFFFD, UNASSIGNED}, {0xEFFFE, 0x10FFFF, DISALLOWED},
  };
  // ASSERT stops at the first wrong code point, so a bad range reports once instead of once per
  // code point.
  for (const Case &c : cases)
    for (uint32_t cp = c.first; cp <= c.last; ++cp)
      ASSERT_EQ(_kavo_idna_property(cp), c.value)
          << u(cp) << ": " << property_name(_kavo_idna_property(cp)) << ", want "
          << property_name(c.value);

  // Ranges the data keeps as one record.
  const std::pair<uint32_t, uint32_t> whole[] = {
      {0x200C, 0x200D}, {0xAC00, 0xD7A3}, {0xD800, 0xFA0D}, {0xEFFFE, 0x10FFFF}};
  // Looks for a record equal to each range exactly, proving the generator kept it whole; a linear
  // search is enough for four ranges.
  for (auto [first, last] : whole) {
    bool found = false;
    for (size_t i = 0; i < idna_property_count; ++i)
      found |= idna_property_ranges[i].first == first && idna_property_ranges[i].last == last;
    EXPECT_TRUE(found) << "no record " << u(first) << ".." << u(last);
  }
}

// ===========================================================================
// UTS #46 mapping table
// ===========================================================================

struct tr46_record {
  // An inclusive range of code points sharing one status and one replacement.
  uint32_t first, last;
  // status is an index 0 to 6 from status_index, map_offset a byte offset into tr46_map_data, and
  // map_count the number of code points in the replacement.
  unsigned status, map_offset, map_count;
};

// The packed tiers decoded by the stated layout, independently of tables.cpp.
struct tier_layout {
  // Records of a tier use first_bytes bytes for the start and span_bytes for last minus first,
  // followed by a 3-byte big-endian value.
  const char *name;
  const uint8_t *data;
  size_t bytes;
  size_t first_bytes, span_bytes;
  uint32_t low, high;
};

std::array<tier_layout, 3> tiers() {
  // Record sizes follow: 1+1+3 = 5 bytes in tier 1, 2+2+3 = 7 in tier 2 and 3+2+3 = 8 in tier 3,
  // so a tier 1 record spans at most 256 code points and the others at most 65,536.
  return {{{"tr46_tier1", tr46_tier1, tr46_tier1_bytes, 1, 1, 0x0, 0xFF},
           {"tr46_tier2", tr46_tier2, tr46_tier2_bytes, 2, 2, 0x100, 0xFFFF},
           {"tr46_tier3", tr46_tier3, tr46_tier3_bytes, 3, 2, 0x10000, max_cp}}};
}

uint32_t be(const uint8_t *p, size_t n) {
  uint32_t v = 0;
  // Big-endian: earlier bytes are more significant, so {0x02, 0x01, 0xAA} gives 0x0201AA.
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

std::vector<tr46_record> decode_tier(const tier_layout &t) {
  size_t size = t.first_bytes + t.span_bytes + 3;
  std::vector<tr46_record> out;
  // Trailing bytes shorter than a whole record are left out here; the cover test checks that each
  // tier's size is a multiple of its record size.
  for (size_t at = 0; at + size <= t.bytes; at += size) {
    const uint8_t *r = t.data + at;
    uint32_t first = be(r, t.first_bytes);
    uint32_t span = be(r + t.first_bytes, t.span_bytes);
    uint32_t v = be(r + t.first_bytes + t.span_bytes, 3);
    // The value packs status in bits 0-2, offset in bits 3-16 and count in bits 17-21; for
    // 0x0201AA that is status 0xAA & 7 = 2 (mapped), offset (0x0201AA >> 3) & 0x3FFF = 53 and
    // count 0x0201AA >> 17 = 1.
    out.push_back({first, first + span, v & 7, (v >> 3) & 0x3FFF, (v >> 17) & 0x1F});
  }
  return out;
}

std::vector<tr46_record> all_records() {
  std::vector<tr46_record> out;
  // Tiers are appended in code point order, so the joined list stays sorted when each tier is.
  for (const auto &t : tiers()) {
    auto part = decode_tier(t);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// The replacement is map_count variable-length numbers starting at map_offset; a record with count
// 0 reads nothing.
std::vector<uint32_t> replacement_of(const tr46_record &r) {
  std::vector<uint32_t> out;
  const uint8_t *p = tr46_map_data + r.map_offset;
  for (unsigned i = 0; i < r.map_count; ++i) {
    uint32_t cp = 0;
    // Each code point is written in 7-bit groups, most significant first, with the high bit set on
    // every byte but the last; U+0635 is 0x8C 0x35, since 0x635 >> 7 = 0x0C and 0x635 & 0x7F =
    // 0x35.
    do cp = cp << 7 | (*p & 0x7Fu);
    while (*p++ & 0x80u);
    out.push_back(cp);
  }
  return out;
}

// The numeric values are the status indexes stored in the packed records, so this order must match
// the generator's.
enum status_index : unsigned { STD3_VALID_I, VALID_I, MAPPED_I, DISALLOWED_I, STD3_MAPPED_I,
                               IGNORED_I, DEVIATION_I };

// Maps the status names of IdnaMappingTable.txt to those indexes; a name not listed here fails the
// file comparison.
const std::map<std::string, unsigned> status_names = {
    {"disallowed_STD3_valid", STD3_VALID_I}, {"valid", VALID_I},
    {"mapped", MAPPED_I},                    {"disallowed", DISALLOWED_I},
    {"disallowed_STD3_mapped", STD3_MAPPED_I}, {"ignored", IGNORED_I},
    {"deviation", DEVIATION_I}};

TEST(Tr46Table, StatusFlagsByIndex) {
  // Each used index has its own bit, and index 7, which no record uses, has no flag at all.
  const uint8_t want[8] = {0x40, 0x01, 0x02, 0x10, 0x20, 0x04, 0x08, 0x00};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(tr46_status_flags[i], want[i]) << "index " << i;
  EXPECT_EQ(tr46_status_flags[STD3_VALID_I], TR46_STD3_VALID);
  EXPECT_EQ(tr46_status_flags[VALID_I], TR46_VALID);
  EXPECT_EQ(tr46_status_flags[MAPPED_I], TR46_MAPPED);
  EXPECT_EQ(tr46_status_flags[DISALLOWED_I], TR46_DISALLOWED);
  EXPECT_EQ(tr46_status_flags[STD3_MAPPED_I], TR46_STD3_MAPPED);
  EXPECT_EQ(tr46_status_flags[IGNORED_I], TR46_IGNORED);
  EXPECT_EQ(tr46_status_flags[DEVIATION_I], TR46_DEVIATION);
}

TEST(Tr46Table, FiguresOfUnicode13) {
  EXPECT_EQ(tr46_tier1_bytes, 455u);
  EXPECT_EQ(tr46_tier2_bytes, 35287u);
  EXPECT_EQ(tr46_tier3_bytes, 21304u);
  EXPECT_EQ(tr46_map_data_bytes, 10055u);
  // The three tiers, eight further bytes and the replacement blob together come to 67109 bytes.
  EXPECT_EQ(tr46_tier1_bytes + tr46_tier2_bytes + tr46_tier3_bytes + 8 + tr46_map_data_bytes,
            67109u);
  auto t = tiers();
  // Byte counts divided by the record sizes: 455 / 5 = 91, 35287 / 7 = 5041 and 21304 / 8 = 2663.
  EXPECT_EQ(decode_tier(t[0]).size(), 91u);
  EXPECT_EQ(decode_tier(t[1]).size(), 5041u);
  EXPECT_EQ(decode_tier(t[2]).size(), 2663u);

  std::array<size_t, 8> by_status{};
  std::vector<std::vector<uint32_t>> replacements;
  size_t longest = 0;
  for (const auto &r : all_records()) {
    ++by_status.at(r.status);
    if (r.map_count) replacements.push_back(replacement_of(r));
    longest = std::max<size_t>(longest, r.map_count);
  }
  // Sorting then unique counts distinct sequences, since records of different ranges can share the
  // same replacement.
  std::sort(replacements.begin(), replacements.end());
  replacements.erase(std::unique(replacements.begin(), replacements.end()), replacements.end());
  EXPECT_EQ(replacements.size(), 3761u);
  // The longest replacement is the 18 code points of U+FDFA, checked in the edge cases.
  EXPECT_EQ(longest, 18u);
  EXPECT_EQ(by_status[MAPPED_I], 5537u);
  EXPECT_EQ(by_status[VALID_I], 1240u);
  EXPECT_EQ(by_status[DISALLOWED_I], 710u);
  EXPECT_EQ(by_status[STD3_MAPPED_I], 288u);
  EXPECT_EQ(by_status[IGNORED_I], 10u);
  EXPECT_EQ(by_status[STD3_VALID_I], 7u);
  EXPECT_EQ(by_status[DEVIATION_I], 3u);
  EXPECT_EQ(by_status[7], 0u);
}

TEST(Tr46Table, RecordsAreSortedCoverEverythingAndStayInTheirTier) {
  uint32_t next = 0;  // the first code point not yet covered
  const tr46_record *prev = nullptr;
  std::vector<tr46_record> all;
  for (const auto &t : tiers()) {
    size_t size = t.first_bytes + t.span_bytes + 3;
    // A tier whose size is not a multiple of its record size would hold a partial record that
    // decode_tier silently drops.
    EXPECT_EQ(t.bytes % size, 0u) << t.name;
    for (const auto &r : decode_tier(t)) all.push_back(r);
  }
  for (const auto &r : all) {
    std::string where = u(r.first) + ".." + u(r.last);
    // Each record must start exactly where the previous one ended, which rules out gaps and
    // overlaps at once and requires the first record to start at U+0000.
    ASSERT_EQ(r.first, next) << "gap or overlap before " << where;
    next = r.last + 1;
    // The span field is at most two bytes wide.
    EXPECT_LE(r.last - r.first, 0xFFFFu) << where;
    EXPECT_LE(r.status, 6u) << where;
    bool has_replacement = r.status == MAPPED_I || r.status == STD3_MAPPED_I;
    if (has_replacement) {
      // Mapped statuses need a replacement; a deviation may have one (U+00DF becomes "ss") or none
      // (U+200C), so only the other statuses must have offset and count both zero.
      EXPECT_GT(r.map_count, 0u) << where;
    } else if (r.status != DEVIATION_I) {
      EXPECT_TRUE(r.map_count == 0 && r.map_offset == 0) << where;
    }
    // The replacement lies inside the blob.
    auto rep = replacement_of(r);
    // Each code point takes 1 byte below 0x80, 2 below 0x4000 and 3 otherwise, enough for 21 bits;
    // the encoded end must not pass the blob's size.
    size_t end = r.map_offset;
    for (uint32_t cp : rep) end += cp < 0x80 ? 1 : cp < 0x4000 ? 2 : 3;
    EXPECT_LE(end, tr46_map_data_bytes) << where;
    // Runs are maximal: equal neighbours only where a tier ends or a run was
    // cut into chunks of 65,536 code points.
    if (prev && prev->status == r.status && replacement_of(*prev) == rep) {
      // A tier change at U+0100 or U+10000 forces a new record, and so does a record already
      // holding 65,536 code points, as U+3134B..U+4134A does.
      EXPECT_TRUE(r.first == 0x100 || r.first == 0x10000 || prev->last - prev->first == 0xFFFF)
          << "unmerged records " << u(prev->first) << " and " << where;
    }
    prev = &r;
  }
  // After the last record, coverage must reach exactly one past U+10FFFF.
  EXPECT_EQ(next, max_cp + 1);
  // Each record must lie within its tier's low and high bounds.
  for (const auto &t : tiers())
    for (const auto &r : decode_tier(t))
      EXPECT_TRUE(r.first >= t.low && r.last <= t.high)
          << t.name << " holds " << u(r.first) << ".." << u(r.last);
}

bool same_entry(const tr46_entry &e, const tr46_record &r) {
  // The entry stores span, last minus first, where the decoded record stores last.
  return e.first == r.first && e.span == r.last - r.first && e.status == r.status &&
         e.map_offset == r.map_offset && e.map_count == r.map_count;
}

bool is_zero(const tr46_entry &e) {
  return e.first == 0 && e.span == 0 && e.status == 0 && e.map_offset == 0 && e.map_count == 0;
}

// Every code point: the binary search finds the record a linear walk finds,
// decoded field by field.
TEST(Tr46Table, LookupMatchesLinearScanForEveryCodePoint) {
  auto all = all_records();
  // As in the property sweep, i only advances; no bound check is needed since the records cover
  // every code point up to U+10FFFF.
  size_t i = 0;
  for (uint32_t cp = 0; cp <= max_cp; ++cp) {
    while (all[i].last < cp) ++i;
    tr46_entry e;
    int rc = _kavo_tr46_lookup(cp, &e);
    if (rc != 0 || !same_entry(e, all[i])) {
      ADD_FAILURE() << u(cp) << ": lookup " << rc << " first " << u(e.first) << " span " << e.span
                    << " status " << e.status << " offset " << e.map_offset << " count "
                    << e.map_count << "; record " << u(all[i].first) << ".." << u(all[i].last)
                    << " status " << all[i].status;
      return;
    }
  }
  for (uint32_t cp : past_max) {
    tr46_entry e;
    // The entry is filled with 0xA5 bytes first, so the zero check below proves the lookup clears
    // it on failure rather than leaving stale data.
    std::memset(&e, 0xA5, sizeof e);
    EXPECT_EQ(_kavo_tr46_lookup(cp, &e), -1) << u(cp);
    EXPECT_TRUE(is_zero(e)) << u(cp);
    // A cleared entry has status index 0, which maps to TR46_STD3_VALID, so that flag alone
    // answers true and the expansion is empty.
    for (unsigned flag : {TR46_VALID, TR46_MAPPED, TR46_IGNORED, TR46_DEVIATION, TR46_DISALLOWED,
                          TR46_STD3_MAPPED})
      EXPECT_FALSE(_kavo_tr46_is(&e, flag)) << u(cp) << " flag " << flag;
    EXPECT_TRUE(_kavo_tr46_is(&e, TR46_STD3_VALID)) << u(cp);
    uint32_t out[tr46_max_replacement];
    EXPECT_EQ(_kavo_tr46_expand(out, &e), 0u) << u(cp);
  }
}

// Every code point: status and replacement as IdnaMappingTable.txt gives them.
TEST(Tr46Table, AgreesWithIdnaMappingTableForEveryCodePoint) {
  auto path = unicode_dir / "13.0.0" / "IdnaMappingTable.txt";
  auto text = read_file(path);
  ASSERT_TRUE(text) << "cannot read " << path << " (the Unicode data beside the project)";
  // Guards against comparing with a mapping file of another Unicode version.
  ASSERT_NE(text->find("# Version: 13.0.0"), std::string::npos) << path;

  // 99 marks a code point no line of the file covers; the sweep below requires every one to be
  // covered.
  std::vector<unsigned> status(max_cp + 1, 99);
  std::vector<std::vector<uint32_t>> mappings;  // distinct replacements
  // Holds the index into mappings plus one so that 0 can mean no replacement; each line with a
  // replacement adds an entry even when an equal one exists.
  std::vector<uint32_t> mapping_of(max_cp + 1, 0);  // index + 1, 0 for none
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    auto f = fields_of(line);
    if (f.size() < 2) continue;
    auto [first, last] = range_of(f[0]);
    auto s = status_names.find(f[1]);
    ASSERT_NE(s, status_names.end()) << "unknown status in: " << line;
    uint32_t m = 0;
    // An empty third field, as on lines that end in ';', counts as no replacement.
    if (f.size() > 2 && !f[2].empty()) {
      std::vector<uint32_t> cps;
      std::istringstream ms(f[2]);
      for (std::string h; ms >> h;) cps.push_back(static_cast<uint32_t>(std::stoul(h, nullptr, 16)));
      mappings.push_back(cps);
      m = static_cast<uint32_t>(mappings.size());
    }
    for (uint32_t cp = first; cp <= last; ++cp) {
      status[cp] = s->second;
      mapping_of[cp] = m;
    }
  }

  static const std::vector<uint32_t> none;
  uint32_t out[tr46_max_replacement];
  size_t failures = 0;
  // Stops after ten failures, enough to show a pattern without flooding the output.
  for (uint32_t cp = 0; cp <= max_cp && failures < 10; ++cp) {
    ASSERT_NE(status[cp], 99u) << u(cp) << " is on no line of " << path;
    const auto &want = mapping_of[cp] ? mappings[mapping_of[cp] - 1] : none;
    tr46_entry e;
    int rc = _kavo_tr46_lookup(cp, &e);
    size_t n = _kavo_tr46_expand(out, &e);
    std::vector<uint32_t> got(out, out + n);
    // The entry must carry the file's status index, that status's flag must test true through
    // tr46_status_flags, and the expansion must equal the file's replacement, empty when the file
    // lists none.
    if (rc != 0 || e.status != status[cp] ||
        !_kavo_tr46_is(&e, tr46_status_flags[status[cp]]) || got != want) {
      ++failures;
      ADD_FAILURE() << u(cp) << ": lookup " << rc << " status " << e.status << " replacement "
                    << u(got) << "; file status " << status[cp] << " replacement " << u(want);
    }
  }
}

TEST(Tr46Table, EdgeCases) {
  struct Case {
    uint32_t first, last;  // every code point of the range
    unsigned flag;
    std::vector<uint32_t> replacement;
  };
  // Each case sweeps every code point of its inclusive range; an empty replacement means the
  // expansion must be empty.
  const Case cases[] = {
      {0x0000, 0x002C, TR46_STD3_VALID, {}},
      {0x002D, 0x002E, TR46_VALID, {}},
      {0x002F, 0x002F, TR46_STD3_VALID, {}},
      {0x0030, 0x0039, TR46_VALID, {}},
      {0x003A, 0x0040, TR46_STD3_VALID, {}},
      {0x0041, 0x0041, TR46_MAPPED, {0x61}},
      {0x005A, 0x005A, TR46_MAPPED, {0x7A}},
      {0x005B, 0x0060, TR46_STD3_VALID, {}},
      {0x0061, 0x007A, TR46_VALID, {}},
      {0x007B, 0x007F, TR46_STD3_VALID, {}},
      {0x0080, 0x009F, TR46_DISALLOWED, {}},
      {0x00A0, 0x00A0, TR46_STD3_MAPPED, {0x20}},
      {0x00A8, 0x00A8, TR46_STD3_MAPPED, {0x20, 0x308}},
      {0x00AD, 0x00AD, TR46_IGNORED, {}},
      {0x00DF, 0x00DF, TR46_DEVIATION, {0x73, 0x73}},
      {0x03C2, 0x03C2, TR46_DEVIATION, {0x3C3}},
      {0x200C, 0x200D, TR46_DEVIATION, {}},
      {0x00E0, 0x00FF, TR46_VALID, {}},
      {0x0100, 0x0100, TR46_MAPPED, {0x101}},
      {0x2000, 0x200A, TR46_STD3_MAPPED, {0x20}},
      {0x2260, 0x2260, TR46_STD3_VALID, {}},
      {0x226E, 0x226F, TR46_STD3_VALID, {}},
      {0x3002, 0x3002, TR46_MAPPED, {0x2E}},
      {0xFF0E, 0xFF0E, TR46_MAPPED, {0x2E}},
      {0xFF61, 0xFF61, TR46_MAPPED, {0x2E}},
      {0x2488, 0x249B, TR46_DISALLOWED, {}},
      {0x2474, 0x2474, TR46_STD3_MAPPED, {0x28, 0x31, 0x29}},
      {0x0130, 0x0130, TR46_MAPPED, {0x69, 0x307}},
      {0x1E9E, 0x1E9E, TR46_MAPPED, {0x73, 0x73}},
      {0x32FF, 0x32FF, TR46_MAPPED, {0x4EE4, 0x548C}},
      {0xFDFA, 0xFDFA, TR46_STD3_MAPPED, {0x635, 0x644, 0x649, 0x20, 0x627, 0x644, 0x644, 0x647,
                                          0x20, 0x639, 0x644, 0x64A, 0x647, 0x20, 0x648, 0x633,
                                          0x644, 0x645}},
      {0x1E900, 0x1E900, TR46_MAPPED, {0x1E922}},
      {0x1FBF0, 0x1FBF0, TR46_MAPPED, {0x30}},
      {0x10570, 0x10570, TR46_DISALLOWED, {}},
      {0xE0100, 0xE01EF, TR46_IGNORED, {}},
      {0xD800, 0xD800, TR46_DISALLOWED, {}},
      {0xE000, 0xE000, TR46_DISALLOWED, {}},
      {0x1001F0, 0x10FFFF, TR46_DISALLOWED, {}},
  };
  uint32_t out[tr46_max_replacement];
  for (const Case &c : cases)
    for (uint32_t cp = c.first; cp <= c.last; ++cp) {
      tr46_entry e;
      ASSERT_EQ(_kavo_tr46_lookup(cp, &e), 0) << u(cp);
      // The expansion writes into out and returns its count, so the vector holds exactly the
      // replacement.
      std::vector<uint32_t> got(out, out + _kavo_tr46_expand(out, &e));
      ASSERT_TRUE(_kavo_tr46_is(&e, c.flag) && got == c.replacement)
          << u(cp) << ": flags 0x" << std::hex << unsigned{tr46_status_flags[e.status]}
          << " replacement " << u(got) << "; want flag 0x" << c.flag << " replacement "
          << u(c.replacement);
    }

  // Record boundaries the table is known by.
  struct Record {
    uint32_t cp, first, span;
  };
  // Each row is a code point with the first and span of the record it must land in; U+3134B +
  // 0xFFFF = U+4134A ends one full chunk, and U+1001F0 + 0xFE0F = U+10FFFF ends the table.
  const Record records[] = {
      {0x0041, 0x0041, 0},       {0x0042, 0x0042, 0},       {0x002E, 0x002D, 1},
      {0x200D, 0x200C, 1},       {0x2005, 0x2000, 10},      {0x00FF, 0x00E0, 31},
      {0x0100, 0x0100, 0},       {0x3134B, 0x3134B, 0xFFFF}, {0x4134A, 0x3134B, 0xFFFF},
      {0x4134B, 0x4134B, 0xFFFF}, {0x10FFFF, 0x1001F0, 0xFE0F},
  };
  for (const Record &r : records) {
    tr46_entry e;
    ASSERT_EQ(_kavo_tr46_lookup(r.cp, &e), 0) << u(r.cp);
    EXPECT_TRUE(e.first == r.first && e.span == r.span)
        << u(r.cp) << ": record " << u(e.first) << " span " << e.span << ", want "
        << u(r.first) << " span " << r.span;
  }
  // A record of the disallowed run after U+3134B..U+4134A follows directly.
  tr46_entry next;
  // U+4134B starts the next chunk of the same disallowed run, the one place equal neighbours are
  // expected.
  ASSERT_EQ(_kavo_tr46_lookup(0x4134B, &next), 0);
  EXPECT_TRUE(_kavo_tr46_is(&next, TR46_DISALLOWED));

  // U+0041 packed exactly: first, span, V = mapped, offset 53, count 1.
  const uint8_t want_a[5] = {0x41, 0x00, 0x02, 0x01, 0xAA};
  auto t1 = decode_tier(tiers()[0]);
  size_t at = 0;
  while (t1[at].first != 0x41) ++at;
  EXPECT_EQ(std::memcmp(tr46_tier1 + at * 5, want_a, 5), 0);
  tr46_entry a;
  ASSERT_EQ(_kavo_tr46_lookup(0x41, &a), 0);
  EXPECT_EQ(a.map_offset, 53u);
  EXPECT_EQ(a.map_count, 1u);
  EXPECT_EQ(a.status, unsigned{MAPPED_I});

  // U+0635 takes two 7-bit groups, 0x8C 0x35.
  tr46_entry fdfa;
  ASSERT_EQ(_kavo_tr46_lookup(0xFDFA, &fdfa), 0);
  // U+FDFA's replacement starts with U+0635, so its first two bytes show a code point needing two
  // groups.
  EXPECT_EQ(tr46_map_data[fdfa.map_offset], 0x8C);
  EXPECT_EQ(tr46_map_data[fdfa.map_offset + 1], 0x35);
}

// ===========================================================================
// NFC quick check
// ===========================================================================

TEST(NfcQuickCheck, RecordsAreTheLinesOfTheNfcQcSection) {
  auto path = unicode_dir / "13.0.0" / "DerivedNormalizationProps.txt";
  auto text = read_file(path);
  ASSERT_TRUE(text) << "cannot read " << path << " (the Unicode data beside the project)";
  // rfind from position 0 can only match at the start, so this checks the file opens with the
  // 13.0.0 header line.
  ASSERT_EQ(text->rfind("# DerivedNormalizationProps-13.0.0.txt", 0), 0u) << path;
  std::vector<nfc_qc_range> want;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    auto f = fields_of(line);
    // Only three-field NFC_QC lines count; lines of other properties in the same file are skipped.
    if (f.size() != 3 || f[1] != "NFC_QC") continue;
    auto [first, last] = range_of(f[0]);
    // N is stored as 1 and M as 2; anything else becomes 0, which the value check below rejects.
    want.push_back({first, last, static_cast<uint8_t>(f[2] == "N" ? 1 : f[2] == "M" ? 2 : 0)});
  }
  // The table is sorted by first, so the file's lines are put in the same order before comparing.
  std::sort(want.begin(), want.end(),
            [](const nfc_qc_range &a, const nfc_qc_range &b) { return a.first < b.first; });

  EXPECT_EQ(nfc_qc_count, 117u);
  // ASSERT, since the loop below indexes want by the table's count.
  ASSERT_EQ(nfc_qc_count, want.size());
  for (size_t i = 0; i < nfc_qc_count; ++i) {
    const auto &r = nfc_qc_ranges[i];
    EXPECT_TRUE(r.first == want[i].first && r.last == want[i].last && r.value == want[i].value)
        << "record " << i << ": " << u(r.first) << ".." << u(r.last) << " " << int{r.value}
        << ", file " << u(want[i].first) << ".." << u(want[i].last) << " " << int{want[i].value};
    EXPECT_TRUE(r.value == 1 || r.value == 2) << u(r.first);
    EXPECT_LE(r.first, r.last) << u(r.first);
    if (i > 0) {
      // Each start must lie after the previous end; touching records are allowed.
      EXPECT_LT(nfc_qc_ranges[i - 1].last, r.first) << "overlap at " << u(r.first);
    }
  }
}

// Touching records of equal value stay apart (one record per line).
TEST(NfcQuickCheck, TouchingLinesStaySeparate) {
  // Adjacent code points of equal value, each from its own line; each must find a record holding
  // only itself.
  const std::pair<uint32_t, uint8_t> cases[] = {
      {0x0B56, 2}, {0x0B57, 2}, {0x2329, 1}, {0x232A, 1}};
  for (auto [cp, value] : cases) {
    const nfc_qc_range *r = _kavo_nfc_qc_find(cp);
    ASSERT_NE(r, nullptr) << u(cp);
    EXPECT_TRUE(r->first == cp && r->last == cp && r->value == value) << u(cp);
  }
}

// Code points covered by a record, from a linear walk over the records.
std::vector<bool> nfc_qc_members() {
  // Marks every code point of every record, giving the reference a membership test that does not
  // use the library's search.
  std::vector<bool> in(max_cp + 1, false);
  for (size_t i = 0; i < nfc_qc_count; ++i)
    for (uint32_t cp = nfc_qc_ranges[i].first; cp <= nfc_qc_ranges[i].last; ++cp) in[cp] = true;
  return in;
}

// UAX #15 quick check as stated, without the library's shortcut below U+0300.
int reference_quick_check(const uint32_t *s, size_t n, const std::vector<bool> &in_table) {
  // last holds the class of the previous code point, 0 at the start.
  int last = 0;
  for (size_t i = 0; i < n; ++i) {
    int cls = uc_combining_class(s[i]);
    // Answers 0 when a nonzero class follows a higher one, as in "a" U+0305 U+0316 (230 then 220),
    // or when the code point is in the table; a class of 0 is never out of order and resets last.
    // Code points must be at most U+10FFFF, the size of in_table.
    if ((cls != 0 && cls < last) || in_table[s[i]]) return 0;
    last = cls;
  }
  return 1;
}

TEST(NfcQuickCheck, FindMatchesLinearScanForEveryCodePoint) {
  size_t i = 0;
  for (uint32_t cp = 0; cp <= max_cp; ++cp) {
    while (i < nfc_qc_count && nfc_qc_ranges[i].last < cp) ++i;
    const nfc_qc_range *want =
        i < nfc_qc_count && nfc_qc_ranges[i].first <= cp ? &nfc_qc_ranges[i] : nullptr;
    // Compares pointers, so find must return the very record the walk reached.
    if (_kavo_nfc_qc_find(cp) != want) {
      ADD_FAILURE() << u(cp) << ": find and linear scan differ";
      return;
    }
  }
  for (uint32_t cp : past_max) EXPECT_EQ(_kavo_nfc_qc_find(cp), nullptr) << u(cp);
}

// Every code point alone, after U+0316 (class 220) and after "a" U+0316: the
// quick check answers as the reference does.
TEST(NfcQuickCheck, MatchesReferenceForEveryCodePoint) {
  const auto in_table = nfc_qc_members();
  // s[2] takes each code point in turn and n picks a suffix: n = 1 tests {cp}, n = 2 {U+0316, cp}
  // and n = 3 {"a", U+0316, cp}.
  std::array<uint32_t, 3> s = {0x61, 0x316, 0};
  for (uint32_t cp = 0; cp <= max_cp; ++cp) {
    s[2] = cp;
    for (size_t n = 1; n <= s.size(); ++n) {
      const uint32_t *start = s.data() + s.size() - n;
      int got = nfc_quick_check(start, n);
      int want = reference_quick_check(start, n, in_table);
      if (got != want) {
        ADD_FAILURE() << u(std::vector<uint32_t>(start, start + n)) << ": quick check " << got
                      << ", reference " << want;
        return;
      }
    }
  }
}

TEST(NfcQuickCheck, EdgeCases) {
  struct Case {
    std::vector<uint32_t> s;
    int want;
  };
  // An empty input answers 1; precomposed U+00E5 passes while "a" U+030A fails, as do singletons
  // such as U+212B and U+2126.
  const Case cases[] = {
      {{}, 1},
      {{0x61, 0x62, 0x63}, 1},
      {{0xE5}, 1},
      {{0x61, 0x30A}, 0},
      {{0x212B}, 0},
      {{0x2126}, 0},
      {{0x340}, 0},
      {{0x374}, 0},
      {{0xF900}, 0},
      {{0x61, 0x305, 0x316}, 0},
      {{0x61, 0x316, 0x305}, 1},
      {{0x1100, 0x1161}, 0},
      {{0xAC00}, 1},
      {{0x11930}, 0},
      {{0x10000, 0x212B}, 0},
      {{0x10000, 0x61, 0x30A}, 0},
      // Classes: U+0305 230, then "b" resets to 0, so U+0316 220 may follow.
      {{0x61, 0x305, 0x62, 0x316}, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(nfc_quick_check(c.s.data(), c.s.size()), c.want) << u(c.s);
  // A null pointer with length 0 must also answer 1.
  EXPECT_EQ(nfc_quick_check(nullptr, 0), 1);
}

// ===========================================================================
// The three tables at once (codepoint_props)
// ===========================================================================

// What the byte must say: the three searches, each on its own.
uint8_t props_by_search(uint32_t cp) {
  tr46_entry e;
  // A failed lookup, as past U+10FFFF, yields props_no_status in place of a status index.
  const unsigned status = _kavo_tr46_lookup(cp, &e) == 0 ? e.status : props_no_status;
  const auto property = static_cast<unsigned>(_kavo_idna_property(cp));
  const unsigned qc = _kavo_nfc_qc_find(cp) ? props_nfc_qc : 0;
  // props_ccc_zero is not among these bits, since none of the searches gives a combining class.
  return static_cast<uint8_t>(status | property << props_property_shift | qc);
}

TEST(CodepointProps, AgreesWithTheSearchesForEveryCodePoint) {
  for (uint32_t cp = 0; cp <= max_cp; ++cp) {
    const uint8_t got = codepoint_props(cp);
    // Masks off the class bit, which the searches cannot produce; every other bit must match the
    // three searches.
    ASSERT_EQ(got & ~props_ccc_zero, props_by_search(cp)) << u(cp);
    // Above the BMP the class bit must always be clear.
    if (cp > 0xFFFF) {
      ASSERT_EQ(got & props_ccc_zero, 0u) << u(cp);
    }
    // Every code point in the code space has a status.
    ASSERT_EQ(props_status(got) == props_no_status, false) << u(cp);
  }
  for (uint32_t cp : past_max) {
    // Past the code space the byte equals the searches' answer: no status, UNASSIGNED and no flag.
    EXPECT_EQ(codepoint_props(cp), props_by_search(cp)) << u(cp);
    EXPECT_EQ(props_status(codepoint_props(cp)), props_no_status) << u(cp);
    EXPECT_EQ(props_property(codepoint_props(cp)), UNASSIGNED) << u(cp);
    EXPECT_EQ(props_tr46_flag(codepoint_props(cp)), 0u) << u(cp);
  }
}

// The class that the bit promises is the class that libunistring gives, and
// the bit is set for the letters of the scripts that names are written in.
TEST(CodepointProps, CombiningClassKnownToBeZero) {
  size_t known = 0;
  // Only the BMP is swept, as the bit is clear above it.
  for (uint32_t cp = 0; cp <= 0xFFFF; ++cp)
    if (codepoint_props(cp) & props_ccc_zero) {
      ++known;
      // The bit may be clear where the class is 0 anyway, but must never be set where libunistring
      // gives a nonzero class.
      ASSERT_EQ(uc_combining_class(cp), 0) << u(cp);
    }
  EXPECT_GT(known, 50000u);
  // Letters of Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai, Georgian, Hiragana, Han
  // and Hangul must have the bit.
  for (uint32_t cp : {0x61u, 0xE4u, 0x3B1u, 0x430u, 0x5D0u, 0x627u, 0x915u, 0xE01u, 0x10D0u,
                      0x3042u, 0x4E00u, 0x9FA5u, 0xAC00u, 0xD7A3u})
    EXPECT_NE(codepoint_props(cp) & props_ccc_zero, 0u) << u(cp);
  // Combining marks must not have it, and neither do the unassigned U+0378 and the noncharacter
  // U+FFFE.
  for (uint32_t cp : {0x300u, 0x301u, 0x94Du, 0x5B0u, 0x64Bu, 0x3099u, 0x378u, 0xFFFEu})
    EXPECT_EQ(codepoint_props(cp) & props_ccc_zero, 0u) << u(cp);
}

TEST(CodepointProps, FlagOfEachStatusIsTheTablesFlag) {
  // The code points cover mapped, valid, STD3 valid, ignored, deviation, disallowed and STD3
  // mapped statuses, plus two beyond the BMP.
  for (uint32_t cp : {0x41u, 0x61u, 0x5Fu, 0xADu, 0xDFu, 0x80u, 0xA0u, 0x1E900u, 0x10FFFFu}) {
    tr46_entry e;
    ASSERT_EQ(_kavo_tr46_lookup(cp, &e), 0) << u(cp);
    for (unsigned flag : {TR46_VALID, TR46_MAPPED, TR46_IGNORED, TR46_DEVIATION, TR46_DISALLOWED,
                          TR46_STD3_MAPPED, TR46_STD3_VALID})
      EXPECT_EQ((props_tr46_flag(codepoint_props(cp)) & flag) != 0, _kavo_tr46_is(&e, flag))
          << u(cp) << " flag " << flag;
  }
}

TEST(CodepointProps, BlocksAreDistinctAndAllUsed) {
  // Tracks which block numbers the index refers to.
  std::vector<bool> used(codepoint_props_block_count);
  for (uint8_t b : codepoint_props_index) {
    // Each index entry must name an existing block.
    ASSERT_LT(b, codepoint_props_block_count);
    used[b] = true;
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool x) { return x; }));
  // Blocks are compared over 64 bytes, so any equal pair means a duplicate block; every pair is
  // checked.
  for (size_t i = 0; i < codepoint_props_block_count; ++i)
    for (size_t j = i + 1; j < codepoint_props_block_count; ++j)
      EXPECT_NE(std::memcmp(codepoint_props_blocks[i], codepoint_props_blocks[j], 64), 0)
          << "blocks " << i << " and " << j;
}

// ===========================================================================
// Generated sources
// ===========================================================================

const std::filesystem::path data_dir = std::filesystem::path(KAVO_SOURCE_DIR) / "lib" / "data";

// A new empty folder under the temporary directory, or an empty path.
std::filesystem::path make_scratch_dir() {
  // mkdtemp replaces the trailing XXXXXX in templ in place and creates the folder, so on success
  // templ holds its path.
  std::string templ = (std::filesystem::temp_directory_path() / "kavo-tables-XXXXXX").string();
  return mkdtemp(templ.data()) ? std::filesystem::path(templ) : std::filesystem::path();
}

// Single quotes keep a path with spaces as one shell word.
std::string shell_word(const std::filesystem::path &p) { return "'" + p.string() + "'"; }

// Every generator, rerun into a scratch folder, writes exactly the committed
// source.
TEST(GeneratedTables, GeneratorsReproduceTheCommittedSources) {
  // Empty when the build found no python3.
  const std::string python = KAVO_PYTHON;
  ASSERT_FALSE(python.empty()) << "python3 was not found when the build was configured";
  ASSERT_TRUE(std::filesystem::is_directory(unicode_dir))
      << "no Unicode data at " << unicode_dir << " (the folder data/unicode of the project)";
  const std::filesystem::path scratch = make_scratch_dir();
  ASSERT_FALSE(scratch.empty()) << "cannot create a folder in "
                                << std::filesystem::temp_directory_path();

  // Each generator paired with the source it writes in lib/data.
  const char *const tables[][2] = {{"gen_idna_property.py", "idna_property.cpp"},
                                   {"gen_tr46_table.py", "tr46_table.cpp"},
                                   {"gen_nfc_qc.py", "nfc_qc.cpp"},
                                   {"gen_codepoint_props.py", "codepoint_props.cpp"}};
  for (const auto &[generator, output] : tables) {
    auto fresh = scratch / output;
    // Each generator takes the Unicode data folder and the output path as its two arguments.
    std::string command = shell_word(python) + " " + shell_word(data_dir / generator) + " " +
                          shell_word(unicode_dir) + " " + shell_word(fresh);
    // A nonzero exit is reported but the comparison still runs, so a run that wrote nothing also
    // shows as a mismatch.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto made = read_file(fresh);
    auto committed = read_file(data_dir / output);
    ASSERT_TRUE(committed) << "cannot read " << data_dir / output;
    EXPECT_TRUE(made && *made == *committed)
        << generator << " does not reproduce " << data_dir / output << " (command: " << command
        << ")";
  }
  // The scratch folder is removed after all four generators have run.
  std::filesystem::remove_all(scratch);
}

// The packed record holds 5 bits of count and 14 bits of offset: the
// generator stops, writing nothing, on a replacement it cannot encode.
TEST(GeneratedTables, Tr46GeneratorRejectsReplacementsItCannotEncode) {
  const std::string python = KAVO_PYTHON;
  ASSERT_FALSE(python.empty()) << "python3 was not found when the build was configured";
  const std::filesystem::path scratch = make_scratch_dir();
  ASSERT_FALSE(scratch.empty()) << "cannot create a folder in "
                                << std::filesystem::temp_directory_path();
  // The two lines copy the real file's opening, including its version line.
  const std::string header = "# IdnaMappingTable.txt\n# Version: 13.0.0\n";

  // 32 code points exceed the 5-bit count, whose largest value is 31; the valid line covers the
  // rest, so only the count is out of range.
  std::string too_long = header + "0000 ; mapped ;";  // 32 code points
  for (int i = 0; i < 32; ++i) too_long += " 0061";
  too_long += "\n0001..10FFFF ; valid\n";

  // Each of U+10000..U+1176F takes 3 bytes, so 6000 distinct ones need 18000 bytes, past 16383,
  // the largest 14-bit offset.
  std::string too_far = header;  // 6000 distinct 3-byte replacements
  char line[64];
  for (unsigned i = 0; i < 6000; ++i) {
    // One line per code point from U+0000 to U+176F, each mapped to a different code point from
    // U+10000 on.
    std::snprintf(line, sizeof line, "%04X ; mapped ; %05X\n", i, 0x10000 + i);
    too_far += line;
  }
  // 6000 is 0x1770, so the valid line starts right after the mapped ones and the file covers every
  // code point.
  too_far += "1770..10FFFF ; valid\n";

  const std::pair<const char *, const std::string *> inputs[] = {{"too_long", &too_long},
                                                                 {"too_far", &too_far}};
  for (const auto &[name, text] : inputs) {
    auto dir = scratch / name;
    // Each input gets its own folder laid out like the real data, with the file under 13.0.0.
    std::filesystem::create_directories(dir / "13.0.0");
    std::ofstream(dir / "13.0.0" / "IdnaMappingTable.txt") << *text;
    auto out = dir / "tr46_table.cpp";
    std::string command = shell_word(python) + " " + shell_word(data_dir / "gen_tr46_table.py") + " " +
                          shell_word(dir) + " " + shell_word(out) + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << name << ": " << command;
    // A rejected input must leave no partial output behind.
    EXPECT_FALSE(std::filesystem::exists(out)) << name;
  }
  std::filesystem::remove_all(scratch);
}

}  // namespace
