#!/usr/bin/env python3
"""Generate lib/data/tr46_table.cpp: the UTS #46 mapping table of
IdnaMappingTable.txt 13.0.0 in packed form.

usage: gen_tr46_table.py [UNICODE_DIR] [OUTPUT]

UNICODE_DIR holds the folder 13.0.0/ with IdnaMappingTable.txt (default:
data/unicode in the project). OUTPUT defaults to
tr46_table.cpp beside this script.

Layout (read by lib/tables.cpp; all fields big-endian):
  tr46_tier1  U+0000..U+00FF     first 1 byte, span 1 byte, V 3 bytes
  tr46_tier2  U+0100..U+FFFF     first 2 bytes, span 2 bytes, V 3 bytes
  tr46_tier3  U+10000..U+10FFFF  first 3 bytes, span 2 bytes, V 3 bytes
span is the number of code points minus one. V holds the status index in
bits 0-2, the byte offset of the replacement in tr46_map_data in bits 3-16 and
the number of code points of the replacement in bits 17-21. tr46_map_data
stores each code point in 7-bit groups, most significant first, the high bit
set on every byte but the last of a code point.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from unicode_data import data_lines, fail, header, parse_range, read_lines, run  # noqa: E402

UNICODE_VERSION = "13.0.0"
OUTPUT = "tr46_table.cpp"
MAX_CP = 0x10FFFF

# Status index -> (status in the data file, flag name); tr46_status_flags
# turns an index into its flag. Index 0 is disallowed_STD3_valid, so an
# all-zero entry (a failed lookup) reads as that status.
STATUSES = [
    ("disallowed_STD3_valid", "TR46_STD3_VALID", 0x40),
    ("valid", "TR46_VALID", 0x01),
    ("mapped", "TR46_MAPPED", 0x02),
    ("disallowed", "TR46_DISALLOWED", 0x10),
    ("disallowed_STD3_mapped", "TR46_STD3_MAPPED", 0x20),
    ("ignored", "TR46_IGNORED", 0x04),
    ("deviation", "TR46_DEVIATION", 0x08),
]
STATUS_INDEX = {name: i for i, (name, _, _) in enumerate(STATUSES)}
WITH_REPLACEMENT = {"mapped", "disallowed_STD3_mapped", "deviation"}

MAX_MAP_COUNT = 31      # 5 bits
MAX_MAP_OFFSET = 16383  # 14 bits
MAX_CHUNK = 65536       # a 16-bit span

# (array name, last code point, bytes of first, bytes of span)
TIERS = [
    ("tr46_tier1", 0xFF, 1, 1),
    ("tr46_tier2", 0xFFFF, 2, 2),
    ("tr46_tier3", MAX_CP, 3, 2),
]


def read_table(path):
    """Status and replacement of every code point, one line of the file each."""
    lines = read_lines(path)
    if "# Version: %s" % UNICODE_VERSION not in lines[:20]:
        fail("%s is not version %s" % (path, UNICODE_VERSION))
    status = [None] * (MAX_CP + 1)
    replacement = [()] * (MAX_CP + 1)
    for number, fields, _ in data_lines(lines):
        where = "%s:%d" % (path, number)
        first, last = parse_range(fields[0])
        name = fields[1]
        if name not in STATUS_INDEX:
            fail("%s: unknown status %s" % (where, name))
        mapping = tuple(int(x, 16) for x in fields[2].split()) if len(fields) > 2 else ()
        if mapping and name not in WITH_REPLACEMENT:
            fail("%s: %s with a replacement" % (where, name))
        if not mapping and name in ("mapped", "disallowed_STD3_mapped"):
            fail("%s: %s without a replacement" % (where, name))
        for cp in range(first, last + 1):
            if status[cp] is not None:
                fail("%s: U+%04X listed twice" % (where, cp))
            status[cp] = name
            replacement[cp] = mapping
    for cp in range(MAX_CP + 1):
        if status[cp] is None:
            fail("%s: no line covers U+%04X" % (path, cp))
    return status, replacement


def records(status, replacement):
    """(first, last, status, replacement) in code-point order: maximal runs of
    equal status and replacement, cut at the tier bounds and into chunks of at
    most 65,536 code points."""
    out = []
    start = 0
    for cp in range(1, MAX_CP + 2):
        if cp <= MAX_CP and status[cp] == status[start] and replacement[cp] == replacement[start]:
            continue
        cuts = [start] + [b for b in (0x100, 0x10000) if start < b <= cp - 1] + [cp]
        for lo, hi in zip(cuts, cuts[1:]):
            for chunk in range(lo, hi, MAX_CHUNK):
                out.append((chunk, min(hi, chunk + MAX_CHUNK) - 1, status[start],
                            replacement[start]))
        start = cp
    return out


def encode(mapping):
    out = bytearray()
    for cp in mapping:
        groups = [cp & 0x7F]
        cp >>= 7
        while cp:
            groups.append(0x80 | (cp & 0x7F))
            cp >>= 7
        out += bytes(reversed(groups))
    return bytes(out)


def blob(recs):
    """The replacement blob and the offset of each replacement. The longest
    replacements go first (ties in order of first use); a replacement whose
    bytes already occur in the blob points there instead of being stored again.
    Any byte run that equals a replacement's encoding decodes to it, since a
    code point ends at the first byte with the high bit clear."""
    order = []
    seen = set()
    for _, _, _, mapping in recs:
        if mapping and mapping not in seen:
            seen.add(mapping)
            order.append(mapping)
    order.sort(key=len, reverse=True)  # stable: ties keep first-use order
    data = bytearray()
    offsets = {}
    for mapping in order:
        if len(mapping) > MAX_MAP_COUNT:
            fail("replacement of %d code points (%s), more than %d" %
                 (len(mapping), " ".join("%04X" % c for c in mapping), MAX_MAP_COUNT))
        code = encode(mapping)
        at = data.find(code)
        if at < 0:
            at = len(data)
            data += code
        if at > MAX_MAP_OFFSET:
            fail("replacement offset %d past %d" % (at, MAX_MAP_OFFSET))
        offsets[mapping] = at
    return bytes(data), offsets


def pack(recs, offsets):
    tiers = [[] for _ in TIERS]
    low = 0
    for t, (_, top, first_bytes, span_bytes) in enumerate(TIERS):
        for first, last, name, mapping in recs:
            if not low <= first <= top:
                continue
            if last > top:
                fail("record U+%04X..U+%04X crosses U+%04X" % (first, last, top))
            span = last - first
            if span >= 1 << (8 * span_bytes):
                fail("record U+%04X..U+%04X too long" % (first, last))
            offset = offsets[mapping] if mapping else 0
            v = STATUS_INDEX[name] | offset << 3 | len(mapping) << 17
            packed = (first.to_bytes(first_bytes, "big") + span.to_bytes(span_bytes, "big") +
                      v.to_bytes(3, "big"))
            tiers[t].append((packed, first, last, name, mapping))
        low = top + 1
    return tiers


def render(tiers, data):
    count = sum(len(t) for t in tiers)
    lines = header(__file__, OUTPUT, [
        "UTS #46 mapping table from IdnaMappingTable.txt %s, packed; the layout" % UNICODE_VERSION,
        "is described in lib/data/gen_tr46_table.py and read by lib/tables.cpp.",
    ]) + [
        "//",
        "// %d records (%s); %d bytes of replacements." %
        (count, ", ".join("%s %d" % (TIERS[i][0], len(t)) for i, t in enumerate(tiers)), len(data)),
        "",
        '#include "tr46_data.h"',
        "",
        "const uint8_t tr46_status_flags[8] = {",
    ]
    for name, flag, value in STATUSES:
        lines.append("    0x%02X,  // %d %s (%s)" % (value, STATUS_INDEX[name], flag, name))
    lines += ["    0x00,  // 7 not used", "};"]
    for (array, _, _, _), tier in zip(TIERS, tiers):
        lines += ["", "const uint8_t %s[] = {" % array]
        for packed, first, last, name, mapping in tier:
            where = "U+%04X" % first if first == last else "U+%04X..U+%04X" % (first, last)
            comment = where + " " + name
            if mapping:
                comment += " " + " ".join("%04X" % c for c in mapping)
            lines.append("    %s  // %s" % (" ".join("0x%02X," % b for b in packed), comment))
        lines += ["};", "const size_t %s_bytes = sizeof %s;" % (array, array)]
    lines += ["", "const uint8_t tr46_map_data[] = {"]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02X," % b for b in data[i:i + 16]))
    lines += ["};", "const size_t tr46_map_data_bytes = sizeof tr46_map_data;", ""]
    return "\n".join(lines)


def generate(unicode_dir):
    recs = records(*read_table(os.path.join(unicode_dir, UNICODE_VERSION, "IdnaMappingTable.txt")))
    data, offsets = blob(recs)
    return render(pack(recs, offsets), data)


if __name__ == "__main__":
    run(__doc__, OUTPUT, generate)
