#!/usr/bin/env bash
# Configures and builds Tarnwick with clang++ into build/<kind> (release or asan).
set -euo pipefail
kind=${1:-release}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON) ;;
  *) echo "build: unknown kind '$kind' (release or asan)" >&2; exit 2 ;;
esac
build="$root/build/$kind"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 "${flags[@]}" >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)"
