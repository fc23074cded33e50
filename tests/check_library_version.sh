#!/usr/bin/env bash
# Asserts the names of the shared library in the directory that holds the
# given file: libkavo.so -> libkavo.so.0 -> libkavo.so.<newest version node
# of the map>, the last a file whose SONAME is libkavo.so.0. The version is
# read from the map, so a new node renames the file and nothing here.
set -euo pipefail
so=$1 map=$2
dir=$(dirname "$so")
newest=$(sed -n 's/^KAVO_\([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\) *{.*/\1/p' "$map" | sort -V | tail -n 1)
[ -n "$newest" ] || { echo "no version node KAVO_x.y.z in $map"; exit 1; }
file=libkavo.so.$newest
fail=0

[ -f "$dir/$file" ] && [ ! -L "$dir/$file" ] || { echo "$dir/$file is not a file"; fail=1; }
for link in libkavo.so:libkavo.so.0 libkavo.so.0:$file; do
  name=${link%%:*} target=${link#*:}
  got=$(readlink "$dir/$name" || true)
  [ "$got" = "$target" ] || { echo "$name points to '$got', not $target"; fail=1; }
done
soname=$(readelf -d "$dir/$file" 2>/dev/null | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libkavo.so.0" ] || { echo "the SONAME of $file is '$soname'"; fail=1; }

[ $fail -eq 0 ] && echo "$file, SONAME $soname"
exit $fail
