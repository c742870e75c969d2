#!/usr/bin/env bash
# Renders the main screens to PNG files (offscreen) so they can be looked at: welcome screen and
# dashboard in Russian and English, light and dark, and the start-up guide in both forms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/screens"}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release >/dev/null
QT_QPA_PLATFORM=offscreen "$root/build/release/tools/render_screens" "$out"
