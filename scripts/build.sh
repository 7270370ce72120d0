#!/usr/bin/env bash
# Configures (once) and builds one preset: scripts/build.sh [preset] [targets...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-default}
shift || true
cd "$root"
if [[ ! -f build/$preset/build.ninja ]]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build "build/$preset" ${1:+--target "$@"}
