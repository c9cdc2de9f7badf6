# Read with `.` by tests/slurm/run.sh: waiting for the cluster's jobs and checking what they
# left. Needs $tmp (with the studies in $tmp/slurm and $tmp/sweep) and SLURM_CONF.

failures=0
fail() {
  echo "slurm: FAILED: $*" >&2
  failures=$((failures + 1))
}

# Waits up to $1 s until no job is queued or running. A job whose dependency can never be met
# ends the wait too (it stays PENDING, which the state checks then report), so that a broken
# dependency fails the run instead of holding it.
wait_jobs() {
  local end=$((SECONDS + $1)) left
  while :; do
    left=$(squeue -h -o '%i %T %r' | grep -v DependencyNeverSatisfied || true)
    [ -n "$left" ] || return 0
    if [ $SECONDS -ge "$end" ]; then
      echo "slurm: still queued or running: $left" >&2
      return 1
    fi
    sleep 0.2
  done
}

# One line "TASK STATE EXIT" per job of job id $1, by task (TASK "-" outside an array), from
# the controller (no accounting database here).
states_of() {
  scontrol show job -o "$1" | awk '/^JobId=/ {
      t = "-"; st = ""; ec = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^ArrayTaskId=/) t = substr($i, 13)
        else if ($i ~ /^JobState=/) st = substr($i, 10)
        else if ($i ~ /^ExitCode=/) ec = substr($i, 10)
      }
      print t, st, ec
    }' | sort -n
}

# What the tasks of a study must end in: tasks_ending OK [CODE...] is OK tasks COMPLETED with
# 0, then one FAILED task per CODE, with that exit code.
tasks_ending() {
  local i=0 code
  while [ $i -lt "$1" ]; do
    i=$((i + 1))
    echo "$i COMPLETED 0:0"
  done
  shift
  for code; do
    i=$((i + 1))
    echo "$i FAILED $code:0"
  done
}

# expect_states JOB EXPECTED: the states of JOB are the lines EXPECTED.
expect_states() {
  local got
  got=$(states_of "$1")
  [ "$got" = "$2" ] && return 0
  printf 'slurm: job %s ended as\n%s\nnot as\n%s\n' "$1" "$got" "$2" >&2
  return 1
}

# The study $1 run by slurm-array.sh left what sweep.sh left, byte for byte (apart from the
# jobs' own output files), and the runs did leave their files.
same_as_sweep() {
  local a=$tmp/sweep/$1 b=$tmp/slurm/$1
  if ! diff -r --exclude='slurm-*.out' -- "$a" "$b" >&2; then
    fail "study $1: the files of the Slurm jobs differ from those of sweep.sh"
  fi
  for f in run01/report.txt run01/RESOUT run01/trace.csv family.csv family.svg status.txt; do
    [ -s "$b/$f" ] || fail "study $1: no $f"
  done
}
