#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Renders the program's icon (packaging/io.github.ovix.Ovix.svg) into the PNG sizes that are
# installed beside it and built into the program: packaging/icons/io.github.ovix.Ovix-<size>.png.
# Run it after changing the drawing, and commit the PNGs with it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh icons
id=io.github.ovix.Ovix
mkdir -p packaging/icons
for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "packaging/$id.svg" --output "packaging/icons/$id-$size.png"
done
ls -l packaging/icons
