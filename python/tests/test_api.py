"""The single-name calls of the kavo package: README's examples, every flag,
failures with their codes and diagnoses, bad input, the codec, docstrings and
stubs."""

import ast
import codecs
import doctest
import pickle
import re

import pytest

import kavo
from conftest import SOURCE_DIR

F = kavo.Flag
C = kavo.Code


def readme_section(title):
    text = SOURCE_DIR.joinpath("README.md").read_text(encoding="utf-8")
    start = text.index(f"\n## {title}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end]


def outcome(call, *args, **kwargs):
    """The result of a call, or the Code of the kavo.Error it raised."""
    try:
        return call(*args, **kwargs)
    except kavo.Error as e:
        return e.code


def test_readme_python_examples():
    blocks = re.findall(r"```python\n(.*?)```", readme_section("From Python"), re.S)
    test = doctest.DocTestParser().get_doctest("\n".join(blocks), {}, "README From Python",
                                               "README.md", 0)
    assert len(test.examples) >= 8, "the README's Python examples were not found"
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


# The C values of the flags, which the C interface fixes.
FLAG_VALUES = {
    "NORMALIZE_NFC": 0x01,
    "ALABEL_ROUNDTRIP": 0x02,
    "TRANSITIONAL": 0x04,
    "NONTRANSITIONAL": 0x08,
    "USE_STD3_ASCII_RULES": 0x20,
    "NO_TR46": 0x40,
    "NO_ALABEL_ROUNDTRIP": 0x80,
    "UTS46": 0x100,
    "NO_CHECK_HYPHENS": 0x200,
    "VERIFY_DNS_LENGTH": 0x400,
    "URL": 0x300,
}


def test_flag_members_carry_the_c_values():
    for name in ("NORMALIZE_NFC", "ALABEL_ROUNDTRIP", "TRANSITIONAL", "NONTRANSITIONAL",
                 "USE_STD3_ASCII_RULES", "NO_TR46", "NO_ALABEL_ROUNDTRIP"):
        assert hasattr(F, name), name
    for member in F.__members__.values():
        assert FLAG_VALUES.get(member.name) == member.value, member
    assert issubclass(F, int) and F.TRANSITIONAL | F.NO_TR46 == 0x44


# Each flag with a name whose result it changes: (name, flags, expected),
# expected a str or the Code of the failure.
FLAG_CASES = [
    ("faß.de", 0, "xn--fa-hia.de"),
    ("faß.de", F.NONTRANSITIONAL, "xn--fa-hia.de"),
    ("faß.de", F.TRANSITIONAL, "fass.de"),
    ("faß.de", F.TRANSITIONAL | F.NONTRANSITIONAL, C.INVALID_FLAGS),
    ("Bücher.example", 0, "xn--bcher-kva.example"),
    ("Bücher.example", F.NO_TR46, C.DISALLOWED),
    ("bücher.example", F.NO_TR46, "xn--bcher-kva.example"),
    ("_443._tcp.example.com", 0, "_443._tcp.example.com"),
    ("_443._tcp.example.com", F.USE_STD3_ASCII_RULES, C.DISALLOWED),
    ("a\u0301", F.NO_TR46, C.NOT_NFC),
    ("a\u0301", F.NO_TR46 | F.NORMALIZE_NFC, "xn--1ca"),
    ("xn--zca.xn--ZZZ", F.NO_TR46 | F.NO_ALABEL_ROUNDTRIP, "xn--zca.xn--ZZZ"),
    ("xn--zca.xn--ZZZ", F.NO_TR46, "xn--zca.xn--zzz"),
    ("xn--bcher-kva.example", F.ALABEL_ROUNDTRIP, "xn--bcher-kva.example"),
    ("xn--bcher-kva.example", F.ALABEL_ROUNDTRIP | F.NO_ALABEL_ROUNDTRIP, C.INVALID_FLAGS),
    ("foo\u200cee", 0, C.CONTEXTJ),
    ("foo\u200cee", F.TRANSITIONAL, "fooee"),
]

@pytest.mark.parametrize("name,flags,expected", FLAG_CASES)
def test_flags(name, flags, expected):
    got = outcome(kavo.lookup, name, flags=flags)
    assert got == expected and type(got) is type(expected), (name, flags, got, expected)
    # The same flags through every other way in.
    assert outcome(kavo.lookup, name.encode(), flags=flags) == expected
    many = kavo.lookup_many([name], flags=flags, errors="none")
    assert many == [expected if isinstance(expected, str) else None]
    code = C.OK if isinstance(expected, str) else expected
    assert kavo.diagnose(name, flags=flags).code == code


# Names for the flags of the UTS #46 mode and for the display form, where
# the library has them. What they do is the library's to test (url_test,
# idna_test_v2_test); here each flag and each name reaches it through every
# way in, and comes back as the C library's own call gives it.
UTS46_NAMES = ["ab--c.example", "-x.example", "a..example", "a.example.", "Bücher.example",
               "faß.de", "a" * 64 + ".com", "xn--zca.xn--ZZZ", "xn--bcher-kva.example",
               "\u0628o\u0638.example", "foo\u200cee", "a_b.example", "."]


def uts46_flag_sets():
    return [F.UTS46, F.URL, F.NO_CHECK_HYPHENS, F.VERIFY_DNS_LENGTH, F.UTS46 | F.VERIFY_DNS_LENGTH,
            F.UTS46 | F.TRANSITIONAL | F.USE_STD3_ASCII_RULES, F.UTS46 | F.NO_TR46]


@pytest.mark.skipif(not hasattr(F, "UTS46"), reason="the library has no UTS #46 mode")
def test_uts46_flags_reach_the_library(clib):
    for flags in uts46_flag_sets():
        want = clib.lookup([n.encode() for n in UTS46_NAMES], int(flags))
        for name, expected in zip(UTS46_NAMES, want):
            got = outcome(kavo.lookup, name, flags=flags)
            assert got == expected, (name, flags, got, expected)
            code = C.OK if isinstance(expected, str) else expected
            assert kavo.diagnose(name, flags=flags).code == code, (name, flags)
        many = kavo.lookup_many(UTS46_NAMES, flags=flags, errors="none")
        assert many == [w if isinstance(w, str) else None for w in want], flags


@pytest.mark.skipif(not hasattr(kavo, "to_unicode_display"),
                    reason="no display form in the library")
def test_to_unicode_display(clib):
    names = UTS46_NAMES + ["-bad-.xn--bcher-kva.example", "xn--zca.xn--", "a\u0301.example"]
    for flags in [0] + uts46_flag_sets():
        want = clib.to_unicode_display([n.encode() for n in names], int(flags))
        for name, expected in zip(names, want):
            try:
                got = kavo.to_unicode_display(name, flags=flags)
                assert got[1] is None or type(got[1]) is C, got
            except kavo.Error as e:
                got = e.code
            if isinstance(expected, tuple):
                expected = (expected[0], expected[1] or None)
            assert got == expected, (name, flags, got, expected)
    assert kavo.to_unicode_display("xn--bcher-kva.example") == ("bücher.example", None)
    assert kavo.to_unicode_display(b"xn--bcher-kva.example")[0] == "bücher.example"
    with pytest.raises(kavo.Error) as info:
        kavo.to_unicode_display("a\0b")
    assert info.value.code == C.ENCODING_ERROR
    with pytest.raises(TypeError):
        kavo.to_unicode_display(1)


# Failures: (call, args, kwargs, code, diagnosis fields or None). The
# diagnosis is (label, offset, length, codepoint, span).
FAILURES = [
    (kavo.lookup, ("bücher.dé😀",), {}, C.DISALLOWED, (1, 11, 4, 0x1F600, (9, 10))),
    (kavo.lookup, ("bücher.dé😀".encode(),), {}, C.DISALLOWED, (1, 11, 4, 0x1F600, (11, 15))),
    (kavo.lookup, ("a\u0301",), {"flags": F.NO_TR46}, C.NOT_NFC, (0, 1, 2, 0x301, (1, 2))),
    (kavo.lookup, ("ok.-bad.example",), {}, C.HYPHEN_STARTEND, (1, 3, 1, 0x2D, (3, 4))),
    (kavo.lookup, ("a" * 64 + ".com",), {}, C.TOO_BIG_LABEL, (0, 0, 64, None, (0, 64))),
    (kavo.lookup, ("x" * 300,), {}, C.TOO_BIG_DOMAIN, (None, 0, 300, None, (0, 300))),
    (kavo.lookup, (b"ab\xc3.com",), {}, C.ENCODING_ERROR, (0, 2, 1, None, (2, 3))),
    (kavo.lookup, ("a.com",), {"flags": F.TRANSITIONAL | F.NONTRANSITIONAL}, C.INVALID_FLAGS,
     (None, 0, 0, None, (0, 0))),
    (kavo.register, ("Bücher",), {}, C.DISALLOWED, None),
    (kavo.register, ("-bücher",), {}, C.HYPHEN_STARTEND, None),
    (kavo.register, ("bücher", "xn--zca"), {}, C.UALABEL_MISMATCH, None),
    (kavo.register, (), {"alabel": "bucher"}, C.INVALID_ALABEL, None),
    (kavo.to_unicode, ("xn--zca.xn--",), {}, C.PUNYCODE_BAD_INPUT, None),
    (kavo.to_unicode, (b"\xff.example",), {}, C.ENCODING_ERROR, None),
]


@pytest.mark.parametrize("call,args,kwargs,code,where", FAILURES)
def test_failures_carry_code_message_and_diagnosis(call, args, kwargs, code, where):
    with pytest.raises(kavo.Error) as info:
        call(*args, **kwargs)
    e = info.value
    assert isinstance(e, ValueError)
    assert e.code == code and isinstance(e.code, kavo.Code), (args, e.code, code)
    assert e.name == "KAVO_" + ("2HYPHEN" if code == C.TWO_HYPHEN else code.name)
    assert str(e) == kavo._kavo.strerror(code) and str(e)
    assert e.input == (args[1] if call is kavo.register and len(args) > 1 else
                       args[0] if args else kwargs["alabel"])
    assert e.index is None
    if where is None:
        assert e.diagnosis is None and e.label is None
        return
    got = (e.label, e.offset, e.length, e.codepoint, e.span)
    assert got == where, (args, got, where)
    assert e.diagnosis == kavo.diagnose(*args, **kwargs)
    assert (e.diagnosis.name, e.diagnosis.message) == (e.name, str(e))


def test_codes_raise_error_or_memory_error():
    # KAVO_MALLOC cannot be provoked from here; the module's one path from a
    # code to its exception is asked directly.
    with pytest.raises(MemoryError, match="^" + re.escape(kavo._kavo.strerror(C.MALLOC)) + "$"):
        kavo._kavo._raise_failure(C.MALLOC, "a")
    for code in C:
        if code in (C.OK, C.MALLOC):
            continue
        with pytest.raises(kavo.Error) as info:
            kavo._kavo._raise_failure(code, b"x")
        e = info.value
        assert (e.code, e.name, str(e), e.input) == (
            code, kavo._kavo.strerror_symbol(code), kavo._kavo.strerror(code), b"x")
        assert type(e.code) is C and e.name.startswith("KAVO_")


def test_diagnose_a_name_that_converts():
    d = kavo.diagnose("bücher.example")
    assert (d.code, d.name, d.label, d.offset, d.length, d.codepoint, d.span) == (
        C.OK, "KAVO_OK", None, 0, 0, None, (0, 0))


@pytest.mark.skipif(not hasattr(kavo.diagnose("-a"), "label_offset"),
                    reason="the library's diagnosis has no label range")
def test_diagnosis_label_range():
    d = kavo.diagnose("ok.b\u00fc_\u00e9\U0001F600.example")
    assert (d.label, d.label_offset, d.label_length) == (1, 3, 10), d


# Input the library never sees: (input, index of the offending character,
# code point or None for NUL).
BAD_CHARACTERS = [
    ("ab\0c.example", 2, None),
    ("\0", 0, None),
    ("bü\0cher", 2, None),
    ("a\ud800b", 1, 0xD800),
    ("bü\udfffcher", 2, 0xDFFF),
    ("\ud83d\ude00.example", 0, 0xD83D),  # a surrogate pair as two code points
    ("😀\udc00", 1, 0xDC00),
    (b"ab\0c", 2, None),
]


@pytest.mark.parametrize("name,index,codepoint", BAD_CHARACTERS)
def test_nul_and_lone_surrogates_are_refused(name, index, codepoint):
    what = "NUL character" if codepoint is None else f"lone surrogate U+{codepoint:04X}"
    for call in (kavo.lookup, kavo.to_unicode, kavo.register,
                 lambda n: kavo.register(alabel=n), lambda n: kavo.lookup_many(["a", n])):
        with pytest.raises(kavo.Error) as info:
            call(name)
        e = info.value
        assert e.code == C.ENCODING_ERROR and e.input == name, (name, e)
        assert str(e) == f"string encoding error: {what} at index {index}", (name, str(e))
    d = kavo.diagnose(name)
    assert d.code == C.ENCODING_ERROR and d.span == (index, index + 1), d
    assert d.codepoint == codepoint and d.label is None
    prefix = name[:index]
    assert d.offset == len(prefix if isinstance(prefix, bytes) else
                           prefix.encode("utf-8", "surrogatepass"))
    assert kavo.lookup_many([name, "a"], errors="none") == [None, "a"]


WRONG_TYPES = [None, 1, 1.5, bytearray(b"a.com"), memoryview(b"a.com"), ["a.com"], object()]


@pytest.mark.parametrize("value", WRONG_TYPES, ids=lambda v: type(v).__name__)
def test_wrong_types_raise_type_error(value):
    for call in (kavo.lookup, kavo.to_unicode, kavo.diagnose, kavo.register):
        if call is kavo.register and value is None:
            continue
        with pytest.raises(TypeError, match=type(value).__name__):
            call(value)
    with pytest.raises(TypeError, match=f"item 1 must be str or bytes, not {type(value).__name__}"):
        kavo.lookup_many(["a.com", value])


def test_register_takes_either_label_or_both():
    assert kavo.register("bücher") == "xn--bcher-kva"
    assert kavo.register(alabel="xn--bcher-kva") == "xn--bcher-kva"
    assert kavo.register("bücher", "xn--bcher-kva") == "xn--bcher-kva"
    assert kavo.register(b"b\xc3\xbccher", flags=F.NORMALIZE_NFC) == "xn--bcher-kva"
    assert kavo.register("bu\u0308cher", flags=F.NORMALIZE_NFC) == "xn--bcher-kva"
    with pytest.raises(TypeError, match="needs a U-label, an A-label or both"):
        kavo.register()
    with pytest.raises(TypeError, match="argument 'alabel'"):
        kavo.register("bücher", 5)


def test_str_and_bytes_give_the_same_results():
    class Name(str):
        pass

    for name in ("www.Example.com", "Bücher.example", "ΑΒΓ.example", "例え.テスト", "😀.example"):
        expected = outcome(kavo.lookup, name)
        assert outcome(kavo.lookup, name.encode()) == expected, name
        assert outcome(kavo.lookup, Name(name)) == expected, name
        assert type(outcome(kavo.lookup, Name(name))) in (str, kavo.Code)
    assert kavo.to_unicode(b"xn--mxacd.example") == "αβγ.example"
    assert kavo.to_unicode("xn--mxacd.example") == "αβγ.example"


def test_codec():
    assert "bücher.example".encode("kavo") == b"xn--bcher-kva.example"
    assert "faß.de".encode("kavo") == b"xn--fa-hia.de"
    assert "faß.de".encode("idna") == b"fass.de"  # Python's own codec: IDNA2003
    assert b"xn--bcher-kva.example".decode("kavo") == "bücher.example"
    assert bytearray(b"xn--mxacd.example").decode("kavo") == "αβγ.example"
    assert codecs.lookup("KAVO").name == "kavo"
    assert codecs.encode("Bücher.example", "kavo") == b"xn--bcher-kva.example"
    assert codecs.decode(b"xn--bcher-kva", "kavo") == "bücher"
    with pytest.raises(kavo.Error) as info:
        "bücher.dé😀".encode("kavo")
    assert info.value.code == C.DISALLOWED
    with pytest.raises(kavo.Error):
        b"xn--zca.xn--".decode("kavo")
    with pytest.raises(UnicodeError, match="no error handling 'ignore'"):
        "bücher".encode("kavo", "ignore")
    with pytest.raises(kavo.Error):
        "a\0b".encode("kavo")


def test_errors_survive_pickling():
    for call, name in ((kavo.lookup, "bücher.dé😀"), (kavo.lookup_many, ["a", "-b"]),
                       (kavo.register, "-bücher"), (kavo.lookup, "a\0")):
        with pytest.raises(kavo.Error) as info:
            call(name)
        e = info.value
        copy = pickle.loads(pickle.dumps(e))
        assert type(copy) is kavo.Error
        got = (str(copy), copy.code, copy.name, copy.input, copy.diagnosis, copy.index)
        assert got == (str(e), e.code, e.name, e.input, e.diagnosis, e.index)


def test_docstrings_and_stubs_cover_the_interface():
    for name in kavo.__all__:
        doc = getattr(kavo, name).__doc__
        assert doc and len(doc) > 40, name
    for name in ("lookup", "lookup_many", "register", "to_unicode", "diagnose"):
        assert getattr(kavo, name).__doc__.startswith(name + "("), name
    assert "xn--bcher-kva.example" in kavo.lookup.__doc__
    package = SOURCE_DIR / "python" / "kavo"
    stubs = ast.parse(package.joinpath("__init__.pyi").read_text(encoding="utf-8"))
    stubbed = {node.name for node in stubs.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    assert set(kavo.__all__) <= stubbed, set(kavo.__all__) - stubbed
    for enumeration in (F, C):
        stub_class = next(node for node in stubs.body
                          if isinstance(node, ast.ClassDef) and node.name == enumeration.__name__)
        stubbed = {target.id for stmt in stub_class.body if isinstance(stmt, ast.Assign)
                   for target in stmt.targets}
        assert set(enumeration.__members__) <= stubbed, set(enumeration.__members__) - stubbed
    assert package.joinpath("py.typed").is_file()


def test_version_is_the_library_version():
    header = SOURCE_DIR.joinpath("include", "kavo.h").read_text(encoding="utf-8")
    assert kavo.__version__ == re.search(r'#define KAVO_VERSION "([^"]+)"', header).group(1)
