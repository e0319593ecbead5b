#!/usr/bin/env bash
# Renders the hand-written SVG drawings into the PNGs that the program embeds and installs.
# Run after changing a drawing; needs gdk-pixbuf's SVG loader and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
render() {  # source size target
  local tmp
  tmp=$(mktemp --suffix=.png)
  gdk-pixbuf-thumbnailer -s "$2" "$1" "$tmp"
  # Thumbnails may come back without alpha; force 32-bit RGBA.
  convert "$tmp" -background none -alpha on "png32:$3"
  rm -f "$tmp"
}
for svg in pictures/*.svg; do
  render "$svg" 16 "${svg%.svg}.png"
done
render icons/keshie-32.svg 32 icons/keshie-32.png
render icons/keshie-16.svg 16 icons/keshie-16.png
render icons/keshie-32.svg 48 icons/keshie-48.png
render icons/keshie-32.svg 128 icons/keshie-128.png
render icons/about-16.svg 16 icons/about-16.png
