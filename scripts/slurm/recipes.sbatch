#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
#SBATCH --job-name=ovix-recipes
#SBATCH --output=ovix-recipes-%A_%a.out
#SBATCH --cpus-per-task=4
# One task of a Slurm job array rendering a batch of recipes, one picture a task: task N renders line
# N of the list file (numbered from 1), which names a recipe and then, after blanks, the picture to
# write (the picture's name may hold blanks, the recipe's may not). Empty lines and lines starting
# with # render nothing. A picture already there (with its recipe beside it, neither empty) is left
# alone, so that the same array submitted again renders only what is missing.
#
#   sbatch --array=1-$(wc -l < pictures.txt) scripts/slurm/recipes.sbatch pictures.txt [-- ovix-render options...]
#
# With --check (by hand with sh, or a job after the array), it renders nothing: it says which
# pictures are missing and fails when one is.
#
#   sh scripts/slurm/recipes.sbatch --check pictures.txt
#
# With --pending-tasks it prints the lines whose pictures are missing, as sbatch --array takes them.
# scripts/slurm/submit-recipes.sh submits those and the check job.
#
# The program is $OVIX_RENDER, or ovix-render on the PATH. Exit status: 2 for a wrong command line or
# list line, 1 when pictures are missing or cannot be rendered (ovix-render's error line is in the log).
set -eu

usage() {
    echo "recipes.sbatch: $1" >&2
    echo "usage: recipes.sbatch [--check | --pending-tasks] LIST [-- ovix-render options]" >&2
    exit 2
}

check=0 pending=0
case "${1:-}" in
    --check) check=1; shift ;;
    --pending-tasks) pending=1; shift ;;
esac
[ $# -ge 1 ] || usage "expected the list file"
list=$1
shift
if [ $# -gt 0 ]; then
    [ "$1" = -- ] || usage "unexpected argument \"$1\": ovix-render's options follow --"
    shift
fi
[ -f "$list" ] && [ -r "$list" ] || usage "cannot read the list file \"$list\""

program=${OVIX_RENDER:-ovix-render}
withRecipe=1
for a in "$@"; do
    [ "$a" != --no-recipe ] || withRecipe=0
done

# Whether the picture $1 and the recipe beside it are there and not empty. ovix-render puts them in
# place whole or not at all.
pictureThere() {
    [ -f "$1" ] && [ -s "$1" ] || return 1
    [ "$withRecipe" = 0 ] || { [ -f "${1%.*}.json" ] && [ -s "${1%.*}.json" ]; }
}

# Reads line $1 of the list into $recipe and $picture; both empty for an empty or comment line.
readLine() {
    recipe="" picture=""
    line=$(sed -n "$1{p;q;}" "$list")
    case "$line" in '' | '#'*) return 0 ;; esac
    read -r recipe picture <<EOF
$line
EOF
    [ -n "$picture" ] || { echo "$list, line $1: expected a recipe, blanks and the picture's name" >&2; exit 2; }
}

if [ "$check" = 1 ] || [ "$pending" = 1 ]; then
    lines=$(wc -l < "$list") n=1 missing=0 count=0 tasks=""
    # A last line without its line end counts too.
    [ -z "$(tail -c 1 "$list")" ] || lines=$((lines + 1))
    while [ "$n" -le "$lines" ]; do
        readLine "$n"
        if [ -n "$picture" ]; then
            count=$((count + 1))
            if ! pictureThere "$picture"; then
                [ "$pending" = 1 ] || echo "Missing: $picture (line $n)" >&2
                missing=$((missing + 1)) tasks="${tasks:+$tasks,}$n"
            fi
        fi
        n=$((n + 1))
    done
    if [ "$pending" = 1 ]; then
        # Runs of lines as ranges: "1-3,7".
        [ -z "$tasks" ] || echo "$tasks" | tr , '\n' | awk '
            NR == 1 { s = e = $1; next }
            $1 == e + 1 { e = $1; next }
            { printf "%s%s,", s, (s == e ? "" : "-" e); s = e = $1 }
            END { printf "%s%s\n", s, (s == e ? "" : "-" e) }'
        exit 0
    fi
    if [ "$missing" -gt 0 ]; then
        echo "$missing of the $count pictures of $list are missing." >&2
        exit 1
    fi
    echo "All $count pictures of $list are there."
    exit 0
fi

task=${SLURM_ARRAY_TASK_ID:-}
[ -n "$task" ] || usage "SLURM_ARRAY_TASK_ID is not set: submit with sbatch --array=1-N (or use --check)"
readLine "$task"
if [ -z "$picture" ]; then
    echo "Task $task: line $task of $list names no picture."
    exit 0
fi
if pictureThere "$picture"; then
    echo "Task $task: $picture is there; nothing to render."
    exit 0
fi
threads=${SLURM_CPUS_PER_TASK:-$(nproc)}
[ "$threads" -le 256 ] || threads=256
echo "Task $task: rendering $recipe to $picture on $(hostname) with --threads $threads."
mkdir -p "$(dirname "$picture")"
# A single picture's name is taken as written (no frame number field without --frames).
"$program" --recipe "$recipe" --threads "$threads" --quiet -o "$picture" "$@" || {
    status=$?
    echo "Task $task: ovix-render failed with status $status on $recipe." >&2
    exit "$status"
}
echo "Task $task: $picture is done."
