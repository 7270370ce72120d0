#!/usr/bin/env bash
# Runs a command with a private JACK server on the dummy driver (no sound
# hardware needed): its name carries this script's process id, so test
# programs started in parallel never share one, and JACK_DEFAULT_SERVER
# points every JACK client of the command at it. The server is ready when
# jack_lsp reaches it, and it is stopped by its process id.
set -euo pipefail
server="vexo-test-$$"
export JACK_DEFAULT_SERVER="$server"
# A client must never start a server of its own when this one is gone.
export JACK_NO_START_SERVER=1
log=$(mktemp)
jackd -n "$server" -r -d dummy -p 256 >"$log" 2>&1 &
jack_pid=$!
stop_jack() {
  kill -TERM "$jack_pid" 2>/dev/null || true
  wait "$jack_pid" 2>/dev/null || true
  rm -f "$log"
}
trap stop_jack EXIT
ready=""
for _ in $(seq 1 600); do   # up to 30 s on a loaded machine
  if jack_lsp >/dev/null 2>&1; then
    ready=1
    break
  fi
  if ! kill -0 "$jack_pid" 2>/dev/null; then
    break
  fi
  sleep 0.05
done
if [[ -z "$ready" ]]; then
  echo "with_jack: jackd did not start:" >&2
  cat "$log" >&2
  exit 1
fi
set +e
"$@"
status=$?
set -e
exit "$status"
