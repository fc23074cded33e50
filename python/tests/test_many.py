"""lookup_many and the module under load: both error modes, iterables that
fail, threads, interruption, hostile sizes and memory."""

import _thread
import concurrent.futures
import gc
import itertools
import signal
import sys
import threading
import tracemalloc

import pytest

import kavo
from conftest import read_corpus

C = kavo.Code

NAMES = ["www.Example.com", "Bücher.example", b"b\xc3\xbccher.example", "-bad-.example",
         "faß.de", "bücher.dé😀", "a" * 64 + ".com", None, "ok.example"]
GOOD = ["www.example.com", "xn--bcher-kva.example", "xn--bcher-kva.example", None,
        "xn--fa-hia.de", None, None, None, "ok.example"]


def test_errors_none_puts_none_in_place_of_failures():
    assert kavo.lookup_many(NAMES, errors="none") == GOOD
    # Across batches, from a generator, in order.
    assert kavo.lookup_many((n for n in NAMES * 200), errors="none") == GOOD * 200


def test_errors_raise_names_the_first_failure():
    with pytest.raises(kavo.Error) as info:
        kavo.lookup_many(n for n in NAMES[:3] * 300 + NAMES[3:])
    e = info.value
    assert (e.code, e.index, e.input) == (C.HYPHEN_STARTEND, 900, "-bad-.example")
    assert e.diagnosis == kavo.diagnose("-bad-.example")
    # A None item is a TypeError when failures raise.
    with pytest.raises(TypeError, match="item 1 must be str or bytes, not NoneType"):
        kavo.lookup_many(["a.com", None])


def test_lookup_many_equals_lookup_one_by_one():
    names = [n for n in NAMES if n is not None]
    for flags in (0, kavo.Flag.TRANSITIONAL, kavo.Flag.NO_TR46, kavo.Flag.USE_STD3_ASCII_RULES):
        expected = []
        for name in names:
            try:
                expected.append(kavo.lookup(name, flags=flags))
            except kavo.Error:
                expected.append(None)
        assert kavo.lookup_many(names, flags=flags, errors="none") == expected, flags


class Boom(Exception):
    pass


def failing_after(names, n):
    for i, name in enumerate(names):
        if i == n:
            raise Boom(f"after {n}")
        yield name


@pytest.mark.parametrize("stop", [0, 5, 512, 1000])
@pytest.mark.parametrize("errors", ["raise", "none"])
def test_an_iterable_that_raises_midway(stop, errors):
    with pytest.raises(Boom, match=f"after {stop}"):
        kavo.lookup_many(failing_after(itertools.repeat("bücher.example"), stop), errors=errors)


def test_arguments_that_are_no_iterable_of_names():
    for single in ("bücher.example", b"a.com"):
        with pytest.raises(TypeError, match="not a single"):
            kavo.lookup_many(single)
    with pytest.raises(TypeError):
        kavo.lookup_many(5)
    with pytest.raises(ValueError, match='errors must be "raise" or "none"'):
        kavo.lookup_many([], errors="ignore")
    with pytest.raises(TypeError, match="item 2 must be str or bytes, not int"):
        kavo.lookup_many(["a", "b", 3], errors="none")
    assert kavo.lookup_many([]) == [] and kavo.lookup_many(iter(())) == []


def test_threads_give_what_one_thread_gives(corpus_dir):
    names = read_corpus(corpus_dir, "mixed")[:40000] + ["-bad-", "a..b", "bücher.dé😀"] * 50
    expected = kavo.lookup_many(names, errors="none")
    chunks = [names[i:i + 2500] for i in range(0, len(names), 2500)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        got = list(pool.map(lambda chunk: kavo.lookup_many(chunk, errors="none"), chunks))
        assert [r for part in got for r in part] == expected
        # The whole list, on every thread at once.
        for result in pool.map(lambda _: kavo.lookup_many(names, errors="none"), range(4)):
            assert result == expected


def test_keyboard_interrupt_is_honoured_between_batches():
    # The signal is raised by another thread while lookup_many converts a
    # batch without the GIL: the switch interval keeps that thread from
    # running before lookup_many gives up the GIL. A name that fails ends
    # the list: had every batch been converted, kavo.Error would be raised.
    class Interrupted(Exception):
        pass

    def handler(signum, frame):
        raise Interrupted

    names = ["bücher.example"] * 1_000_000 + ["-bad-"]
    gate = threading.Lock()
    gate.acquire()

    def interrupt():
        with gate:
            _thread.interrupt_main()

    previous = signal.signal(signal.SIGINT, handler)
    interval = sys.getswitchinterval()
    helper = threading.Thread(target=interrupt)
    helper.start()
    outcome = None
    try:
        sys.setswitchinterval(60)
        gate.release()
        kavo.lookup_many(names)
    except Interrupted:
        outcome = "interrupted"
    except kavo.Error:
        outcome = "converted every name"
    finally:
        sys.setswitchinterval(interval)
        helper.join()
        signal.signal(signal.SIGINT, previous)
    assert outcome == "interrupted"
    # And the default handler's KeyboardInterrupt.
    gate.acquire()
    helper = threading.Thread(target=interrupt)
    helper.start()
    try:
        sys.setswitchinterval(60)
        gate.release()
        with pytest.raises(KeyboardInterrupt):
            kavo.lookup_many(names)
    finally:
        sys.setswitchinterval(interval)
        helper.join()


def test_a_million_names():
    names = [f"n{i}.Example" for i in range(1_000_000)]
    got = kavo.lookup_many(names)
    assert len(got) == 1_000_000 and got[0] == "n0.example" and got[-1] == "n999999.example"
    got = kavo.lookup_many(itertools.repeat("bücher.example", 1_000_000))
    assert len(got) == 1_000_000 and got[-1] == "xn--bcher-kva.example"


@pytest.mark.parametrize("big", ["a" * 1_000_000, "ü" * 1_000_000, "a." * 500_000,
                                 b"\xc3\xbc" * 500_000, "xn--" + "a" * 1_000_000],
                         ids=["ascii", "u-umlaut", "dots", "bytes", "alabel"])
def test_names_of_a_megabyte(big):
    for call in (kavo.lookup, kavo.register, kavo.to_unicode):
        with pytest.raises(kavo.Error) as info:
            call(big)
        assert info.value.code in (C.TOO_BIG_DOMAIN, C.TOO_BIG_LABEL, C.PUNYCODE_BAD_INPUT,
                                   C.PUNYCODE_BIG_OUTPUT, C.INVALID_ALABEL), (call, info.value.code)
    d = kavo.diagnose(big)
    assert d.code != C.OK and 0 <= d.span[0] <= d.span[1] <= len(big)
    # Three batches' worth of encoded bytes.
    assert kavo.lookup_many([big, "a.com"] * 3, errors="none") == [None, "a.com"] * 3


def rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def expect(exception, call, *args):
    try:
        call(*args)
    except exception:
        return
    raise AssertionError(f"{call.__name__}{args!r} raised no {exception.__name__}")


def test_nothing_leaks():
    big = "ü" * 10_000
    # (times, call): the cheap calls often enough that a leak of a few bytes
    # a call would add up to more than the process's noise.
    calls = [
        (50_000, lambda: kavo.lookup("Bücher.example")),
        (50_000, lambda: kavo.lookup(b"www.Example.com")),
        (50_000, lambda: kavo.register("bücher", "xn--bcher-kva")),
        (50_000, lambda: kavo.to_unicode("xn--bcher-kva.example")),
        (50_000, lambda: "bücher.example".encode("kavo").decode("kavo")),
        (10_000, lambda: kavo.diagnose("bücher.dé😀")),
        (10_000, lambda: expect(kavo.Error, kavo.lookup, "bücher.dé😀")),
        (10_000, lambda: expect(kavo.Error, kavo.lookup, "a\ud800")),
        (10_000, lambda: expect(TypeError, kavo.lookup, 1)),
        (10_000, lambda: expect(kavo.Error, kavo.register, "-bücher")),
        (10_000, lambda: expect(kavo.Error, kavo.to_unicode, "xn--zca.xn--")),
        (500, lambda: expect(kavo.Error, kavo.lookup, big)),
        (1_000, lambda: kavo.lookup_many(["Bücher.example", "-bad-", None, b"a.com"] * 200,
                                         errors="none")),
        (1_000, lambda: expect(kavo.Error, kavo.lookup_many, ["a"] * 600 + ["-bad-"])),
        (500, lambda: expect(Boom, kavo.lookup_many,
                             failing_after(itertools.repeat("ü.de"), 700))),
    ]

    def run(share):
        for times, call in calls:
            for _ in range(times // share):
                call()

    run(10)  # warms up caches and allocator pools
    gc.collect()
    before = rss_kib()
    run(1)
    gc.collect()
    grown = rss_kib() - before
    assert grown < 512, f"the process grew by {grown} KiB"
    # Python objects, counted exactly on a shorter run.
    tracemalloc.start()
    try:
        run(20)
        gc.collect()
        before, _ = tracemalloc.get_traced_memory()
        run(10)
        gc.collect()
        after, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert after - before < 20_000, f"Python memory grew by {after - before} bytes"
