#!/usr/bin/env bash
# Builds the fuzz binaries and runs each target for a bounded time (first argument, seconds per
# target, default 10) starting from the committed corpus. Fails on the first finding: a crash,
# a sanitizer report, a broken rule, a slow input or an oversized allocation; the input that
# caused it is kept in build-fuzz/findings/ (add it to tests/fuzz/corpus/<target>/ once fixed).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-10}"
out="$root/build-fuzz"
"$root/tests/fuzz/build.sh" "$out"
mkdir -p "$out/findings" "$out/logs"
for bin in "$out"/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  t="${bin##*/fuzz_}"
  # New inputs go to a scratch copy, so the committed corpus is only read.
  work="$(mktemp -d)"
  cp -r "$root/tests/fuzz/corpus/$t/." "$work/"
  echo "-- fuzz $t for ${seconds}s"
  if ! (cd "$work" && "$bin" -max_total_time="$seconds" -timeout=5 -malloc_limit_mb=64 \
          -rss_limit_mb=1024 -dict="$root/tests/fuzz/nlbar.dict" -print_final_stats=0 \
          -artifact_prefix="$out/findings/$t-" "$work" >"$out/logs/$t.log" 2>&1); then
    tail -40 "$out/logs/$t.log"
    echo "fuzz target $t found a fault; its input is in $out/findings/"
    rm -rf "$work"
    exit 1
  fi
  grep -E '^#[0-9]+ +DONE' "$out/logs/$t.log" || tail -1 "$out/logs/$t.log"
  rm -rf "$work"
done
