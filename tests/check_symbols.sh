#!/usr/bin/env bash
# Asserts the dynamic interface of libkavo.so: exactly the names of the version
# script, all under KAVO_0.0.0, the SONAME libkavo.so.0, and no NEEDED entry
# beyond libunistring and the C/C++ runtime.
set -euo pipefail
so=$1 map=$2 extra_needed=${3:-}
fail=0

want=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
# Defined (not UND) global symbols with their version.
have=$(readelf --dyn-syms -W "$so" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' \
       | grep -v '^KAVO_0\.0\.0$' | sort)
names=$(sed 's/@.*//' <<<"$have" | sort -u)
if [ "$names" != "$want" ]; then
  echo "exported symbols differ from the version script:"; diff <(echo "$want") <(echo "$names") || true
  fail=1
fi
unversioned=$(grep -v '@@KAVO_0\.0\.0$' <<<"$have" || true)
if [ -n "$unversioned" ]; then echo "symbols outside KAVO_0.0.0: $unversioned"; fail=1; fi
if readelf --dyn-syms -W "$so" | grep -q '_kavo_punycode_encode_internal'; then
  echo "_kavo_punycode_encode_internal is visible"; fail=1
fi

soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libkavo.so.0" ] || { echo "SONAME is '$soname'"; fail=1; }

allowed='^(libunistring|libstdc\+\+|libm|libgcc_s|libc|ld-linux[-a-z0-9_]*)\.so'
for lib in $extra_needed; do allowed="$allowed|^$lib\.so"; done
bad=$(readelf -d "$so" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -Ev "$allowed" || true)
[ -z "$bad" ] || { echo "unexpected NEEDED entries: $bad"; fail=1; }

[ $fail -eq 0 ] && echo "libkavo.so interface OK ($(wc -l <<<"$want") symbols)"
exit $fail
