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
run "$bench/bench_savefirst"
run "$bench/bench_window" 2000
run "$bench/bench_startup"
run "$bench/bench_startup" million-fresh
run "$bench/bench_startup" deep-tags
# The whole process tree of a real start, to idle; the repositories were made by the runs above.
idle() { run bash "$root/bench/tree_idle.sh" "$root/build/release/src/tarnwick" "$@"; }
cache="$bench/bench-cache"
idle "$cache/large-100000-commits-20000-files" "100k commits, 501 branches, 300 tags"
idle "$cache/large-1000000-commits-1000-files" "1M commits, no commit-graph (a fresh clone), which Tarnwick then writes" fresh
idle "$cache/large-1000000-commits-1000-files" "1M commits, no commit-graph (a fresh clone), commit-graph write off" fresh no-write
idle "$cache/large-1000000-commits-1000-files-200-tags" "1M commits, 200 deep annotated tags, commit-graph written"
echo
echo "| figure | Tarnwick | floor | floor is | ratio |"
echo "|---|---:|---:|---|---:|"
awk -F'|' '{
  unit = $6
  if ($4 == "-") { printf "| %s | %s %s | — | — | — |\n", $2, $3, unit; next }
  if (unit == "MB") ratio = sprintf("+%d MB", $3 - $4); else ratio = sprintf("%.2f", $3 / $4)
  printf "| %s | %s %s | %s %s | %s | %s |\n", $2, $3, unit, $4, unit, $5, ratio
}' "$rows"
