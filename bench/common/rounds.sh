# Sourced by the benchmark scripts: one way of timing a command, of alternating the order of ours
# and a peer within rounds, and of summing the rounds up in a ratios line.

# seconds CMD...: runs CMD with its output discarded and prints its wall time in seconds; the
# command's failure ends the benchmark.
seconds() {
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  e=$(date +%s%N)
  awk -v a="$s" -v b="$e" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

# ratio A B: A ÷ B, four decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

# spread RATIO...: "MIN/MEDIAN/MAX", two decimals.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    med = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.2f/%.2f/%.2f", a[1], med, a[NR] }'
}

# interleave KEY ROUNDS OURS PEER: OURS and PEER name shell functions that run one measurement and
# print its seconds (a function PREPARE_<KEY>, when defined, makes each round's fresh data first).
# Prints each round and leaves the rounds' ratios (ours ÷ peer) in the array RATIOS.
interleave() {
  local key=$1 rounds=$2 ours=$3 peer=$4 r a b first
  RATIOS=()
  for ((r = 1; r <= rounds; r++)); do
    if declare -F "prepare_$key" >/dev/null; then "prepare_$key" "$r"; fi
    if ((r % 2)); then first=$ours; a=$("$ours") || return 1; b=$("$peer") || return 1
    else first=$peer; b=$("$peer") || return 1; a=$("$ours") || return 1; fi
    RATIOS+=("$(ratio "$a" "$b")")
    printf '%s round %d (%s first): %s %s s  %s %s s  ratio %.2f\n' "$key" "$r" "$first" "$ours" "$a" "$peer" "$b" \
      "${RATIOS[-1]}"
  done
}

# The ratios line, built up key by key: ratios_add KEY RATIO...; ratios_skip KEY REASON; ratios_print
# (exit status 77 when nothing was measured, for the tests' skip).
RATIOS_LINE=""
ratios_add() {
  local key=$1
  shift
  if [ $# -gt 0 ]; then RATIOS_LINE+=" $key=$(spread "$@")"; fi
}
ratios_skip() { echo "skipped $1: $2"; }
ratios_print() {
  if [ -z "$RATIOS_LINE" ]; then echo "no peer to measure against"; return 77; fi
  echo "ratios$RATIOS_LINE"
}
