#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs
# every test. Extra arguments go to ctest (e.g. -L core, -R Logger).
#
# The last lines give the wall time of the set-up, the build and the tests,
# each against its budget: CI runs this on a clean clone on two cores within
# 45 minutes, so the budgets are core-minutes divided among the cores at hand
# (VEXO_BUILD_BUDGET_CORE_MINUTES, VEXO_TEST_BUDGET_CORE_MINUTES). A step over
# its budget is named, so that a slow-down shows in the change that caused
# it; it does not fail the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${VEXO_TEST_PRESET:-default}
cores=$(nproc)
build_budget=$(( ${VEXO_BUILD_BUDGET_CORE_MINUTES:-56} * 60 / cores ))
test_budget=$(( ${VEXO_TEST_BUDGET_CORE_MINUTES:-24} * 60 / cores ))

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# report <step> <seconds> <budget seconds>: one line, and a warning when over.
over=()
report() {
  printf '%-6s %s (budget %s on %d cores)\n' "$1:" "$(minutes "$2")" "$(minutes "$3")" "$cores"
  if (($2 > $3)); then
    over+=("$1 took $(minutes "$2"), over its budget of $(minutes "$3") on $cores cores")
  fi
}

summary() {
  echo "---- time ----"
  echo "setup: $(minutes "$setup_time")"
  report build "$build_time" "$build_budget"
  if [[ -n ${test_time:-} ]]; then
    report tests "$test_time" "$test_budget"
  fi
  for line in "${over[@]}"; do
    echo "OVER BUDGET: $line"
  done
}

start=$SECONDS
"$root/scripts/setup.sh"
setup_time=$((SECONDS - start))

start=$SECONDS
status=0
"$root/scripts/build.sh" "$preset" || status=$?
build_time=$((SECONDS - start))
if ((status != 0)); then
  summary
  exit "$status"
fi

cd "$root/build/$preset"
start=$SECONDS
ctest --output-on-failure --no-tests=error -j "$((cores * 2))" "$@" || status=$?
test_time=$((SECONDS - start))
summary
exit "$status"
