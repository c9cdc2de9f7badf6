#!/bin/sh
# The imperfection study of a lattice dome with bartruss on one machine: one input per seed,
# each dome's free nodes moved in z by random normal draws of that seed (examples/bartruss/
# dome.py --imperfection A --seed S), the perfect dome beside them, every run in a folder of
# its own, spread over the cores; the collection draws the histogram of the limit loads and
# the family of paths.
#
#   sh imperfection.sh [options] [STUDY]     STUDY: the folder to make (default ./imperfection)
#
#   -n COUNT     number of imperfect domes, seeds 1 to COUNT (default 100)
#   -a AMPLITUDE standard deviation of the nodes' moves in z (default 0.02)
#   -j JOBS      runs at a time (default: the number of cores)
#   -r RUNNER    parallel, xargs or auto (default auto: GNU parallel when installed)
#   -b BINDIR    folder holding bartruss (default: the build of this source tree, else the PATH)
#   -p PYTHON    the Python 3 that writes the inputs and, with numpy and matplotlib, draws the
#                plots (default /usr/bin/python3 when it exists, else python3 in the PATH)
#   -s STAGE     prepare (write the inputs), run, collect, or all (default)
#
# The dome is that of examples/python/dome.ipynb: 3 rings, span 100, rise 10, the same load at
# every free node, arc lengths of 0.05, 100 increments. The study folder holds runs.txt (one
# line per run: its folder, seed and amplitude, the perfect dome first), settings (one
# NAME=value a line) and per run a folder with input.dat, report.txt, trace.csv, RESIN,
# RESOUT, stdout.txt, stderr.txt and rc. Collecting writes status.txt (run, seed, exit code,
# stop message or error), limits.csv (each run's limit load: the largest load factor before the
# first increment with a negative pivot or a falling load; empty when the run stopped before
# either), histogram.svg and family.svg (load factor against crown drop of every run).
#
# No option value or folder name is ever run as shell code (see sweep.sh).
#
# Exit code: 0 every run ended, normally or by a stop of the analysis (a stop is a result of
# the study: status.txt and limits.csv show it); 1 some run failed or did not run; 2 bad
# options, a study folder that is not empty, bartruss or Python missing, or plots not drawn.
set -eu

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
. "$here/lib.sh"
die() {
  say "imperfection: $*" >&2
  exit 2
}
case $0 in *"$newline"*) die "$0: a line break in the name of the study scripts' folder" ;; esac
count=100 amplitude=0.02 jobs= runner=auto bindir= python= stage=all

while getopts n:a:j:r:b:p:s: opt; do
  case $opt in
    n) count=$OPTARG ;;
    a) amplitude=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) runner=$OPTARG ;;
    b) bindir=$OPTARG ;;
    p) python=$OPTARG ;;
    s) stage=$OPTARG ;;
    *) die "usage: sh imperfection.sh [-n COUNT] [-a AMPLITUDE] [-j JOBS] [-r parallel|xargs|auto] [-b BINDIR] [-p PYTHON] [-s prepare|run|collect|all] [STUDY]" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || die "one study folder at most, not $*"
study=${1:-imperfection}
case $study in -*) study=./$study ;; esac
case $stage in prepare | run | collect | all) ;; *) die "-s $stage: not prepare, run, collect or all" ;; esac
case $runner in parallel | xargs | auto) ;; *) die "-r $runner: not parallel, xargs or auto" ;; esac
case $count in '' | *[!0-9]* | 0) die "-n $count: not a whole number of at least 1" ;; esac
case $amplitude in '' | *[!0-9eE.+-]*) die "-a $amplitude: only digits, signs, a point and an exponent" ;; esac
if [ -z "$jobs" ]; then jobs=$(nproc 2>/dev/null || echo 4); fi
case $jobs in '' | *[!0-9]* | 0) die "-j $jobs: not a whole number of at least 1" ;; esac

prepare() {
  if [ -d "$study" ] && [ -n "$(ls -A "$study")" ]; then
    die "study folder $study is not empty: the runs of an earlier study would mix with these"
  fi
  if [ -z "$bindir" ] && [ -x "$here/../../build/bin/bartruss" ]; then bindir=$here/../../build/bin; fi
  if [ -n "$bindir" ]; then
    case $bindir in -*) bindir=./$bindir ;; esac
    bindir=$(absolute "$bindir") || die "-b $bindir: no such folder"
    bindir=${bindir%?x}
    bartruss=$bindir/bartruss
  else
    bartruss=$(command -v bartruss) || die "bartruss: not in the PATH (give its folder with -b)"
  fi
  [ -x "$bartruss" ] || die "$bartruss: not an executable"
  if [ -z "$python" ]; then
    if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=$(command -v python3) || die "python3: not in the PATH (give one with -p)"; fi
  fi
  case $python in -*) python=./$python ;; esac
  command -v "$python" >/dev/null 2>&1 || die "-p $python: not a program"
  case $bartruss$python in *"$newline"*) die "bartruss, python: a line break in the name of their folder" ;; esac
  # The amplitude goes to dome.py as one argument: it refuses what is not 0 or above.
  "$python" "$here/../bartruss/dome.py" --rings 1 --span 1 --rise 0.5 --imperfection "$amplitude" >/dev/null ||
    die "-a $amplitude: refused by dome.py"
  mkdir -p "$study"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  width=${#count}
  [ "$width" -ge 3 ] || width=3
  set -- --rings 3 --span 100 --rise 10 --load uniform --DLDES 0.05 --NINC 100
  mkdir "$study/perfect"
  "$python" "$here/../bartruss/dome.py" "$@" >"$study/perfect/input.dat" || die "dome.py failed"
  printf '%s\n' "perfect 0 0" >"$study/runs.txt"
  k=0
  while [ "$k" -lt "$count" ]; do
    k=$((k + 1))
    run=run$(printf "%0${width}d" "$k")
    mkdir "$study/$run"
    "$python" "$here/../bartruss/dome.py" "$@" --imperfection "$amplitude" --seed "$k" \
      >"$study/$run/input.dat" || die "dome.py failed for seed $k"
    printf '%s %s %s\n' "$run" "$k" "$amplitude" >>"$study/runs.txt"
  done
  # run-one.sh runs PROGRAM on each input, with the trace that the collection reads.
  printf '%s\n' "PROGRAM=$bartruss" "TRACE=trace.csv" "PYTHON=$python" "STUDY_SCRIPT=imperfection.sh" \
    "STUDY_HOME=$here" >"$study/settings"
  say "imperfection: $((count + 1)) inputs in $study"
}

run_all() {
  [ -f "$study/runs.txt" ] || die "study folder $study has no runs.txt (run -s prepare first)"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  run_runs imperfection "$study" "$runner" "$jobs"
}

collect() {
  [ -f "$study/runs.txt" ] || die "study folder $study has no runs.txt"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  PYTHON=$(setting "$study" PYTHON) || exit 2
  HOME_OF_STUDY=$(setting "$study" STUDY_HOME) || exit 2
  failed=0
  : >"$study/status.txt"
  while IFS=' ' read -r run seed amp; do
    dir=$study/$run
    rc=none
    if [ -f "$dir/rc" ]; then IFS= read -r rc <"$dir/rc" || rc=; fi
    case $rc in
      0 | 1) what=$(tail -n 1 "$dir/stdout.txt" 2>/dev/null || true) ;;
      none) what="did not run" ;;
      *) what=$(head -n 1 "$dir/stderr.txt" 2>/dev/null || true) ;;
    esac
    printf '%s %s %s %s\n' "$run" "$seed" "$rc" "$what" >>"$study/status.txt"
    case $rc in
      0 | 1) ;;
      *)
        failed=$((failed + 1))
        say "imperfection: $run (seed $seed) failed: exit code $rc, $what" >&2
        ;;
    esac
  done <"$study/runs.txt"
  total=$(wc -l <"$study/runs.txt" | tr -d ' ')
  drawn=0
  "$PYTHON" "$HOME_OF_STUDY/collect-imperfection.py" "$study" || drawn=$?
  say "imperfection: $((total - failed)) of $total runs ended; status in $study/status.txt"
  if [ "$drawn" -ne 0 ]; then die "the limit loads could not be collected (exit code $drawn)"; fi
  [ "$failed" -eq 0 ]
}

case $stage in
  prepare) prepare ;;
  run) run_all ;;
  collect) collect || exit 1 ;;
  all)
    prepare
    run_all
    collect || exit 1
    ;;
esac
