#!/usr/bin/env bash
# Builds libkavo in Release with the benchmarks and runs them beside ICU.
# Installs Google Benchmark and ICU first if they are missing (run as root).
#
#   tools/bench.sh                      all benchmarks, 3 interleaved repetitions
#   tools/bench.sh --benchmark_filter=lookup/ --names=20000
#   tools/bench.sh DIR                  the corpora in DIR (ascii.txt, idn.txt, ...)
#   tools/bench.sh FILE/idn.txt ...     that one corpus from FILE (named by kind)
#
# By default the program reads the corpora bench/make_corpus.py writes into
# the build directory. An argument that names an existing folder becomes
# --corpus-dir=DIR, one that names a file ascii.txt, idn.txt, mixed.txt or
# alabel.txt becomes --<kind>=FILE (KAVO_BENCH_CORPUS_DIR also names a
# folder). Other arguments replace the default repetition options and go to
# the program (see the top of bench/kavo_bench.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/bootstrap.sh
missing=()
for p in libbenchmark-dev libicu-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

dir=${KAVO_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVO_BENCH=ON -DKAVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j 2 --target kavo_bench

corpora=() options=()
for a in "$@"; do
  if [ -d "$a" ]; then
    corpora+=("--corpus-dir=$a")
  elif [ -f "$a" ]; then
    case "$(basename "$a")" in
      ascii.txt | idn.txt | mixed.txt | alabel.txt) corpora+=("--$(basename "$a" .txt)=$a") ;;
      *) echo "bench: $a is not ascii.txt, idn.txt, mixed.txt or alabel.txt; name it with" \
              "--ascii=, --idn=, --mixed= or --alabel=" >&2; exit 2 ;;
    esac
  else
    options+=("$a")
  fi
done
if [ ${#options[@]} -eq 0 ]; then
  options=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true)
fi
exec "$dir/bench/kavo_bench" "${corpora[@]}" "${options[@]}"
