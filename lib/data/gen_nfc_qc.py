#!/usr/bin/env python3
"""Generate lib/data/nfc_qc.cpp: the code points whose NFC_Quick_Check is No or
Maybe (UAX #15), from DerivedNormalizationProps.txt 13.0.0.

usage: gen_nfc_qc.py [UNICODE_DIR] [OUTPUT]

UNICODE_DIR holds the folder 13.0.0/ with DerivedNormalizationProps.txt
(default: data/unicode in the project). OUTPUT defaults to
nfc_qc.cpp beside this script.

One record per line of the NFC_QC section, sorted by code point. A line covers
code points of one value and one General_Category, so touching records may
carry the same value; they are kept apart as the file lists them.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from unicode_data import (check_version, data_lines, fail, header,  # noqa: E402
                          parse_range, read_lines, run)

UNICODE_VERSION = "13.0.0"
OUTPUT = "nfc_qc.cpp"
VALUES = {"N": (1, "No"), "M": (2, "Maybe")}


def read_records(path):
    lines = read_lines(path)
    check_version(path, lines, "DerivedNormalizationProps", UNICODE_VERSION)
    records = []
    for number, fields, comment in data_lines(lines):
        if fields[1] != "NFC_QC":
            continue
        if len(fields) != 3 or fields[2] not in VALUES:
            fail("%s:%d: unexpected NFC_QC value" % (path, number))
        category = comment.split()[0] if comment is not None else ""
        records.append(parse_range(fields[0]) + (VALUES[fields[2]], category))
    if not records:
        fail("%s has no NFC_QC section" % path)
    records.sort()
    for a, b in zip(records, records[1:]):
        if a[1] >= b[0]:
            fail("%s: NFC_QC lines U+%04X and U+%04X overlap" % (path, a[0], b[0]))
    return records


def render(records):
    lines = header(__file__, OUTPUT, [
        "NFC_Quick_Check No and Maybe (UAX #15) from DerivedNormalizationProps.txt %s," %
        UNICODE_VERSION,
        "one record per line of its NFC_QC section, sorted; every other code point",
        "is NFC_Quick_Check Yes. %d records." % len(records),
    ]) + [
        "",
        '#include "../tables.h"',
        "",
        "const nfc_qc_range nfc_qc_ranges[] = {",
    ]
    for first, last, (value, name), category in records:
        lines.append("    {0x%04X, 0x%04X, %d},  // %s %s" % (first, last, value, name, category))
    lines += [
        "};",
        "",
        "const size_t nfc_qc_count = sizeof nfc_qc_ranges / sizeof nfc_qc_ranges[0];",
        "",
    ]
    return "\n".join(lines)


def generate(unicode_dir):
    return render(read_records(os.path.join(unicode_dir, UNICODE_VERSION,
                                            "DerivedNormalizationProps.txt")))


if __name__ == "__main__":
    run(__doc__, OUTPUT, generate)
