#!/usr/bin/env bash
# Runs a command on a private Xvfb server: Xvfb picks a free display itself
# (-displayfd), so test programs started in parallel never race for one the
# way a guessed display number does. The server is stopped by its process id.
# -noreset: by default the server resets when its last client disconnects and
# refuses connections meanwhile, so a program that closes one display
# connection and opens the next (or a test polling with short-lived xdotool
# calls) could find it resetting; a desktop session never has zero clients.
#
# VEXO_TEST_WM=openbox also starts that window manager on the server before
# the command (a reparenting one, as every desktop has) and stops it after;
# the command runs once the manager manages a window mapped then (it
# announces itself on the root window before it has finished starting, and
# a window mapped meanwhile may never be shown). Unset, empty or "none": the
# bare server.
set -euo pipefail
wm=${VEXO_TEST_WM:-none}
case "$wm" in
  none | openbox) ;;
  *)
    echo "with_xvfb: unknown window manager '$wm' (none, openbox)" >&2
    exit 2
    ;;
esac
# The manager must not reach the caller's desktop session: it gets a folder
# of its own for what it writes.
work_dir=$(mktemp -d)
mkfifo "$work_dir/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
stop_servers() {
  if [[ -n "$wm_pid" ]]; then
    kill -TERM "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work_dir"
}
trap stop_servers EXIT
display=""
# Reading the fifo blocks until Xvfb writes its display number (or exits).
read -r -t 30 display <"$work_dir/display" || true
if [[ -z "$display" ]]; then
  echo "with_xvfb: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY

if [[ "$wm" == openbox ]]; then
  XDG_CONFIG_HOME="$work_dir" XDG_CACHE_HOME="$work_dir" XDG_DATA_HOME="$work_dir" \
    openbox --sm-disable >"$work_dir/wm.log" 2>&1 &
  wm_pid=$!
  managed() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x'; }
  # A probe window (x11-apps), mapped until the manager lists it; the
  # command starts with nothing managed.
  ready=""
  for _ in $(seq 1 30); do # up to 30 s on a loaded machine
    kill -0 "$wm_pid" 2>/dev/null || break
    xlogo -geometry 1x1+0+0 >/dev/null 2>&1 &
    probe_pid=$!
    for _ in $(seq 1 20); do
      if managed; then
        ready=1
        break
      fi
      sleep 0.05
    done
    kill -TERM "$probe_pid" 2>/dev/null || true
    wait "$probe_pid" 2>/dev/null || true
    [[ -n "$ready" ]] && break
  done
  for _ in $(seq 1 200); do
    managed || break
    sleep 0.05
  done
  if [[ -z "$ready" ]]; then
    echo "with_xvfb: $wm did not start:" >&2
    cat "$work_dir/wm.log" >&2
    exit 1
  fi
fi

set +e
"$@"
status=$?
set -e
exit "$status"
