#!/usr/bin/env python3
"""Generate lib/data/idna_property.cpp: the IDNA2008 derived property of every
code point (RFC 5892 section 3) over the Unicode Character Database 11.0.0.

usage: gen_idna_property.py [UNICODE_DIR] [OUTPUT]

UNICODE_DIR holds the folder 11.0.0/ with UnicodeData.txt, PropList.txt,
DerivedCoreProperties.txt, DerivedNormalizationProps.txt, HangulSyllableType.txt
and Blocks.txt (default: data/unicode in the project).
OUTPUT defaults to idna_property.cpp beside this script.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from unicode_data import (check_version, data_lines, fail, header,  # noqa: E402
                          parse_range, read_lines, run)

UNICODE_VERSION = "11.0.0"
OUTPUT = "idna_property.cpp"
MAX_CP = 0x10FFFF

PVALID, CONTEXTJ, CONTEXTO, DISALLOWED, UNASSIGNED = range(5)
NAMES = ["PVALID", "CONTEXTJ", "CONTEXTO", "DISALLOWED"]

# RFC 5892 section 2.6 (Exceptions, F).
EXCEPTIONS = {}
for cp in (0x00DF, 0x03C2, 0x06FD, 0x06FE, 0x0F0B, 0x3007):
    EXCEPTIONS[cp] = PVALID
for cp in [0x00B7, 0x0375, 0x05F3, 0x05F4, 0x30FB] + list(range(0x0660, 0x066A)) + list(
        range(0x06F0, 0x06FA)):
    EXCEPTIONS[cp] = CONTEXTO
for cp in [0x0640, 0x07FA, 0x302E, 0x302F, 0x303B] + list(range(0x3031, 0x3036)):
    EXCEPTIONS[cp] = DISALLOWED

# RFC 5892 section 2.7 (BackwardCompatible, G): empty for Unicode 11.0.0.
BACKWARD_COMPATIBLE = {}

# RFC 5892 section 2.4 (IgnorableBlocks, D).
IGNORABLE_BLOCKS = ("Combining Diacritical Marks for Symbols", "Musical Symbols",
                    "Ancient Greek Musical Notation")


def property_set(folder, filename, wanted):
    """Code points that carry the binary property `wanted` in a UCD file."""
    path = os.path.join(folder, filename + ".txt")
    lines = read_lines(path)
    check_version(path, lines, filename, UNICODE_VERSION)
    result = set()
    for _, fields, _ in data_lines(lines):
        if fields[1] == wanted:
            a, b = parse_range(fields[0])
            result.update(range(a, b + 1))
    if not result:
        fail("%s has no %s" % (path, wanted))
    return result


def general_categories(folder):
    """General_Category of every code point listed in UnicodeData.txt; the
    unlisted ones are Cn."""
    path = os.path.join(folder, "UnicodeData.txt")
    gc = {}
    first = None
    for _, fields, _ in data_lines(read_lines(path)):
        cp, name, cat = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            first = cp
        elif name.endswith(", Last>"):
            for c in range(first, cp + 1):
                gc[c] = cat
            first = None
        else:
            gc[cp] = cat
    return gc


def blocks(folder, names):
    path = os.path.join(folder, "Blocks.txt")
    lines = read_lines(path)
    check_version(path, lines, "Blocks", UNICODE_VERSION)
    found = {}
    for _, fields, _ in data_lines(lines):
        if fields[1] in names:
            found[fields[1]] = parse_range(fields[0])
    missing = [n for n in names if n not in found]
    if missing:
        fail("%s lacks the blocks %s" % (path, ", ".join(missing)))
    result = set()
    for a, b in found.values():
        result.update(range(a, b + 1))
    return result


def hangul_jamo(folder):
    path = os.path.join(folder, "HangulSyllableType.txt")
    lines = read_lines(path)
    check_version(path, lines, "HangulSyllableType", UNICODE_VERSION)
    result = set()
    for _, fields, _ in data_lines(lines):
        if fields[1] in ("L", "V", "T"):
            a, b = parse_range(fields[0])
            result.update(range(a, b + 1))
    return result


def derive(folder):
    gc = general_categories(folder)
    noncharacter = property_set(folder, "PropList", "Noncharacter_Code_Point")
    join_control = property_set(folder, "PropList", "Join_Control")
    white_space = property_set(folder, "PropList", "White_Space")
    default_ignorable = property_set(folder, "DerivedCoreProperties",
                                     "Default_Ignorable_Code_Point")
    # NFKC(casefold(NFKC(cp))) != cp is the property Changes_When_NFKC_Casefolded;
    # where the two readings could differ an earlier rule decides or a later
    # one gives DISALLOWED all the same.
    unstable = property_set(folder, "DerivedNormalizationProps",
                            "Changes_When_NFKC_Casefolded")
    ignorable_blocks = blocks(folder, IGNORABLE_BLOCKS)
    old_hangul_jamo = hangul_jamo(folder)
    letter_digits = {"Ll", "Lu", "Lo", "Nd", "Lm", "Mn", "Mc"}

    # RFC 5892 section 3, the rules in their order.
    values = []
    for cp in range(MAX_CP + 1):
        cat = gc.get(cp, "Cn")
        if cp in EXCEPTIONS:                                    # F, 2.6
            v = EXCEPTIONS[cp]
        elif cp in BACKWARD_COMPATIBLE:                         # G, 2.7
            v = BACKWARD_COMPATIBLE[cp]
        elif cat == "Cn" and cp not in noncharacter:            # J, 2.10
            v = UNASSIGNED
        elif cp == 0x2D or 0x30 <= cp <= 0x39 or 0x61 <= cp <= 0x7A:  # E, 2.5
            v = PVALID
        elif cp in join_control:                                # H, 2.8
            v = CONTEXTJ
        elif cp in unstable:                                    # B, 2.2
            v = DISALLOWED
        elif cp in default_ignorable or cp in white_space or cp in noncharacter:  # C, 2.3
            v = DISALLOWED
        elif cp in ignorable_blocks:                            # D, 2.4
            v = DISALLOWED
        elif cp in old_hangul_jamo:                             # I, 2.9
            v = DISALLOWED
        elif cat in letter_digits:                              # A, 2.1
            v = PVALID
        else:
            v = DISALLOWED
        values.append(v)
    return values


def ranges(values):
    """Maximal runs of equal value, unassigned code points left out."""
    out = []
    start = 0
    for cp in range(1, len(values) + 1):
        if cp == len(values) or values[cp] != values[start]:
            if values[start] != UNASSIGNED:
                out.append((start, cp - 1, values[start]))
            start = cp
    return out


def render(records):
    lines = header(__file__, OUTPUT, [
        "IDNA2008 derived property (RFC 5892 section 3) of Unicode %s, from" % UNICODE_VERSION,
        "UnicodeData.txt, PropList.txt, DerivedCoreProperties.txt,",
        "DerivedNormalizationProps.txt, HangulSyllableType.txt and Blocks.txt %s." % UNICODE_VERSION,
    ]) + [
        "//",
        "// Sorted, disjoint ranges; touching ranges differ in value; code points in",
        "// no range are UNASSIGNED. %d ranges." % len(records),
        "",
        '#include "../tables.h"',
        "",
        "using enum idna_property_value;",
        "",
        "const idna_property_range idna_property_ranges[] = {",
    ]
    for first, last, value in records:
        lines.append("    {0x%04X, 0x%04X, %s}," % (first, last, NAMES[value]))
    lines += [
        "};",
        "",
        "const size_t idna_property_count = sizeof idna_property_ranges / sizeof idna_property_ranges[0];",
        "",
    ]
    return "\n".join(lines)


def generate(unicode_dir):
    folder = os.path.join(unicode_dir, UNICODE_VERSION)
    if not os.path.isdir(folder):
        fail("no folder %s" % folder)
    return render(ranges(derive(folder)))


if __name__ == "__main__":
    run(__doc__, OUTPUT, generate)
