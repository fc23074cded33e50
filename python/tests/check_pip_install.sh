#!/usr/bin/env bash
# pip install --no-build-isolation from a copy of the sources, as from a
# clone, into a scratch virtual environment that sees Debian's packages;
# then the package imports from there, without PYTHONPATH or
# LD_LIBRARY_PATH, and converts a name.
#   check_pip_install.sh SOURCE_DIR PYTHON
set -euo pipefail
src=$1 python=$2
work=$(mktemp -d) ; trap 'rm -rf "$work"' EXIT
unset PYTHONPATH LD_LIBRARY_PATH
# The files a clone has (tracked, and new ones not ignored), so that the
# build writes nothing into the source tree.
mkdir "$work/src"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     xargs -0 cp --parents -t "$work/src")
else
  (cd "$src" && find . -path './build*' -prune -o -type f -print0 | xargs -0 cp --parents -t "$work/src")
fi
"$python" -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --no-build-isolation --no-index --no-deps -q "$work/src" \
  >"$work/pip.log" 2>&1 || { tail -n 40 "$work/pip.log" >&2; exit 1; }
cd "$work"
got=$("$work/env/bin/python3" -c "import kavo; print(kavo.lookup('bücher.example'))")
where=$("$work/env/bin/python3" -c "import kavo; print(kavo.__file__)")
echo "$got ($where)"
[ "$got" = xn--bcher-kva.example ]
case $where in "$work/env/"*) ;; *) echo "kavo came from $where, not the environment" >&2; exit 1 ;; esac
