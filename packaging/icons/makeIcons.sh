#!/usr/bin/env bash
# Draws the menu icons of the two games from our own sprite sheets (assets/mapData/assets) with
# ImageMagick, into packaging/icons/hicolor/<size>/apps. Each icon is composed once at 96 x 96 and
# scaled by whole factors or whole fractions only, so the pixel art stays crisp.
# Usage: packaging/icons/makeIcons.sh   (then commit the PNGs it wrote)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sheets="$here/../../assets/mapData/assets"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cell <sheet> <column> <row>: one 32 x 32 cell of a sheet, as ImageMagick arguments.
cell() { printf '%s\n' "(" "$sheets/$1.png" -crop "32x32+$(($2 * 32))+$(($3 * 32))" +repage ")"; }
place() { printf '%s\n' -geometry "+$1+$2" -composite; }

# cairnholt: the rune seal, cut round.
convert "$sheets/decor/Seal.png" -gravity center -crop 96x96+0+0 +repage \
  \( -size 96x96 xc:black -fill white -draw "circle 47.5,47.5 47.5,2" \) \
  -alpha off -compose CopyOpacity -composite "$work/cairnholt.png"

# cairnholt-fixed: a corner of a room, a wall with two braziers over flagstones and a chest.
mapfile -t layers < <(
  cell floor/Flagstone 0 0; place 0 32; cell floor/Flagstone 1 0; place 32 32
  cell floor/Flagstone 2 1; place 64 32; cell floor/Flagstone 3 0; place 0 64
  cell floor/Flagstone 2 0; place 32 64; cell floor/Flagstone 1 1; place 64 64
  printf '%s\n' "(" "$sheets/wall/WallTop.png" -crop 96x32+0+0 +repage ")"; place 0 0
  cell prop/Chest 1 0; place 32 48; cell prop/Brazier 0 0; place 0 16; cell prop/Brazier 1 0; place 64 16
)
convert -size 96x96 xc:none "${layers[@]}" "$work/cairnholt-fixed.png"

# Sizes from the hicolor theme's list, each a whole factor or fraction of 96.
for icon in cairnholt cairnholt-fixed; do
  for size in 32 48 96 192; do
    mkdir -p "$here/hicolor/${size}x${size}/apps"
    if [ "$size" -ge 96 ]; then filter=(-filter point); else filter=(-filter box); fi
    convert "$work/$icon.png" "${filter[@]}" -resize "${size}x${size}" -strip \
      -depth 8 -define png:exclude-chunks=date,time "PNG32:$here/hicolor/${size}x${size}/apps/$icon.png"
  done
done
