#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds-per-target] [target-name...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh" fuzz
cd "$root/build/fuzz/fuzz"
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find . -maxdepth 1 -type f -name 'fuzz_*' -executable -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export TMPDIR=${TMPDIR:-$root/build/fuzz/tmp}
mkdir -p "$TMPDIR"
status=0
for t in "${targets[@]}"; do
  work="$root/build/fuzz/corpus/$t"
  mkdir -p "$work"
  seeds=()
  [[ -d "$root/fuzz/corpus/$t" ]] && seeds=("$root/fuzz/corpus/$t")
  echo "== fuzz_$t for ${seconds}s"
  if ! "./fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$root/build/fuzz/crash-$t-" "$work" "${seeds[@]}"; then
    echo "fuzz_$t found a problem (see $root/build/fuzz/crash-$t-*)"
    status=1
  fi
done
exit $status
