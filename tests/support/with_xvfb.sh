#!/usr/bin/env bash
# Runs a command on a private Xvfb server: Xvfb picks a free display itself
# (-displayfd), so test programs started in parallel never race for one the
# way a guessed display number does. The server is stopped by its process id.
# -noreset: by default the server resets when its last client disconnects and
# refuses connections meanwhile, so a program that closes one display
# connection and opens the next (or a test polling with short-lived xdotool
# calls) could find it resetting; a desktop session never has zero clients.
set -euo pipefail
fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
stop_xvfb() {
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap stop_xvfb EXIT
display=""
# Reading the fifo blocks until Xvfb writes its display number (or exits).
read -r -t 30 display <"$fifo_dir/display" || true
if [[ -z "$display" ]]; then
  echo "with_xvfb: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
set +e
"$@"
status=$?
set -e
exit "$status"
