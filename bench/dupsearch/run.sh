#!/usr/bin/env bash
# Compares dupsearch (the Duplicate Finder's engine) with fdupes, jdupes, rdfind and rmlint on one
# generated tree: checks that all of them find the same groups, then prints wall time and peak
# memory with a warm cache and with a dropped cache, and the ratios tool / dupsearch (above 1 means
# dupsearch is faster or leaner).
#
# usage: bench/dupsearch/run.sh [FILES] [RUNS]     (defaults: 100000 files, 3 runs per case)
# Environment: BUILD_DIR (default: build), WORK (a folder for the tree; default: a fresh temporary
# folder, removed at the end). Dropping the cache needs root; without it only warm runs are made.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-100000}
runs=${2:-3}
build=${BUILD_DIR:-$top/build}
dupsearch=$build/bench/dupsearch
dupgen=$build/bench/dupgen
[ -x "$dupsearch" ] && [ -x "$dupgen" ] || { echo "build first: scripts/build $build" >&2; exit 1; }

tools=(fdupes jdupes rdfind rmlint)
missing=()
for t in "${tools[@]}"; do command -v "$t" >/dev/null || missing+=("$t"); done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "missing: ${missing[*]} (run as root to install them)" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/dupbench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
tree=$work/tree
out=$work/out
mkdir -p "$out"
if [ ! -f "$work/tree.$files" ]; then
  rm -rf "$tree" "$work"/tree.*
  echo "generating $files files in $tree"
  "$dupgen" "$tree" "$files" 1
  touch "$work/tree.$files"
fi

can_drop=0
if [ "$(id -u)" -eq 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then can_drop=1; fi

# run TOOL OUTFILE: runs the tool alone under GNU time (wall seconds and peak KB into $out/time)
# and leaves its plain group list in OUTFILE.
run_tool() {
  local timed=(/usr/bin/time -f "%e %M" -o "$out/time")
  case $1 in
    dupsearch) "${timed[@]}" "$dupsearch" "$tree" >"$2" 2>/dev/null ;;
    fdupes) "${timed[@]}" fdupes -q -r "$tree" >"$2" ;;
    jdupes) "${timed[@]}" jdupes -q -r "$tree" >"$2" || true ;;
    rdfind)
      (cd "$out" && "${timed[@]}" rdfind -outputname "$out/rdfind.results" "$tree" >/dev/null)
      # "DUPTYPE id depth size device inode priority name": a group shares |id|.
      grep -v '^#' "$out/rdfind.results" |
        awk '{ id = $2 < 0 ? -$2 : $2; for (i = 0; i < 7; i++) sub(/^[^ ]+ /, ""); print id "\t" $0 }' | sort -t'	' -k1,1n -s |
        awk -F'\t' '$1 != prev { if (NR > 1) print ""; prev = $1 } { print $2 } END { if (NR) print "" }' >"$2" ;;
    rmlint) (cd "$out" && "${timed[@]}" rmlint -T df -o fdupes:"$2" "$tree" >/dev/null 2>&1) ;;
  esac
}

# Groups as sorted, tab-joined lines, sorted: equal files mean equal groups.
canon() {
  awk 'BEGIN { g = 1 } /^$/ { g++; next } { print g "\t" $0 }' "$1" | sort -t'	' -k1,1n -k2,2 |
    awk -F'\t' '{ if ($1 != g) { if (s != "") print s; g = $1; s = $2 } else s = s "\t" $2 } END { if (s != "") print s }' |
    sort
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "checking that every tool finds the same groups"
run_tool dupsearch "$out/dupsearch.txt"
canon "$out/dupsearch.txt" >"$out/dupsearch.canon"
groups=$(wc -l <"$out/dupsearch.canon")
paths=$(grep -c . "$out/dupsearch.txt" || true)
same=1
for t in "${tools[@]}"; do
  run_tool "$t" "$out/$t.txt"
  canon "$out/$t.txt" >"$out/$t.canon"
  if cmp -s "$out/dupsearch.canon" "$out/$t.canon"; then
    echo "  $t: same $groups groups"
  else
    echo "  $t: DIFFERENT groups ($(wc -l <"$out/$t.canon") against $groups)"
    same=0
  fi
done
echo "tree: $files files, $(du -sh "$tree" | cut -f1), $paths of them in $groups groups"

modes=(warm)
[ $can_drop -eq 1 ] && modes+=(cold)
all=(dupsearch "${tools[@]}")
for mode in "${modes[@]}"; do
  # The tools take turns in every round, so that a slow spell of the machine hits them alike.
  declare -A times=() mems=()
  for ((i = 0; i < runs; i++)); do
    for t in "${all[@]}"; do
      if [ "$mode" = cold ]; then sync && echo 3 >/proc/sys/vm/drop_caches; else run_tool "$t" "$out/$t.txt"; fi
      run_tool "$t" "$out/$t.txt"
      read -r tt tm <"$out/time"
      times[$t]+="$tt "
      mems[$t]+="$tm "
    done
  done
  echo
  echo "== $mode cache (median of $runs runs)"
  printf '%-10s %9s %10s %12s %12s\n' tool "time s" "peak KB" "time ratio" "memory ratio"
  ds_t=$(printf '%s\n' ${times[dupsearch]} | median)
  ds_m=$(printf '%s\n' ${mems[dupsearch]} | median)
  for t in "${all[@]}"; do
    tt=$(printf '%s\n' ${times[$t]} | median)
    tm=$(printf '%s\n' ${mems[$t]} | median)
    printf '%-10s %9s %10s %12s %12s\n' "$t" "$tt" "$tm" \
      "$(awk -v a="$tt" -v b="$ds_t" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
      "$(awk -v a="$tm" -v b="$ds_m" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  done
  unset times mems
done
[ $can_drop -eq 1 ] || echo "(not root: the dropped-cache runs were left out)"
[ $same -eq 1 ] || { echo "the tools disagree on the groups" >&2; exit 1; }
