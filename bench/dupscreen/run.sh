#!/usr/bin/env bash
# Times the Duplicate Finder screen against its engine alone: from the click on Scan (the folder
# chosen) to the results shown, against dupsearch (the engine's command line: a process of its
# own, start and output included) on the same tree, in rounds, the order alternating; the screen's
# fixed pause between the loaded result and its display is named apart, as the scan less that
# pause. Then the removal of COUNT ticked copies with the longest interface stall and the
# interface thread's busy time, and the real removal through the screen (dupremove: every check
# made right before each removal, the byte comparison with the kept copy included) against
# find -delete of the same number of files, in rounds of their own (ROUNDS, at least 3). The last
# line (screen ÷ dupsearch, screen's removal ÷ find -delete):
#   ratios scan=MIN/MEDIAN/MAX scan_less_pause=MIN/MEDIAN/MAX remove=MIN/MEDIAN/MAX
#
# usage: bench/dupscreen/run.sh [FILES] [ROUNDS] [COUNT]   (defaults: 100000 files, 5 rounds, 10000)
# Environment: BUILD_DIR (default: build); TMPDIR, the folder for the scratch files (default
# /var/tmp).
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
work=$(scratch_dir dupscreen)
trap 'rm -rf "$work"' EXIT
echo "generating $files files"
"$build/bench/dupgen" "$work/tree" "$files" 1 >/dev/null
"$build/bench/dupsearch" "$work/tree" >/dev/null 2>&1  # warm the cache alike for both

# The screen's two figures: the click to the results shown (printed) and to the result loaded
# (kept for the pause).
screen() {
  local shown="" ready="" status=0
  QT_QPA_PLATFORM=offscreen "$build/bench/dupscreen" scan "$work/tree" >"$work/scan.out" 2>/dev/null || status=$?
  [ "$status" -eq 0 ] || { echo "dupscreen scan ended with status $status" >&2; return 1; }
  read -r shown ready <"$work/scan.out" || true
  [ -n "$ready" ] || { echo "the screen showed no result" >&2; return 1; }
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
  less+=("$(awk -v s="$shown" -v p="$pause" -v q="${scan[$r]}" 'BEGIN { printf "%.4f", q * (s - p) / s }')")
  positive "${less[-1]}" || failed "scan round $((r + 1)): the screen's pause ($pause s) took its whole time ($shown s)"
  echo "scan round $((r + 1)): the screen's fixed pause $pause s"
  r=$((r + 1))
done <"$work/screen.times"
ratios_add scan "${scan[@]}"
ratios_add scan_less_pause "${less[@]}"
status=0
"$build/bench/dupscreen" remove "$work/pairs" "$count" 2>/dev/null || status=$?
case $status in
  0) ;;
  1) echo "(the interface stalled for longer than 50 ms during the removal)" ;;
  *) failed "the removal through the screen failed (status $status)" ;;
esac

# The real removal against find -delete, in rounds of their own (at least 3), the order
# alternating: each round makes fresh pairs for each side; each side starts after a sync of the
# file system and is timed up to the next, so that both pay for their unlinks reaching the disk.
# Ours is dupremove: it searches the pairs (not timed), ticks the b/*.copy half, waits for a line
# on standard input and removes them through the screen.
prepare_remove() {
  rm -rf "$work/real" "$work/plain"
  "$build/bench/dupscreen" pairs "$work/real" "$count" 2>/dev/null || failed "cannot make the pairs"
  "$build/bench/dupscreen" pairs "$work/plain" "$count" 2>/dev/null || failed "cannot make the pairs"
}
now() { date +%s%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
screen_removal() {
  local remover s t removed status=0
  rm -f "$work/go"
  mkfifo "$work/go"
  "$build/bench/dupremove" "$work/real" .copy <"$work/go" >"$work/out" 2>/dev/null &
  remover=$!
  exec 3>"$work/go"
  until [ "$(grep -c '^ticked ' "$work/out" || true)" -ge "$count" ]; do
    kill -0 "$remover" 2>/dev/null || { exec 3>&-; echo "dupremove ended before it ticked $count copies" >&2; return 1; }
    sleep 0.1
  done
  sync -f "$work"
  s=$(now)
  echo go >&3
  exec 3>&-
  wait "$remover" || status=$?
  sync -f "$work"
  t=$(since "$s")
  [ "$status" -eq 0 ] || { echo "dupremove ended with status $status" >&2; return 1; }
  removed=$(grep -c '^removed ' "$work/out" || true)
  [ "$removed" -eq "$count" ] || { echo "only $removed of $count ticked copies were removed" >&2; return 1; }
  echo "$t"
}
find_delete() {
  local s t left
  sync -f "$work"
  s=$(now)
  find "$work/plain/b" -name '*.copy' -delete || { echo "find -delete failed" >&2; return 1; }
  sync -f "$work"
  t=$(since "$s")
  left=$(find "$work/plain/b" -name '*.copy' | wc -l)
  [ "$left" -eq 0 ] || { echo "find -delete left $left copies" >&2; return 1; }
  echo "$t"
}
echo "real removal of $count ticked copies through the screen against find -delete of as many files"
interleave remove "$((rounds < 3 ? 3 : rounds))" screen_removal find_delete
ratios_add remove "${RATIOS[@]}"
ratios_print
