#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs
# every test. Extra arguments go to ctest (e.g. -L core, -R Logger).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${VEXO_TEST_PRESET:-default}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$preset"
jobs=$(nproc)
cd "$root/build/$preset"
ctest --output-on-failure --no-tests=error -j "$((jobs * 2))" "$@"
