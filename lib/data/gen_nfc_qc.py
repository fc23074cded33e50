#!/usr/bin/env python3
"""Generate lib/data/nfc_qc.cpp: the code points whose NFC_Quick_Check is No or
Maybe (UAX #15), from DerivedNormalizationProps.txt 13.0.0.

usage: gen_nfc_qc.py [UNICODE_DIR] [OUTPUT]

UNICODE_DIR holds the folder 13.0.0/ with DerivedNormalizationProps.txt
(default: ../shared/unicode beside the project root). OUTPUT defaults to
nfc_qc.cpp beside this script.

One record per line of the NFC_QC section, sorted by code point. A line covers
code points of one value and one General_Category, so touching records may
carry the same value; they are kept apart as the file lists them.
"""

import argparse
import os
import sys

UNICODE_VERSION = "13.0.0"
COMMAND = "python3 lib/data/gen_nfc_qc.py ../shared/unicode lib/data/nfc_qc.cpp"
VALUES = {"N": (1, "No"), "M": (2, "Maybe")}


def fail(message):
    sys.exit("gen_nfc_qc.py: " + message)


def read_records(path):
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    if not lines or lines[0].strip() != "# DerivedNormalizationProps-%s.txt" % UNICODE_VERSION:
        fail("%s is not DerivedNormalizationProps-%s.txt" % (path, UNICODE_VERSION))
    records = []
    for number, line in enumerate(lines, 1):
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        fields = [f.strip() for f in data.split(";")]
        if fields[1] != "NFC_QC":
            continue
        if len(fields) != 3 or fields[2] not in VALUES:
            fail("%s:%d: unexpected NFC_QC value" % (path, number))
        bounds = fields[0].split("..")
        comment = line.split("#", 1)[1].split()[0] if "#" in line else ""
        records.append((int(bounds[0], 16), int(bounds[-1], 16), VALUES[fields[2]], comment))
    if not records:
        fail("%s has no NFC_QC section" % path)
    records.sort()
    for a, b in zip(records, records[1:]):
        if a[1] >= b[0]:
            fail("%s: NFC_QC lines U+%04X and U+%04X overlap" % (path, a[0], b[0]))
    return records


def render(records):
    lines = [
        "// Generated file, do not edit.",
        "// NFC_Quick_Check No and Maybe (UAX #15) from DerivedNormalizationProps.txt %s," %
        UNICODE_VERSION,
        "// one record per line of its NFC_QC section, sorted; every other code point",
        "// is NFC_Quick_Check Yes. %d records." % len(records),
        "// Command (from the project root): %s" % COMMAND,
        "",
        '#include "../internal.h"',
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("unicode_dir", nargs="?",
                        default=os.path.join(os.path.dirname(root), "shared", "unicode"))
    parser.add_argument("output", nargs="?", default=os.path.join(here, "nfc_qc.cpp"))
    args = parser.parse_args()

    path = os.path.join(args.unicode_dir, UNICODE_VERSION, "DerivedNormalizationProps.txt")
    records = read_records(path)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(render(records))


if __name__ == "__main__":
    main()
