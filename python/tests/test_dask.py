"""examples/dask_lookup.py on a LocalCluster of two worker processes, line
for line against what this one process makes of the same names."""

import os
import subprocess
import sys

import kavo
from conftest import SOURCE_DIR, read_corpus


def expected_line(name):
    try:
        return f"{name}\t{kavo.lookup(name)}\t"
    except kavo.Error as e:
        return f"{name}\t\t{e.name}"


def test_dask_example_on_two_worker_processes(corpus_dir, tmp_path):
    mixed = read_corpus(corpus_dir, "mixed")[:3000]
    failing = ["-bad-.example", "bücher.dé😀", "a" * 64 + ".com", "xn--zca.xn--", "ab--c.example"]
    files = {
        "a.txt": mixed[:1000] + failing,
        "b.txt": read_corpus(corpus_dir, "idn")[:1000],
        "c.txt": [n.upper() for n in mixed[1000:2000]] + [""],
        "d.txt": mixed[2000:] + failing[::-1],
    }
    input_dir, output_dir = tmp_path / "names", tmp_path / "out"
    input_dir.mkdir()
    for file, names in files.items():
        input_dir.joinpath(file).write_text("\n".join(names) + "\n", encoding="utf-8")

    run = subprocess.run(
        [sys.executable, str(SOURCE_DIR / "examples" / "dask_lookup.py"), str(input_dir),
         str(output_dir), "--workers", "2"],
        capture_output=True, text=True, timeout=300, env=dict(os.environ))
    assert run.returncode == 0, run.stderr[-3000:]

    expected = [[expected_line(n) for n in names if n] for names in files.values()]
    outputs = sorted(output_dir.iterdir(), key=lambda p: int(p.stem))
    got = [p.read_text(encoding="utf-8").splitlines() for p in outputs]
    assert len(got) == len(expected)
    for file, want, lines in zip(files, expected, got):
        assert len(lines) == len(want), file
        diff = [(w, g) for w, g in zip(want, lines) if w != g]
        assert not diff, f"{file}: {len(diff)} lines differ, the first: {diff[:3]}"
    total = sum(len(w) for w in expected)
    failed = sum(1 for w in expected for line in w if not line.endswith("\t"))
    assert f"{total} names in 4 files on 2 workers: {total - failed} converted, {failed} failed" \
        in run.stderr, run.stderr[-2000:]
