#!/usr/bin/env bash
# Times two commands as whole processes in interleaved pairs (A, B, A, B, ...),
# so both meet the same load, and prints each side's median and the ratio of
# the medians, A over B. Wall time from bash's clock around each run; one
# untimed run of each first, so both start from the page cache.
#
#   interleaved-pairs.sh RUNS NAME_A COMMAND_A NAME_B COMMAND_B
#
# Each COMMAND is one shell command line (run with eval, its output
# discarded). Run it under `taskset -c 0,1` to pin both sides to two processors.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: interleaved-pairs.sh RUNS NAME_A COMMAND_A NAME_B COMMAND_B" >&2; exit 2; }
runs=$1 nameA=$2 commandA=$3 nameB=$4 commandB=$5

# Milliseconds one run of the command takes; fails when the command does.
timed() {
  local start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; return 1; }
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

timed "$commandA" >/dev/null
timed "$commandB" >/dev/null
a=() b=()
for ((run = 0; run < runs; ++run)); do
  a+=("$(timed "$commandA")")
  b+=("$(timed "$commandB")")
done
medianA=$(printf '%s\n' "${a[@]}" | median)
medianB=$(printf '%s\n' "${b[@]}" | median)
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s–%s", lo, hi }'; }
printf '%-44s median %9.2f ms (%s)\n' "$nameA" "$medianA" "$(range "${a[@]}")"
printf '%-44s median %9.2f ms (%s)\n' "$nameB" "$medianB" "$(range "${b[@]}")"
awk -v a="$medianA" -v b="$medianB" -v n="$runs" -v na="$nameA" -v nb="$nameB" \
  'BEGIN { printf "ratio %s / %s: %.3f (medians of %d interleaved pairs)\n", na, nb, a / b, n }'
