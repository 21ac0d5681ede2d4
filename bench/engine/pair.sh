#!/usr/bin/env bash
# Times divere-cli against the plain compiled loop (plain_loop.cpp: every row
# searched with std::string::find from the top at every step) on every
# workload of engine_bench, and the bench/engine/programs ones against the
# plain script interpreter nma.py too; checks that all end with the same word.
# Times are processor seconds (user and system) of whole processes, the least
# of REPS interleaved runs (default 3); memory is the peak resident size.
#   bench/engine/pair.sh [BUILD]    (default: build-rel)
# Then the growth of a word at its front over 10^5 and 10^6 steps, and the
# peak memory of a run on a 64 MiB word with and without the loop check.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build-rel}"
cli="$build/src/cli/divere-cli"
plain="$build/bench/engine/plain_loop"
reps="${REPS:-3}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/engine/engine_bench" --write-workloads "$tmp"

# measure FILE COMMAND...: runs the command once with its output in FILE and
# prints the processor seconds it took and its peak resident KiB; the exit
# status of a step limit (3) or a loop found (5) is fine.
measure() {
  local file=$1
  shift
  local status=0
  /usr/bin/time -f '%U %S %M' -o "$file.time" "$@" > "$file" 2> "$file.err" || status=$?
  case $status in
    0 | 3 | 5) ;;
    *) echo "failed: $*" >&2; cat "$file.err" >&2; exit 1 ;;
  esac
  awk 'END { print $1 + $2, $3 }' "$file.time"  # after a note of the exit status
}
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

printf '%-24s %10s %10s %8s %9s %9s %9s\n' workload divere-cli plain "plain/cli" "cli MiB" "plain MiB" nma.py
while read -r name steps plainSteps; do
  c="" p="" py="-" cm=0 pm=0
  for ((i = 0; i < reps; i++)); do
    read -r t m < <(measure "$tmp/cli" "$cli" run "$tmp/$name.nma" --max-steps "$steps" --quiet)
    c=$(least "$c" "$t"); cm=$m
    read -r t m < <(measure "$tmp/plain" "$plain" "$tmp/$name.txt" "@$tmp/$name.word" "$plainSteps")
    p=$(least "$p" "$t"); pm=$m
  done
  # The words are compared after the same number of steps.
  if [ "$steps" != "$plainSteps" ]; then
    measure "$tmp/cli" "$cli" run "$tmp/$name.nma" --max-steps "$plainSteps" --quiet > /dev/null
  fi
  cmp -s "$tmp/cli" "$tmp/plain" || { echo "$name: the final words differ" >&2; exit 1; }
  case $name in
    countdown | hundred_rows | reverse_* | pair_in_uniform_word | double_to_16384 | multiply_100x100)
      measure "$tmp/py" python3 "$here/nma.py" "$tmp/$name.txt" "$(cat "$tmp/$name.word")" "$plainSteps" > /dev/null
      cmp -s "$tmp/py" "$tmp/plain" || { echo "$name: nma.py's word differs" >&2; exit 1; }
      py=$(awk '{ printf "%.3f s", $1 + $2 }' "$tmp/py.time") ;;
  esac
  note=""
  [ "$steps" != "$plainSteps" ] && note="  (plain, nma.py: $plainSteps steps of $([ "$steps" = 0 ] && echo "the whole run" || echo "$steps"))"
  awk -v n="$name" -v c="$c" -v p="$p" -v cm="$cm" -v pm="$pm" -v py="$py" -v note="$note" 'BEGIN {
    printf "%-24s %8.3f s %8.3f s %7.1fx %9.1f %9.1f %9s%s\n", n, c, p, p / (c > 0.001 ? c : 0.001), cm / 1024, pm / 1024, py, note }'
done < "$tmp/list"
echo "Processor seconds of whole processes (the clock counts in milliseconds), the least of $reps runs;"
echo "plain/cli above 1 means divere-cli took less. Peak resident memory of the last run."

# The growth of a word at its front: 10^6 steps against 10^5.
echo
for name in grow_front grow_aa; do
  a="" b=""
  for ((i = 0; i < reps; i++)); do
    read -r t _ < <(measure "$tmp/cli" "$cli" run "$tmp/${name}_100000.nma" --max-steps 100000 --quiet); a=$(least "$a" "$t")
    read -r t _ < <(measure "$tmp/cli" "$cli" run "$tmp/${name}_1000000.nma" --max-steps 1000000 --quiet); b=$(least "$b" "$t")
  done
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN {
    printf "%-12s 10^5 steps %7.3f s, 10^6 steps %7.3f s (%.1fx)\n", n, a, b, b / (a > 0.001 ? a : 0.001) }'
done

# A 64 MiB word, whose last letter "a" -> "b", "b" -> "a" swap for ever: the
# loop check finds the repeat at the second step.
python3 - "$tmp" <<'PY'
import struct, sys
word = b"x" * (64 * 1024 * 1024 - 1) + b"a"
rows = b"a\tb\t\r\nb\ta\t\r\n"
def block(b): return struct.pack("<i", len(b)) + b
open(sys.argv[1] + "/huge.nma", "wb").write(block(b"") + block(word + b"\r\n") + block(rows))
PY
echo
for check in "" --no-loop-check; do
  read -r t m < <(measure "$tmp/cli" "$cli" run "$tmp/huge.nma" --max-steps 10 --quiet $check)
  awk -v c="${check:-with the loop check}" -v t="$t" -v m="$m" 'BEGIN {
    printf "64 MiB word, %-20s %7.3f s, peak %6.1f MiB\n", c, t, m / 1024 }'
done
