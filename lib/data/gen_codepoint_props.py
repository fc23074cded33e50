#!/usr/bin/env python3
"""Generate lib/data/codepoint_props.cpp: a direct two-stage table that gives,
for every code point of the Basic Multilingual Plane, in one byte, what the
three searched tables say about it: its UTS #46 status (IdnaMappingTable.txt
13.0.0), its IDNA2008 derived property (RFC 5892 over Unicode 11.0.0) and
whether its NFC_Quick_Check (13.0.0) is No or Maybe; and whether it is known
to have the canonical combining class 0 (assigned in Unicode 11.0.0 with that
class: the class of an assigned character never changes, so every version of
the Unicode data that knows the character agrees, and those that do not know
it give 0 as well).

usage: gen_codepoint_props.py [UNICODE_DIR] [OUTPUT]

UNICODE_DIR holds the folders 11.0.0/ and 13.0.0/ that gen_idna_property.py,
gen_tr46_table.py and gen_nfc_qc.py read (default: data/unicode in the
project); this generator derives the values with their code, so the table
says exactly what the searched tables say. OUTPUT defaults to
codepoint_props.cpp beside this script.

Layout (read by lib/tables.h, codepoint_props):
  byte       bits 0-2 the UTS #46 status index of gen_tr46_table.py,
             bits 3-5 the IDNA2008 property (PVALID 0 .. UNASSIGNED 4),
             bit 6 set when NFC_Quick_Check is No or Maybe,
             bit 7 set when the combining class is known to be 0
  stage 1    codepoint_props_index[cp >> 6]: the number of a block
  stage 2    codepoint_props_blocks[block][cp & 63]: the byte
Identical blocks are stored once, numbered in order of first use.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gen_idna_property  # noqa: E402
import gen_nfc_qc  # noqa: E402
import gen_tr46_table  # noqa: E402
from unicode_data import data_lines, in_internal_namespace, read_lines  # noqa: E402

COMMAND = "python3 lib/data/gen_codepoint_props.py data/unicode lib/data/codepoint_props.cpp"
LAST = 0xFFFF
BLOCK = 64
NFC_QC_BIT = 0x40
CCC_ZERO_BIT = 0x80


def fail(message):
    sys.exit("gen_codepoint_props.py: " + message)


def ccc_zero(folder):
    """The code points that UnicodeData.txt lists (ranges included) with the
    canonical combining class 0."""
    path = os.path.join(folder, "UnicodeData.txt")
    zero = set()
    first = None
    for _, fields, _ in data_lines(read_lines(path)):
        cp, name, ccc = int(fields[0], 16), fields[1], int(fields[3])
        if name.endswith(", First>"):
            first = cp
            continue
        if name.endswith(", Last>"):
            if ccc == 0:
                zero.update(range(first, cp + 1))
            first = None
            continue
        if ccc == 0:
            zero.add(cp)
    return zero


def props(unicode_dir):
    folder11 = os.path.join(unicode_dir, gen_idna_property.UNICODE_VERSION)
    if not os.path.isdir(folder11):
        fail("no folder %s" % folder11)
    idna = gen_idna_property.derive(folder11)
    status, _ = gen_tr46_table.read_table(
        os.path.join(unicode_dir, gen_tr46_table.UNICODE_VERSION, "IdnaMappingTable.txt"))
    nfc_qc = set()
    for first, last, _, _ in gen_nfc_qc.read_records(
            os.path.join(unicode_dir, gen_nfc_qc.UNICODE_VERSION,
                         "DerivedNormalizationProps.txt")):
        nfc_qc.update(range(first, last + 1))
    zero = ccc_zero(folder11)
    out = []
    for cp in range(LAST + 1):
        out.append(gen_tr46_table.STATUS_INDEX[status[cp]] | idna[cp] << 3 |
                   (NFC_QC_BIT if cp in nfc_qc else 0) | (CCC_ZERO_BIT if cp in zero else 0))
    return out


def two_stage(values):
    index = []
    blocks = []
    number = {}
    for start in range(0, len(values), BLOCK):
        block = tuple(values[start:start + BLOCK])
        if block not in number:
            number[block] = len(blocks)
            blocks.append(block)
        index.append(number[block])
    if len(blocks) > 256:
        fail("%d distinct blocks do not fit an 8-bit index" % len(blocks))
    return index, blocks


def render(index, blocks):
    lines = [
        "// Generated file, do not edit.",
        "// UTS #46 status (IdnaMappingTable.txt %s), IDNA2008 derived property (Unicode %s)," %
        (gen_tr46_table.UNICODE_VERSION, gen_idna_property.UNICODE_VERSION),
        "// NFC_Quick_Check No/Maybe (DerivedNormalizationProps.txt %s) and canonical" %
        gen_nfc_qc.UNICODE_VERSION,
        "// combining class known to be 0 (UnicodeData.txt %s) of every code point" %
        gen_idna_property.UNICODE_VERSION,
        "// U+0000..U+FFFF, one byte each, in two stages; the layout is described in",
        "// lib/data/gen_codepoint_props.py and read by lib/tables.h.",
        "// Command (from the project root): %s" % COMMAND,
        "//",
        "// %d index entries, %d distinct blocks of %d bytes." % (len(index), len(blocks), BLOCK),
        "",
        '#include "../tables.h"',
        "",
        "const uint8_t codepoint_props_index[%d] = {" % len(index),
    ]
    for i in range(0, len(index), 16):
        lines.append("    " + " ".join("%d," % b for b in index[i:i + 16]) +
                     "  // U+%04X" % (i * BLOCK))
    lines += ["};", "", "const uint8_t codepoint_props_blocks[][%d] = {" % BLOCK]
    for number, block in enumerate(blocks):
        lines.append("    {  // %d" % number)
        for i in range(0, BLOCK, 16):
            lines.append("        " + " ".join("0x%02X," % b for b in block[i:i + 16]))
        lines.append("    },")
    lines += [
        "};",
        "const size_t codepoint_props_block_count = sizeof codepoint_props_blocks / "
        "sizeof codepoint_props_blocks[0];",
        "",
    ]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("unicode_dir", nargs="?",
                        default=os.path.join(root, "data", "unicode"))
    parser.add_argument("output", nargs="?", default=os.path.join(here, "codepoint_props.cpp"))
    args = parser.parse_args()

    index, blocks = two_stage(props(args.unicode_dir))
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(in_internal_namespace(render(index, blocks)))


if __name__ == "__main__":
    main()
