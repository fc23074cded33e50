#!/usr/bin/env bash
# Asserts the dynamic interface of libkavo.so: exactly the names of the version
# script, each under the version node that the script gives it, the nodes
# KAVO_0.0.0 (frozen: its names never change) and KAVO_0.1.0 after it, the
# SONAME libkavo.so.0, and no NEEDED entry beyond libunistring and the C/C++
# runtime.
set -euo pipefail
so=$1 map=$2 extra_needed=${3:-}
fail=0

# The names of the first interface, which no later version may change.
frozen='_kavo_punycode_decode
_kavo_punycode_encode
kavo_check_version
kavo_free
kavo_lookup_u8
kavo_lookup_ul
kavo_register_u8
kavo_register_ul
kavo_strerror
kavo_strerror_symbol
kavo_to_ascii_4i
kavo_to_ascii_4i_alloc
kavo_to_ascii_4z
kavo_to_ascii_8z
kavo_to_ascii_lz
kavo_to_unicode_44i
kavo_to_unicode_4z4z
kavo_to_unicode_8z4z
kavo_to_unicode_8z8z
kavo_to_unicode_8zlz
kavo_to_unicode_lzlz'

# name@@node for every name of the version script.
want=$(awk '/^KAVO_[0-9.]+ *[{]/ {node = $1}
            /^ *[A-Za-z_][A-Za-z0-9_]*;$/ {name = $1; sub(/;$/, "", name); print name "@@" node}' \
       "$map" | sort)
nodes=$(sed -n 's/^\(KAVO_[0-9.]*\) *{.*/\1/p' "$map" | paste -sd' ')
[ "$nodes" = "KAVO_0.0.0 KAVO_0.1.0 KAVO_0.2.0" ] || { echo "version nodes in the script: $nodes"; fail=1; }
node0=$(sed -n 's/@@KAVO_0\.0\.0$//p' <<<"$want")
if [ "$node0" != "$frozen" ]; then
  echo "KAVO_0.0.0 changed:"; diff <(echo "$frozen") <(echo "$node0") || true
  fail=1
fi

# Defined (not UND) global symbols with their version, without the symbols
# that name the version nodes themselves.
have=$(readelf --dyn-syms -W "$so" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' \
       | grep -Ev '^KAVO_[0-9.]+(@@KAVO_[0-9.]+)?$' | sort)
if [ "$have" != "$want" ]; then
  echo "exported symbols differ from the version script (name@@node):"
  diff <(echo "$want") <(echo "$have") || true
  fail=1
fi
if readelf --dyn-syms -W "$so" | grep -q '_kavo_punycode_encode_internal'; then
  echo "_kavo_punycode_encode_internal is visible"; fail=1
fi
# KAVO_0.1.0 follows KAVO_0.0.0 and inherits it.
if ! readelf -V -W "$so" | grep -A1 'Name: KAVO_0\.1\.0' | grep -q 'Parent 1: KAVO_0\.0\.0'; then
  echo "KAVO_0.1.0 does not follow KAVO_0.0.0"; fail=1
fi
if ! readelf -V -W "$so" | grep -A1 'Name: KAVO_0\.2\.0' | grep -q 'Parent 1: KAVO_0\.1\.0'; then
  echo "KAVO_0.2.0 does not follow KAVO_0.1.0"; fail=1
fi

soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libkavo.so.0" ] || { echo "SONAME is '$soname'"; fail=1; }

allowed='^(libunistring|libstdc\+\+|libm|libgcc_s|libc|ld-linux[-a-z0-9_]*)\.so'
for lib in $extra_needed; do allowed="$allowed|^$lib\.so"; done
bad=$(readelf -d "$so" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -Ev "$allowed" || true)
[ -z "$bad" ] || { echo "unexpected NEEDED entries: $bad"; fail=1; }

[ $fail -eq 0 ] && echo "libkavo.so interface OK ($(wc -l <<<"$want") symbols in $nodes)"
exit $fail
