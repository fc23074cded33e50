#!/usr/bin/env python3
"""Times the Python module kavo beside the C library and Python's idna peers,
per name, in one run, on the generated corpora.

usage: PYTHONPATH=BUILD/python python3 bench/python_bench.py [--corpus-dir DIR]
           [--names N] [--peer-names N] [--rounds N]

BUILD is a build with -DKAVO_BUILD_PYTHON=ON (Release for figures worth
keeping); it holds the module, the helper _kavo_clib that calls the C library
as a C program does (through libkavo.so), and the corpora in BUILD/corpora,
the default of --corpus-dir. For each corpus (ascii, idn, mixed, alabel) it
times, in interleaved rounds and keeping the fastest of each:

  C           kavo_lookup_u8 and kavo_free on each name, in C++;
  lookup_many kavo.lookup_many(names);
  lookup      kavo.lookup(name) in a Python loop;
  idna        idna.encode(name, uts46=True) (python3-idna), on the first
              --peer-names names, it being slow;
  codec       name.encode("idna"), Python's own codec (IDNA2003), likewise.

and prints a markdown table of nanoseconds per name, the ratios the module is
held to (lookup_many at most twice C, idna at least 100 times lookup_many),
and how often the peers refuse a name or give another result than kavo.
"""

import argparse
import pathlib
import sys
import time

import kavo

try:
    import _kavo_clib
except ImportError:
    sys.exit("python_bench: _kavo_clib not found: run with PYTHONPATH=BUILD/python of a build "
             "configured with -DKAVO_BUILD_PYTHON=ON")
import idna

CORPORA = ("ascii", "idn", "mixed", "alabel")


def best_time(function, rounds):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def loop(call, names):
    def run():
        for name in names:
            call(name)
    return run


def tolerant(call):
    """call, with a refused name counted as such rather than raised."""
    def run(name):
        try:
            return call(name)
        except UnicodeError:
            return None
    return run


def idna_uts46(name):
    return idna.encode(name, uts46=True).decode("ascii")


def idna_codec(name):
    return name.encode("idna").decode("ascii")


def measure(names, peer_names, rounds):
    as_bytes = [n.encode("utf-8") for n in names]
    c = many = one = float("inf")
    # Interleaved, so that a change of the machine's load falls on all three.
    for _ in range(rounds):
        c = min(c, _kavo_clib.time_lookup(as_bytes, 0, 1) * 1e-9 * len(names))
        many = min(many, best_time(lambda: kavo.lookup_many(names), 1))
        one = min(one, best_time(loop(kavo.lookup, names), 1))
    peer_rounds = max(1, rounds // 3)
    uts46 = best_time(loop(tolerant(idna_uts46), peer_names), peer_rounds)
    codec = best_time(loop(tolerant(idna_codec), peer_names), peer_rounds)
    n, p = len(names), len(peer_names)
    ours = kavo.lookup_many(peer_names, errors="none")
    differs = {}
    for label, call in (("idna", tolerant(idna_uts46)), ("codec", tolerant(idna_codec))):
        theirs = [call(name) for name in peer_names]
        refused = sum(1 for t in theirs if t is None)
        other = sum(1 for o, t in zip(ours, theirs) if t is not None and o != t)
        differs[label] = (refused, other)
    return {
        "C": c / n * 1e9, "lookup_many": many / n * 1e9, "lookup": one / n * 1e9,
        "idna": uts46 / p * 1e9, "codec": codec / p * 1e9, "differs": differs,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_dir = pathlib.Path(_kavo_clib.__file__).resolve().parent.parent / "corpora"
    parser.add_argument("--corpus-dir", type=pathlib.Path, default=default_dir)
    parser.add_argument("--names", type=int, default=20000, help="names of each corpus (20000)")
    parser.add_argument("--peer-names", type=int, default=2000,
                        help="names of each corpus for the idna peers (2000)")
    parser.add_argument("--rounds", type=int, default=15, help="interleaved rounds (15)")
    args = parser.parse_args()

    print(f"kavo {kavo.__version__}, idna {idna.__version__}, Python {sys.version.split()[0]}; "
          f"{args.names} names ({args.peer_names} for the peers), best of {args.rounds} rounds; "
          "ns per name", file=sys.stderr)
    print("| corpus | C `kavo_lookup_u8` | `lookup_many` | `lookup_many` / C | `kavo.lookup` "
          "| `idna.encode(uts46=True)` | idna / `lookup_many` | `str.encode(\"idna\")` "
          "| peers refuse / differ |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    goals = []
    for kind in CORPORA:
        path = args.corpus_dir / f"{kind}.txt"
        names = path.read_text(encoding="utf-8").splitlines()[: args.names]
        r = measure(names, names[: args.peer_names], args.rounds)
        ratio_c = r["lookup_many"] / r["C"]
        ratio_idna = r["idna"] / r["lookup_many"]
        peers = "; ".join(f"{label} {refused}/{other}"
                          for label, (refused, other) in r["differs"].items())
        print(f"| {kind} | {r['C']:.0f} | {r['lookup_many']:.0f} | {ratio_c:.2f} | "
              f"{r['lookup']:.0f} | {r['idna']:.0f} | {ratio_idna:.0f} | {r['codec']:.0f} | "
              f"{peers} |")
        goals.append((kind, ratio_c <= 2.0, ratio_idna >= 100.0))
    for kind, within_c, beats_idna in goals:
        print(f"{kind}: lookup_many <= 2 x C {'met' if within_c else 'NOT met'}; "
              f">= 100 x faster than idna {'met' if beats_idna else 'NOT met'}", file=sys.stderr)


if __name__ == "__main__":
    main()
