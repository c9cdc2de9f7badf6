#!/usr/bin/env bash
# Builds the fuzz binaries and runs each target (or the targets named after the two numbers)
# for a bounded time starting from the committed corpus:
#
#   run.sh [SECONDS [WORKERS [TARGET...]]]
#
# SECONDS per target (default 10), WORKERS parallel fuzzing processes per target (default 1;
# with more, libFuzzer's fork mode shares one growing corpus among them and goes on past a
# finding, so a long run reports every finding, not only the first). Fails when a target found
# anything: a crash, a sanitizer report, a broken rule, a slow input or an oversized
# allocation. Each finding is kept in build-fuzz/findings/ (add it to
# tests/fuzz/corpus/<target>/ once fixed); the inputs that grew the corpus are kept in
# build-fuzz/grown/<target>/, and the log with the number of executions in build-fuzz/logs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-10}"
workers="${2:-1}"
shift $(($# < 2 ? $# : 2))
out="$root/build-fuzz"
# Each input of the program and fields targets runs in a scratch directory of its own: on a
# memory file system those directories cost little, on a disk they are most of an input's time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
"$root/tests/fuzz/build.sh" "$out"
mkdir -p "$out/findings" "$out/logs" "$out/grown"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$out"/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] && targets+=("${bin##*/fuzz_}")
  done
fi

status=0
for t in "${targets[@]}"; do
  bin="$out/fuzz_$t"
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; exit 2; }
  # New inputs go to a fresh directory; the committed corpus is only read.
  grown="$out/grown/$t"
  rm -rf "$grown"
  mkdir -p "$grown"
  log="$out/logs/$t.log"
  mode=()
  [ "$workers" -gt 1 ] && mode=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  before=$(find "$out/findings" -name "$t-*" | wc -l)
  echo "-- fuzz $t for ${seconds}s with $workers worker(s)"
  rc=0
  (cd "$grown" && "$bin" "${mode[@]}" -max_total_time="$seconds" -timeout=5 -malloc_limit_mb=64 \
      -rss_limit_mb=1024 -dict="$root/tests/fuzz/nlbar.dict" -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t-" "$grown" "$root/tests/fuzz/corpus/$t" \
      >"$log" 2>&1) || rc=$?
  after=$(find "$out/findings" -name "$t-*" | wc -l)
  # Executions: the final statistics of a single process, else (fork mode) the total on the
  # last status line.
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  if [ "$rc" -ne 0 ] || [ "$after" -gt "$before" ]; then
    tail -40 "$log"
    echo "fuzz target $t found $((after - before)) fault(s) in ${runs:-?} executions; inputs in $out/findings/"
    status=1
  else
    echo "fuzz target $t: ${runs:-?} executions, no finding"
  fi
done
exit "$status"
