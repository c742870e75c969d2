#!/usr/bin/env bash
# Builds Tarnwick (release), makes the benchmark repositories once (cached under
# build/release/bench/bench-cache), runs every benchmark and prints one table: each figure of
# Tarnwick beside its floor measured in the same run, and their ratio (for memory, the growth).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release >/dev/null
bench="$root/build/release/bench"
export QT_QPA_PLATFORM=offscreen
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
run() {
  echo "running ${*##*/} ..." >&2
  "$@" 2>/dev/null | tee /dev/stderr | grep '^ROW|' >>"$rows" || true
}
run "$bench/bench_snapshot_load"
run "$bench/bench_snapshot_load" million-fresh
run "$bench/bench_snapshot_load" million
run "$bench/bench_snapshot_load" deep-tags
run "$bench/bench_snapshot_load" changes
run "$bench/bench_history"
run "$bench/bench_views"
run "$bench/bench_bigdiff"
run "$bench/bench_bigdiff" whole
run "$bench/bench_partial"
run "$bench/bench_window" 2000
run "$bench/bench_startup"
run "$bench/bench_startup" million-fresh
run "$bench/bench_startup" deep-tags
echo
echo "| figure | Tarnwick | floor | floor is | ratio |"
echo "|---|---:|---:|---|---:|"
awk -F'|' '{
  unit = $6
  if ($4 == "-") { printf "| %s | %s %s | — | — | — |\n", $2, $3, unit; next }
  if (unit == "MB") ratio = sprintf("+%d MB", $3 - $4); else ratio = sprintf("%.2f", $3 / $4)
  printf "| %s | %s %s | %s %s | %s | %s |\n", $2, $3, unit, $4, unit, $5, ratio
}' "$rows"
