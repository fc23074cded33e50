"""Internationalized domain names: IDNA2008, UTS #46 and Punycode, by libkavo.

    >>> import kavo
    >>> kavo.lookup("Bücher.example")
    'xn--bcher-kva.example'
    >>> kavo.to_unicode("xn--bcher-kva.example")
    'bücher.example'

lookup() gives the ASCII form a name is looked up under, lookup_many() that
of every name of an iterable (without the GIL, in batches), register() the
A-label of a label held to the registration rules, to_unicode() the Unicode
form of an ASCII-compatible name, and diagnose() says what made a lookup
fail. Flags are kavo.Flag members; failures raise kavo.Error, a ValueError.
Importing the module registers the codec "kavo": "bücher.example".encode("kavo")
looks the name up, and b"xn--bcher-kva.example".decode("kavo") decodes it.
(Python's own codec "idna" implements IDNA2003.)
"""

import codecs as _codecs
import dataclasses as _dataclasses
import enum as _enum

from . import _kavo

__all__ = [
    "Code",
    "Diagnosis",
    "Error",
    "Flag",
    "diagnose",
    "lookup",
    "lookup_many",
    "register",
    "to_unicode",
]

# The version of the library the module is built from.
__version__ = _kavo.version

Flag = _enum.IntFlag("Flag", _kavo.flag_table(), module=__name__)
Flag.__doc__ = """The flags of the C interface without their prefix KAVO_, or'ed together.

TRANSITIONAL selects UTS #46 transitional processing, NO_TR46 skips UTS #46
processing, USE_STD3_ASCII_RULES applies the STD3 rules, NORMALIZE_NFC
normalises each label first, NO_ALABEL_ROUNDTRIP takes "xn--" labels as they
are; include/kavo.h describes each.
"""

# KAVO_2HYPHEN is TWO_HYPHEN, as in the C++ interface: a name cannot begin
# with a digit.
Code = _enum.IntEnum(
    "Code",
    [("TWO_HYPHEN" if name == "2HYPHEN" else name, value) for name, value in _kavo.code_table()],
    module=__name__,
)
Code.__doc__ = """The library's result codes without their prefix KAVO_ (Code.OK is 0;
KAVO_2HYPHEN is Code.TWO_HYPHEN)."""


def _code(value):
    try:
        return Code(value)
    except ValueError:  # a code this build does not name
        return value


_FIELDS = [
    ("code", Code),
    ("name", str),
    ("message", str),
    ("label", "int | None"),
    ("offset", int),
    ("length", int),
    ("codepoint", "int | None"),
    ("span", "tuple[int, int]"),
] + [(field, "int | None", _dataclasses.field(default=None)) for field in _kavo.diagnosis_fields()]

Diagnosis = _dataclasses.make_dataclass("Diagnosis", _FIELDS, frozen=True)
Diagnosis.__module__ = __name__
Diagnosis.__doc__ = """What a lookup made of a name, from diagnose() or kavo.Error.diagnosis.

code, name, message: the result code (Code.OK when the name converts), its
    symbol ("KAVO_DISALLOWED") and the library's message;
label: the 0-based index of the failing label, as the lookup cuts the name
    (after UTS #46 mapping), or None when the failure is about no single
    label or there is none;
offset, length: the bytes of the name's UTF-8 form that failed: the
    offending character, else the whole label (0 and 0 on success);
codepoint: the offending character as it stands in the name, or None;
span: the same range as (start, end) indices into the name as given:
    characters of a str, bytes of a bytes;
label_offset, label_length: the bytes of the failing label in the UTF-8
    form, None when label is None (where the library reports them).
"""


def _diagnosis(code, label, offset, length, codepoint, span, *extra):
    return Diagnosis(
        _code(code),
        _kavo.strerror_symbol(code),
        _kavo.strerror(code),
        label,
        offset,
        length,
        codepoint,
        span,
        *extra,
    )


class Error(ValueError):
    """A name, or a label, that the library refused.

    str(error) is the library's message; code is the kavo.Code, name its
    symbol ("KAVO_DISALLOWED"), input the name as given. For a lookup,
    diagnosis is the kavo.Diagnosis of the failure and label, offset, length,
    codepoint and span repeat its fields (None for the other calls); index is
    the position of the failing name in lookup_many(), else None.
    """

    def __init__(self, message, code, name, input=None, diagnosis=None, index=None):
        super().__init__(message)
        self.code = code
        self.name = name
        self.input = input
        self.diagnosis = diagnosis
        self.index = index

    def __reduce__(self):
        return (
            type(self),
            (str(self), self.code, self.name, self.input, self.diagnosis, self.index),
        )

    def _field(self, field):
        return None if self.diagnosis is None else getattr(self.diagnosis, field)

    label = property(lambda self: self._field("label"), doc="Index of the failing label.")
    offset = property(lambda self: self._field("offset"), doc="Byte offset in the UTF-8 name.")
    length = property(lambda self: self._field("length"), doc="Bytes that failed.")
    codepoint = property(lambda self: self._field("codepoint"), doc="The offending character.")
    span = property(lambda self: self._field("span"), doc="(start, end) in the name as given.")


def _error(code, input, detail, diagnosis, index):
    message = _kavo.strerror(code)
    if detail:
        message += ": " + detail
    return Error(message, _code(code), _kavo.strerror_symbol(code), input, diagnosis, index)


_kavo._setup(_error, _diagnosis, _code)

from ._kavo import diagnose, lookup, lookup_many, register, to_unicode  # noqa: E402

if hasattr(_kavo, "to_unicode_display"):
    from ._kavo import to_unicode_display  # noqa: E402,F401

    __all__.append("to_unicode_display")


# ---- The codec "kavo" --------------------------------------------------------


def _codec_encode(text, errors="strict"):
    if errors != "strict":
        raise UnicodeError(f"the codec kavo supports no error handling {errors!r}")
    return lookup(text).encode("ascii"), len(text)


def _codec_decode(data, errors="strict"):
    if errors != "strict":
        raise UnicodeError(f"the codec kavo supports no error handling {errors!r}")
    data = bytes(data)
    return to_unicode(data), len(data)


def _codec_search(name):
    if name != "kavo":
        return None
    return _codecs.CodecInfo(_codec_encode, _codec_decode, name="kavo")


_codecs.register(_codec_search)
