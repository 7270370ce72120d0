#!/usr/bin/env bash
# VexoHost at rest, as a user runs it: the CPU time it takes per second of
# wall time and the bytes its logs grow by, with the start page alone and
# with a saved workspace of 1, 8 and 16 hosted vtCrestor plug-ins (units of
# the simulated service), all in one run so that the figures share the
# machine's load. Each case runs on a private Xvfb with a data folder of its
# own: the program starts, settles, the workspace is saved (Ctrl+S), then
# SPAN seconds are measured from /proc.
#
#   bench/host/idle_cpu.sh [BUILD_DIR]    (default build/default)
#
# SETTLE (default 15) and SPAN (default 10) seconds can be set.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
bin="$build/bin"
bundle="$build/plugins/vtcrestor_x64.vst3"
settle=${SETTLE:-15}
span=${SPAN:-10}
hz=$(getconf CLK_TCK)
for need in "$bin/VexoHost" "$bin/vexo_service_sim" "$bundle"; do
  [[ -e "$need" ]] || { echo "missing $need (build VexoHost vexo_service_sim vtcrestor_x64)" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vexo-idle-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# One case: "<units>" (0: the start page alone). Sets cpu (ms/s) and log
# (bytes/s).
measure() {
  local units=$1 data="$work/case$1/" port display pid
  mkdir -p "$data/config" "$data/vst3"
  cp "$root/assets/config/joxconfig.xml" "$data/config/"
  cp -r "$bundle" "$data/vst3/"
  port=$((20000 + RANDOM % 20000))
  echo "<jox-config><network><service-port>$port</service-port></network></jox-config>" >"$data/config/joxconfig_user.xml"
  : >"$data/scenario.txt"
  for ((i = 1; i <= units; i++)); do
    echo "unit id=$((3000 + i)) type=24 slot=$i firmware=19.0.5973 status=1" >>"$data/scenario.txt"
  done
  VEXO_DATA_DIR="$data" "$bin/vexo_service_sim" --port "$port" --scenario "$data/scenario.txt" --parent $$ >/dev/null &
  pids+=($!)
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 30 -u "$fd" display
  local arguments=()
  ((units > 0)) && arguments=("$data/workspace.joxp")
  DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 VEXO_DATA_DIR="$data" "$bin/VexoHost" "${arguments[@]}" \
    >"$data/out.txt" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep "$settle"
  if ((units > 0)); then
    DISPLAY=":$display" xdotool key ctrl+s
    sleep 3
  fi
  local cpu0 cpu1 log0 log1
  cpu0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  log0=$(du -sb "$data/logs" | cut -f1)
  sleep "$span"
  cpu1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  log1=$(du -sb "$data/logs" | cut -f1)
  kill -TERM "${pids[@]: -3}" 2>/dev/null || true
  wait "${pids[@]: -3}" 2>/dev/null || true
  pids=("${pids[@]:0:${#pids[@]}-3}")
  cpu=$(awk -v c="$((cpu1 - cpu0))" -v hz="$hz" -v s="$span" 'BEGIN { printf "%.1f", c * 1000 / hz / s }')
  log=$(((log1 - log0) / span))
}

measure 0
alone=$cpu
printf "start page alone: %s ms/s CPU, %s log bytes/s\n" "$alone" "$log"
for units in 1 8 16; do
  measure "$units"
  awk -v n="$units" -v c="$cpu" -v a="$alone" -v l="$log" 'BEGIN {
    printf "%d plug-in(s), saved workspace: %.1f ms/s CPU (%+.1f ms/s beside the start page alone), %s log bytes/s\n",
      n, c, c - a, l }'
done
