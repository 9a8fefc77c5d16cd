#!/usr/bin/env bash
# Times the Duplicate Finder screen against its engine alone: the scan of a generated tree through
# the screen (worker thread, poll, result tree, categories) and dupsearch on the same tree, then
# the removal of COUNT ticked copies with the longest interface stall and the interface thread's
# busy time, and the real removal through the screen (dupremove: every check made right before
# each removal, the byte comparison with the kept copy included) against find -delete of the
# same number of files.
#
# usage: bench/dupscreen/run.sh [FILES] [RUNS] [COUNT]   (defaults: 100000 files, 3 runs, 10000)
# Environment: BUILD_DIR (default: build).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-100000}
runs=${2:-3}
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

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
screen_t=() engine_t=()
for ((i = 0; i < runs; i++)); do
  s=$(date +%s.%N)
  "$build/bench/dupsearch" "$work/tree" >/dev/null 2>&1
  e=$(date +%s.%N)
  engine_t+=("$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.3f", b - a }')")
  screen_t+=("$("$build/bench/dupscreen" scan "$work/tree" 2>/dev/null | tail -1)")
done
es=$(printf '%s\n' "${engine_t[@]}" | median)
ss=$(printf '%s\n' "${screen_t[@]}" | median)
echo "scan of $files files (median of $runs): dupsearch ${es} s, screen ${ss} s, ratio $(awk -v a="$ss" -v b="$es" 'BEGIN { printf "%.2f", a / b }') (limit 1.20)"
"$build/bench/dupscreen" remove "$work/pairs" "$count" 2>/dev/null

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
[ "$removed" -eq "$count" ]
