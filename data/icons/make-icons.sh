#!/usr/bin/env bash
# Renders the application icon (src/app/ui/icons/varkona.svg) into the PNG
# sizes the desktop's icon theme looks for. Run it again after changing the
# SVG and commit the results; the build only installs them.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
svg=../../src/app/ui/icons/varkona.svg
for size in 16 22 24 32 48 64 128 256; do
  dir=hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" --format png "$svg" -o "$dir/org.varkona.Varkona.png"
done
