#!/usr/bin/env bash
# Runs every test under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export VEXO_TEST_PRESET=sanitize
# Core and the other static libraries are carried by a program and by the UI
# libraries it links, and the libraries use the program's copies of their
# globals (one logger, one configuration). The one-definition check therefore
# reports only definitions of one name that differ in size.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0:detect_odr_violation=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$root/scripts/test.sh" "$@"
