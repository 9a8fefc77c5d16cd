#!/usr/bin/env bash
# Times the Duplicate Finder screen against its engine alone: from the click on Scan (the folder
# chosen) to the results shown, against dupsearch (the engine's command line: a process of its
# own, start and output included) on the same tree, in rounds, the order alternating; the screen's
# fixed pause between the loaded result and its display is named apart, as the scan less that
# pause. Then the removal of COUNT ticked copies with the longest interface stall and the
# interface thread's busy time, and the real removal through the screen (dupremove: every check
# made right before each removal, the byte comparison with the kept copy included) against
# find -delete of the same number of files, in rounds of their own (ROUNDS, at least 3), on a loop
# volume of their own (root is needed for it; its mount lies in a mount namespace of this script
# only, so nothing stays mounted should the script be stopped). The last line (screen ÷ dupsearch,
# screen's removal ÷ find -delete):
#   ratios scan=MIN/MEDIAN/MAX scan_less_pause=MIN/MEDIAN/MAX remove=MIN/MEDIAN/MAX
#
# usage: bench/dupscreen/run.sh [FILES] [ROUNDS] [COUNT]   (defaults: 100000 files, 5 rounds, 10000)
# Environment: BUILD_DIR (default: build); TMPDIR, the folder for the scratch files (default
# /var/tmp).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# The removal's volume is mounted in a mount namespace of this script's own.
if [ -z "${DUPSCREEN_OWN_MOUNTS:-}" ]; then
  DUPSCREEN_OWN_MOUNTS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi
source "$top/bench/common/rounds.sh"
files=${1:-100000}
rounds=${2:-5}
count=${3:-10000}
build=${BUILD_DIR:-$top/build}
for p in dupscreen dupsearch dupgen dupremove; do
  [ -x "$build/bench/$p" ] || { echo "build first: cmake --build $build --target $p" >&2; exit 1; }
done
work=$(scratch_dir dupscreen)
trap 'umount "$work/vol" 2>/dev/null || true; rm -rf "$work"' EXIT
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
# alternating, on a volume of their own: an ext4 image on the scratch folder's disk, read and
# written directly, whose loop device presents that disk's queue settings. Each round makes fresh
# pairs for each side and flushes the volume before each side starts; neither clock holds a sync
# (a sync of a file system other programs write to would time their writes too). Ours is
# dupremove: it searches the pairs (not timed), ticks the b/*.copy half, waits for a line on
# standard input and removes them through the screen.
on_disk "$work" || failed "$work lies on no disk (tmpfs?): give a folder on a disk with TMPDIR"
# Room for four files of one block each per pair (both sides' pairs) and the journal.
vol_mib=$((64 + count * 4 * 4096 * 3 / 2 / 1048576))
fallocate -l "${vol_mib}M" "$work/vol.img" || failed "cannot allocate the volume's image"
mkfs.ext4 -q -F -m 0 -N $((count * 4 + 4096)) -E lazy_itable_init=0,lazy_journal_init=0 "$work/vol.img" ||
  failed "mkfs.ext4 failed"
loop=$(losetup -f --show --direct-io=on "$work/vol.img") || failed "no free loop device"
loop_as_disk "$loop" "$work/vol.img"
mkdir "$work/vol"
mount "$loop" "$work/vol" || { losetup -d "$loop"; failed "cannot mount the volume"; }
# Detached once unmounted, also when this script's namespace goes away.
losetup -d "$loop"
vol=$work/vol
prepare_remove() {
  rm -rf "$vol/real" "$vol/plain"
  "$build/bench/dupscreen" pairs "$vol/real" "$count" 2>/dev/null || failed "cannot make the pairs"
  "$build/bench/dupscreen" pairs "$vol/plain" "$count" 2>/dev/null || failed "cannot make the pairs"
  sync -f "$vol"
}
now() { date +%s%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
screen_removal() {
  local remover s t removed status=0
  rm -f "$work/go"
  mkfifo "$work/go"
  "$build/bench/dupremove" "$vol/real" .copy <"$work/go" >"$work/out" 2>/dev/null &
  remover=$!
  exec 3>"$work/go"
  until [ "$(grep -c '^ticked ' "$work/out" || true)" -ge "$count" ]; do
    kill -0 "$remover" 2>/dev/null || { exec 3>&-; echo "dupremove ended before it ticked $count copies" >&2; return 1; }
    sleep 0.1
  done
  sync -f "$vol"
  s=$(now)
  echo go >&3
  exec 3>&-
  wait "$remover" || status=$?
  t=$(since "$s")
  [ "$status" -eq 0 ] || { echo "dupremove ended with status $status" >&2; return 1; }
  removed=$(grep -c '^removed ' "$work/out" || true)
  [ "$removed" -eq "$count" ] || { echo "only $removed of $count ticked copies were removed" >&2; return 1; }
  echo "$t"
}
find_delete() {
  local s t left
  sync -f "$vol"
  s=$(now)
  find "$vol/plain/b" -name '*.copy' -delete || { echo "find -delete failed" >&2; return 1; }
  t=$(since "$s")
  left=$(find "$vol/plain/b" -name '*.copy' | wc -l)
  [ "$left" -eq 0 ] || { echo "find -delete left $left copies" >&2; return 1; }
  echo "$t"
}
echo "real removal of $count ticked copies through the screen against find -delete of as many files"
interleave remove "$((rounds < 3 ? 3 : rounds))" screen_removal find_delete
ratios_add remove "${RATIOS[@]}"
ratios_print
