#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds the C++ example of
# README.md as a user would: a CMake project with find_package(kavo) and
# target_link_libraries(app kavo::kavo), and runs it. With "no-standard" as
# sixth argument the project sets no C++ standard (the compiler's default is
# older than C++20): the kavo::kavo target must bring C++20 itself. With
# "static" it links kavo::kavo_static, and the program must not need
# libkavo.so.
set -euo pipefail
build=$1 src=$2 cmake=$3 generator=$4 cxx=$5 mode=${6:-}
work=$(mktemp -d) ; trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
include=$(dirname "$(find "$prefix" -name kavo.h | head -n 1)")
test -f "$include/kavo.hpp" || { echo "kavo.hpp is not installed beside kavo.h" >&2; exit 1; }

# The project, and the README's C++ example (its one cpp block) as main.cpp.
mkdir "$work/app"
cp "$src/tests/install_cmake/CMakeLists.txt" "$work/app/"
awk '/^```cpp$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$src/README.md" \
  > "$work/app/main.cpp"
test -s "$work/app/main.cpp" || { echo "README.md has no cpp example" >&2; exit 1; }

set_standard=ON target=kavo::kavo
[ "$mode" = no-standard ] && set_standard=OFF
[ "$mode" = static ] && target=kavo::kavo_static
"$cmake" -S "$work/app" -B "$work/app-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
  -DAPP_SET_CXX_STANDARD=$set_standard -DAPP_KAVO_TARGET=$target >/dev/null
"$cmake" --build "$work/app-build" >/dev/null

if [ "$mode" = static ] && readelf -d "$work/app-build/app" | grep -q 'NEEDED.*libkavo'; then
  echo "the program linked with kavo::kavo_static needs libkavo.so" >&2; exit 1
fi
libdir=$(dirname "$(find "$prefix" -name 'libkavo.so.0' | head -n 1)")
got=$(LD_LIBRARY_PATH="$libdir" "$work/app-build/app") || {
  echo "the README example exited with status $?" >&2; exit 1; }
# What the example's comments promise.
want=$(awk '/^```cpp$/ { inside = 1; next } /^```$/ { inside = 0 }
            inside && /\/\/ prints / { sub(/.*\/\/ prints /, ""); print }' "$src/README.md")
if [ "$got" != "$want" ]; then
  printf 'the README example printed:\n%s\ninstead of:\n%s\n' "$got" "$want" >&2
  exit 1
fi
echo "$got"
