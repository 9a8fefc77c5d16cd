#!/usr/bin/env bash
# Compares dupsearch (the Duplicate Finder's engine) with fdupes, jdupes, rdfind and rmlint on one
# generated tree: checks that all of them find the same groups, then times each against dupsearch
# in rounds: every round runs dupsearch and each peer once, dupsearch first in odd rounds and last
# in even ones. Warm: the tree's pages cached, as after a first search. Cold (as root): the tree
# lies on an ext4 loop volume of the benchmark's own, unmounted and mounted again before every run;
# as another mount namespace may keep the volume's cache alive through that, every file's pages are
# dropped first (posix_fadvise) and a sample is checked with mincore afterwards: a round whose tree
# is still cached fails. The loop device presents itself as the disk
# under its image does (rotational above all: rmlint reads it to choose between its spinning-disk
# path, an fsync and a FIEMAP per file, and its plain one), and the output says what it presents.
# A peer that is not installed is skipped with the reason; a run that fails (its status) fails the
# benchmark. Prints each round with its peak memory, then one line of ratios dupsearch ÷ peer
# (below 1.0: dupsearch is faster):
#   ratios warm_fdupes=MIN/MEDIAN/MAX … cold_fdupes=… …
#
# usage: bench/dupsearch/run.sh [FILES] [ROUNDS]     (defaults: 100000 files, 5 rounds)
# Environment: BUILD_DIR (default: build); TMPDIR, the folder for the scratch files and the
# volume's image (default /var/tmp; on a disk for the cold runs).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/common/rounds.sh"
files=${1:-100000}
rounds=${2:-5}
build=${BUILD_DIR:-$top/build}
dupsearch=$build/bench/dupsearch
dupgen=$build/bench/dupgen
makecold=$build/bench/makecold
[ -x "$dupsearch" ] && [ -x "$dupgen" ] && [ -x "$makecold" ] || { echo "build first: scripts/build $build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

tools=()
for t in fdupes jdupes rdfind rmlint; do
  if command -v "$t" >/dev/null; then tools+=("$t"); else ratios_skip "$t" "$t is not installed"; fi
done

work=$(scratch_dir dupbench)
mnt=$work/volume
dev=""
cleanup() {
  if [ -n "$dev" ]; then mountpoint -q "$mnt" && umount "$mnt"; losetup -d "$dev" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
out=$work/out
mkdir "$out"
cold=0
if [ "$(id -u)" -ne 0 ]; then
  echo "(not root: no volume of our own to remount, so the cold runs are left out)"
elif ! on_disk "$work"; then
  echo "($work lies on no disk: the cold runs are left out; give TMPDIR a folder on a disk)"
else
  # Room for the tree (about 20 KiB a file on average, blocks and folders included) and slack.
  fallocate -l "$((files / 32 + 256))M" "$work/image"
  mkfs.ext4 -q -F -m 0 -E lazy_itable_init=0,lazy_journal_init=0 "$work/image"
  dev=$(losetup --find --show --direct-io=on "$work/image")
  loop_as_disk "$dev" "$work/image"
  mount "$dev" "$mnt"
  cold=1
fi
tree=$mnt/tree
echo "generating $files files in $tree"
"$dupgen" "$tree" "$files" 1 >/dev/null

# clocked CMD...: runs CMD under GNU time, its wall seconds into $out/wall and its peak KB into
# $out/time.
clocked() {
  local s e status=0
  s=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$out/time" "$@" || status=$?
  e=$(date +%s%N)
  awk -v a="$s" -v b="$e" 'BEGIN { printf "%.4f", (b - a) / 1e9 }' >"$out/wall"
  return $status
}

# run TOOL OUTFILE: runs the tool, clocked, and leaves its plain group list in OUTFILE.
run_tool() {
  case $1 in
    dupsearch) clocked "$dupsearch" "$tree" >"$2" 2>/dev/null ;;
    fdupes) clocked fdupes -q -r "$tree" >"$2" ;;
    jdupes) clocked jdupes -q -r "$tree" >"$2" ;;
    rdfind)
      (cd "$out" && clocked rdfind -outputname "$out/rdfind.results" "$tree" >/dev/null) || return
      # "DUPTYPE id depth size device inode priority name": a group shares |id|.
      grep -v '^#' "$out/rdfind.results" |
        awk '{ id = $2 < 0 ? -$2 : $2; for (i = 0; i < 7; i++) sub(/^[^ ]+ /, ""); print id "\t" $0 }' | sort -t'	' -k1,1n -s |
        awk -F'\t' '$1 != prev { if (NR > 1) print ""; prev = $1 } { print $2 } END { if (NR) print "" }' >"$2" ;;
    rmlint) (cd "$out" && clocked rmlint -T df -o fdupes:"$2" "$tree" >/dev/null 2>&1) ;;
  esac
}

# Groups as sorted, tab-joined lines, sorted: equal files mean equal groups.
canon() {
  awk 'BEGIN { g = 1 } /^$/ { g++; next } { print g "\t" $0 }' "$1" | sort -t'	' -k1,1n -k2,2 |
    awk -F'\t' '{ if ($1 != g) { if (s != "") print s; g = $1; s = $2 } else s = s "\t" $2 } END { if (s != "") print s }' |
    sort
}

echo "checking that every tool finds the same groups"
run_tool dupsearch "$out/dupsearch.txt" || failed "dupsearch ended with status $?"
canon "$out/dupsearch.txt" >"$out/dupsearch.canon"
groups=$(wc -l <"$out/dupsearch.canon")
paths=$(grep -c . "$out/dupsearch.txt" || true)
same=1
for t in "${tools[@]}"; do
  run_tool "$t" "$out/$t.txt" || failed "$t ended with status $?"
  canon "$out/$t.txt" >"$out/$t.canon"
  if cmp -s "$out/dupsearch.canon" "$out/$t.canon"; then
    echo "  $t: same $groups groups"
  else
    echo "  $t: DIFFERENT groups ($(wc -l <"$out/$t.canon") against $groups)"
    same=0
  fi
done
echo "tree: $files files, $(du -sh "$tree" | cut -f1), $paths of them in $groups groups"

# timed MODE TOOL: one run, its seconds and peak KB left in secs[TOOL] and mem[TOOL]; a cold run
# first drops the tree's pages and remounts the volume, and fails when a sample is still cached. A
# run that fails ends the benchmark.
timed() {
  if [ "$1" = cold ]; then
    "$makecold" drop "$tree" "$out/sample" || failed "cold round $r: cannot drop the tree's pages"
    { umount "$mnt" && mount "$dev" "$mnt"; } || failed "cannot mount the volume again"
    "$makecold" check "$out/sample" || failed "cold round $r: $2 would start with the tree cached"
  fi
  run_tool "$2" "$out/$2.txt" || failed "$1 round $r: $2 ended with status $?"
  secs[$2]=$(cat "$out/wall")
  mem[$2]=$(cat "$out/time")
  positive "${secs[$2]}" || failed "$1 round $r: $2 gave no time"
}

modes=(warm)
[ "$cold" -eq 1 ] && modes+=(cold)
for mode in "${modes[@]}"; do
  declare -A ratios=()
  for ((r = 1; r <= rounds; r++)); do
    order=(dupsearch "${tools[@]}")
    ((r % 2)) || order=("${tools[@]}" dupsearch)
    declare -A secs=() mem=()
    for t in "${order[@]}"; do timed "$mode" "$t"; done
    line="$mode round $r ($( ((r % 2)) && echo dupsearch first || echo dupsearch last)): dupsearch ${secs[dupsearch]} s ${mem[dupsearch]} KB"
    for t in "${tools[@]}"; do
      ratios[$t]+="$(ratio "${secs[dupsearch]}" "${secs[$t]}") "
      line+="; $t ${secs[$t]} s ${mem[$t]} KB"
    done
    echo "$line"
    unset secs mem
  done
  # shellcheck disable=SC2086
  for t in "${tools[@]}"; do ratios_add "${mode}_$t" ${ratios[$t]}; done
  unset ratios
done
[ $same -eq 1 ] || { echo "the tools disagree on the groups" >&2; exit 1; }
ratios_print
