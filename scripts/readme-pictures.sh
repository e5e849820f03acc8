#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Makes the README's pictures again: each docs/pictures/<name>.json is drawn with the shipped star
# sets into docs/pictures/<name>.png, packed tighter, and the check that keeps them current runs once
# more. Run it after a change that alters what the program draws, or after adding or changing a
# recipe there; until then the test test_readme_pictures fails and says so.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh display
cmake --preset release >/dev/null
cmake --build --preset release --target test_readme_pictures

test=./build/release/tests/docs/test_readme_pictures
# The test writes each picture from its recipe instead of comparing with it.
OVIX_UPDATE_README_PICTURES=1 "$test" --gtest_brief=1 --gtest_filter='Docs/ReadmePicture.*'
for picture in docs/pictures/*.png; do
    # Lossless: zlib's level 9 with the Sub filter on every row, which suits these dark, grainy
    # pictures better than the writer's choice; grey or few-coloured pictures keep one byte a pixel.
    convert "$picture" -strip -quality 91 "$picture"
    echo "$picture: $(wc -c <"$picture") bytes"
done
"$test" --gtest_brief=1
