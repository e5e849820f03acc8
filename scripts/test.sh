#!/bin/sh
# Installs what is missing, builds everything (Release) and runs every test; then builds the tests
# again with the address and undefined-behaviour sanitizers and runs them once more.
# OVIX_TEST_ASAN=0 leaves the sanitizer pass out.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
if [ "${OVIX_TEST_ASAN:-1}" != 0 ]; then
    cmake --preset asan
    cmake --build --preset asan
    ctest --preset asan
fi
