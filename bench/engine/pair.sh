#!/usr/bin/env bash
# Times divere-cli against the plain script interpreter nma.py on the same
# programs and words, one after the other, and checks that both end with the
# same word. Times are processor seconds: the first ratio sets the
# interpreter's run alone against the whole divere-cli process, the second
# against divere-cli less its start-up.
#   bench/engine/pair.sh [DIVERE_CLI]    (default: build-rel/src/cli/divere-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../../build-rel/src/cli/divere-cli}"
programs="$here/programs"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# seconds FILE COMMAND...: runs the command once with its output in FILE and
# prints the processor seconds (user and system) it took; a step limit's
# exit status is fine.
seconds() {
  local file=$1 TIMEFORMAT='%U %S'
  shift
  { time "$@" > "$file" 2> "$file.err" || [ $? -eq 3 ]; } 2> "$file.time"
  awk '{ print $1 + $2 }' "$file.time"
}

repeat() { python3 -c "import sys; print(sys.argv[1] * int(sys.argv[2]), end='')" "$1" "$2"; }

# divere-cli's start-up: the least of five runs of one step.
cli_start=1
for _ in 1 2 3 4 5; do
  t=$(seconds "$tmp/cli" "$cli" run "$programs/pair.txt" --word ab --quiet)
  cli_start=$(awk -v a="$cli_start" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
done

# name program word max-steps (0: no limit)
pair() {
  local name=$1 program=$programs/$2.txt word=$3 steps=$4
  local c p r
  c=$(seconds "$tmp/cli" "$cli" run "$program" --word "$word" --max-steps "$steps" --quiet)
  p=$(seconds "$tmp/py" python3 "$here/nma.py" "$program" "$word" "$steps")
  r=$(awk '/^seconds:/ { print $2 }' "$tmp/py.err")
  cmp -s "$tmp/cli" "$tmp/py" || { echo "$name: the final words differ" >&2; exit 1; }
  awk -v n="$name" -v c="$c" -v p="$p" -v r="$r" -v s="$cli_start" 'BEGIN {
    net = c - s; if (net < 0.001) net = 0.001
    printf "%-36s %9.3f s %9.3f s %9.3f s %7.1fx %9.3f s %7.0fx\n", n, c, p, r, r / (c > 0.001 ? c : 0.001), net, r / net }'
}

countdown_word="$(python3 -c "print(format(250000, '021b') + '-')")"
printf '%-36s %11s %11s %11s %8s %11s %8s\n' workload divere-cli nma.py "nma run" ratio "cli run" ratio
pair "binary countdown (22 letters)" countdown "$countdown_word" 0
pair "100 rows, 94 never apply (262,000)" hundred "$countdown_word" 262000
pair "reversal, 1,000 letters (2,000)" reverse "$(repeat baa 333)b" 2000
pair "reversal, 100,000 letters (5,000)" reverse "$(repeat baa 33333)b" 5000
pair "ab -> ba on a^20000 b" pair "$(repeat a 20000)b" 0
pair "doubling a^8192 to 16,384 letters" double "$(repeat a 8192)" 0
pair "unary multiplication 100 x 100" multiply "$(repeat a 100)*$(repeat a 100)" 0
echo "Processor seconds. divere-cli, nma.py: the whole processes. nma run: the interpreter's"
echo "own run, without Python's start-up. cli run: divere-cli less its start-up ($cli_start s,"
echo "a run of one step), at least 0.001 s; the clock counts in milliseconds."
