#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a C program
# through pkg-config, as a user of the installed library would: linked
# against the shared library, or with "static" as third argument, linked
# -static against libkavo.a and the static archives of what it needs
# (pkg-config --static).
set -euo pipefail
build=$1 src=$2 mode=${3:-shared}
prefix=$(mktemp -d) ; trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name kavo.pc | head -n 1)")/..
bash "$src/check_library_version.sh" "$libdir/libkavo.so" "$src/../lib/libkavo.map" >/dev/null
test -f "$libdir/libkavo.a" || { echo "libkavo.a is not installed" >&2; exit 1; }
export PKG_CONFIG_PATH="$libdir/pkgconfig"
if [ "$mode" = static ]; then
  # glibc warns that iconv and the locale functions, linked statically, still
  # load gconv modules at run time; the warning is expected, the program
  # must link and run.
  cc -static -std=c11 -Wall -Wextra -Werror "$src/install_example.c" -o "$prefix/example" \
     $(pkg-config --static --cflags --libs kavo) 2>"$prefix/link.log" || {
    cat "$prefix/link.log" >&2; exit 1; }
  if readelf -d "$prefix/example" 2>/dev/null | grep -q NEEDED; then
    echo "the static example needs shared libraries:" >&2
    readelf -d "$prefix/example" | grep NEEDED >&2
    exit 1
  fi
  "$prefix/example"
else
  # The two ways README gives for a prefix the loader does not search: the
  # library's directory in LD_LIBRARY_PATH, or recorded in the program
  # (rpath).
  cc -std=c11 -Wall -Wextra -Werror "$src/install_example.c" -o "$prefix/example" \
     $(pkg-config --cflags --libs kavo)
  LD_LIBRARY_PATH="$libdir" "$prefix/example"
  cc -std=c11 -Wall -Wextra -Werror "$src/install_example.c" -o "$prefix/example-rpath" \
     $(pkg-config --cflags --libs kavo) -Wl,-rpath,"$(cd "$libdir" && pwd)"
  env -u LD_LIBRARY_PATH "$prefix/example-rpath"
fi
