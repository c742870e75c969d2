#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" asan
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$root/build/asan"
status=0
ctest --output-on-failure -j"$(nproc)" || status=$?
# CTest lists a skipped test without its reason: show the line the test printed.
grep -h '^SKIP:' Testing/Temporary/LastTest.log || true
exit $status
