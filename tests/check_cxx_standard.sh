#!/usr/bin/env bash
# kavo.hpp compiled below C++20, or as C, stops at exactly one error, which
# names C++20; as C++20 and C++23 it compiles without a warning.
set -euo pipefail
cxx=$1 cc=$2 include=$3
fail=0
compile() {  # compiler, language, standard
  echo '#include <kavo.hpp>' |
    "$1" -x "$2" -std="$3" -fsyntax-only -Wall -Wextra -Wpedantic -I "$include" - 2>&1
}
for case in "$cxx c++ c++11" "$cxx c++ c++14" "$cxx c++ c++17" "$cc c c11"; do
  set -- $case
  if out=$(compile "$@"); then
    echo "kavo.hpp compiled as $3"; fail=1; continue
  fi
  errors=$(grep -Ec ': (fatal )?error: ' <<<"$out" || true)
  if [ "$errors" != 1 ] || ! grep -Eq ': error: .*C\+\+20' <<<"$out"; then
    printf 'as %s, %s lines name an error, not one naming C++20:\n%s\n' "$3" "$errors" "$out"
    fail=1
  fi
done
for std in c++20 c++2b; do  # (c++2b: C++23 as older compilers name it)
  out=$(compile "$cxx" c++ "$std") || { printf 'as %s:\n%s\n' "$std" "$out"; fail=1; continue; }
  [ -z "$out" ] || { printf 'as %s, warnings:\n%s\n' "$std" "$out"; fail=1; }
done
[ $fail -eq 0 ] && echo "below C++20: $(compile "$cxx" c++ c++17 | grep ': error: ' || true)"
exit $fail
