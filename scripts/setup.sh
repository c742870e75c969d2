#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Tarnwick need.
# Installs only what is missing; prints nothing when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build clang-14 libclang-rt-14-dev pkg-config
  git
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins
  qcoro-qt6-dev
  nlohmann-json3-dev
  fonts-material-design-icons-iconfont fonts-inter
  fonttools  # pyftsubset: only the icon font's used glyphs are embedded
  desktop-file-utils
  dpkg-dev file lintian appstream man-db  # the Debian package: cpack's shlibdeps, and its checks
  e2fsprogs  # chattr: a read-only folder for tests that run as root
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
