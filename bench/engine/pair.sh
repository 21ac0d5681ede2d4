#!/usr/bin/env bash
# Times divere-cli against the plain script interpreter nma.py on the same
# programs and words, one after the other, and checks that both end with the
# same word.
#   bench/engine/pair.sh [DIVERE_CLI]    (default: build-rel/src/cli/divere-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../../build-rel/src/cli/divere-cli}"
programs="$here/programs"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# seconds FILE COMMAND...: runs the command once with its output in FILE and
# prints the wall-clock seconds it took (a step limit's exit status is fine).
seconds() {
  local file=$1 start=$EPOCHREALTIME
  shift
  "$@" > "$file" 2> "$file.err" || [ $? -eq 3 ]
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'
}

repeat() { python3 -c "import sys; print(sys.argv[1] * int(sys.argv[2]), end='')" "$1" "$2"; }

# name program word max-steps (0: no limit)
pair() {
  local name=$1 program=$programs/$2.txt word=$3 steps=$4
  local c p
  c=$(seconds "$tmp/cli" "$cli" run "$program" --word "$word" --max-steps "$steps" --quiet)
  p=$(seconds "$tmp/py" python3 "$here/nma.py" "$program" "$word" "$steps")
  cmp -s "$tmp/cli" "$tmp/py" || { echo "$name: the final words differ" >&2; exit 1; }
  printf '%-34s %10.3f s %10.3f s %8.1fx\n' "$name" "$c" "$p" "$(awk -v p="$p" -v c="$c" 'BEGIN { print p / c }')"
}

countdown_word="$(python3 -c "print(format(250000, '021b') + '-')")"
printf '%-34s %12s %12s %9s\n' workload divere-cli nma.py ratio
pair "binary countdown (22 letters)" countdown "$countdown_word" 0
pair "100 rows, 94 never apply (262,000)" hundred "$countdown_word" 262000
pair "reversal, 1,000 letters (2,000)" reverse "$(repeat baa 333)b" 2000
pair "reversal, 100,000 letters (5,000)" reverse "$(repeat baa 33333)b" 5000
pair "ab -> ba on a^20000 b" pair "$(repeat a 20000)b" 0
pair "doubling a^8192 to 16,384 letters" double "$(repeat a 8192)" 0
pair "unary multiplication 100 x 100" multiply "$(repeat a 100)*$(repeat a 100)" 0
