#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Every translation of the window is complete: lupdate reads the sources into a copy of each
# translation file, and a text without its translation (new in the sources, or changed there), or a
# translation whose text is gone from the sources, fails the check with the texts named. The files
# in the repository are left as they are; to bring them up to date:
#   lupdate -locations none app -ts app/translations/ovix_en.ts
#
#   check-translations.sh LUPDATE APP_FOLDER
set -eu
[ $# -eq 2 ] || { echo "usage: check-translations.sh LUPDATE APP_FOLDER" >&2; exit 2; }
lupdate="$1"
app="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
for ts in "$app"/translations/*.ts; do
    copy="$scratch/$(basename "$ts")"
    cp "$ts" "$copy"
    "$lupdate" -silent -locations none "$app" -ts "$copy" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log" >&2; exit 1; }
    # A message whose translation is unfinished, vanished or obsolete: its source text and why.
    bad="$(awk '
        /<source>/ { source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source) }
        /<translation/ && /type="(unfinished|vanished|obsolete)"/ {
            kind = $0; sub(/.*type="/, "", kind); sub(/".*/, "", kind)
            print "  " kind ": " source
        }' "$copy")"
    if [ -n "$bad" ]; then
        echo "$(basename "$ts") is not up to date with the sources:" >&2
        echo "$bad" >&2
        status=1
    else
        echo "$(basename "$ts"): every text translated"
    fi
done
exit $status
