#!/usr/bin/env bash
# Installs the interpreter that shows the windows' .slint markup
# (platform/slint/interpreter: slint-ui pinned with its Linux binary by the
# lockfile) with `npm ci`. Quick when the installed packages match the
# lockfile. npm comes with some nodejs builds and is a Debian package of its
# own with others (the two conflict), so it is installed only when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir="$root/platform/slint/interpreter"
stamp="$dir/node_modules/.vexo-lock-$(sha256sum "$dir/package-lock.json" | cut -c1-16)"
[[ -f "$stamp" ]] && exit 0

if ! command -v npm >/dev/null; then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
fi
# The npm cache serves a machine that has installed it once without asking
# the registry again.
npm ci --prefix "$dir" --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null
touch "$stamp"
