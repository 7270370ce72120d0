#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main program. When no local
# service answers, the simulated service is started for the run and stopped
# (by its process id) afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" default VexoManager vexo_service_sim
bin="$root/build/default/bin"

service_pid=""
stop_service() {
  if [[ -n "$service_pid" ]]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap stop_service EXIT

if ! "$bin/vexo_service_sim" --probe; then
  "$bin/vexo_service_sim" &
  service_pid=$!
  ready=""
  for _ in $(seq 1 200); do
    if "$bin/vexo_service_sim" --probe; then ready=1; break; fi
    if ! kill -0 "$service_pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if [[ -z "$ready" ]]; then
    echo "warning: the simulated service did not start; units are simulated in the program" >&2
  fi
fi

status=0
"$bin/VexoManager" "$@" || status=$?
exit "$status"
