#!/usr/bin/env bash
# Builds the fuzz binaries with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ (or $1): one binary fuzz_<target> per target of targets.h. Separate from the
# CMake build, which uses g++ and needs no clang.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-clang++-14}"
command -v "$cxx" >/dev/null || cxx=clang++
mkdir -p "$out/obj"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Wpedantic -Werror -I"$root" -DNLBAR_VERSION=\"fuzz\"
       # The truss's sparse factorisation (Eigen, header only) as a system header: its own
       # code is not held to this project's warnings.
       -isystem /usr/include/eigen3
       # The trace's power-of-ten table is computed at compile time; clang's default step
       # budget for constant evaluation is too small for it.
       -fconstexpr-steps=100000000)

# The programs of the CMake list (programs/programs.cmake), each a folder of routines and a
# target of its name; the targets that are not programs come first.
mapfile -t programs < <(sed -n 's/^nlbar_program(\([a-z0-9_]*\)).*/\1/p' "$root/programs/programs.cmake")
targets=(reader restart fields "${programs[@]}")
srcs=("$root"/common/{stop,output,input,report,trace,frame,structure}/*.cpp "$root"/shallow/*.cpp
      "$root"/large/*.cpp "$root"/path/*.cpp "$root"/restart/*.cpp "$root"/truss/*.cpp
      "$root"/tools/barpath/fields_rows.cpp "$root"/tools/barpath/lines.cpp
      "$root"/tests/fuzz/targets.cpp)
for p in "${programs[@]}"; do srcs+=("$root/$p"/*.cpp); done

# One object per source (rebuilt when the source or any header is newer), compiled in parallel.
newest_header=$(find "$root"/common "$root"/shallow "$root"/large "$root"/iter "$root"/path \
  "$root"/restart "$root"/truss "${programs[@]/#/$root/}" \
  "$root"/programs "$root"/tests/fuzz "$root"/tools/barpath -name '*.h' -newer "$out/obj/.stamp" 2>/dev/null | head -1 || true)
[ -f "$out/obj/.stamp" ] || newest_header=all
objs=()
todo=()
for s in "${srcs[@]}"; do
  o="$out/obj/$(realpath --relative-to="$root" "$s" | tr / _).o"
  objs+=("$o")
  if [ -n "$newest_header" ] || [ ! -f "$o" ] || [ "$s" -nt "$o" ]; then todo+=("$s=$o"); fi
done
flags_file="$out/obj/flags"
printf '%s\n' "${flags[@]}" >"$flags_file.new"
if ! cmp -s "$flags_file.new" "$flags_file"; then
  todo=(); for i in "${!srcs[@]}"; do todo+=("${srcs[$i]}=${objs[$i]}"); done
fi
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | xargs -P "$(nproc)" -I{} sh -c \
    's="${1%%=*}"; o="${1#*=}"; shift; exec "$@" -c "$s" -o "$o"' _ {} "$cxx" "${flags[@]}"
fi
mv "$flags_file.new" "$flags_file"
touch "$out/obj/.stamp"

for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer -DNLBAR_FUZZ_TARGET="\"$t\"" \
    "$root/tests/fuzz/entry.cpp" "${objs[@]}" -o "$out/fuzz_$t"
done
echo "fuzz binaries in $out: ${targets[*]}"
