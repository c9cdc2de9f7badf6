# Read with `.` by sweep.sh and run-one.sh: what the study scripts share about names and the
# settings file. Nothing here runs a name or a value as shell code.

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
