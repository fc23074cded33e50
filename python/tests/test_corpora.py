"""The module against the C library called as a C program calls it
(_kavo_clib, through libkavo.so), on the generated corpora and on names made
from them that fail."""

import pytest

import kavo
from conftest import CORPORA, read_corpus

F = kavo.Flag
FLAG_SETS = [0, F.TRANSITIONAL, F.USE_STD3_ASCII_RULES, F.NO_TR46,
             F.NO_TR46 | F.NO_ALABEL_ROUNDTRIP] + ([F.URL] if hasattr(F, "URL") else [])


def broken(names):
    """Names made to fail, or to take other paths: in upper case, with a
    leading hyphen, a disallowed or joining character, an empty or a long
    label, a decomposed character."""
    out = []
    for i, name in enumerate(names):
        out += [name.upper(), "-" + name, name + "\u2488", "a\u200d" + name, name + "..",
                "x" * (60 + i % 8) + "." + name, name.replace("ü", "u\u0308") + "ü"]
    return out


def compare(names, flags, clib):
    """The module's results and codes beside the C library's, one name each."""
    c_results = clib.lookup([n.encode("utf-8") for n in names], flags)
    module = kavo.lookup_many(names, flags=flags, errors="none")
    as_bytes = kavo.lookup_many([n.encode("utf-8") for n in names], flags=flags, errors="none")
    assert as_bytes == module
    mismatches = []
    for name, got, want in zip(names, module, c_results):
        if isinstance(want, int):
            got = kavo.diagnose(name, flags=flags).code if got is None else got
        if got != want:
            mismatches.append((name, got, want))
    assert not mismatches, f"{len(mismatches)} differ, the first: {mismatches[:5]}"


@pytest.mark.parametrize("flags", FLAG_SETS, ids=lambda f: str(F(f)) if f else "0")
@pytest.mark.parametrize("kind", CORPORA)
def test_lookup_agrees_with_the_c_library(corpus_dir, clib, kind, flags):
    names = read_corpus(corpus_dir, kind)
    compare(names, flags, clib)
    compare(broken(names[:3000]), flags, clib)


def test_every_corpus_name_converts(corpus_dir):
    for kind in CORPORA:
        names = read_corpus(corpus_dir, kind)
        assert len(names) >= 1000
        assert None not in kavo.lookup_many(names, errors="none"), kind


def test_to_unicode_agrees_with_the_c_library(corpus_dir, clib):
    alabels = read_corpus(corpus_dir, "alabel")
    # With an empty A-label, and with digits that decode to something else.
    names = (alabels + [a + ".xn--" for a in alabels[:2000]]
             + [a.replace("xn--", "xn--9") for a in alabels[:2000]])
    c_results = clib.to_unicode([n.encode("utf-8") for n in names])
    for name, want in zip(names, c_results):
        try:
            got = kavo.to_unicode(name)
        except kavo.Error as e:
            got = e.code
        assert got == want, (name, got, want)
    idn = read_corpus(corpus_dir, "idn")
    assert [kavo.to_unicode(a) for a in alabels] == idn
