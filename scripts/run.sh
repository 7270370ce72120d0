#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" default vexo_manager
exec "$root/build/default/bin/vexo_manager" "$@"
