#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Runs a test program with every capability dropped when started by root, so that permission bits
# stop it as they stop any user: the tests of read-only folders and files then run where the test
# script runs as root (continuous integration, containers). The user id stays 0, which keeps every
# file of the build readable, wherever the tree lies. Anyone else runs the program as it is.
set -eu
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v setpriv >/dev/null 2>&1; then
        echo "without-privileges.sh: setpriv (util-linux) is needed to run the permission tests as root" >&2
        exit 1
    fi
    exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all -- "$@"
fi
exec "$@"
