#!/bin/sh
# A parameter study with bararc on one machine: one input per value of a quantity, every run in
# a folder of its own, the runs spread over the cores, the exit codes collected and the family
# of paths drawn in one plot.
#
#   sh sweep.sh [options] [STUDY]          STUDY: the folder to make (default ./study)
#
#   -n COUNT     number of values, spread evenly from 0 to 28.5 (default 20: 0, 1.5, 3, ...)
#   -v VALUES    the values themselves, separated by blanks (instead of -n)
#   -t TEMPLATE  input with @VALUE@ where the value goes (default spring.dat.in beside this
#                script: the stiffness of a spring under the snap-through bar)
#   -q NAME      name of the quantity in the plot's labels (default SPRK(1))
#   -j JOBS      runs at a time (default: the number of cores)
#   -r RUNNER    parallel, xargs or auto (default auto: GNU parallel when installed)
#   -b BINDIR    folder holding bararc and barpath (default: the build of this source tree,
#                else the PATH)
#   -s STAGE     prepare (write the inputs), run, collect, or all (default)
#
# The study folder holds runs.txt (one line per run: its folder name and value, in task order),
# settings (what the runs use, one NAME=value a line), and per run a folder runNN with
# input.dat, report.txt, trace.csv (when bararc writes traces), RESIN, RESOUT, stdout.txt,
# stderr.txt and rc (the exit code). Collecting writes status.txt (run, value, exit code, stop
# message or error), family.csv and family.svg (the runs that traced a path), and lists every
# failed run on standard error.
#
# No option value or folder name is ever run as shell code: the files are written with
# printf '%s' and read back line by line, never sourced, and names reach the runners only as
# separate arguments or through the environment.
#
# Exit code: 0 every run ended normally; 1 some run failed or did not run (see status.txt);
# 2 bad options, a study folder that is not empty, bararc / barpath missing, or the family
# that could not be drawn.
set -eu

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
. "$here/lib.sh"
die() {
  say "sweep: $*" >&2
  exit 2
}
case $0 in *"$newline"*) die "$0: a line break in the name of the study scripts' folder" ;; esac
count=20 values= template=$here/spring.dat.in quantity='SPRK(1)' jobs= runner=auto bindir= stage=all

while getopts n:v:t:q:j:r:b:s: opt; do
  case $opt in
    n) count=$OPTARG ;;
    v) values=$OPTARG ;;
    t) template=$OPTARG ;;
    q) quantity=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) runner=$OPTARG ;;
    b) bindir=$OPTARG ;;
    s) stage=$OPTARG ;;
    *) die "usage: sh sweep.sh [-n COUNT | -v VALUES] [-t TEMPLATE] [-q NAME] [-j JOBS] [-r parallel|xargs|auto] [-b BINDIR] [-s prepare|run|collect|all] [STUDY]" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || die "one study folder at most, not $*"
study=${1:-study}
# A name that starts with - would be read as an option by cd, ls, grep or sed.
case $study in -*) study=./$study ;; esac
case $template in -*) template=./$template ;; esac
case $stage in prepare | run | collect | all) ;; *) die "-s $stage: not prepare, run, collect or all" ;; esac
case $runner in parallel | xargs | auto) ;; *) die "-r $runner: not parallel, xargs or auto" ;; esac
case $count in '' | *[!0-9]* | 0) die "-n $count: not a whole number of at least 1" ;; esac
if [ -z "$jobs" ]; then jobs=$(nproc 2>/dev/null || echo 4); fi
case $jobs in '' | *[!0-9]* | 0) die "-j $jobs: not a whole number of at least 1" ;; esac

prepare() {
  [ -f "$template" ] || die "template $template: no such file"
  grep -q '@VALUE@' "$template" || die "template $template: it has no @VALUE@"
  if [ -d "$study" ] && [ -n "$(ls -A "$study")" ]; then
    die "study folder $study is not empty: the runs of an earlier study would mix with these"
  fi
  if [ -z "$bindir" ] && [ -x "$here/../../build/bin/bararc" ]; then bindir=$here/../../build/bin; fi
  if [ -n "$bindir" ]; then
    # The runs start in their own folders: a relative folder must become absolute.
    case $bindir in -*) bindir=./$bindir ;; esac
    bindir=$(absolute "$bindir") || die "-b $bindir: no such folder"
    bindir=${bindir%?x}
    bararc=$bindir/bararc barpath=$bindir/barpath
  else
    bararc=$(command -v bararc) || die "bararc: not in the PATH (give its folder with -b)"
    barpath=$(command -v barpath) || die "barpath: not in the PATH (give its folder with -b)"
  fi
  [ -x "$bararc" ] || die "$bararc: not an executable"
  [ -x "$barpath" ] || die "$barpath: not an executable"
  # The settings file holds one NAME=value a line: a line break cannot be part of a value.
  case $quantity in *"$newline"*) die "-q: a line break in the name (a label is one line)" ;; esac
  case $bararc$barpath in *"$newline"*) die "bararc, barpath: a line break in the name of their folder" ;; esac
  # The runs write traces when this bararc can: its --help lists --trace, or a trial on an
  # empty input in a scratch folder leaves the trace file. Otherwise they run without.
  trace=
  if "$bararc" --help 2>/dev/null | grep -q -e '--trace'; then
    trace=trace.csv
  else
    probe=$(mktemp -d)
    : >"$probe/empty.dat"
    (cd "$probe" && "$bararc" --trace t.csv empty.dat r.txt </dev/null >/dev/null 2>&1) || true
    if [ -f "$probe/t.csv" ]; then trace=trace.csv; fi
    rm -rf "$probe"
  fi

  if [ -z "$values" ]; then
    values=$(awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "%.6g\n", n == 1 ? 0 : 28.5 * (i - 1) / (n - 1) }')
  fi
  # The values are split at blanks and never taken as file name patterns.
  set -f
  n=0
  for v in $values; do
    # One value in one field of a free-form record: a blank, comma or slash would change the
    # record, and sed would read / or & in it.
    case $v in *[!0-9eEdD.+-]*) die "value $v: only digits, signs, a point and an exponent" ;; esac
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] || die "-v: no values"
  mkdir -p "$study"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  width=${#n}
  [ "$width" -ge 2 ] || width=2
  k=0
  for v in $values; do
    k=$((k + 1))
    run=run$(printf "%0${width}d" "$k")
    mkdir "$study/$run"
    sed "s/@VALUE@/$v/g" "$template" >"$study/$run/input.dat"
    printf '%s %s\n' "$run" "$v" >>"$study/runs.txt"
  done
  set +f
  printf '%s\n' "BARARC=$bararc" "BARPATH=$barpath" "TRACE=$trace" "QUANTITY=$quantity" \
    "STUDY_HOME=$here" >"$study/settings"
  say "sweep: $n inputs in $study"
}

run_all() {
  [ -f "$study/runs.txt" ] || die "study folder $study has no runs.txt (run -s prepare first)"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  run_runs sweep "$study" "$runner" "$jobs"
}

collect() {
  [ -f "$study/runs.txt" ] || die "study folder $study has no runs.txt"
  study=$(absolute "$study") || die "$study: not a folder"
  study=${study%?x}
  BARPATH=$(setting "$study" BARPATH) || exit 2
  QUANTITY=$(setting "$study" QUANTITY) || exit 2
  failed=0
  : >"$study/status.txt"
  # A barpath without labels takes the reports alone.
  labels=
  if "$BARPATH" --help 2>/dev/null | grep -q -e '--label'; then labels=1; fi
  set --
  while IFS=' ' read -r run value; do
    dir=$study/$run
    rc=none
    if [ -f "$dir/rc" ]; then IFS= read -r rc <"$dir/rc" || rc=; fi
    case $rc in
      0 | 1) what=$(tail -n 1 "$dir/stdout.txt" 2>/dev/null || true) ;;
      none) what="did not run" ;;
      *) what=$(head -n 1 "$dir/stderr.txt" 2>/dev/null || true) ;;
    esac
    printf '%s %s %s %s\n' "$run" "$value" "$rc" "$what" >>"$study/status.txt"
    if [ "$rc" != 0 ]; then
      failed=$((failed + 1))
      say "sweep: $run ($QUANTITY = $value) failed: exit code $rc, $what" >&2
    fi
    # Runs that ended normally or stopped in the analysis have a path to draw (up to the stop);
    # a refused input or a run that did not end has none.
    case $rc in
      0 | 1)
        set -- "$@" "$run/report.txt"
        if [ -n "$labels" ]; then set -- "$@" --label "$QUANTITY = $value"; fi
        ;;
    esac
  done <"$study/runs.txt"
  total=$(wc -l <"$study/runs.txt" | tr -d ' ')
  drawn=0
  if [ $# -gt 0 ]; then
    (cd "$study" && "$BARPATH" "$@" --csv family.csv --svg family.svg \
      --title "bararc: $total runs over $QUANTITY") || drawn=$?
  fi
  say "sweep: $((total - failed)) of $total runs ended normally; status in $study/status.txt"
  if [ "$drawn" -ne 0 ]; then die "barpath could not draw the family (exit code $drawn)"; fi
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
