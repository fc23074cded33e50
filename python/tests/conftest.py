"""What the tests of the kavo package share: where the sources and the
generated corpora are, and the C library called directly (_kavo_clib)."""

import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(
    os.environ.get("KAVO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2])
)
CORPORA = ("ascii", "idn", "mixed", "alabel")


@pytest.fixture(scope="session")
def corpus_dir():
    """The corpora bench/make_corpus.py wrote into the build tree."""
    path = os.environ.get("KAVO_CORPUS_DIR")
    if not path or not all((pathlib.Path(path) / f"{k}.txt").is_file() for k in CORPORA):
        pytest.fail("KAVO_CORPUS_DIR does not name the generated corpora "
                    "(run the tests with ctest)")
    return pathlib.Path(path)


def read_corpus(corpus_dir, kind):
    return corpus_dir.joinpath(f"{kind}.txt").read_text(encoding="utf-8").splitlines()


@pytest.fixture(scope="session")
def clib():
    import _kavo_clib

    return _kavo_clib
