"""What the table generators in this folder share: the command line, reading
and checking the Unicode data files, the opening comment of a generated source
and writing it once it is complete."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def fail(message):
    """Stops the generator with its name and `message`; nothing is written."""
    sys.exit("%s: %s" % (os.path.basename(sys.argv[0]), message))


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))


def check_version(path, lines, name, version):
    """A file of the Unicode Character Database names itself and its version
    on its first line: "# Blocks-11.0.0.txt"."""
    want = "# %s-%s.txt" % (name, version)
    if not lines or lines[0].strip() != want:
        fail("%s is not %s-%s.txt" % (path, name, version))


def parse_range(text):
    """"0041" or "0041..005A" as (first, last)."""
    bounds = text.split("..")
    return int(bounds[0], 16), int(bounds[-1], 16)


def data_lines(lines):
    """Yields (line number, fields, comment) of each data line: its
    ';'-separated fields, stripped, and the text after '#' (None without)."""
    for number, line in enumerate(lines, 1):
        data, hash_mark, comment = line.partition("#")
        data = data.strip()
        if data:
            yield number, [f.strip() for f in data.split(";")], comment if hash_mark else None


def header(script, output, description):
    """The opening comment of a generated source: that it is generated, the
    lines of `description`, and the command (of the generator at path
    `script`) that makes it again."""
    command = "python3 lib/data/%s data/unicode lib/data/%s" % (os.path.basename(script), output)
    return (["// Generated file, do not edit."] + ["// " + line for line in description] +
            ["// Command (from the project root): " + command])


def in_internal_namespace(text):
    """The generated source `text` with its definitions (everything after its
    #include line) in the library's internal namespace."""
    head, include, body = text.partition("\n#include ")
    line, newline, rest = body.partition("\n")
    return (head + include + line + "\n\nnamespace kavo::internal {" + newline + rest.rstrip("\n") +
            "\n\n}  // namespace kavo::internal\n")


def run(doc, output, generate):
    """The command line of a generator: [UNICODE_DIR] [OUTPUT], UNICODE_DIR by
    default data/unicode in the project and OUTPUT `output`
    beside the generators. Writes the text that generate(UNICODE_DIR) returns,
    so a generator that fails writes nothing."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("unicode_dir", nargs="?",
                        default=os.path.join(ROOT, "data", "unicode"))
    parser.add_argument("output", nargs="?", default=os.path.join(HERE, output))
    args = parser.parse_args()
    text = in_internal_namespace(generate(args.unicode_dir))
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
