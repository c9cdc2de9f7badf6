#!/bin/sh
# Builds the benchmarks and runs them: bench/run.sh [BUILD-DIR] [benchmark options...]
# BUILD-DIR defaults to build-bench beside this script's parent. Options go to the benchmark
# program, e.g. --benchmark_filter=gfield. Set NLBAR_BENCH_DIR to run the programs' reports on
# another file system (the default is $TMPDIR, else /tmp).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
case "${1:-}" in
  -*|"") ;;
  *) build=$1; shift ;;
esac
cmake -S "$root" -B "$build" -DNLBAR_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target nlbar_bench -j"$(nproc)" >/dev/null
echo "nlbar benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr)"
exec "$build/bin/nlbar_bench" "$@"
