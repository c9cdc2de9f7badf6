#!/usr/bin/env bash
# The study scripts on a real one-node Slurm cluster, made from scratch on 127.0.0.1 for this
# run and stopped at its end (every daemon by its PID, on any exit):
#
#   tests/slurm/run.sh [BINDIR]        BINDIR: bararc, barpath and bartruss (default build/bin)
#
# examples/study/slurm-array.sh submits each study below; the same study is run on this
# machine by sweep.sh, and every file the two leave (inputs, reports, traces, RESIN, RESOUT,
# exit codes, status, family table and plot) must be the same byte for byte. Every array task
# and collection job must end in the state its run asks for: a task whose run failed FAILED
# with the run's exit code, the collection FAILED with 1 when a run failed. Output files are
# checked, not only job states: a job that never ran can still be reported COMPLETED.
#
# The studies: the default one; one with a value bararc refuses; one whose folder name and
# quantity name are shell code, sbatch file name patterns and GNU parallel replacement strings
# (nothing may run, nothing outside the study may change); a collection that sbatch refuses
# (the array must be cancelled, the exit code 2); a dependency that can never be met (the
# collection must end, not wait); a copy of the scripts whose task ends with 0 whatever its run
# did, which the state check must catch; and the imperfection study of a lattice dome
# (bartruss), against imperfection.sh on this machine.
#
# Runs as root (the daemons run as SlurmUser=root) and installs slurm-wlm and munge when they
# are missing. Exit code 0 all held, 1 some check failed, 2 the cluster could not be started,
# 77 skipped (not root, or the packages cannot be installed), saying what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
  echo "slurm: SKIPPED: $*" >&2
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "not root; the Slurm daemons run as root (the study tests with a stand-in sbatch run in ctest)"
need=(munged slurmctld slurmd sbatch scontrol squeue scancel sinfo ss)
missing() { for c in "${need[@]}"; do command -v "$c" >/dev/null || echo "$c"; done; }
if [ -n "$(missing)" ]; then
  { apt-get install -y -qq slurm-wlm munge iproute2 || { apt-get update -qq &&
    apt-get install -y -qq slurm-wlm munge iproute2; }; } >/dev/null 2>&1 ||
    skip "cannot install slurm-wlm and munge; missing: $(missing | tr '\n' ' ')"
fi
bin=$(cd "${1:-$root/build/bin}" && pwd)
[ -x "$bin/bararc" ] && [ -x "$bin/barpath" ] && [ -x "$bin/bartruss" ] || {
  echo "slurm: $bin: no bararc, barpath and bartruss (build first)" >&2
  exit 2
}

tmp=$(mktemp -d /tmp/nlbar-slurm.XXXXXX)
chmod 755 "$tmp"
. "$root/tests/slurm/cluster.sh"
. "$root/tests/slurm/checks.sh"
trap 'cluster_stop; rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cluster_start "$tmp/cluster" || exit 2

study=$root/examples/study
real_sbatch=$(command -v sbatch)
mkdir -p "$tmp/slurm" "$tmp/sweep" "$tmp/shim/refused" "$tmp/shim/never"
# Stand-ins in front of the real sbatch: one gives the collection a dependency that sbatch
# refuses, one makes it wait for the array to succeed (never, here).
shim() {
  printf '%s\n' '#!/bin/sh' 'for a; do shift' \
    "  case \$a in --dependency=afterany:*) a=--dependency=$1 ;; esac" \
    '  set -- "$@" "$a"' 'done' "exec '$real_sbatch' \"\$@\"" >"$2/sbatch"
  chmod 755 "$2/sbatch"
}
shim afterany:notajob "$tmp/shim/refused"
shim 'afterok:${a#*:}' "$tmp/shim/never"
cp -r "$study" "$tmp/mutant"
sed -i 's/exit "$rc"/exit 0/' "$tmp/mutant/slurm-array.sh"

# Names of a template and of the programs' folder that are shell code and patterns too.
mkdir "$tmp/names"
names_t="$tmp/names/t \$(touch X);'%j.in" names_b="$tmp/names/b \$(touch X) {} %j"
cp "$study/spring.dat.in" "$names_t"
ln -s "$bin" "$names_b"
hostile="-h {} {#} {= qx(touch X) =} %j %A %%a '\" \$(touch X) \`touch X\` ;|&<>*?[a]
x"
hq='\047;touch X;\047 $(touch X) %s'
failing="0 12 27 1e999"

# submit KEY SCRIPTS PATH-FRONT NAME [sweep.sh options]: slurm-array.sh of SCRIPTS submits
# the study NAME, with PATH-FRONT before the PATH; its output in $tmp/KEY.out and .err, its
# exit code in $tmp/KEY.rc.
submit() {
  local key=$1 scripts=$2 front=$3 rc=0
  shift 3
  (cd "$tmp/slurm" && PATH=$front$PATH sh "$scripts/slurm-array.sh" submit "$1" -b "$bin" "${@:2}") \
    >"$tmp/$key.out" 2>"$tmp/$key.err" || rc=$?
  echo "$rc" >"$tmp/$key.rc"
}
# The array and collection job ids of study KEY in $a and $c ("none" and a failure when it was
# not submitted).
jobs_of() {
  local ids
  ids=$(sed -n 's/.* in job \([0-9]*\), collection in job \([0-9]*\)$/\1 \2/p' "$tmp/$1.out")
  [ -n "$ids" ] || fail "study $1 not submitted: $(cat "$tmp/$1.err")"
  read -r a c <<<"${ids:-none none}"
}

t0=$SECONDS
submit default "$study" "" default
submit failing "$study" "" failing -v "$failing"
submit hostile "$study" "" "$hostile" -v "0 1e999" -q "$hq" -t "$names_t" -b "$names_b"
submit mutant "$tmp/mutant" "" mutant -v "$failing"
submit never "$study" "$tmp/shim/never:" never -v "$failing"
submit refused "$study" "$tmp/shim/refused:" refused -v "$failing"
# The imperfection study of a lattice dome: bartruss runs, collected by imperfection.sh.
(cd "$tmp/slurm" && sh "$study/slurm-array.sh" submit-imperfection dome -b "$bin" -n 4) \
  >"$tmp/dome.out" 2>"$tmp/dome.err" || echo "dome study: exit code $?" >>"$tmp/dome.err"

# The same studies on this machine, while the cluster works.
for s in default failing; do
  v=$failing
  [ $s = default ] && v=
  (cd "$tmp/sweep" && sh "$study/sweep.sh" -j 2 -b "$bin" ${v:+-v "$v"} $s >/dev/null 2>&1) || true
done
(cd "$tmp/sweep" && sh "$study/sweep.sh" -j 2 -v "0 1e999" -q "$hq" -t "$names_t" -b "$names_b" \
  -- "$hostile" >/dev/null 2>&1) || true
(cd "$tmp/sweep" && sh "$study/imperfection.sh" -j 2 -b "$bin" -n 4 dome >/dev/null 2>&1) || true

wait_jobs 60 || fail "the jobs did not end in 60 s"
echo "slurm: the jobs of 7 studies ended $((SECONDS - t0)) s after the first submission"

jobs_of default
expect_states "$a" "$(tasks_ending 20)" && expect_states "$c" "- COMPLETED 0:0" ||
  fail "default study: job states"
same_as_sweep default
grep -qx "sweep: 20 of 20 runs ended normally; status in $tmp/slurm/default/status.txt" \
  "$tmp/slurm/default/slurm-collect-$c.out" || fail "default study: the collection's output"

for s in failing hostile; do
  name=$s ok=3
  [ $s = hostile ] && name=$hostile ok=1
  jobs_of $s
  expect_states "$a" "$(tasks_ending $ok 2)" && expect_states "$c" "- FAILED 1:0" ||
    fail "$s study: job states"
  same_as_sweep "$name"
done
[ -z "$(find "$tmp" -name X)" ] || fail "hostile study: a name was run as shell code: $(find "$tmp" -name X)"
entries() { find "$1" -mindepth 1 -maxdepth 1 -printf x | wc -c; }
[ "$(entries "$tmp/slurm")" -eq 7 ] && [ "$(entries "$tmp/sweep")" -eq 4 ] ||
  fail "hostile study: files beside the studies: $(ls -A "$tmp/slurm" "$tmp/sweep")"

jobs_of dome
expect_states "$a" "$(tasks_ending 5)" && expect_states "$c" "- COMPLETED 0:0" ||
  fail "dome study: job states"
diff -r --exclude='slurm-*.out' -- "$tmp/sweep/dome" "$tmp/slurm/dome" >&2 ||
  fail "dome study: the files of the Slurm jobs differ from those of imperfection.sh"
for f in perfect/report.txt run004/trace.csv limits.csv histogram.svg family.svg; do
  [ -s "$tmp/slurm/dome/$f" ] || fail "dome study: no $f"
done

jobs_of mutant
if expect_states "$a" "$(tasks_ending 3 2)" 2>/dev/null; then
  fail "a task that ended with 0 after a failed run was not caught"
fi

jobs_of never
expect_states "$c" "- CANCELLED 0:0" || fail "a collection that can never start was not cancelled"

a=$(sed -n 's/.*after job \([0-9]*\); job [0-9]* is cancelled$/\1/p' "$tmp/refused.err")
if [ "$(cat "$tmp/refused.rc")" -ne 2 ] || [ -z "$a" ]; then
  fail "a refused collection: exit code $(cat "$tmp/refused.rc"), not 2 with its message: $(cat "$tmp/refused.err")"
else
  states_of "$a" | awk '$2 != "CANCELLED" && $2 != "COMPLETED" { exit 1 }' ||
    fail "a refused collection: its array was not cancelled: $(states_of "$a")"
fi

if [ "$failures" -gt 0 ]; then
  echo "slurm: $failures checks failed; the last lines of the daemons' logs:" >&2
  tail -n 5 "$tmp/cluster/slurmctld.log" "$tmp/cluster/slurmd.log" >&2
  exit 1
fi
echo "slurm: every job state and every file of the studies as expected"
