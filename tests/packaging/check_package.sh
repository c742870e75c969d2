#!/usr/bin/env bash
# Makes the Debian package from an already built tree and checks it as Debian's tools and a user's
# machine see it: the control fields, the files it holds, the program's version, the desktop entry,
# the AppStream metainfo, the manual pages and lintian. Exits 77 (skipped) when a tool is missing.
#
# It packages the build tree the tests run in (the sanitizer build) instead of building the release
# a second time: cpack only installs and strips what is already built, so the check costs well
# under a minute instead of a full build. What it checks does not depend on the build type, except
# lintian's view of the binaries, which scripts/package.sh checks again on the release package.
#
# usage: check_package.sh <build dir> <source dir> <version>
set -uo pipefail
build=$1 source=$2 version=$3

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: the package check needs ${missing[*]} (bash scripts/setup.sh installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
deb="$work/out/tarnwick_${version}_amd64.deb"
if [ ! -f "$deb" ]; then
  cat "$work/cpack.log"
  echo "FAIL: no $(basename "$deb") among: $(ls "$work/out")"
  exit 1
fi

# Control fields: the name and version users see, and dependencies that were computed from the
# binaries (a Qt library) beside the ones written by hand.
[ "$(dpkg-deb -f "$deb" Package)" = tarnwick ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is '$(dpkg-deb -f "$deb" Version)', not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'libqt6widgets6 (>=' 'libc6 (>=' 'git (>= 1:2.24)' 'fonts-inter'; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks '$needed': $depends"
done

# The files: exactly these, all under /usr, nothing from the build machine's paths.
dpkg-deb -x "$deb" "$work/root"
expected=(
  usr/bin/tarnwick usr/bin/tarnwick-askpass
  usr/share/applications/tarnwick.desktop
  usr/share/metainfo/app.tarnwick.tarnwick.metainfo.xml
  usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-askpass.1.gz
  usr/share/doc/tarnwick/copyright usr/share/doc/tarnwick/changelog.gz)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tarnwick.png")
done
actual=$(cd "$work/root" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$actual"))"

# The program as installed reports the project's version (and runs after stripping).
installed() {
  HOME="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/tarnwick" "$@" 2>"$work/stderr"
}
mkdir -m 700 "$work/runtime"
shown=$(installed --version)
[ "$shown" = "Tarnwick $version" ] || fail "tarnwick --version printed '$shown', and on stderr: $(cat "$work/stderr")"
# Both help options print the help and end, rather than start the program.
for option in --help --help-all; do
  timeout 20 bash -c "$(declare -f installed); work='$work'; installed $option" | grep -q -- '--version' ||
    fail "tarnwick $option did not print the help"
done
newest=$(zcat "$work/root/usr/share/doc/tarnwick/changelog.gz" | head -n 1)
[[ "$newest" == "tarnwick ($version) "* ]] || fail "the changelog's newest entry is not $version: $newest"

desktop-file-validate "$work/root/usr/share/applications/tarnwick.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/app.tarnwick.tarnwick.metainfo.xml" ||
  fail "appstreamcli validate"
# The metainfo together with the desktop entry and icons it refers to.
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"

# One licence everywhere: GPL-3.0-or-later. The source's LICENSE is the GPL v3 text itself; the
# package names the licence in its copyright file and points to Debian's copy of the text, and the
# metainfo gives it by its SPDX name.
cmp -s "$source/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the text of the GPL v3"
copyright="$work/root/usr/share/doc/tarnwick/copyright"
licence=$(awk '/^Files: \*$/ {found = 1} found && /^License:/ {print $2; exit}' "$copyright")
[ "$licence" = GPL-3+ ] || fail "the copyright file gives Tarnwick's own files the licence '$licence', not GPL-3+"
grep -qF '/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not point to the GPL v3 text"
grep -qF '<project_license>GPL-3.0-or-later</project_license>' \
  "$work/root/usr/share/metainfo/app.tarnwick.tarnwick.metainfo.xml" || fail "the metainfo does not name GPL-3.0-or-later"

# Manual pages render without a warning, and the main one documents every option the program
# accepts and every key the settings file may hold.
for page in tarnwick tarnwick-askpass; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page.1 warns: $warnings"
done
manual=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$work/root/usr/share/man/man1/tarnwick.1.gz" 2>/dev/null)
options=$(installed --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z-]+' | sort -u)
[ -n "$options" ] || fail "tarnwick --help listed no options"
for option in $options; do
  grep -qF -- "$option" <<<"$manual" || fail "tarnwick.1 does not document $option"
done
keys=$(grep -oP '\{"\K[A-Za-z]+(?=", (is|\[))' "$source/src/app/SettingsDocument.cpp")
[ -n "$keys" ] || fail "no settings keys found in SettingsDocument.cpp"
for key in $keys; do
  grep -qw -- "$key" <<<"$manual" || fail "tarnwick.1 does not document the settings key $key"
done

# Lintian: no errors. Its warnings are printed for the log; the README lists the ones kept.
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb") passes"
