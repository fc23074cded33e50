#!/usr/bin/env python3
"""Looks up every name of a folder of name files on a Dask cluster.

usage: dask_lookup.py INPUT_DIR OUTPUT_DIR [--scheduler ADDRESS | --workers N]
                      [--flags FLAG,...]

Each file of INPUT_DIR holds names, one a line, UTF-8; empty lines are
skipped. The files are read as a dask.bag, one partition a file, and
kavo.lookup_many converts each partition on a worker. OUTPUT_DIR receives
one file per partition (0.tsv, 1.tsv, ... in the order of the input files'
names), a line per name: the name, its ASCII form and, where the lookup
failed, the symbol of the failure instead (KAVO_DISALLOWED, ...), separated
by tabs:

    Bücher.example<TAB>xn--bcher-kva.example<TAB>
    -bad-.example<TAB><TAB>KAVO_HYPHEN_STARTEND

Without --scheduler the work runs on a LocalCluster of N worker processes
(default 2) on this machine. With --scheduler it runs on the cluster whose
scheduler listens at ADDRESS (tcp://host:8786); every worker then needs the
kavo module, and INPUT_DIR and OUTPUT_DIR at the same paths (a shared file
system). --flags takes kavo.Flag names, e.g. --flags TRANSITIONAL.
"""

import argparse
import functools
import os
import sys


def convert_partition(lines, flags):
    """The output lines of one partition; runs on a worker."""
    import kavo

    names = [line.rstrip("\r\n") for line in lines]
    names = [name for name in names if name]
    results = kavo.lookup_many(names, flags=flags, errors="none")
    out = []
    for name, ascii_name in zip(names, results):
        if ascii_name is None:
            out.append(f"{name}\t\t{kavo.diagnose(name, flags=flags).name}")
        else:
            out.append(f"{name}\t{ascii_name}\t")
    return out


def parse_flags(text):
    import kavo

    flags = kavo.Flag(0)
    for name in filter(None, (part.strip() for part in text.split(","))):
        try:
            flags |= kavo.Flag[name]
        except KeyError:
            known = ", ".join(kavo.Flag.__members__)
            raise SystemExit(f"dask_lookup: no flag {name!r}; the flags: {known}")
    return int(flags)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input_dir", help="folder of name files")
    parser.add_argument("output_dir", help="folder for the results (created)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running cluster's scheduler")
    where.add_argument("--workers", type=int, default=2,
                       help="worker processes of the local cluster (default 2)")
    parser.add_argument("--flags", default="", help="kavo.Flag names, comma-separated")
    args = parser.parse_args(argv)
    flags = parse_flags(args.flags)

    import dask.bag
    from distributed import Client, LocalCluster

    inputs = sorted(os.path.join(args.input_dir, f) for f in os.listdir(args.input_dir)
                    if os.path.isfile(os.path.join(args.input_dir, f)))
    if not inputs:
        raise SystemExit(f"dask_lookup: no files in {args.input_dir}")
    os.makedirs(args.output_dir, exist_ok=True)

    if args.scheduler:
        client = Client(args.scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        names = dask.bag.read_text(inputs, encoding="utf-8", blocksize=None)
        lines = names.map_partitions(functools.partial(convert_partition, flags=flags))
        counts = lines.map_partitions(lambda part: [(len(part), sum(1 for line in part
                                                                    if not line.endswith("\t")))])
        written = lines.to_textfiles(os.path.join(args.output_dir, "*.tsv"), last_endline=True,
                                     compute=False)
        _, totals = dask.compute(written, counts)
        converted = sum(n for n, _ in totals)
        failed = sum(f for _, f in totals)
        print(f"{converted} names in {len(inputs)} files on {workers} workers: "
              f"{converted - failed} converted, {failed} failed", file=sys.stderr)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    main()
