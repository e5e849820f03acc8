#!/bin/sh
# Installs what is missing, builds everything (Release) and runs every test, then the engine tests
# once more on the plain versions of the SIMD kernels (OVIX_SIMD=plain); then builds the tests again
# with the address and undefined-behaviour sanitizers and runs them once more.
# OVIX_TEST_ASAN=0 leaves the sanitizer pass out; the Debian packages are built and checked last
# (OVIX_TEST_PACKAGE=0 leaves them out).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
OVIX_SIMD=plain ctest --preset release -L engine
if [ "${OVIX_TEST_ASAN:-1}" != 0 ]; then
    cmake --preset asan
    cmake --build --preset asan
    ctest --preset asan
fi

# --- Debian packages ------------------------------------------------------------------------
# The source and binary packages built from the tree and put through lintian at --pedantic, which
# must give no error or warning (scripts/package.sh; --chroot, which needs debootstrap and a mirror,
# is left to a packager). OVIX_TEST_PACKAGE=0 leaves this out.
if [ "${OVIX_TEST_PACKAGE:-1}" != 0 ]; then
    sh scripts/package.sh
fi
