#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Photographs the program's window on a screen of its own (Xvfb), with the stars drawn as sprites
# and the cluster's properties panel open, into docs/screenshots/ovix-main.png: the screenshot the
# README shows and the AppStream description points to; then the same cluster drawn in the
# photographic mode with its controls shown, into docs/screenshots/ovix-photo.png.
# OVIX_SCREENSHOT_DISPLAY chooses the X display it uses (default :97).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh display
cmake --preset release >/dev/null
cmake --build --preset release --target ovix

display="${OVIX_SCREENSHOT_DISPLAY:-:97}"
work="$(mktemp -d)"
xvfb=""
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.5
done
# A home of its own, so that nothing of the user's shows or changes.
HOME="$work" ./build/release/app/ovix >"$work/ovix.log" 2>&1 &
program=$!
window="$(xdotool search --sync --onlyvisible --name "ovix globulaires" | head -n 1)"
# The first cluster is drawn before the window shows; let it be painted.
sleep 2

# The clicks below aim at the controls' places in the window's first size.
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" != 924 ] || [ "$HEIGHT" != 725 ]; then
    echo "screenshot.sh: the window opened at $WIDTH x $HEIGHT, not 924 x 725; the clicks would miss" >&2
    exit 1
fi
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 1
}
# The window as it stands, into docs/screenshots/$1.png, the pointer off it so that no hint covers it.
shoot() {
    xdotool mousemove 0 0
    sleep 1
    import -window "$window" -strip "PNG24:docs/screenshots/$1.png"
    # Lossless: zlib's level 9 with the Sub filter, about half the size import writes.
    convert "docs/screenshots/$1.png" -strip -quality 91 "docs/screenshots/$1.png"
    echo "docs/screenshots/$1.png: $(identify -format '%w x %h' "docs/screenshots/$1.png")"
}
mkdir -p docs/screenshots

click 100 674 # "Type d'étoiles composant l'ovix..."
click 273 582 # "Bitmap": the same stars, drawn as sprites
click 288 674 # "Propriétés de l'ovix d'étoiles...", which closes the other panel
shoot ovix-main

click 100 674 # "Type d'étoiles composant l'ovix..." again
click 15 612  # "Photographique": the same stars as a long exposure, its exposure and seeing beside it
sleep 2       # the first photographic drawing makes the stars' population
shoot ovix-photo
