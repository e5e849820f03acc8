#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
# Submits a batch of recipes to Slurm: a job array rendering one picture a task (recipes.sbatch, whose
# list file names a recipe and the picture to write on each line), then a job that runs once every
# task has succeeded and checks that every picture is there. Prints the jobs' ids. Submitted again,
# only the lines whose pictures are missing are submitted.
#
#   scripts/slurm/submit-recipes.sh pictures.txt [--cpus-per-task C] [--log-dir DIR] \
#       [--sbatch OPTION]... [--parsable] [-- ovix-render options]
#
# Each --sbatch OPTION is given to both sbatch calls. The program the tasks run is $OVIX_RENDER, or
# ovix-render on the nodes' PATH. With --parsable, the one line printed is the array's id and the
# check job's id ("-" for an array not submitted).
set -eu

here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "submit-recipes.sh: $1" >&2
    echo "usage: submit-recipes.sh LIST [--cpus-per-task C] [--log-dir DIR] [--sbatch OPTION]... [--parsable] [-- ovix-render options]" >&2
    exit 2
}

[ $# -ge 1 ] || usage "expected the list file"
list=$1
shift
[ -f "$list" ] && [ -r "$list" ] || usage "cannot read the list file \"$list\""
cpus="" logDir=. parsable=0 sbatchOptions=""
while [ $# -gt 0 ]; do
    case "$1" in
        --parsable) parsable=1; shift; continue ;;
        --) shift; break ;;
        --cpus-per-task | --log-dir | --sbatch) [ $# -ge 2 ] || usage "$1: expected a value" ;;
        *) usage "unknown option \"$1\"" ;;
    esac
    case "$1" in
        --cpus-per-task)
            case "$2" in '' | *[!0-9]* | 0*) usage "--cpus-per-task: expected a whole number from 1, found \"$2\"" ;; esac
            cpus=$2 ;;
        --log-dir) logDir=$2 ;;
        --sbatch) sbatchOptions="$sbatchOptions$2
" ;;
    esac
    shift 2
done
for a in "$@"; do
    case "$a" in
        --recipe* | -o | --output* | --threads* | -q | --quiet | --frames*)
            usage "$a is set by this script; give ovix-render's other options after --" ;;
    esac
done

if [ -n "${OVIX_RENDER:-}" ]; then
    case "$OVIX_RENDER" in */*) OVIX_RENDER=$(cd "$(dirname "$OVIX_RENDER")" && pwd)/$(basename "$OVIX_RENDER") ;; esac
    export OVIX_RENDER
fi
mkdir -p "$logDir"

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

tasks=$(sh "$here/recipes.sbatch" --pending-tasks "$list" -- "$@")
array="-"
if [ -n "$tasks" ]; then
    array=$(submit --job-name=ovix-recipes --array="$tasks" ${cpus:+--cpus-per-task="$cpus"} \
        --output="$logDir/ovix-recipes-%A_%a.out" "$here/recipes.sbatch" "$list" -- "$@")
fi
after=""
[ "$array" = - ] || after="--dependency=afterok:$array"
# A failed task leaves the check job waiting for nothing: Slurm cancels it instead.
check=$(submit --job-name=ovix-recipes-check --cpus-per-task=1 ${after:+"$after"} --kill-on-invalid-dep=yes \
    --output="$logDir/ovix-recipes-check-%j.out" "$here/recipes.sbatch" --check "$list" -- "$@")

if [ "$parsable" = 1 ]; then
    echo "$array $check"
elif [ "$array" = - ]; then
    echo "Every picture of $list is there: no array submitted."
    echo "Check job: $check (log: $logDir/ovix-recipes-check-$check.out)"
else
    echo "Array job: $array, lines $tasks of $list (logs: $logDir/ovix-recipes-${array}_LINE.out)"
    echo "Check job: $check, after every task succeeded (log: $logDir/ovix-recipes-check-$check.out)"
    echo "Follow them with: squeue -j $array,$check    then: sacct -j $array,$check"
fi
