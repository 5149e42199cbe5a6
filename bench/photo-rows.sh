#!/bin/sh
# The photo rows of EditorPageBench at 96 and 192 DPI, each under Xvfb on a
# screen of that density's size (1920 x 1080 and 3840 x 2160, depth 24),
# and at 192 DPI on a 1920 x 1080 screen too (a small screen at 200 %):
# the open of a 20-photo page, the click to the 17-photo page, a scroll
# through it, and the peak memory with 20 photos (each side in a process of
# its own). The load average is printed before and after each run.
#   bench/photo-rows.sh [build folder] [more benchmark options]
# With PHOTO_ROWS_OTHER=<other build> each row of the build is paired with
# the same row of the other build instead, in turns, PHOTO_ROWS_RUNS runs a
# side (3), through bench/pair-builds.sh (the program's side of each row:
# ours_ms, the scroll's ours_frame_ms, the memory's peak_mb of the editor).
set -u
build=${1:-build}
[ $# -gt 0 ] && shift
bench="$build/bench/EditorPageBench"
run() {
  dpi=$1; screen=$2; filter=$3; shift 3
  echo "== $filter at $dpi DPI, screen $screen; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  xvfb-run -a -s "-screen 0 $screen" env QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" \
    "$bench" --benchmark_filter="$filter" "$@"
  echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
}
pair() {
  PAIR_DPI=$1 PAIR_SCREEN=$2 sh "$(dirname "$0")/pair-builds.sh" "$build" "$PHOTO_ROWS_OTHER" \
    "${PHOTO_ROWS_RUNS:-3}" "$3" "$4"
}
for setup in ${PHOTO_ROWS_SETUPS:-96:1920x1080x24 192:3840x2160x24 192:1920x1080x24}; do
  dpi=${setup%%:*}; screen=${setup#*:}
  if [ -n "${PHOTO_ROWS_OTHER:-}" ]; then
    pair "$dpi" "$screen" 'BM_PhotosOpen/1/' ours_ms
    pair "$dpi" "$screen" 'BM_PhotosInWindow/0/' ours_ms
    pair "$dpi" "$screen" 'BM_PhotosInWindow/1/' ours_ms
    pair "$dpi" "$screen" 'BM_PhotosScroll' ours_frame_ms
    pair "$dpi" "$screen" 'BM_PhotosMemory/0/' peak_mb
    continue
  fi
  run "$dpi" "$screen" 'BM_Photos(Open/1|InWindow|Scroll)' "$@"
  run "$dpi" "$screen" 'BM_PhotosMemory/0/' "$@"
  run "$dpi" "$screen" 'BM_PhotosMemory/1/' "$@"
done
