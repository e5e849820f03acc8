#!/bin/sh
# Installs what is missing, builds everything (Release) and runs every test, then the engine tests
# once more on the plain versions of the SIMD kernels (OVIX_SIMD=plain); then builds the tests again
# with the address and undefined-behaviour sanitizers and runs them once more.
# OVIX_TEST_ASAN=0 leaves the sanitizer pass out.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
OVIX_SIMD=plain ctest --preset release -L engine
# --- Slurm job arrays on a one-node cluster ---
# A turntable and a batch of recipes rendered as job arrays on a one-node cluster started for the
# purpose, checked against ovix-render run once (scripts/slurm-test.sh, under a minute).
# OVIX_TEST_SLURM=0 leaves it out.
if [ "${OVIX_TEST_SLURM:-1}" != 0 ]; then
    sh scripts/slurm-test.sh build/release/app/ovix-render
fi
# --- end of the Slurm block ---
if [ "${OVIX_TEST_ASAN:-1}" != 0 ]; then
    cmake --preset asan
    cmake --build --preset asan
    ctest --preset asan
fi
