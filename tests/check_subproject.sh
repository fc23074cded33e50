#!/usr/bin/env bash
# Configures a project that takes libkavo in with add_subdirectory (as
# FetchContent does) and asserts that, unless asked, libkavo adds no test
# target and no test to it; asked with -DKAVO_BUILD_TESTS=ON, it does (so
# that the first check can see them).
set -euo pipefail
src=$1 cmake=$2 ctest=$3 generator=$4
work=$(mktemp -d) ; trap 'rm -rf "$work"' EXIT
tests='_test($|_)|^gtest|^kavo_corpora$'

configure() {  # build directory, extra arguments
  local dir=$1; shift
  "$cmake" -S "$src/tests/subproject" -B "$work/$dir" -G "$generator" \
    -DKAVO_SOURCE_DIR="$src" -DKAVO_TARGETS_FILE="$work/$dir.targets" "$@" >"$work/$dir.log" 2>&1 ||
    { cat "$work/$dir.log"; exit 1; }
  # The number of tests the project's build directory holds.
  (cd "$work/$dir" && "$ctest" -N | sed -n 's/^Total Tests: //p')
}

fail=0
count=$(configure part)
grep -q '^kavo$' "$work/part.targets" || { echo "no target kavo in the part"; fail=1; }
if grep -Eq "$tests" "$work/part.targets" || [ "$count" != 0 ]; then
  echo "libkavo as a part of another project added tests ($count):"
  grep -E "$tests" "$work/part.targets" || true
  fail=1
fi
count=$(configure asked -DKAVO_BUILD_TESTS=ON)
if ! grep -Eq "$tests" "$work/asked.targets" || [ "$count" = 0 ]; then
  echo "with KAVO_BUILD_TESTS=ON the part added no test targets"; fail=1
fi
[ $fail -eq 0 ] && echo "as a part: $(paste -sd' ' "$work/part.targets"); with KAVO_BUILD_TESTS=ON $count tests"
exit $fail
