#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, with the Python
# module, and a build with AddressSanitizer and UndefinedBehaviorSanitizer
# that stops at the first error and reports leaks. Then the threads test
# under ThreadSanitizer, and each libFuzzer target for a minute
# (KAVO_FUZZ_SECONDS) under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run() {
  local dir=$1; shift
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs")
}

# KAVO_BUILD_TESTS=ON: "build" may hold README's first build, made without tests.
# The Python module and its tests (pytest, the Dask example, pip install) run
# in this build only: under the sanitizers the module would load only into a
# python started with the sanitizer runtime preloaded, and LeakSanitizer
# would report the interpreter's own allocations.
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_BUILD_TESTS=ON -DKAVO_BUILD_PYTHON=ON
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run build-asan -DCMAKE_BUILD_TYPE=Debug -DKAVO_SANITIZE=ON -DKAVO_BUILD_TESTS=ON

# ThreadSanitizer: the threads test alone, in a build of its own.
echo "=== build-tsan"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target threads_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/threads_test

# libFuzzer under ASan and UBSan (clang): each target for a short fixed time
# (KAVO_FUZZ_SECONDS, default 60) from its seed corpus, with a fixed seed
# (KAVO_FUZZ_SEED, default 1) so that a run's inputs can be had again: a longer
# run with the same seed on a fresh build-fuzz goes through them first. New
# inputs go to a scratch corpus in the build directory, crashes to
# build-fuzz/artifacts/.
echo "=== build-fuzz"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVO_FUZZ=ON -DKAVO_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
seconds=${KAVO_FUZZ_SECONDS:-60}
seed=${KAVO_FUZZ_SEED:-1}
mkdir -p build-fuzz/artifacts
for target in lookup register to_unicode punycode_encode punycode_decode roundtrip diagnose \
    display; do
  echo "=== fuzz_$target (${seconds}s)"
  mkdir -p "build-fuzz/corpus/$target"
  log="build-fuzz/fuzz_$target.log"
  rc=0
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    nice -n 10 "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -seed="$seed" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_$target failed (exit $rc); the input is in build-fuzz/artifacts/"
    exit 1
  fi
done
