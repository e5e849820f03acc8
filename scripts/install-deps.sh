#!/bin/sh
# Installs the Debian packages the program, its tests and its benchmarks need (skips what is there).
set -eu

packages="build-essential cmake pkg-config qt6-base-dev libsimpleini-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-open-sans"
if [ "${OVIX_WITH_DISPLAY_TOOLS:-0}" = 1 ]; then
    packages="$packages xvfb xauth xdotool imagemagick"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
