#!/usr/bin/env bash
# Builds the release and makes the Debian package tarnwick_<version>_amd64.deb with CPack in
# build/package (or the folder given), then checks it with lintian. Prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/package"}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release >/dev/null
build="$root/build/release"
# A configure of an older tree may not have made the package's settings yet.
[ -f "$build/CPackConfig.cmake" ] || cmake "$build" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
rm -f "$out/tarnwick_${version}_amd64.deb"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log" >&2; exit 1; }
deb="$out/tarnwick_${version}_amd64.deb"
[ -f "$deb" ] || { cat "$out.log" >&2; echo "package: cpack made no $deb" >&2; exit 1; }
# The release binaries are what users get: lintian must find no error in them either.
lintian --fail-on error "$deb" >&2
echo "$deb"
