# Sourced by the benchmark scripts: one way of timing a command, of alternating the order of ours
# and a peer within rounds, and of summing the rounds up in a ratios line. A round that fails (a
# command's failure, a side that gives no time or none above zero) fails the benchmark with its
# reason: it never reads as a win.

# scratch_dir NAME: a fresh folder for the benchmark's scratch files under TMPDIR (default
# /var/tmp, on the disk); its path is printed.
scratch_dir() { mktemp -d "${TMPDIR:-/var/tmp}/$1.XXXXXX"; }

# on_disk DIR: true when DIR's file system lies on a block device (not tmpfs or overlay), where a
# loop image or a flushed write reaches a disk.
on_disk() { [ "$(stat -c %Hd "$1")" != 0 ]; }

# loop_as_disk DEVICE IMAGE: gives the loop device the queue settings of the disk under its image
# (rotational, which rmlint reads to choose its path; read_ahead_kb; the scheduler; max_sectors_kb as
# far as the loop device takes it) and prints what it now presents and what still differs.
loop_as_disk() {
  local loop q src dq name want most note differs=""
  loop=$(basename "$1")
  q=/sys/block/$loop/queue
  src=$(readlink -f "/sys/dev/block/$(stat -c '%Hd:%Ld' "$2")")
  [ -e "$src/partition" ] && src=$(dirname "$src")
  if [ ! -d "$src/queue" ]; then
    echo "$loop: the image lies on no disk of its own; the device keeps its own settings (rotational=$(cat "$q/rotational"))"
    return
  fi
  dq=$src/queue
  name=$(basename "$src")
  echo "$(cat "$dq/rotational")" 2>/dev/null >"$q/rotational" || true
  echo "$(cat "$dq/read_ahead_kb")" 2>/dev/null >"$q/read_ahead_kb" || true
  sed -n 's/.*\[\(.*\)\].*/\1/p' "$dq/scheduler" 2>/dev/null >"$q/scheduler" || true
  want=$(cat "$dq/max_sectors_kb")
  most=$(cat "$q/max_hw_sectors_kb")
  echo "$((want > most ? most : want))" 2>/dev/null >"$q/max_sectors_kb" || true
  note="$loop presented as $name: rotational=$(cat "$q/rotational") read_ahead_kb=$(cat "$q/read_ahead_kb")"
  note+=" scheduler=$(sed -n 's/.*\[\(.*\)\].*/\1/p' "$q/scheduler") max_sectors_kb=$(cat "$q/max_sectors_kb")"
  [ "$(cat "$q/rotational")" = "$(cat "$dq/rotational")" ] ||
    differs+="; rotational stays $(cat "$q/rotational") against $name's $(cat "$dq/rotational"): a peer that reads it (rmlint) takes another path than on $name"
  [ "$(cat "$q/max_sectors_kb")" = "$want" ] || differs+="; max_sectors_kb $name: $want, more than the loop device takes"
  echo "$note$differs"
}

# seconds CMD...: runs CMD with its output discarded and prints its wall time in seconds; the
# command's failure ends the benchmark.
seconds() {
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  e=$(date +%s%N)
  awk -v a="$s" -v b="$e" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

# positive X: true when X is a number above zero.
positive() { awk -v x="$1" 'BEGIN { exit !(x ~ /^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$/ && x + 0 > 0) }'; }

# ratio A B: A ÷ B, four decimals; fails when either is not a time above zero.
ratio() {
  positive "$1" && positive "$2" || { echo "no ratio of '$1' to '$2': a side gave no time" >&2; return 1; }
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'
}

# spread RATIO...: "MIN/MEDIAN/MAX", two decimals.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    med = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.2f/%.2f/%.2f", a[1], med, a[NR] }'
}

# failed REASON: ends the benchmark (the script, from any function not in a subshell) with the reason.
failed() {
  echo "benchmark failed: $*" >&2
  exit 1
}

# interleave KEY ROUNDS OURS PEER: OURS and PEER name shell functions that run one measurement and
# print its seconds (a function PREPARE_<KEY>, when defined, makes each round's fresh data first).
# Prints each round and leaves the rounds' ratios (ours ÷ peer) in the array RATIOS.
interleave() {
  local key=$1 rounds=$2 ours=$3 peer=$4 r a b first
  RATIOS=()
  for ((r = 1; r <= rounds; r++)); do
    if declare -F "prepare_$key" >/dev/null; then "prepare_$key" "$r"; fi
    if ((r % 2)); then first=$ours; a=$("$ours") || failed "$key round $r: $ours"; b=$("$peer") || failed "$key round $r: $peer"
    else first=$peer; b=$("$peer") || failed "$key round $r: $peer"; a=$("$ours") || failed "$key round $r: $ours"; fi
    positive "$a" || failed "$key round $r: $ours gave no time ('$a')"
    positive "$b" || failed "$key round $r: $peer gave no time ('$b')"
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
