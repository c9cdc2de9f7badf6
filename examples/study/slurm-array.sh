#!/bin/sh
# The study of sweep.sh on a cluster: one Slurm array task per input, the collection as a job
# that waits for the whole array.
#
#   sh slurm-array.sh submit STUDY [sweep.sh options]    on the login node
#
# `submit` writes the inputs with `sweep.sh -s prepare` (the same folders, runs.txt and
# settings as on one machine), then submits this script twice: as the array
# (`task STUDY`, one task per line of STUDY/runs.txt) and as the collection
# (`collect STUDY`, `sweep.sh -s collect`), which starts once every task has ended, failed or
# not. Task i (SLURM_ARRAY_TASK_ID = i, from 1) runs the run on line i of runs.txt in its own
# folder through run-one.sh, exactly as sweep.sh runs it, and ends with that run's exit code so
# that the scheduler's accounting shows the failed tasks too.
#
# STUDY must be on a file system that the login node and every compute node see. The #SBATCH
# lines below hold for every job this script submits; the array size comes from runs.txt.
#
#SBATCH --job-name=nlbar-study
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=200M
#SBATCH --time=00:10:00
set -eu

die() {
  echo "slurm-array: $*" >&2
  exit 2
}

[ $# -ge 2 ] || die "usage: sh slurm-array.sh submit STUDY [sweep.sh options] | task STUDY | collect STUDY"
step=$1 study=$2
shift 2

case $step in
  submit)
    here=$(cd "$(dirname "$0")" && pwd)
    sh "$here/sweep.sh" -s prepare "$@" "$study"
    study=$(cd "$study" && pwd)
    tasks=$(wc -l <"$study/runs.txt" | tr -d ' ')
    # sbatch keeps its own copy of a submitted script, so the jobs find the study's scripts
    # through STUDY/settings, not through their own path.
    array=$(sbatch --parsable --array=1-"$tasks" --output="$study/slurm-%A_%a.out" \
      "$here/slurm-array.sh" task "$study")
    array=${array%%;*}
    collect=$(sbatch --parsable --dependency=afterany:"$array" --output="$study/slurm-collect-%j.out" \
      "$here/slurm-array.sh" collect "$study")
    echo "slurm-array: $tasks tasks in job $array, collection in job ${collect%%;*}"
    ;;
  task)
    [ -f "$study/runs.txt" ] || die "$study/runs.txt: no such file"
    id=${SLURM_ARRAY_TASK_ID:-}
    case $id in '' | *[!0-9]* | 0) die "SLURM_ARRAY_TASK_ID = \"$id\": not a task number from 1" ;; esac
    run=$(sed -n "${id}{p;q;}" "$study/runs.txt" | cut -d' ' -f1)
    [ -n "$run" ] || die "task $id: runs.txt has $(wc -l <"$study/runs.txt" | tr -d ' ') runs"
    . "$study/settings"
    sh "$STUDY_HOME/run-one.sh" "$study" "$run"
    exit "$(cat "$study/$run/rc")"
    ;;
  collect)
    [ -f "$study/settings" ] || die "$study/settings: no such file"
    . "$study/settings"
    sh "$STUDY_HOME/sweep.sh" -s collect "$study"
    ;;
  *) die "$step: not submit, task or collect" ;;
esac
