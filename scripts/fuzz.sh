#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) and runs
# one of them, starting from its seeds and the corpus earlier runs left (arguments: see usage below).
#
# The corpus grows in <build>/corpus/<target>, findings land in <build>/artifacts/<target>/ and
# the log in <build>/run-<target>/fuzz-0.log, where <build> is build/fuzz or $OVIX_FUZZ_BUILD_DIR.
# A finding is replayed with: <build>/fuzz/<target> <file>. Keep it, once fixed, under
# fuzz/regressions/<target>/: the test suite replays everything there.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat >&2 <<'EOF'
scripts/fuzz.sh <target> [limit] [libFuzzer options...]

  target  fuzz_image or fuzz_presets ("image" and "presets" will do)
  limit   a number of runs (1000000), or a time: 90s, 30m, 1h (default: 100000 runs)
EOF
    exit 2
}

[ $# -ge 1 ] || usage
case "$1" in
    fuzz_image | image) target=fuzz_image ;;
    fuzz_presets | presets) target=fuzz_presets ;;
    *) usage ;;
esac
shift
limit="${1:-100000}"
[ $# -ge 1 ] && shift
case "$limit" in
    *[!0-9smh]* | "" | [smh]*) usage ;;
    *s) limitOption="-max_total_time=${limit%s}" ;;
    *m) limitOption="-max_total_time=$(( ${limit%m} * 60 ))" ;;
    *h) limitOption="-max_total_time=$(( ${limit%h} * 3600 ))" ;;
    *[!0-9]*) usage ;;
    *) limitOption="-runs=$limit" ;;
esac

# clang and its fuzzing runtime are needed here only, not by the program or its tests.
sh scripts/install-deps.sh fuzz

build="${OVIX_FUZZ_BUILD_DIR:-build/fuzz}"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "$target" -j2

mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/run-$target"
build="$(cd "$build" && pwd)"
source="$(pwd)"
corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
case "$target" in
    fuzz_image) sizeOption="-max_len=4096" ;;
    *) sizeOption="-max_len=2048" ;;
esac

# With -jobs, libFuzzer runs the fuzzing in a child whose log is fuzz-<job>.log in the working
# folder: the run gets a folder of its own.
cd "$build/run-$target"
rm -f fuzz-*.log
echo "Fuzzing $target ($limitOption); log in $build/run-$target/fuzz-0.log"
# New inputs go into the first folder only; the seeds are read, never written.
set +e
"$build/fuzz/$target" "$corpus" "$source/fuzz/seeds/$target" \
    "-dict=$source/fuzz/$target.dict" "$sizeOption" "$limitOption" \
    -rss_limit_mb=2048 -timeout=10 -jobs=1 -workers=1 -print_final_stats=1 \
    "-artifact_prefix=$artifacts/" "$@" >driver.log 2>&1
status=$?
set -e
tail -n 25 fuzz-0.log 2>/dev/null || tail -n 25 driver.log
if ls "$artifacts" | grep -q .; then
    echo "Findings in $artifacts:"
    ls -l "$artifacts"
fi
exit $status
