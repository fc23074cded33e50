#!/usr/bin/env bash
# Fails when a tracked file names the folder that once sat beside the project
# and held its Unicode data and name corpora: a clone has nothing beside it,
# so everything the build, the tests and the benchmark read is in the
# repository or generated from it. The folder's name is put together here so
# that this file does not name it.
#   check_standalone.sh SOURCE_DIR
set -euo pipefail
src=$1
name=sha
name+=red
# "../<name>", "<name>/unicode", "<name>/bench", and "<name>" as a quoted path
# part (os.path.join(..., "<name>", ...)).
pattern="\\.\\./${name}([/\"' ]|\$)|${name}/(unicode|bench)|[\"']${name}[\"'] *[,)]"
cd "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z)
else  # a copy without .git: every file but build trees
  mapfile -d '' files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print0)
fi
if hits=$(printf '%s\0' "${files[@]}" | xargs -0 grep -nIE "$pattern" --); then
  echo "these lines name the folder beside the project; the project must not need it:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "${#files[@]} files checked; none names the folder beside the project"
