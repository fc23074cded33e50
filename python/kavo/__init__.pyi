"""Type stubs of the kavo package (the members marked "when the library has
it" exist only in a module built against a libkavo that offers them)."""

import enum
from collections.abc import Iterable

__version__: str

class Flag(enum.IntFlag):
    NORMALIZE_NFC = 0x01
    ALABEL_ROUNDTRIP = 0x02
    TRANSITIONAL = 0x04
    NONTRANSITIONAL = 0x08
    USE_STD3_ASCII_RULES = 0x20
    NO_TR46 = 0x40
    NO_ALABEL_ROUNDTRIP = 0x80
    # when the library has them
    UTS46 = 0x100
    NO_CHECK_HYPHENS = 0x200
    VERIFY_DNS_LENGTH = 0x400
    URL = 0x300

class Code(enum.IntEnum):
    OK = 0
    MALLOC = -100
    NO_NODESET = -101
    ICONV_FAIL = -102
    ENCODING_ERROR = -200
    NFC = -201
    PUNYCODE_BAD_INPUT = -202
    PUNYCODE_BIG_OUTPUT = -203
    PUNYCODE_OVERFLOW = -204
    TOO_BIG_DOMAIN = -205
    TOO_BIG_LABEL = -206
    INVALID_ALABEL = -207
    UALABEL_MISMATCH = -208
    INVALID_FLAGS = -209
    EMPTY_LABEL = -210  # when the library has it
    NOT_NFC = -300
    TWO_HYPHEN = -301  # KAVO_2HYPHEN
    HYPHEN_STARTEND = -302
    LEADING_COMBINING = -303
    DISALLOWED = -304
    CONTEXTJ = -305
    CONTEXTJ_NO_RULE = -306
    CONTEXTO = -307
    CONTEXTO_NO_RULE = -308
    UNASSIGNED = -309
    BIDI = -310
    DOT_IN_LABEL = -311
    INVALID_TRANSITIONAL = -312
    INVALID_NONTRANSITIONAL = -313
    ALABEL_ROUNDTRIP_FAILED = -314

class Diagnosis:
    """What a lookup made of a name (see help(kavo.Diagnosis))."""

    code: Code | int
    name: str
    message: str
    label: int | None
    offset: int
    length: int
    codepoint: int | None
    span: tuple[int, int]
    # when the library has them
    label_offset: int | None
    label_length: int | None

class Error(ValueError):
    """A name, or a label, that the library refused."""

    code: Code | int
    name: str
    input: str | bytes | None
    diagnosis: Diagnosis | None
    index: int | None
    def __init__(
        self,
        message: str,
        code: Code | int,
        name: str,
        input: str | bytes | None = ...,
        diagnosis: Diagnosis | None = ...,
        index: int | None = ...,
    ) -> None: ...
    @property
    def label(self) -> int | None: ...
    @property
    def offset(self) -> int | None: ...
    @property
    def length(self) -> int | None: ...
    @property
    def codepoint(self) -> int | None: ...
    @property
    def span(self) -> tuple[int, int] | None: ...

def lookup(name: str | bytes, *, flags: int = 0) -> str:
    """The ASCII form a domain name is looked up under."""

def lookup_many(
    names: Iterable[str | bytes | None], *, flags: int = 0, errors: str = "raise"
) -> list[str | None]:
    """lookup() of every name; errors="none" puts None where a name fails."""

def register(
    ulabel: str | bytes | None = None, alabel: str | bytes | None = None, *, flags: int = 0
) -> str:
    """The A-label of a label held to the registration rules."""

def to_unicode(name: str | bytes) -> str:
    """An ASCII-compatible name back to Unicode."""

def diagnose(name: str | bytes, *, flags: int = 0) -> Diagnosis:
    """What lookup(name, flags=flags) makes of the name, and where it fails."""

# when the library has it
def to_unicode_display(name: str | bytes, *, flags: int = 0) -> tuple[str, Code | None]:
    """The form of a name to show a reader, and the code of its first failing label."""
