#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each target reads its parameters (flags, form, capacity) from the end of the
input with FuzzedDataProvider, which takes integers from the last bytes, the
first byte taken being the most significant, and its text from the front.
Run from anywhere; the files are small and committed.
"""
import hashlib
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

HERE = os.path.dirname(os.path.abspath(__file__))

NAMES = [
    "example.com", "Example.COM.", "b\u00fccher.example", "xn--bcher-kva.example",
    "fa\u00df.xn--nmchen-bua.de", "\u05e9\u05dd1", "bla\u030ab\u00e6rgr\u00f8d.no",
    "\u0440\u0444\u3002x\uff0ey", "XN--ZCA", "\u00e2\u02dc\u00ba", "foo\u094d\u200d.a\u00b7",
    "_443._tcp.ex\u00e4mple.com", "a\u0378b", "\u00fcber.\u06dd", "xn--te_", "xn--wca.xn--ab-miv",
    "\u0621\u0660\u06f0", "foo\u30fbbar\u3041baz", "l\u00b7l", "\u0375\u03f3", "\u05d0\u05f3",
    "xn--d9juau41awczczp.xn--bel-goa.DE", "XN----7SBAABF4DLDYSIEHP4NTB", "", ".", "..",
    "\U00020000\u4e2d\u6587.\u4e2d\u56fd", "\uac00\ub098.\ud55c\uad6d", "a\u00a0b", "xn--x",
    "\u0628\u200c\u0628", "\u00ad00adout\u00ad\u00edn.example", "\u32ff",
]

DIAGNOSE = [  # failures the diagnosis locates
    "b\u00fccher.d\u00e9\U0001f600", "b\u00fc cher.de", "a\u2474\u00fc", "x.\u19da",
    "foo\u200cee", "\uff41.\uff58\uff4e\uff0d\uff0d\uff57\uff43\uff41", "-a.xn--",
    "x.\u00ad-a", "a.\u0301b", "\u0628o\u0638", "ab.c\udce2\udc82d", "\u2126\u212b\u0301",
    "a\u0301\u0317\u0300", "\u1100\u1161x",
]

REGISTER = [  # (U-label, A-label)
    ("r\u00e4ksm\u00f6rg\u00e5s", "xn--rksmrgs-5wao1o"), ("sharp\u00df", "xn--sharp-pqa"),
    ("foo", ""), ("", "xn--rksmrgs-5WAO1O"), ("", "xn--RKSMRGS-5wao1o"), ("l\u00b7l", "xn--ll-0ea"),
    ("\u0621\u0660", "xn--ggb0k"), ("ra\u0308ksmo\u0308rga\u030as", "xn--rksmrgs-5wao1o"),
    ("foo\u30fbbar\u3041baz", "xn--foobarbaz-b23h61e"), ("\u05d0\u05f3", "xn--4db4e"),
]

UTS46 = [  # what UTS #46 alone and the display form treat on their own
    "xn--xn---tda", "xn---tda", "xn--abc-", "a..b", "\u00ad", "\u00ad.\u00ad", "a-.-b", "ab--c",
    "xn--zca.fa\u00df", "\u05d0.b", "xn--4db.xn--bcher-kva", "-\u00fc-", "\u00fc" * 70,
    "a" * 64 + ".b", ("abcdefg." * 40)[:-1], "xn--" + "a" * 70, "\u0644\u0627.1",
]
UTS46_FLAGS = [0x100, 0x300, 0x500, 0x120, 0x104, 0x700, 0x308, 0x200, 0x400]

PUNY_ENCODE = ["b\u00fccher", "\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587",
               "Hello-Another-Way-\u305d\u308c\u305e\u308c\u306e\u5834\u6240", "-> $1.00 <-",
               "_\u00fc", "\U0010ffff", "\udc00", "\u00fc" * 70]
PUNY_DECODE = ["tda", "TDA", "te_", "bcher-kva", "ihqwcrb4cv8a8dqg056pqjye",
               "Proprostnemluvesky-uyb24dma41a", "Hello-Another-Way--fc4qua05auwb3674vfr0b",
               "9999z", "9z9b", "r49b", "99999999", "-abc", "abc-", "a"]


def u16(v):  # two bytes, read back as v by ConsumeIntegral(InRange) of 16 bits
    return bytes([v & 0xFF, v >> 8])


def bench_lines(name, n):
    """The first n names of a corpus of bench/make_corpus.py (seed 1)."""
    sys.path.insert(0, os.path.join(HERE, "..", "bench"))
    import make_corpus  # noqa: E402
    kind = name[:-len(".txt")]
    return make_corpus.corpora((kind,), 1, n)[kind]


def write(target, blobs):
    """Replaces the target's seeds (named by 16 hex digits); inputs merged in
    from fuzzing runs (named by their full SHA-1) stay."""
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    for old in os.listdir(d):
        if len(old) == 16:
            os.remove(os.path.join(d, old))
    for b in blobs:
        with open(os.path.join(d, hashlib.sha1(b).hexdigest()[:16]), "wb") as f:
            f.write(b)


def main():
    names = NAMES + bench_lines("idn.txt", 8) + bench_lines("alabel.txt", 8) + bench_lines("ascii.txt", 4)
    flags = [0x00, 0x01, 0x04, 0x20, 0x24, 0x40, 0x80, 0xC0]
    lookup, roundtrip, to_unicode = [], [], []
    for i, n in enumerate(names):
        t = n.encode("utf-8")
        lookup.append(t + bytes([i % 4]) + u16(flags[i % len(flags)]))
        roundtrip.append(t + u16(flags[i % len(flags)]))
    for i, n in enumerate(NAMES[:12] + bench_lines("alabel.txt", 8)):
        to_unicode.append(n.encode("utf-8") + bytes([i % 2, i % 3 == 0]) + u16(127) + u16(0))
    register = []
    for i, (u, a) in enumerate(REGISTER):
        which = 2 if u and a else (1 if a else 0)
        first, second = (a, "") if which == 1 else (u, a)
        body = first.encode("utf-8").replace(b"\\", b"\\\\") + b"\\;" + second.encode("utf-8")
        register.append(body + bytes([i % 3, which]) + u16(1 if i % 2 else 0))
    encode = [s.encode("utf-8", "surrogatepass") + bytes([2]) + u16(c)
              for s in PUNY_ENCODE for c in (63, 511)]
    decode = [s.encode() + u16(c) for s in PUNY_DECODE for c in (63, 21)]
    # diagnose: text, then (read from the end) the record's size, the
    # buffer's length, the mode (0 lookup, 1 U-label, 2 A-label, 3 both) and
    # the flags.
    diagnose = []
    for i, n in enumerate(NAMES + DIAGNOSE):
        diagnose.append(n.encode("utf-8", "surrogateescape") + bytes([[0, 8, 40, 48][i % 4]])
                        + u16([256, 17, 0, 1][i % 4]) + bytes([0]) + u16(flags[i % len(flags)]))
    for i, (u, a) in enumerate(REGISTER):
        mode = 3 if u and a else (2 if a else 1)
        body = (u + ";" + a if mode == 3 else a or u).encode("utf-8")
        diagnose.append(body + bytes([48]) + u16(256) + bytes([mode]) + u16(1 if i % 2 else 0))
    # The flags of UTS #46 alone, the hyphens and the DNS lengths, on names
    # that they decide.
    for i, n in enumerate(UTS46 + NAMES[:12]):
        f = UTS46_FLAGS[i % len(UTS46_FLAGS)]
        lookup.append(n.encode("utf-8") + bytes([i % 4]) + u16(f))
        diagnose.append(n.encode("utf-8") + bytes([48]) + u16([256, 17, 300, 1][i % 4]) + bytes([0])
                        + u16(f))
    # display: text, then the flags.
    display = [n.encode("utf-8", "surrogateescape") + u16(f)
               for i, n in enumerate(NAMES + DIAGNOSE + UTS46)
               for f in (UTS46_FLAGS[i % len(UTS46_FLAGS)], flags[i % len(flags)])]
    write("lookup", lookup)
    write("roundtrip", roundtrip)
    write("to_unicode", to_unicode)
    write("register", register)
    write("punycode_encode", encode)
    write("punycode_decode", decode)
    write("diagnose", diagnose)
    write("display", display)


if __name__ == "__main__":
    main()
