#!/bin/sh
# One run of a study: sh run-one.sh STUDY RUN runs bararc (or the PROGRAM of the settings) in
# the folder STUDY/RUN on its input.dat, with the programs and options of STUDY/settings
# (written by sweep.sh or imperfection.sh), and leaves there report.txt, the trace, RESIN and
# RESOUT, stdout.txt, stderr.txt and rc, the exit code. Used alike by sweep.sh and
# imperfection.sh on one machine and by slurm-array.sh for each task of a job array.
#
# Each run has a folder of its own because bararc keeps its restart files RESIN and RESOUT in
# the working directory: two runs in one folder would write over each other's RESOUT.
#
# Exit code 0 once rc is written (whatever the run's own code), 2 when the run cannot start.
set -eu
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
. "$here/lib.sh"
die() {
  say "run-one: $*" >&2
  exit 2
}
[ $# -eq 2 ] || die "usage: sh run-one.sh STUDY RUN"
study=$1 run=$2
case $study in -*) study=./$study ;; esac
case $run in '' | */* | . | ..) die "run \"$run\": not the name of a folder in $study" ;; esac
[ -f "$study/settings" ] || die "$study/settings: no such file"
# A study of another program (imperfection.sh: bartruss) names it PROGRAM; sweep.sh's BARARC.
if grep -q '^PROGRAM=' "$study/settings"; then
  BARARC=$(setting "$study" PROGRAM) || exit 2
else
  BARARC=$(setting "$study" BARARC) || exit 2
fi
TRACE=$(setting "$study" TRACE) || exit 2
dir=$study/$run
[ -f "$dir/input.dat" ] || die "$dir/input.dat: no such file"
cd "$dir"
rm -f rc rc.part
set -- input.dat report.txt
if [ -n "$TRACE" ]; then set -- --trace "$TRACE" "$@"; fi
code=0
"$BARARC" "$@" </dev/null >stdout.txt 2>stderr.txt || code=$?
# rc appears complete or not at all: a collection that looks while runs go on sees no half code.
say "$code" >rc.part
mv rc.part rc
