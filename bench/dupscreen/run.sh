#!/usr/bin/env bash
# Times the Duplicate Finder screen against its engine alone: from the click on Scan (the folder
# chosen) to the results shown, against dupsearch (the engine's command line: a process of its
# own, start and output included) on the same tree, in rounds, the order alternating; the screen's
# fixed pause between the loaded result and its display is named apart, as the scan less that
# pause. Then the removal of COUNT ticked copies with the longest interface stall and the
# interface thread's busy time, and the real removal through the screen (dupremove: every check
# made right before each removal, the byte comparison with the kept copy included) against
# find -delete of the same number of files. The last line (screen ÷ dupsearch):
#   ratios scan=MIN/MEDIAN/MAX scan_less_pause=MIN/MEDIAN/MAX
#
# usage: bench/dupscreen/run.sh [FILES] [ROUNDS] [COUNT]   (defaults: 100000 files, 5 rounds, 10000)
# Environment: BUILD_DIR (default: build).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/common/rounds.sh"
files=${1:-100000}
rounds=${2:-5}
count=${3:-10000}
build=${BUILD_DIR:-$top/build}
for p in dupscreen dupsearch dupgen dupremove; do
  [ -x "$build/bench/$p" ] || { echo "build first: cmake --build $build --target $p" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/dupscreen.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "generating $files files"
"$build/bench/dupgen" "$work/tree" "$files" 1 >/dev/null
"$build/bench/dupsearch" "$work/tree" >/dev/null 2>&1  # warm the cache alike for both

# The screen's two figures: the click to the results shown (printed) and to the result loaded
# (kept for the pause).
screen() {
  local shown ready
  read -r shown ready < <(QT_QPA_PLATFORM=offscreen "$build/bench/dupscreen" scan "$work/tree" 2>/dev/null)
  [ -n "${ready:-}" ] || { echo "the screen showed no result" >&2; return 1; }
  echo "$shown $ready" >>"$work/screen.times"
  echo "$shown"
}
dupsearch() { seconds "$build/bench/dupsearch" "$work/tree"; }
: >"$work/screen.times"
interleave scan "$rounds" screen dupsearch
scan=("${RATIOS[@]}")
less=()
r=0
while read -r shown ready; do
  pause=$(awk -v a="$shown" -v b="$ready" 'BEGIN { printf "%.3f", a - b }')
  less+=("$(awk -v s="$shown" -v p="$pause" -v q="${scan[$r]}" 'BEGIN { printf "%.4f", (s > 0 ? q * (s - p) / s : 0) }')")
  echo "scan round $((r + 1)): the screen's fixed pause $pause s"
  r=$((r + 1))
done <"$work/screen.times"
ratios_add scan "${scan[@]}"
ratios_add scan_less_pause "${less[@]}"
"$build/bench/dupscreen" remove "$work/pairs" "$count" 2>/dev/null ||
  echo "(the interface stalled for longer than 50 ms during the removal)"

# The real removal: dupremove ticks the b/*.copy half of COUNT pairs, waits for a line, removes.
"$build/bench/dupscreen" pairs "$work/real" "$count" 2>/dev/null
mkfifo "$work/go"
"$build/bench/dupremove" "$work/real" .copy <"$work/go" >"$work/out" 2>/dev/null &
remover=$!
exec 3>"$work/go"
until [ "$(grep -c '^ticked ' "$work/out" || true)" -ge "$count" ]; do
  kill -0 "$remover" 2>/dev/null || { echo "dupremove ended early" >&2; exit 1; }
  sleep 0.1
done
s=$(date +%s.%N)
echo go >&3
exec 3>&-
wait "$remover"
e=$(date +%s.%N)
removed=$(grep -c '^removed ' "$work/out" || true)
real_t=$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.3f", b - a }')

"$build/bench/dupscreen" pairs "$work/plain" "$count" 2>/dev/null
sync
s=$(date +%s.%N)
find "$work/plain/b" -name '*.copy' -delete
e=$(date +%s.%N)
plain_t=$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.3f", b - a }')
echo "real removal of $count ticked copies through the screen: ${real_t} s ($removed removed); find -delete of as many files: ${plain_t} s; ratio $(awk -v a="$real_t" -v b="$plain_t" 'BEGIN { printf "%.1f", a / b }')"
[ "$removed" -eq "$count" ] || { echo "only $removed of $count ticked copies were removed" >&2; exit 1; }
ratios_print
