#!/bin/sh
# The study of sweep.sh on a cluster: one Slurm array task per input, the collection as a job
# that waits for the whole array.
#
#   sh slurm-array.sh submit STUDY [sweep.sh options]    on the login node
#   sh slurm-array.sh submit-imperfection STUDY [imperfection.sh options]
#
# (the second: the imperfection study of a lattice dome, prepared and collected by
# imperfection.sh; everything else as for sweep.sh).
# `submit` writes the inputs with `sweep.sh -s prepare` (the same folders, runs.txt and
# settings as on one machine), then submits this script twice: as the array
# (`task STUDY`, one task per line of STUDY/runs.txt) and as the collection
# (`collect STUDY`, `sweep.sh -s collect`), which starts once every task has ended, failed or
# not. Task i (SLURM_ARRAY_TASK_ID = i, from 1) runs the run on line i of runs.txt in its own
# folder through run-one.sh, exactly as sweep.sh runs it, and ends with that run's exit code so
# that the scheduler's accounting shows the failed tasks too. When the collection cannot be
# submitted, the array is cancelled and the exit code is 2.
#
# STUDY must be on a file system that the login node and every compute node see. The #SBATCH
# lines below hold for every job this script submits; the array size comes from runs.txt.
# sbatch reads the jobs' output file names as patterns: the study's name goes into them with
# every % doubled, and a name with a backslash (which makes Slurm drop the backslashes from the
# whole file name) is refused before anything is written.
#
#SBATCH --job-name=nlbar-study
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=200M
#SBATCH --time=00:10:00
set -eu

say() { printf '%s\n' "$*"; }
die() {
  say "slurm-array: $*" >&2
  exit 2
}

[ $# -ge 2 ] || die "usage: sh slurm-array.sh submit STUDY [sweep.sh options] | submit-imperfection STUDY [imperfection.sh options] | task STUDY | collect STUDY"
step=$1 study=$2
shift 2
case $study in -*) study=./$study ;; esac

# The scripts' folder, from STUDY/settings: Slurm runs a copy of this script kept in its spool.
# The settings are read line by line as sweep.sh wrote them, never sourced.
home_of_study() {
  [ -f "$study/settings" ] || die "$study/settings: no such file"
  while IFS= read -r line; do
    case $line in STUDY_HOME=*)
      home=${line#*=}
      return 0
      ;;
    esac
  done <"$study/settings"
  die "$study/settings: no line STUDY_HOME="
}

case $step in
  submit | submit-imperfection)
    here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
    . "$here/lib.sh"
    case $study in /*) full=$study ;; *) full=$PWD/$study ;; esac
    case $full in *\\*) die "$full: sbatch cannot name an output file in a folder with a backslash in its name" ;; esac
    # -s prepare after the options: a -s among them must not run the study here.
    prepare=sweep.sh
    if [ "$step" = submit-imperfection ]; then prepare=imperfection.sh; fi
    sh "$here/$prepare" "$@" -s prepare -- "$study"
    study=$(absolute "$study") || die "$study: not a folder"
    study=${study%?x}
    out= rest=$study
    while :; do
      case $rest in
        *%*) out=$out${rest%%\%*}%% rest=${rest#*%} ;;
        *) break ;;
      esac
    done
    out=$out$rest
    tasks=$(wc -l <"$study/runs.txt" | tr -d ' ')
    # sbatch keeps its own copy of a submitted script, so the jobs find the study's scripts
    # through STUDY/settings, not through their own path.
    array=$(sbatch --parsable --array=1-"$tasks" --chdir="$study" --output="$out/slurm-%A_%a.out" \
      "$here/slurm-array.sh" task "$study") || die "sbatch could not submit the array"
    array=${array%%;*}
    if ! collect=$(sbatch --parsable --dependency=afterany:"$array" --kill-on-invalid-dep=yes \
      --chdir="$study" --output="$out/slurm-collect-%j.out" "$here/slurm-array.sh" collect "$study"); then
      scancel "$array" || true
      die "sbatch could not submit the collection after job $array; job $array is cancelled"
    fi
    say "slurm-array: $tasks tasks in job $array, collection in job ${collect%%;*}"
    ;;
  task)
    [ -f "$study/runs.txt" ] || die "$study/runs.txt: no such file"
    id=${SLURM_ARRAY_TASK_ID:-}
    case $id in '' | *[!0-9]* | 0) die "SLURM_ARRAY_TASK_ID = \"$id\": not a task number from 1" ;; esac
    run=$(sed -n "${id}{p;q;}" "$study/runs.txt" | cut -d' ' -f1)
    [ -n "$run" ] || die "task $id: runs.txt has $(wc -l <"$study/runs.txt" | tr -d ' ') runs"
    home_of_study
    sh "$home/run-one.sh" "$study" "$run"
    IFS= read -r rc <"$study/$run/rc" || die "$study/$run/rc: no exit code"
    case $rc in '' | *[!0-9]*) die "$study/$run/rc: \"$rc\" is not an exit code" ;; esac
    exit "$rc"
    ;;
  collect)
    home_of_study
    # The study's own script collects it: imperfection.sh names itself in the settings.
    script=sweep.sh
    if grep -q '^STUDY_SCRIPT=imperfection.sh$' "$study/settings"; then script=imperfection.sh; fi
    sh "$home/$script" -s collect -- "$study"
    ;;
  *) die "$step: not submit, submit-imperfection, task or collect" ;;
esac
