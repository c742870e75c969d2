#!/usr/bin/env bash
# Opens a repository as a user would (a new Tarnwick process, offscreen, reopening it as the last
# repository) and follows the whole process tree, Tarnwick and every git it starts: the time until
# the tree stops using CPU (no tick for three seconds, longer than the commit-graph write waits for
# a quiet window; idle is the last tick), and the peak of the
# tree's summed resident memory, sampled every 50 ms. Median of three starts.
#   tree_idle.sh <tarnwick executable> <repository> <label> [fresh] [no-write]
# With "fresh" the repository's commit-graph is removed before each start, as a fresh clone has none;
# with "no-write" the setting that writes one is off.
set -euo pipefail
program=$1 repository=$2 label=$3
shift 3
fresh="" settings=""
for option in "$@"; do
  case $option in
    fresh) fresh=1 ;;
    no-write) settings=',"writeCommitGraph":false' ;;
  esac
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
ticks_per_second=$(getconf CLK_TCK)
page_kb=$(( $(getconf PAGESIZE) / 1024 ))

# One line per sample: the tree's CPU ticks (live members, plus what the root has reaped) and its
# resident kilobytes.
sample() {
  # Read one file at a time: a git that ends between the listing and the read is passed over.
  local file line
  for file in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$file" && printf '%s\n' "$line"
  done | awk -v root="$1" -v page="$page_kb" '
    {
      pid = $1
      line = $0
      sub(/^[0-9]+ \(.*\) /, "", line) # the name may hold spaces
      split(line, f, " ")
      parent[pid] = f[2]; cpu[pid] = f[12] + f[13]; reaped[pid] = f[14] + f[15]; rss[pid] = f[22]
    }
    END {
      if (!(root in parent)) { print "gone"; exit }
      ticks = reaped[root]; kb = 0
      for (pid in parent) {
        for (p = pid; p != "" && p != "0" && p != "1"; p = parent[p])
          if (p == root) { ticks += cpu[pid]; kb += rss[pid] * page; break }
      }
      print ticks, kb
    }'
}

run_once() {
  if [[ -n $fresh ]]; then
    rm -rf "$repository/.git/objects/info/commit-graphs" "$repository/.git/objects/info/commit-graph"
  fi
  rm -rf "$home/.tarnwick"
  mkdir -p "$home/.tarnwick"
  printf '{"lastPath":"%s"%s}' "$repository" "$settings" >"$home/.tarnwick/settings.json"
  local started now last_ticks=-1 last_change peak=0 idle=""
  started=$(date +%s%N)
  HOME=$home QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
  local pid=$!
  last_change=$started
  while true; do
    sleep 0.05
    now=$(date +%s%N)
    read -r ticks kb < <(sample "$pid") || true
    [[ $ticks == gone || -z $ticks ]] && break
    (( kb > peak )) && peak=$kb
    if (( ticks != last_ticks )); then
      last_ticks=$ticks
      last_change=$now
    elif (( now - last_change >= 3000000000 )); then
      idle=$(( (last_change - started) / 1000000 ))
      break
    fi
    (( now - started > 180000000000 )) && break
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${idle:-180000} $(( peak / 1024 ))"
}

idles=() peaks=()
for _ in 1 2 3; do
  read -r idle peak < <(run_once)
  idles+=("$idle") peaks+=("$peak")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
idle=$(median "${idles[@]}") peak=$(median "${peaks[@]}")
echo "$label: idle after ${idles[*]} ms, peak of the process tree ${peaks[*]} MB (ticks of 1/$ticks_per_second s)"
echo "ROW|idle (the process tree stops using CPU) after opening, $label|$idle|-|-|ms"
echo "ROW|peak memory of the process tree while opening, $label|$peak|-|-|MB"
