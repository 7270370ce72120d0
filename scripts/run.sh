#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main program VexoManager.
# When no local service answers, the simulated service is started for the
# run and stopped (by its process id) afterwards.
# With a display that answers, VexoManager runs until it is closed. Without
# one, it runs on a private Xvfb display until its first timer tick shows the
# connection type in its title; then a picture of the screen is written to
# build/run/VexoManager.png and the program is closed (SIGTERM, SIGKILL after
# a deadline). The last lines name the picture, the data folder, the log file
# the run wrote and the boot log.
# VEXO_RUN_PREBUILT=<folder> skips installing and building and runs the
# programs of that folder; VEXO_RUN_OUT=<folder> takes the picture and the
# program's output instead of build/run (the tests use both).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -n "${VEXO_RUN_PREBUILT:-}" ]]; then
  bin="$VEXO_RUN_PREBUILT"
else
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh" default VexoManager vexo_service_sim vexo_sim_firmware \
    vtcrestor_x64 vtmeldra_x64 vtCrestor_vst2_x64 vtMeldra_vst2_x64
  bin="$root/build/default/bin"
fi

# The data folder holds what a user's installation would, from this build.
data_dir="${VEXO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Lorvenix}"
plugins="$bin/../plugins"
mkdir -p "$data_dir/config" "$data_dir/vst3" "$data_dir/hw" "$data_dir/plugins/x64/vst3" "$data_dir/plugins/x64/vst2"
# The shipped main configuration names the hosted modules of both products:
# written before any program of the run starts (the simulated service would
# leave an empty one), and again into a data folder from before vtMeldra's
# entry.
if [[ ! -f "$data_dir/config/joxconfig.xml" ]] || ! grep -q 'HWType="20"' "$data_dir/config/joxconfig.xml"; then
  cp "$root/assets/config/joxconfig.xml" "$data_dir/config/joxconfig.xml"
fi
for product in vtcrestor vtmeldra; do
  bundle="${product}_x64.vst3"
  vst2="${product}_vst2_x64"
  # The modules the workspace hosts, as the configuration names them.
  if [[ -d "$plugins/$bundle" ]]; then
    rm -rf "$data_dir/vst3/$bundle"
    cp -r "$plugins/$bundle" "$data_dir/vst3/"
  fi
  # The files the plug-in selector installs for DAWs wait in the data
  # folder, unless they are installed in the per-user folders already.
  if [[ -d "$plugins/$bundle" && ! -e "$HOME/.vst3/Lorvenix/$bundle" ]]; then
    rm -rf "$data_dir/plugins/x64/vst3/$bundle"
    cp -r "$plugins/$bundle" "$data_dir/plugins/x64/vst3/"
  fi
  if [[ -f "$plugins/vst2/$vst2.so" && ! -e "$HOME/.vst/Lorvenix/$vst2.so" ]]; then
    rm -rf "$data_dir/plugins/x64/vst2/$vst2.so" "$data_dir/plugins/x64/vst2/$vst2.libs"
    cp -r "$plugins/vst2/$vst2.so" "$plugins/vst2/$vst2.libs" "$data_dir/plugins/x64/vst2/"
  fi
done
# Firmware files for the simulated units (the simulator's images, never a
# real unit's), so that a firmware upgrade runs against them.
if [[ -x "$bin/vexo_sim_firmware" ]]; then
  "$bin/vexo_sim_firmware" "$data_dir/hw" >/dev/null
fi

service_pid=""
xvfb_pid=""
manager_pid=""
cleanup() {
  if [[ -n "$manager_pid" ]]; then kill -KILL "$manager_pid" 2>/dev/null || true; fi
  if [[ -n "$service_pid" ]]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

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

export GDK_BACKEND=x11 NO_AT_BRIDGE=1
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  status=0
  "$bin/VexoManager" "$@" || status=$?
  exit "$status"
fi

# No display: a private Xvfb, a picture of the first tick, then close.
outdir="${VEXO_RUN_OUT:-$root/build/run}"
mkdir -p "$outdir"
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
display=""
# Up to 30 s: a loaded machine starts Xvfb slowly.
for _ in $(seq 1 300); do
  if read -r -t 0.1 -u "$displayfd" display && [[ -n "$display" ]]; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
done
if [[ -z "$display" ]]; then
  echo "error: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"

"$bin/VexoManager" "$@" >"$outdir/VexoManager.out" 2>&1 &
manager_pid=$!
shown=""
for _ in $(seq 1 600); do
  if xdotool search --name " - Connection Type: " >/dev/null 2>&1; then shown=1; break; fi
  if ! kill -0 "$manager_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [[ -z "$shown" ]]; then
  echo "error: VexoManager did not show its connection type" >&2
  cat "$outdir/VexoManager.out" >&2
  exit 1
fi
sleep 0.5
xwd -root -silent | /usr/bin/convert xwd:- "$outdir/VexoManager.png"
kill -TERM "$manager_pid" 2>/dev/null || true
for _ in $(seq 1 100); do
  kill -0 "$manager_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$manager_pid" 2>/dev/null; then
  kill -KILL "$manager_pid" 2>/dev/null || true
fi
wait "$manager_pid" 2>/dev/null || true
manager_pid=""

data=$(sed -n 's/^Data folder: *//p' "$outdir/VexoManager.out")
# The log files are numbered; the one this run wrote is the newest.
log=$(ls -t "${data}logs/" 2>/dev/null | grep -E '^jox_sa_[0-9]+\.log$' | head -n 1 || true)
echo "Picture:     $outdir/VexoManager.png"
echo "Data folder: $data"
if [[ -n "$log" ]]; then
  echo "Log:         ${data}logs/$log"
else
  echo "Log:         none written (see $outdir/VexoManager.out)"
fi
echo "Boot log:    ${data}logs/jox_sa_boot.log"
