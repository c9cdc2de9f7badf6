#!/bin/sh
# Throughput of a parameter study: sh bench/sweep_bench.sh [BUILD-DIR] [RUNS] [JOBS]
#
# RUNS small bararc runs (default 2000: the spring study of examples/study, 20 arc-length
# increments each), JOBS at a time (default 8) through `xargs -P`, each in its own folder,
# against RUNS launches of /bin/true made the same way: the floor of starting a process.
# Between the two, cases that take the difference apart: bararc that only prints its version
# (start-up and dynamic loading), the same with the C++ runtime linked statically (start-up
# without most of the loading), and the runs themselves with either build. Each case is timed
# three times and the fastest kept. BUILD-DIR defaults to build-bench; the static build goes
# to BUILD-DIR-static. Then `perf stat` and `strace -c` of one run, where installed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-2000}
jobs=${3:-8}
for b in "$build" "$build-static"; do
  flags=
  [ "$b" = "$build" ] || flags="-static-libstdc++ -static-libgcc"
  cmake -S "$root" -B "$b" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNLBAR_TESTS=OFF \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$b" --target bararc barpath -j"$jobs" >/dev/null
done
dyn=$build/bin/bararc
sta=$build-static/bin/bararc

work=$(mktemp -d "${NLBAR_BENCH_DIR:-${TMPDIR:-/tmp}}/nlbar_sweep_XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
sh "$root/examples/study/sweep.sh" -s prepare -n "$runs" -b "$build/bin" "$work/s" >/dev/null
cut -d' ' -f1 "$work/s/runs.txt" >"$work/list"

now() { date +%s%N; }
# Wall time in ns of the fastest of three sweeps: each line of the list is a folder, entered
# by the same small shell command in every case, which then execs the program.
sweep() {
  best=
  for _ in 1 2 3; do
    t0=$(now)
    (cd "$work/s" && xargs -P "$jobs" -I{} sh -c 'cd "$0" && exec "$@" >/dev/null 2>&1' \
      {} "$@" <"$work/list") || true
    t=$(($(now) - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
# A first sweep fills the caches (folders, programs, libraries) for all the timed ones.
sweep "$dyn" input.dat report.txt >/dev/null
floor=$(sweep /bin/true)
row() {
  if [ "$1" = /bin/true ]; then t=$floor; else t=$(sweep "$@"); fi
  awk -v name="$NAME" -v t="$t" -v f="$floor" -v n="$runs" \
    'BEGIN { printf "%-44s %8.3f ms/run %6.2f x floor\n", name, t / n / 1e6, t / f }'
}
echo "nlbar sweep throughput, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr)"
echo "$runs runs, $jobs at a time (xargs -P), a folder each"
NAME="/bin/true (the floor)" row /bin/true
NAME="bararc --version" row "$dyn" --version
NAME="bararc --version, static C++ runtime" row "$sta" --version
NAME="bararc run" row "$dyn" input.dat report.txt
NAME="bararc run, static C++ runtime" row "$sta" input.dat report.txt

one=$work/s/$(head -n 1 "$work/list")
if command -v perf >/dev/null 2>&1; then
  echo "perf stat of one run (task-clock = CPU time, elapsed = wall time):"
  for p in /bin/true "$dyn" "$sta"; do
    (cd "$one" && perf stat -r 50 "$p" input.dat report.txt 2>&1 >/dev/null) |
      awk -v p="$p" '/task-clock/ { c = $1 } /elapsed/ { e = $1 * 1000 }
        END { printf "  %-60s cpu %6.3f ms  wall %6.3f ms\n", p, c, e }'
  done
fi
if command -v strace >/dev/null 2>&1; then
  echo "system calls of one run (strace -c):"
  (cd "$one" && strace -c -S calls -o "$work/strace" "$dyn" input.dat report.txt >/dev/null 2>&1) || true
  awk 'NR > 2 && $1 !~ /^-/ && NF >= 5 { print "  " $0 }' "$work/strace" | head -n 12
fi
