#!/usr/bin/env bash
# Builds libkavo in Release with the benchmarks and runs them beside ICU.
# Installs Google Benchmark and ICU first if they are missing (run as root).
#
#   tools/bench.sh                      all benchmarks, 3 interleaved repetitions
#   tools/bench.sh --benchmark_filter=lookup/ --names=20000
#
# Any arguments replace the default repetition options and go to the program
# (see the top of bench/kavo_bench.cpp). KAVO_BENCH_CORPUS_DIR overrides the
# directory of the corpora (default: ../shared/bench beside the repository).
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

if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
fi
exec "$dir/bench/kavo_bench" "$@"
