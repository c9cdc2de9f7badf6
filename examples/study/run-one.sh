#!/bin/sh
# One run of a study: sh run-one.sh STUDY RUN runs bararc in the folder STUDY/RUN on its
# input.dat, with the programs and options of STUDY/settings (written by sweep.sh), and leaves
# there report.txt, the trace, RESIN and RESOUT, stdout.txt, stderr.txt and rc, the exit code.
# Used alike by sweep.sh on one machine and by slurm-array.sh for each task of a job array.
#
# Each run has a folder of its own because bararc keeps its restart files RESIN and RESOUT in
# the working directory: two runs in one folder would write over each other's RESOUT.
#
# Exit code 0 once rc is written (whatever the run's own code), 2 when the run cannot start.
set -eu
[ $# -eq 2 ] || { echo "run-one: usage: sh run-one.sh STUDY RUN" >&2; exit 2; }
study=$1 run=$2
. "$study/settings"
dir=$study/$run
[ -f "$dir/input.dat" ] || { echo "run-one: $dir/input.dat: no such file" >&2; exit 2; }
cd "$dir"
rm -f rc rc.part
set -- input.dat report.txt
if [ -n "$TRACE" ]; then set -- --trace "$TRACE" "$@"; fi
code=0
"$BARARC" "$@" </dev/null >stdout.txt 2>stderr.txt || code=$?
# rc appears complete or not at all: a collection that looks while runs go on sees no half code.
echo "$code" >rc.part
mv rc.part rc
