# Read with `.` by the study scripts (sweep.sh, imperfection.sh, run-one.sh; `here` their
# folder): what they share about names, the settings file and running the runs. Nothing here runs a name or a value as shell code.

newline='
'

say() { printf '%s\n' "$*"; }

# The absolute name of folder $1, then a line "x": a command substitution drops the line
# breaks a folder's name may end with, so the caller takes them back with ${name%?x}.
absolute() { CDPATH='' cd -- "$1" && pwd && echo x; }

# The value of NAME in STUDY/settings, which sweep.sh writes with printf, one NAME=value a line
# (no value holds a line break). The file is read, never sourced: setting STUDY NAME.
setting() {
  while IFS= read -r line; do
    case $line in "$2="*)
      printf '%s\n' "${line#*=}"
      return 0
      ;;
    esac
  done <"$1/settings"
  say "study: $1/settings: no line $2=" >&2
  return 2
}

# Runs every run of STUDY (the names in its runs.txt) through run-one.sh, JOBS at a time, with
# RUNNER: parallel, xargs, or auto (parallel where it is installed); NAME heads what it says:
# run_runs NAME STUDY RUNNER JOBS. The runners' own exit codes are not the runs': each run
# leaves its code in its folder.
run_runs() {
  use=$3
  if [ "$use" = auto ]; then
    if command -v parallel >/dev/null 2>&1; then use=parallel; else use=xargs; fi
  fi
  say "$1: $(wc -l <"$2/runs.txt" | tr -d ' ') runs, $4 at a time, with $use"
  if [ "$use" = parallel ]; then
    if ! command -v parallel >/dev/null 2>&1; then
      say "$1: parallel: not installed (use -r xargs)" >&2
      exit 2
    fi
    # parallel replaces {} and its other patterns in every argument: the folder names reach
    # the runs through the environment, and only the run names (runNN) are replaced.
    cut -d' ' -f1 "$2/runs.txt" |
      SWEEP_RUN_ONE=$here/run-one.sh SWEEP_STUDY=$2 \
        parallel -j "$4" --halt never 'sh "$SWEEP_RUN_ONE" "$SWEEP_STUDY"' {} || true
  else
    cut -d' ' -f1 "$2/runs.txt" | xargs -P "$4" -n 1 sh "$here/run-one.sh" "$2" || true
  fi
}
