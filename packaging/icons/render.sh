#!/usr/bin/env bash
# Renders icon.svg into the committed PNGs (the build needs no renderer).
# Needs librsvg2-bin and fonts-urw-base35, as tools/pictures/render.py does.
set -euo pipefail
cd "$(dirname "$0")"
for size in 32 64 128 256; do
  rsvg-convert -w "$size" -h "$size" icon.svg -o "brindlemoor14-$size.png"
done
