#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Submits a turntable to Slurm: a job array whose tasks each render a slice of the frames
# (turntable.sbatch), then a job that runs once every task has succeeded and checks that every frame
# is there (and, with --video, makes the video of the frames). Prints the jobs' ids.
#
#   scripts/slurm/submit-turntable.sh --recipe cluster.json --frames 360 -o frames/frame-%04d.png \
#       [--frames-per-task 36] [--cpus-per-task 8] [--log-dir DIR] [--video turntable.mp4 [--fps 30]] \
#       [--sbatch OPTION]... [--parsable] [-- ovix-render options such as --turn 0,8,0]
#
# The recipe fixes the cluster and the finishing steps with their seeds, so every task draws the same
# picture; it is copied beside the frames (ovix-turntable.json, with the ovix-render options in
# ovix-turntable.options) and the tasks read that copy. Submitted again with the same recipe and
# options, only the tasks whose frames are not all there are submitted, and they render only the
# missing frames; a folder of frames made from another recipe or other options is refused.
#
# Each --sbatch OPTION (--partition=..., --time=..., --account=...) is given to both sbatch calls.
# The program the tasks run is $OVIX_RENDER, or ovix-render on the nodes' PATH. With --parsable, the
# one line printed is the array's id and the check job's id ("-" for an array not submitted).
set -eu

here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "submit-turntable.sh: $1" >&2
    echo "usage: submit-turntable.sh --recipe FILE --frames N -o PATTERN [--frames-per-task K] [--cpus-per-task C] [--log-dir DIR] [--video FILE [--fps N]] [--sbatch OPTION]... [--parsable] [-- ovix-render options]" >&2
    exit 2
}

wholeNumber() {
    case "$2" in '' | *[!0-9]* | 0*) usage "$1: expected a whole number from 1, found \"$2\"" ;; esac
}

recipe="" frames="" perTask="" cpus="" pattern="" logDir=. video="" fps="" parsable=0
sbatchOptions=""
while [ $# -gt 0 ]; do
    case "$1" in
        --parsable) parsable=1; shift; continue ;;
        --) shift; break ;;
        --recipe | --frames | --frames-per-task | --cpus-per-task | -o | --output | --log-dir | --video | --fps | --sbatch)
            [ $# -ge 2 ] || usage "$1: expected a value" ;;
        *) usage "unknown option \"$1\"" ;;
    esac
    case "$1" in
        --recipe) recipe=$2 ;;
        --frames) wholeNumber "$1" "$2"; frames=$2 ;;
        --frames-per-task) wholeNumber "$1" "$2"; perTask=$2 ;;
        --cpus-per-task) wholeNumber "$1" "$2"; cpus=$2 ;;
        -o | --output) pattern=$2 ;;
        --log-dir) logDir=$2 ;;
        --video) video=$2 ;;
        --fps) wholeNumber "$1" "$2"; fps=$2 ;;
        # Kept one a line, so that an option holding blanks stays whole.
        --sbatch) sbatchOptions="$sbatchOptions$2
" ;;
    esac
    shift 2
done
[ -n "$recipe" ] || usage "--recipe: expected the recipe of the turntable (ovix-render ... --recipe-out FILE makes one)"
[ -n "$frames" ] || usage "--frames: expected the number of frames"
[ -n "$pattern" ] || usage "-o: expected the frames' name with a frame number field, such as frames/frame-%04d.png"
[ -f "$recipe" ] && [ -r "$recipe" ] || usage "--recipe: cannot read \"$recipe\""
[ -n "$perTask" ] || perTask=$(( (frames + 99) / 100 ))
[ -z "$fps" ] || [ -n "$video" ] || usage "--fps goes with --video"

# Every task must draw the same picture: an option that would take a fresh seed in each task, or one
# this script sets itself, is refused.
previous=""
for a in "$@"; do
    value=""
    case "$previous" in --step | --recolor) value=$a ;; esac
    case "$a" in --step=* | --recolor=*) value=${a#*=} previous=${a%%=*} ;; esac
    if [ -n "$value" ]; then
        case "$previous:$value" in
            --step:tint*) ;;
            --step:*seed=*) ;;
            --step:*) usage "--step $value: give the step its seed (seed=S), or every task draws another" ;;
            --recolor:*,*) ;;
            --recolor:*) usage "--recolor $value: give its seed (SCHEME,SEED), or every task draws another" ;;
        esac
        previous=""
        continue
    fi
    case "$a" in
        --recipe | --recipe=* | --frames | --frames=* | --first-frame* | --last-frame* | --threads* | \
            -o | --output | --output=* | --recipe-out* | -q | --quiet)
            usage "$a is set by this script; give ovix-render's other options after --" ;;
    esac
    previous=$a
done

# The tasks run in this folder (sbatch's default), so relative names hold for them as for us.
if [ -n "${OVIX_RENDER:-}" ]; then
    case "$OVIX_RENDER" in */*) OVIX_RENDER=$(cd "$(dirname "$OVIX_RENDER")" && pwd)/$(basename "$OVIX_RENDER") ;; esac
    export OVIX_RENDER
fi

# ovix-render's name patterns hold %d, %0Nd and %%, as printf's do.
# shellcheck disable=SC2059
folder=$(dirname "$(printf "$(printf '%s' "$pattern" | sed 's/\\/\\\\/g')" 0)")
mkdir -p "$folder" "$logDir"
kept="$folder/ovix-turntable.json"
keptOptions="$folder/ovix-turntable.options"
options=$(mktemp)
trap 'rm -f "$options"' EXIT
[ $# -eq 0 ] || printf '%s\n' "$@" > "$options"
if [ -e "$kept" ]; then
    if ! cmp -s "$recipe" "$kept" || ! cmp -s "$options" "$keptOptions"; then
        echo "submit-turntable.sh: the frames in $folder were made from another recipe or other options" \
            "($kept, $keptOptions): remove them or choose another folder" >&2
        exit 1
    fi
else
    cp "$recipe" "$kept.part"
    cp "$options" "$keptOptions"
    mv "$kept.part" "$kept"
fi

# The options given to both sbatch calls, one a line in $sbatchOptions.
submit() {
    oldIfs=$IFS
    IFS='
'
    set -f
    # shellcheck disable=SC2086
    set -- $sbatchOptions "$@"
    set +f
    IFS=$oldIfs
    # sbatch --parsable prints the id, then ;CLUSTER on a federation.
    id=$(sbatch --parsable "$@") || exit 1
    echo "${id%%;*}"
}

tasks=$(sh "$here/turntable.sbatch" --pending-tasks --frames "$frames" --frames-per-task "$perTask" -o "$pattern" -- "$@")
array="-"
if [ -n "$tasks" ]; then
    array=$(submit --job-name=ovix-turntable --array="$tasks" ${cpus:+--cpus-per-task="$cpus"} \
        --output="$logDir/ovix-turntable-%A_%a.out" \
        "$here/turntable.sbatch" --recipe "$kept" --frames "$frames" --frames-per-task "$perTask" -o "$pattern" -- "$@")
fi
after=""
[ "$array" = - ] || after="--dependency=afterok:$array"
# A failed task leaves the check job waiting for nothing: Slurm cancels it instead.
check=$(submit --job-name=ovix-turntable-check --cpus-per-task=1 ${after:+"$after"} \
    --kill-on-invalid-dep=yes --output="$logDir/ovix-turntable-check-%j.out" \
    "$here/turntable.sbatch" --check --frames "$frames" -o "$pattern" ${video:+--video "$video"} ${fps:+--fps "$fps"} -- "$@")

if [ "$parsable" = 1 ]; then
    echo "$array $check"
elif [ "$array" = - ]; then
    echo "Every frame of $pattern is there: no array submitted."
    echo "Check job: $check (log: $logDir/ovix-turntable-check-$check.out)"
else
    echo "Array job: $array, tasks $tasks of $perTask frames (logs: $logDir/ovix-turntable-${array}_TASK.out)"
    echo "Check job: $check, after every task succeeded (log: $logDir/ovix-turntable-check-$check.out)"
    echo "Follow them with: squeue -j $array,$check    then: sacct -j $array,$check"
fi
