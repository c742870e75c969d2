#!/usr/bin/env bash
# Fuzzes every reader of outside text with libFuzzer, each for the given seconds (default 60),
# or only the targets named after the seconds (two halves can run at once on two cores),
# starting from the seeds in tests/fuzz/corpus/<target>; prints per target the executions and any
# crash. New inputs go to build/fuzz/corpus/<target>; a crashing input is saved as
# build/fuzz/crashes/<target>-<hash> (add it to the seeds once the fault is fixed).
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/fuzz"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_SANITIZE=ON -DTARNWICK_FUZZ=ON -DTARNWICK_BUILD_BENCH=OFF >/dev/null
fi
targets=(status branches recent-log graph-log remotes tags top-level history settings search-cache hosted-answers
         progress translation)
if [ $# -gt 1 ]; then targets=("${@:2}"); fi
cmake --build "$build" --target \
  $(printf 'fuzz_%s ' "${targets[@]//-/_}") -- -j"$(nproc)"
mkdir -p "$build/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
printf '%-16s %12s  %s\n' target executions result
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/$target.log"
  if "$build/tests/fuzz_${target//-/_}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$work" "$root/tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    result=ok
  else
    result="CRASH (see $log)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  printf '%-16s %12s  %s\n' "$target" "$runs" "$result"
done
exit $status
