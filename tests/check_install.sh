#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a C program
# through pkg-config, as a user of the installed library would.
set -euo pipefail
build=$1 src=$2
prefix=$(mktemp -d) ; trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name kavo.pc | head -n 1)")/..
test -L "$libdir/libkavo.so" && test -L "$libdir/libkavo.so.0" && test -f "$libdir/libkavo.so.0.0.0"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c11 -Wall -Wextra -Werror "$src/install_example.c" -o "$prefix/example" \
   $(pkg-config --cflags --libs kavo)
LD_LIBRARY_PATH="$libdir" "$prefix/example"
