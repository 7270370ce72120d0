#!/usr/bin/env bash
# Fails when a function body in the product's folders is longer than the
# house limit, naming each one (longest first). Usage: function_length.sh ROOT [LIMIT]
set -euo pipefail
root=$1
limit=${2:-80}
cd "$root"
if ! command -v ctags >/dev/null || ! ctags --version 2>/dev/null | grep -q Universal; then
  echo "universal-ctags is needed (Debian package universal-ctags)" >&2
  exit 2
fi
long=$(ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x \
         --_xformat='%{end} %{line} %F %N' src platform sim apps 2>/dev/null |
       awk -v limit="$limit" '$1 != "" { n = $1 - $2 + 1; if (n > limit) print n, $3 ":" $2, $4 }' |
       sort -rn)
if [[ -n "$long" ]]; then
  echo "Functions over $limit lines (lines, place, name):"
  echo "$long"
  exit 1
fi
echo "No function over $limit lines."
