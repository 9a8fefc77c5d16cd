#!/usr/bin/env bash
# Times the Duplicate Finder screen against its engine alone: the scan of a generated tree through
# the screen (worker thread, poll, result tree, categories) and dupsearch on the same tree, then
# the removal of COUNT ticked copies with the longest interface stall and the interface thread's
# busy time (the removal's length itself follows the file system's unlinks).
#
# usage: bench/dupscreen/run.sh [FILES] [RUNS] [COUNT]   (defaults: 100000 files, 3 runs, 10000)
# Environment: BUILD_DIR (default: build).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-100000}
runs=${2:-3}
count=${3:-10000}
build=${BUILD_DIR:-$top/build}
for p in dupscreen dupsearch dupgen; do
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
