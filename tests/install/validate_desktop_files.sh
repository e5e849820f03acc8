#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Puts the desktop entry and the AppStream description through Debian's validators, without the
# network. Exits 77 (skipped) when a validator is not installed and the others passed.
#   validate_desktop_files.sh <desktop entry> <metainfo>
set -eu
desktop="$1"
metainfo="$2"
missing=""
if command -v desktop-file-validate >/dev/null 2>&1; then
    # It prints hints and errors alike; any line at all is something to fix, but one: the program is
    # both a graphics program and an astronomy one (Graphics, and Education and Science, which
    # Astronomy asks for), so it is meant to be listed in more than one menu.
    out="$(desktop-file-validate "$desktop" 2>&1)" || { echo "$out" >&2; exit 1; }
    out="$(printf '%s\n' "$out" | grep -v ': hint: value ".*" for key "Categories" in group "Desktop Entry" contains more than one main category;' || true)"
    [ -z "$out" ] || { echo "$out" >&2; exit 1; }
    echo "desktop-file-validate: $desktop passes"
else
    missing="$missing desktop-file-validate (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    # --strict fails on warnings and notes too; pedantic hints are shown but let through.
    appstreamcli validate --no-net --strict "$metainfo"
else
    missing="$missing appstreamcli (appstream)"
fi
if [ -n "$missing" ]; then
    echo "not installed:$missing" >&2
    exit 77
fi
