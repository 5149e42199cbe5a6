#!/bin/bash
# The photo memory as a user meets it, driven by real X input (xdotool):
# 20 JPEGs of 4000 x 3000 (`convert -seed N -size 4000x3000 plasma:
# -quality 90`, N = 1..20) on the first page of a three-page project, each
# alone in a full-width row; Xvfb at the given density with openbox; the
# program (build/bin/loomstead) started with that project on a fresh home,
# its window moved to 0,0 and sized to the screen's width by its height less
# 40 (1920 x 1040 at 96 DPI, 3840 x 2080 at 192); one second after its
# title names the project, 150 wheel clicks down over the canvas, one every
# 50 ms, 3 s, 150 up, 3 s; then Ctrl+O, the plain project's path typed in
# the dialog, Enter; 8 s after the title names it, the program's resident
# size (VmRSS), its peak (VmHWM) and its proportional set size (Pss), the
# same of its picture helpers (summed over those running), and of the
# program and its helpers together. Against a fresh start with the plain project, its
# window placed the same way, 8 s after its title shows. Runs alternate,
# the fresh start first in odd runs.
#   bench/photo-recipe.sh [build folder] [dpi: 96 or 192] [runs]
# PHOTO_RECIPE_KEEP=<dir> keeps (and reuses) the photos and projects there;
# PHOTO_RECIPE_CLICKS=<n> turns the wheel n clicks each way (150).
set -u
build=$(cd "${1:-build}" && pwd)
dpi=${2:-96}
runs=${3:-3}
clicks=${PHOTO_RECIPE_CLICKS:-150}
scale=$((dpi / 96))
sw=$((1920 * scale)); sh=$((1080 * scale)); wh=$((1040 * scale))
work=${PHOTO_RECIPE_KEEP:-$(mktemp -d /tmp/lp-recipe-XXXXXX)}
mkdir -p "$work/photos"

for n in $(seq 1 20); do
  [ -s "$work/photos/$n.jpg" ] || convert -seed "$n" -size 4000x3000 plasma: -quality 90 "$work/photos/$n.jpg"
done

# The projects, made and saved by the program itself.
make_project() {
  [ -s "$1.wvxp" ] && return 0
  local home; home=$(mktemp -d /tmp/lp-recipe-home-XXXXXX)
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen LOOMSTEAD_BENCH_REPORT="$home/report" \
    LOOMSTEAD_LIBRARY_DIR="$build/bin/library" \
    LOOMSTEAD_BENCH_MAKE="$1" LOOMSTEAD_BENCH_PAGES=3 "${@:2}" "$build/bench/LoomsteadOpenSign" >/dev/null 2>&1
  rm -rf "$home"
  [ -s "$1.wvxp" ]
}
files=""
for n in $(seq 1 20); do files="$files${files:+:}$work/photos/$n.jpg"; done
make_project "$work/photos-project" LOOMSTEAD_BENCH_PHOTO_FILES="$files" || { echo "no photo project"; exit 1; }
make_project "$work/plain" LOOMSTEAD_BENCH_PHOTOS=0 || { echo "no plain project"; exit 1; }

# Xvfb picks a free display itself and tells its number once it listens;
# one that lost its display to another server starting at the same moment
# ends, and another is started.
for attempt in 1 2 3 4 5; do
  Xvfb -displayfd 3 -screen 0 "${sw}x${sh}x24" -dpi "$dpi" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 600); do
    { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; } && break
    sleep 0.05
  done
  export DISPLAY=:$(tr -d '\n' <"$work/display" 2>/dev/null)
  [ -s "$work/display" ] && xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "no X server answers on $DISPLAY"; kill $xvfb; exit 2; }
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 2
trap 'kill $wm $xvfb 2>/dev/null' EXIT

# Waits for a window whose title holds $1; prints its id.
title_window() {
  for _ in $(seq 1 1800); do
    local id; id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

kb() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
pss() { awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null; }
mb() { awk -v k="${1:-0}" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Figures of the program $1 and of its picture helpers (its child
# processes), in MB: the program's rss, peak and pss; the helpers' (their
# sums: helpers, their count); and the program and its helpers together
# (total_rss, total_peak: the program's peak and each helper's, total_pss).
figures() {
  local hpss=0 hrss=0 hpeak=0 count=0 child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    # A helper that ended meanwhile counts nothing.
    local p r h
    p=$(pss "$child"); r=$(kb "$child" VmRSS); h=$(kb "$child" VmHWM)
    [ -n "$r" ] || continue
    hpss=$((hpss + ${p:-0})); hrss=$((hrss + ${r:-0})); hpeak=$((hpeak + ${h:-0})); count=$((count + 1))
  done
  local rss peak own
  rss=$(kb "$1" VmRSS); peak=$(kb "$1" VmHWM); own=$(pss "$1")
  echo "rss=$(mb "$rss") peak=$(mb "$peak") pss=$(mb "$own") helpers=$count helpers_rss=$(mb $hrss)" \
    "helpers_peak=$(mb $hpeak) helpers_pss=$(mb $hpss) total_rss=$(mb $((${rss:-0} + hrss)))" \
    "total_peak=$(mb $((${peak:-0} + hpeak))) total_pss=$(mb $((${own:-0} + hpss)))"
}

# Starts the program on a fresh home with project $1; sets pid and home.
start() {
  home=$(mktemp -d /tmp/lp-recipe-home-XXXXXX)
  mkdir -m 700 "$home/run"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" QT_FONT_DPI="$dpi" \
    "$build/bin/loomstead" "$1" >"$home/out.log" 2>&1 &
  pid=$!
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
}

place() {
  xdotool windowmove "$1" 0 0
  xdotool windowsize "$1" "$sw" "$wh"
}

photos_then_plain() {
  start "$work/photos-project.wvxp"
  local w; w=$(title_window "photos-project") || { echo "photos: no title"; stop; return 1; }
  place "$w"
  sleep 1
  # Over the canvas: the middle of the window's width, half its height.
  xdotool mousemove --sync $((sw / 2)) $((wh / 2))
  if [ "$clicks" -gt 0 ]; then
    xdotool click --repeat "$clicks" --delay 50 5
    sleep 3
    xdotool click --repeat "$clicks" --delay 50 4
    sleep 3
  fi
  local scrolled; scrolled=$(figures "$pid")
  xdotool windowactivate --sync "$w" key ctrl+o
  local dialog; dialog=$(title_window "Open") || { echo "no open dialog"; stop; return 1; }
  sleep 0.5
  xdotool type --delay 20 "$work/plain.wvxp"
  xdotool key Return
  title_window "plain" >/dev/null || { echo "plain: no title"; stop; return 1; }
  sleep 8
  echo "after: $(figures "$pid") (at the scroll's end: $scrolled)"
  stop
}

plain_alone() {
  start "$work/plain.wvxp"
  local w; w=$(title_window "plain") || { echo "alone: no title"; stop; return 1; }
  place "$w"
  sleep 8
  echo "alone: $(figures "$pid")"
  stop
}

echo "== $dpi DPI, screen ${sw}x${sh}, window ${sw}x${wh}; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then plain_alone; photos_then_plain; else photos_then_plain; plain_alone; fi
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "${PHOTO_RECIPE_KEEP:-}" ] || rm -rf "$work"
