#!/bin/bash
# The real program (<build>/bin/loomstead) of two builds, paired in turns:
# each side a fresh process on a fresh home (HOME and the XDG folders), its
# own build's picture helper, under Xvfb (1920 x 1080, depth 24) with
# openbox, which maximizes the program's window (1920 x 1080, no frame).
# The end of what the user waits for is the last X damage in the program's
# window before a quiet spell (bench/damage/LastDamage.c; damage narrower
# or lower than 3 px, a caret's blink, is not counted). For a page the
# quiet counts only once the window's title names the opened project and
# the window has been drawn anew (one damage of half the window or more):
# on a busy machine the open draws nothing for seconds before that.
#
# Rows (each pair: ours, then the other; the next pair the other first):
#   start     the cold start, no file (the first start on a new home: Get
#             Started shows over the window), to the editor ready: the
#             window's last damage; the PSS of the program and its helpers
#             (its child processes) at that quiet (idle)
#   photos17  after the start (Get Started closed with Escape, the window's
#             damage quiet for 2 s), File > Open (Ctrl+O, the path typed,
#             Enter) of a project whose first page shows 17 photos of 4000 x
#             3000 in three columns, the first with a nested row (the
#             program's noise photos), from the Enter to the window's last
#             damage; the PSS after it
#   network50 the same for a page of 50 pictures on the network, each as
#             wide as its column (rows of four), served by the HTTP stand-in
#             (tests/servers/http_standin.py) on 127.0.0.1: PNGs of the
#             Adwaita icon theme (512 x 512) and the JPEGs of the installed
#             documentation
#   small200  the same for a page of 200 small inline pictures (data:
#             addresses, rows of four at their size): the GIFs and JPEGs of
#             the installed documentation up to 60 kB, then the icon theme's
#             PNGs of 64 x 64, 96 x 96 and 48 x 48
#   svg30     the same for a page of 30 SVG drawings at their size (rows of
#             four): gvim.svg (vim-common), 25 tablet layouts (libwacom-common)
#             and 4 icons (adwaita-icon-theme), files the page names by
#             their file: addresses (the program stores no SVG in a project)
#   <row>x2, <row>x3
#             any page row (and start) at 2x and 3x: the program's view
#             zoom follows the logical DPI (QT_FONT_DPI=192 and 288; the
#             window stays 1920 x 1080), so the same page shows fewer
#             pictures, each drawn with more device pixels
#   svg30bare, svg30x2bare, svg30x3bare
#             the page of svg30, svg30x2 and svg30x3 in our program against a bare
#             QtWebKit view drawing the same drawings itself
#             (bench/BareWebView --on-return: a window of its own, maximized
#             by openbox; the Return key loads the page at the program's
#             zoom, the logical DPI over 96, its rows of four laid out as
#             the program's canvas lays them out at that density, measured
#             by LoomsteadOpenSign's LOOMSTEAD_BENCH_CANVAS first: the
#             canvas's width, its page's body margins and its grid's gutter,
#             so that each column is as wide on both sides, inside a box of
#             the canvas's height that hides the rest, so that as many
#             drawings are in the window); from the Return to the window's
#             last damage on both sides ("other" is the bare view here)
#   startanchor
#             the cold start against the editor anchor: StartupBench's
#             BM_ColdStart (21 pairs of the program's own main() and
#             bench/EditorAnchor, to the first paint that shows the page)
#             of each build, under xvfb-run on 1920 x 1080 at 96 DPI; its
#             ratio is program / anchor, for ours and for the other build
# Both sides' picture helpers run at nice 5 (a wrapper starts each build's
# helper under "nice -n 5"; a build that sets its helpers' priority itself
# sets the same). The display is the one Xvfb chose as free (-displayfd),
# checked to answer before anything runs on it.
# Every figure is a median of the pairs; each row prints each pair (wall
# time to the last damage and the CPU time of the program and its helpers
# from /proc/<pid>/stat up to that damage), the min / median / max of the
# pairs' ratios (ours / other) for both ("the start and the page
# together": the wall times of both added, and the CPU of the program and
# its helpers from its start to the page's last damage, so that what runs
# between the start's end and the open, such as helpers warmed once the
# editor is ready, is counted), the PSS (program and helpers)
# at idle and after the page, and the load before and after. For a page of
# SVGs each side also says when the program wrote its last drawing to
# scaled/ (last_drawing_ms, from the Enter): one written so late that its
# swap could have come after the watch ended (within a second of the
# quiet's end) would be a sharp swap the end did not see (the row says
# so); one written earlier with no damage after it was for a picture
# outside the window. At the end the whole table is printed again, one line a row.
#
#   bench/program-rows.sh --after <build> --before <build> [--runs N] [--rows "row..."]
#   bench/program-rows.sh <our build> <other build> <runs> [rows...]
# "ours" is --after, "other" --before; runs: pairs a row (5). Rows default
# to all but start (every page row gives the start and the idle PSS of its
# own runs too). PROGRAM_ROWS_QUIET=<ms> the quiet spell (6000);
# PROGRAM_ROWS_KEEP=<dir> keeps (and reuses) the pictures and projects
# there; PROGRAM_ROWS_PERF=1 records the program and its helpers with
# perf (perf record -g) from the Enter to the page's end into
# <dir>/<row>-program-<side>-<time>.perf (the figures then count perf's
# cost too: for profiles only); PROGRAM_ROWS_LOG=1 keeps each side's damage log there too, with a
# shot of the screen at the page's end and the list of its scaled/ files. Needs
# Xvfb, xvfb-run, openbox, xdotool, our build's bench/LastDamage
# (libxdamage-dev), bench/LoomsteadOpenSign (which makes the projects) and
# bench/BareWebView, and each build's bench/StartupBench for startanchor.
set -u
usage() { echo "usage: $0 --after <build> --before <build> [--runs N] [--rows \"row...\"]" >&2; exit 2; }
after=; before=; runs=5; rows=
if [ "${1:-}" != "${1#--}" ]; then
  while [ $# -gt 0 ]; do
    case $1 in
      --after) after=${2:-}; shift 2 ;;
      --before) before=${2:-}; shift 2 ;;
      --runs) runs=${2:-}; shift 2 ;;
      --rows) rows=${2:-}; shift 2 ;;
      *) usage ;;
    esac
  done
else
  [ $# -ge 3 ] || usage
  after=$1; before=$2; runs=$3; shift 3; rows=$*
fi
[ -n "$after" ] && [ -n "$before" ] && [ "$runs" -gt 0 ] 2>/dev/null || usage
ours=$(cd "$after" && pwd) || exit 2
other=$(cd "$before" && pwd) || exit 2
rows=${rows:-startanchor photos17 photos17x2 photos17x3 network50 network50x2 network50x3 small200 small200x2
  small200x3 svg30 svg30x2 svg30x3 svg30bare svg30x2bare svg30x3bare}
quiet=${PROGRAM_ROWS_QUIET:-6000}
export PROGRAM_ROWS_QUIET=$quiet
source_dir=$(cd "$(dirname "$0")/.." && pwd)
damage=$ours/bench/LastDamage
for tool in "$damage" "$ours/bench/LoomsteadOpenSign" "$ours/bench/BareWebView" "$ours/bin/loomstead" \
  "$other/bin/loomstead"; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
# The value of the field name=value $1 in the line $2.
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
work=${PROGRAM_ROWS_KEEP:-$(mktemp -d /tmp/lp-program-rows-XXXXXX)}
mkdir -p "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work/ours-build" "$work/other-build"
  [ -n "${PROGRAM_ROWS_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Each build's program, picture helper and library copied once: a build
# rebuilt while the rows run changes nothing here.
for name in ours other; do
  from=${!name}
  rm -rf "$work/$name-build"
  mkdir -p "$work/$name-build"
  cp -a "$from/bin" "$work/$name-build/bin" || exit 2
  [ -s "$work/$name-build/bin/loomstead" ] && [ -s "$work/$name-build/bin/loomstead-picture" ] ||
    { echo "$from/bin holds no whole program (a build running?)" >&2; exit 2; }
  [ -d "$work/$name-build/bin/library/editor" ] ||
    { echo "$from/bin/library holds no editor (its library targets were not built)" >&2; exit 2; }
  echo "$name: $from ($(git -C "$from/.." log -1 --format=%h 2>/dev/null || echo '?'))"
done
cp "$ours/bench/BareWebView" "$work/ours-build/bin/BareWebView" || exit 2

# --- pictures from the installed packages, and the projects ------------

# The first n lines of the named lists of files (sorted, deduplicated).
first() { local n=$1; shift; cat "$@" | awk 'NF && !seen[$0]++' | head -n "$n"; }
owners() { xargs -r dpkg -S 2>/dev/null | cut -d: -f1 | sort -u | tr '\n' ' '; }

find /usr/share/doc /usr/share/qt5 -type f \( -iname '*.gif' -o -iname '*.jpg' \) -size -60k 2>/dev/null | sort \
  >"$work/doc-pictures"
find /usr/share/icons/Adwaita/64x64 /usr/share/icons/Adwaita/96x96 /usr/share/icons/Adwaita/48x48 -name '*.png' \
  2>/dev/null | sort >"$work/small-icons"
find /usr/share/icons/Adwaita/512x512 -name '*.png' 2>/dev/null | sort >"$work/large-icons"
find /usr/share/doc /usr/share/qt5 -type f -iname '*.jpg' 2>/dev/null | sort >"$work/doc-jpegs"
{
  ls /usr/share/icons/hicolor/scalable/apps/gvim.svg 2>/dev/null
  find /usr/share/libwacom/layouts -name '*.svg' 2>/dev/null | sort | head -n 25
  find /usr/share/icons/Adwaita/scalable -name '*.svg' 2>/dev/null | sort | head -n 4
} >"$work/svgs"

first 200 "$work/doc-pictures" "$work/small-icons" >"$work/small200.list"
first 50 "$work/doc-jpegs" "$work/large-icons" >"$work/network50.list"
for list in small200.list:200 network50.list:50 svgs:30; do
  have=$(wc -l <"$work/${list%%:*}")
  [ "$have" -ge "${list#*:}" ] || { echo "only $have pictures for ${list%%:*}" >&2; exit 2; }
done

# The pictures' packages, said once.
echo "pictures: small200 from $(owners <"$work/small200.list")"
echo "pictures: network50 from $(owners <"$work/network50.list")"
echo "pictures: svg30 from $(owners <"$work/svgs")"

# The HTTP stand-in serving the network pictures.
mkdir -p "$work/net"
i=0
while read -r f; do cp "$f" "$work/net/p$i.${f##*.}"; i=$((i + 1)); done <"$work/network50.list"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$source_dir/tests/servers/http_standin.py" --port "$port" --root "$work/net" --log "$work/net.log" >/dev/null 2>&1 &
pids+=($!)

# A page's html: rows of four columns of the <img> tags read, one a line.
rows_of_four() {
  python3 -c '
import sys
tags = [t for t in sys.stdin.read().split("\n") if t]
rows = ""
for i in range(0, len(tags), 4):
    rows += "<div class=\"qs-row\">" + "".join("<div class=\"qs-col qs-span-3\">%s</div>" % t for t in tags[i:i + 4]) + "</div>"
print("<div class=\"qs-container\">%s</div>" % rows)
'
}

# The 17 photos' page: {{0}} to {{16}}, as the editor page benchmark lays them.
photos17_html() {
  python3 <<'PY'
img = lambda n: '<img src="{{%d}}" alt="" style="width:100%%">' % n
col = lambda span, body: '<div class="qs-col qs-span-%d">%s</div>' % (span, body)
nested = '<div class="qs-row">' + col(6, img(5) + img(6)) + col(6, img(7) + img(8)) + '</div>'
c1 = "".join(img(n) for n in range(5)) + nested
c2 = "".join(img(n) for n in range(9, 13))
c3 = "".join(img(n) for n in range(13, 17))
print('<div class="qs-container"><div class="qs-row">' + col(4, c1) + col(4, c2) + col(4, c3) + '</div></div>')
PY
}

# Makes project <name> with our build's LoomsteadOpenSign: its first page
# the html file <name>.html, three pages in all; more settings as NAME=VALUE.
make_project() {
  local name=$1; shift
  [ -s "$work/$name.wvxp" ] && return 0
  local home; home=$(mktemp -d "$work/make-XXXXXX")
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    QT_QPA_PLATFORM=offscreen LOOMSTEAD_BENCH_REPORT="$home/report" LOOMSTEAD_LIBRARY_DIR="$ours/bin/library" \
    LOOMSTEAD_BENCH_MAKE="$work/$name" LOOMSTEAD_BENCH_PAGES=3 LOOMSTEAD_BENCH_PAGE_HTML="$work/$name.html" "$@" \
    "$ours/bench/LoomsteadOpenSign" >"$home/log" 2>&1
  rm -rf "$home"
  [ -s "$work/$name.wvxp" ] || { echo "project $name was not made" >&2; exit 2; }
}

# A row's page (its name without a scale, x2 or x3, and without "bare").
page_of() { local p=${1%bare}; p=${p%x2}; echo "${p%x3}"; }
# The logical DPI a row runs at: 96, 192 for x2, 288 for x3.
dpi_of() { case ${1%bare} in *x2) echo 192 ;; *x3) echo 288 ;; *) echo 96 ;; esac; }
# Whether a row of page $1 is asked for.
needs() { local r; for r in $rows; do [ "$(page_of "$r")" = "$1" ] && return 0; done; return 1; }
if needs photos17; then
  photos17_html >"$work/photos17.html"
  make_project photos17 LOOMSTEAD_BENCH_PHOTOS=17
fi
if needs network50; then
  i=0
  while read -r f; do
    echo "<img src=\"http://127.0.0.1:$port/file/p$i.${f##*.}\" alt=\"\" style=\"width:100%\">"
    i=$((i + 1))
  done <"$work/network50.list" | rows_of_four >"$work/network50.html"
  rm -f "$work/network50.wvxp"
  make_project network50
fi
if needs small200; then
  while read -r f; do
    case "${f,,}" in *.gif) type=gif ;; *.jpg) type=jpeg ;; *) type=png ;; esac
    echo "<img src=\"data:image/$type;base64,$(base64 -w0 "$f")\" alt=\"\">"
  done <"$work/small200.list" | rows_of_four >"$work/small200.html"
  make_project small200
fi
if needs svg30; then
  # The drawings as files the page names by their addresses (the program
  # keeps no SVG in the project's pictures).
  mkdir -p "$work/svg"
  i=0
  while read -r f; do
    cp "$f" "$work/svg/$i.svg"
    echo "<img src=\"file://$work/svg/$i.svg\" alt=\"\">"
    i=$((i + 1))
  done <"$work/svgs" | rows_of_four >"$work/svg30.html"
  make_project svg30
fi

# --- the display --------------------------------------------------------

# Xvfb picks a free display itself and tells its number once it listens;
# one that lost its display to another server starting at the same moment
# ends, and another is started.
for attempt in 1 2 3 4 5; do
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 600); do
    { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; } && break
    sleep 0.05
  done
  export DISPLAY=:$(tr -d '\n' <"$work/display")
  [ -s "$work/display" ] && xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
done
pids+=("$xvfb")
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "no X server answers on $DISPLAY" >&2; exit 2; }
# openbox as installed, each normal window maximized without a frame.
python3 - "$work/openbox.xml" <<'PY'
import sys
rc = open("/etc/xdg/openbox/rc.xml").read()
rule = ('<applications>\n<application type="normal"><decor>no</decor><maximized>yes</maximized>'
        '<position force="yes"><x>0</x><y>0</y></position></application>\n')
open(sys.argv[1], "w").write(rc.replace("<applications>", rule, 1))
PY
openbox --config-file "$work/openbox.xml" --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 2

# Each build's picture helper is started at nice 5 (the program before
# f930cad's ran them at 0, ours sets 5 itself, which this leaves as it is):
# both sides' helpers share the machine alike.
for name in ours other; do
  printf '#!/bin/sh\nexec nice -n 5 "%s" "$@"\n' "$work/$name-build/bin/loomstead-picture" \
    >"$work/$name-build/bin/picture-helper-nice5"
  chmod +x "$work/$name-build/bin/picture-helper-nice5"
done

# The bare view's pages: the same rows laid out as the program's canvas
# lays them out in the maximized window at that density (its width, its
# page's body margins, its grid's gutter), in a box of the canvas's height
# that hides the rest, so that the same drawings are in the window on both
# sides (LoomsteadOpenSign's LOOMSTEAD_BENCH_CANVAS measures them).
bare_page() {
  local page=$1 base=$2 dpi=$3 home layout
  home=$(mktemp -d "$work/canvas-XXXXXX")
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    QT_FONT_DPI="$dpi" LOOMSTEAD_BENCH_REPORT="$home/report" LOOMSTEAD_LIBRARY_DIR="$ours/bin/library" \
    LOOMSTEAD_PICTURE_HELPER="$work/ours-build/bin/loomstead-picture" \
    LOOMSTEAD_BENCH_CANVAS="$work/$base.wvxp" "$ours/bench/LoomsteadOpenSign" >"$home/log" 2>&1
  layout=$(tail -1 "$home/report" 2>/dev/null)
  rm -rf "$home"
  [ -n "$(field canvas_width "$layout")" ] || { echo "the canvas was not measured at $dpi DPI" >&2; exit 2; }
  echo "bare page $page at $dpi DPI as the canvas lays it out: $layout"
  local margin half
  margin=$(field body_margin "$layout" | awk -F, '{ printf "%spx %spx %spx %spx", $1, $2, $3, $4 }')
  half=$(awk -v g="$(field gutter "$layout")" 'BEGIN { print g / 2 }')
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8">'
    echo "<link rel=\"stylesheet\" href=\"file://$work/ours-build/bin/library/editor/layout/framework/quernstone/css/essentials.css\">"
    echo '<style>'
    echo "html, body { overflow: hidden; } body { margin: $margin; }"
    echo ".ls-window { width: $(field canvas_width "$layout")px; height: $(field canvas_height "$layout")px; overflow: hidden; }"
    echo ".qs-container { box-sizing: border-box; width: 100%; margin: 0; padding: 0 ${half}px; }"
    echo ".qs-row { margin: 0 -${half}px; } .qs-row:before, .qs-row:after { content: \"\"; display: table; }"
    echo '.qs-row:after { clear: both; }'
    echo ".qs-col { position: relative; float: left; box-sizing: border-box; min-height: 1px; padding: 0 ${half}px; }"
    echo '.qs-span-3 { width: 25%; }'
    echo '</style></head><body><div class="ls-window">'
    cat "$work/$base.html"
    echo '</div></body></html>'
  } >"$work/$page.html"
}
for row in $rows; do
  case $row in *bare) bare_page "$row" "$(page_of "$row")" "$(dpi_of "$row")" ;; esac
done

# --- one side -----------------------------------------------------------

# The PSS (kB) of a process and its child processes.
tree_pss() {
  local total=0 p
  for p in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    total=$((total + $(awk '$1 == "Pss:" { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# Waits for a window whose title holds $1; prints its id.
title_window() {
  local id
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# The newest drawing the program wrote to a scaled/ folder under $1 after
# the file $2 was touched, in ms after that; -1 when none.
last_drawing_ms() {
  local newest
  newest=$(find "$1" -path '*/scaled/*' -type f -newer "$2" -printf '%T@\n' 2>/dev/null | sort -n | tail -1)
  [ -n "$newest" ] || { echo -1; return; }
  python3 -c "import os, sys; print(round((float(sys.argv[1]) - os.stat(sys.argv[2]).st_mtime) * 1000))" \
    "$newest" "$2"
}

# One side of a row: build $1, row $2, density $3, what runs $4 (program,
# or bare: our build's bare view of the row's page). Prints one line of
# figures: start_ms start_cpu idle_pss [page_ms page_cpu page_pss
# last_drawing_ms], or failed=<why>.
side() {
  local build=$1 row=$2 dpi=$3 kind=$4 home out pid page
  page=$(page_of "$2")
  [ "$kind" = bare ] && page=$row
  home=$(mktemp -d "$work/home-XXXXXX")
  mkdir -m 700 "$home/run"
  local logs=/dev/null log_name
  log_name=$row-$kind-$(basename "$build" | cut -d- -f1)-$(date +%H%M%S%N | cut -c1-9)
  [ -n "${PROGRAM_ROWS_LOG:-}" ] && logs=$work/$log_name
  local command
  if [ "$kind" = bare ]; then
    command="exec '$build/bin/BareWebView' --on-return '$work/$page.html' >'$home/log' 2>&1"
  else
    command="exec '$build/bin/loomstead' >'$home/log' 2>&1"
  fi
  out=$("$damage" --quiet "$quiet" --timeout 180000 ${PROGRAM_ROWS_LOG:+--log} -- env HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" QT_FONT_DPI="$dpi" LOOMSTEAD_PICTURE_HELPER="$build/bin/picture-helper-nice5" \
    sh -c "$command" 2>"$logs.start")
  pid=$(field pid "$out")
  local result="start_ms=$(field last_ms "$out") start_cpu=$(field cpu_ms "$out")"
  if [ -z "$pid" ] || [ "$(field last_ms "$out")" = "-1.0" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "failed=start ($out)"
  else
    result="$result idle_pss=$(tree_pss "$pid")"
    if [ "$page" = start ]; then
      echo "$result"
    else
      local w title ready=1
      if [ "$kind" = bare ]; then
        w=$(xdotool search --onlyvisible --pid "$pid" --name "bare view" 2>/dev/null | head -1)
        [ -n "$w" ] && xdotool windowactivate --sync "$w" >/dev/null 2>&1
        title=$page.html
      else
        # Get Started closed, its damage let settle.
        "$damage" --pid "$pid" --quiet 2000 --timeout 20000 -- xdotool key Escape >/dev/null
        w=$(xdotool search --onlyvisible --pid "$pid" --name "Loomstead" 2>/dev/null | head -1)
        [ -n "$w" ] && xdotool windowactivate --sync "$w" >/dev/null 2>&1
        xdotool key ctrl+o
        if ! title_window "Open" >/dev/null; then
          echo "failed=no_open_dialog"
          ready=0
        else
          sleep 0.5
          xdotool type --delay 10 "$work/$page.wvxp"
          sleep 0.3
        fi
        title=$page.wvxp
      fi
      if [ "$ready" = 1 ]; then
        touch "$home/enter"
        local perf_pid=
        if [ -n "${PROGRAM_ROWS_PERF:-}" ] && [ "$kind" = program ]; then
          local tree; tree=$(echo "$pid" $(cat /proc/"$pid"/task/*/children 2>/dev/null) | tr ' ' ',')
          perf record -g -F 499 -o "$work/$log_name.perf" -p "$tree" >/dev/null 2>&1 &
          perf_pid=$!
          sleep 1
        fi
        out=$("$damage" --pid "$pid" --quiet "$quiet" --timeout 180000 --title "$title" --large 50 \
          ${PROGRAM_ROWS_LOG:+--log} -- xdotool key Return 2>"$logs.page")
        [ -n "$perf_pid" ] && { kill -INT "$perf_pid"; wait "$perf_pid"; }
        if [ "$(field last_ms "$out")" = "-1.0" ] || ! kill -0 "$pid" 2>/dev/null; then
          echo "failed=page ($out)"
        else
          # The list of copies is kept whether or not a shot could be taken.
          if [ -n "${PROGRAM_ROWS_LOG:-}" ]; then
            import -window root "$logs.png" 2>/dev/null
            find "$home" -path '*/scaled/*' -type f -printf '%T@ %s %p\n' >"$logs.scaled" 2>/dev/null
          fi
          echo "$result page_ms=$(field last_ms "$out") page_cpu=$(field cpu_ms "$out") page_pss=$(tree_pss "$pid")" \
            "total_cpu=$(field cpu_total_ms "$out")" \
            "last_drawing_ms=$(last_drawing_ms "$home" "$home/enter")"
        fi
      fi
    fi
  fi
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done; kill -9 "$pid" 2>/dev/null; }
  rm -rf "$home"
}

# StartupBench's cold start against the editor anchor, of build $1 (its
# own build folder: the bench names its programs there); prints one line:
# ratio, its min and max when the build's bench gives them, both medians.
anchor_start() {
  [ -x "$1/bench/StartupBench" ] || { echo "failed=no_StartupBench_built"; return; }
  local json; json=$(mktemp "$work/startup-XXXXXX.json")
  QT_FONT_DPI=96 xvfb-run -a -s "-screen 0 1920x1080x24" "$1/bench/StartupBench" --benchmark_filter='BM_ColdStart/' \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1
  python3 - "$json" <<'PY'
import json, sys
try:
    row = json.load(open(sys.argv[1]))["benchmarks"][0]
except Exception:
    print("failed=startupbench")
    sys.exit()
if "error_message" in row:
    print("failed=" + row["error_message"].replace(" ", "_"))
    sys.exit()
print(" ".join(f"{k}={row[k]:.3f}" for k in ("ratio", "ratio_min", "ratio_max", "ratio_q1", "ratio_q3",
                                             "program_ms", "anchor_ms", "load_before", "load_after") if k in row))
PY
  rm -f "$json"
}

# --- the rows -----------------------------------------------------------

ours_build=$work/ours-build
other_build=$work/other-build
summary=$work/summary.md
: >"$summary"
for row in $rows; do
  case $row in
    startanchor)
      echo "== $row: StartupBench BM_ColdStart of each build; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
      began=$(date +%s)
      load_before=$(cut -d' ' -f1-3 /proc/loadavg)
      o=$(anchor_start "$ours"); echo "ours: $o"
      b=$(anchor_start "$other"); echo "other: $b"
      python3 - "$o" "$b" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$summary" <<'PY'
import sys
o, b = (dict(f.split("=", 1) for f in s.split() if "=" in f) for s in sys.argv[1:3])
def spread(d):
    if "failed" in d or "ratio" not in d:
        return "failed: " + d.get("failed", "?")
    lo, hi = d.get("ratio_min", d.get("ratio_q1")), d.get("ratio_max", d.get("ratio_q3"))
    kind = "min / median / max" if "ratio_min" in d else "q1 / median / q3"
    return f"{float(lo):.2f} / {float(d['ratio']):.2f} / {float(hi):.2f} ({kind}; program {float(d['program_ms']):.0f} ms, anchor {float(d['anchor_ms']):.0f} ms)"
print(f"| cold start to the editor ready, program / editor anchor (StartupBench BM_ColdStart, each build against the anchor) | ours {spread(o)}; other {spread(b)} | - | - | 21 a build | {sys.argv[3]}; {sys.argv[4]} | 1.2x (ours / anchor) |")
PY
      echo "== $row took $(($(date +%s) - began)) s; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
      continue ;;
    *)
      case $(page_of "$row") in
        start | photos17 | network50 | small200 | svg30) dpi=$(dpi_of "$row") ;;
        *) echo "unknown row $row" >&2; continue ;;
      esac ;;
  esac
  # The other side: the other build's program, or for a bare row our
  # build's bare view.
  other_kind=program; other_side=$other_build
  case $row in *bare) other_kind=bare; other_side=$ours_build ;; esac
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "== $row at $dpi DPI, $runs pairs, other: $other_kind; load before: $load_before"
  began=$(date +%s)
  : >"$work/$row.figures"
  for i in $(seq 0 $((runs - 1))); do
    if [ $((i % 2)) -eq 0 ]; then
      o=$(side "$ours_build" "$row" "$dpi" program); b=$(side "$other_side" "$row" "$dpi" "$other_kind")
    else
      b=$(side "$other_side" "$row" "$dpi" "$other_kind"); o=$(side "$ours_build" "$row" "$dpi" program)
    fi
    echo "pair $i ours: $o"
    echo "pair $i other: $b"
    echo "ours $o" >>"$work/$row.figures"
    echo "other $b" >>"$work/$row.figures"
  done
  python3 - "$work/$row.figures" "$row" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" "$summary" <<'PY'
import os, statistics, sys
path, row, load_before, load_after, summary = sys.argv[1:6]
sides = {"ours": [], "other": []}
for line in open(path):
    side, *fields = line.split()
    sides[side].append(dict(f.split("=", 1) for f in fields if "=" in f))
pairs = list(zip(sides["ours"], sides["other"]))
def num(d, k):
    try:
        v = float(d[k])
        return v if v >= 0 else None
    except (KeyError, ValueError):
        return None
figures = {}
def line(name, key, scale=1.0, unit="ms"):
    ok = [(num(o, key), num(b, key)) for o, b in pairs]
    ok = [(o, b) for o, b in ok if o is not None and b is not None and b > 0]
    if not ok:
        print(f"{name}: no figures")
        return
    r = sorted(o / b for o, b in ok)
    figures[key] = (statistics.median(o for o, _ in ok) * scale, statistics.median(b for _, b in ok) * scale,
                    r[0], statistics.median(r), r[-1], len(ok))
    print(f"{name}: ours {figures[key][0]:.1f} {unit}, other "
          f"{figures[key][1]:.1f} {unit}; ratio min {r[0]:.2f} / median "
          f"{statistics.median(r):.2f} / max {r[-1]:.2f} ({len(ok)} pairs; each: {', '.join(f'{x:.2f}' for x in r)})")
is_start = row in ("start", "startx2", "startx3")
page = "start" if is_start else "page"
line(f"{row} wall time to the last damage", f"{page}_ms")
line(f"{row} CPU time, program and helpers", f"{page}_cpu")
line(f"{row} idle PSS, program and helpers", "idle_pss", 1 / 1024, "MB")
if not is_start:
    line(f"{row} PSS after the page, program and helpers", "page_pss", 1 / 1024, "MB")
    line(f"{row} start of the same runs", "start_ms")
    line(f"{row} CPU of the start of the same runs", "start_cpu")
    # The start and the page together: work the program moves from its
    # start to its first page (helpers started when first needed) shows
    # here as the same sum.
    # The CPU of both counts everything from the program's start to the
    # page's last damage: the helpers a build starts between the start's
    # end and the open (ours warms its helpers once the editor is ready)
    # are counted as those a build starts with its window.
    for d in sides["ours"] + sides["other"]:
        if num(d, "start_ms") is not None and num(d, "page_ms") is not None:
            d["both_ms"] = str(num(d, "start_ms") + num(d, "page_ms"))
        if num(d, "total_cpu") is not None:
            d["both_cpu"] = d["total_cpu"]
        elif num(d, "start_cpu") is not None and num(d, "page_cpu") is not None:
            d["both_cpu"] = str(num(d, "start_cpu") + num(d, "page_cpu"))
    line(f"{row} start and page together, wall", "both_ms")
    line(f"{row} start and page together, CPU", "both_cpu")
# A drawing written to scaled/ so late that its swap could have come after
# the watch ended (within a second of the quiet's end, or after it): a swap
# the end may not have seen. One written earlier and followed by no damage
# was drawn for a picture outside the window.
quiet = float(os.environ.get("PROGRAM_ROWS_QUIET", "6000"))
missed = [f'{d["last_drawing_ms"]} > {d["page_ms"]}' for d in sides["ours"] + sides["other"]
          if num(d, "last_drawing_ms") is not None and num(d, "page_ms") is not None
          and num(d, "last_drawing_ms") > num(d, "page_ms") + quiet - 1000]
drawn = [num(d, "last_drawing_ms") for d in sides["ours"] if num(d, "last_drawing_ms") is not None]
if drawn:
    print(f"{row}: ours wrote its last drawing to scaled/ at {statistics.median(drawn):.0f} ms (median)"
          + (f"; too late for the watch to see its swap in {len(missed)} sides: {', '.join(missed)}" if missed else
             "; no side wrote one too late for the watch to see its swap"))
failed = [d for d in sides["ours"] + sides["other"] if "failed" in d]
if failed:
    print(f"{row}: {len(failed)} sides failed: " + "; ".join(d["failed"] for d in failed))
pages = {
    "start": "cold start, no file, to the editor ready (Get Started over it)",
    "photos17": "17 photos of 4000 x 3000, File > Open to the last damage",
    "network50": "50 network pictures (HTTP stand-in on 127.0.0.1)",
    "small200": "200 small inline pictures",
    "svg30": "30 SVG drawings at their size",
}
base = row[:-4] if row.endswith("bare") else row
scale = 2 if base.endswith("x2") else 3 if base.endswith("x3") else 1
if scale > 1:
    base = base[:-2]
names = {r: f"{pages[base]} at {scale}x (QT_FONT_DPI={96 * scale}), ours / " +
         ("a bare QtWebKit view laid out as the canvas" if row.endswith("bare") else "before") for r in [row]}
goals = {r: {"photos17": "1.2x", "network50": "held (about 1.0)", "small200": "1.2x"}.get(base, "-") for r in [row]}
if row.endswith("bare") and scale > 1:
    goals[row] = "1.5x"
def cell(key, unit, fmt="{:.0f}"):
    if key not in figures:
        return "no figures"
    o, b, lo, med, hi, n = figures[key]
    return f"{fmt.format(o)}, {fmt.format(b)} {unit}; {lo:.2f} / {med:.2f} / {hi:.2f}"
pss = cell("idle_pss", "MB", "{:.1f}")
if not is_start:
    pss = "idle " + pss + "; after the page " + cell("page_pss", "MB", "{:.1f}")
wall, cpu = cell(f"{page}_ms", "ms"), cell(f"{page}_cpu", "ms")
if not is_start and not row.endswith("bare") and "both_ms" in figures and "both_cpu" in figures:
    wall += "; the start and the page together " + cell("both_ms", "ms")
    cpu += "; the start and the page together " + cell("both_cpu", "ms")
n = figures.get(f"{page}_ms", (0,) * 6)[5]
note = f"; {len(failed)} sides failed" if failed else ""
if missed:
    note += f"; {len(missed)} sides drew after their end"
with open(summary, "a") as out:
    out.write(f"| {names[row]} | {wall} | {cpu} | {pss} | {n}{note} | "
              f"{load_before}; {load_after} | {goals[row]} |\n")
PY
  echo "== $row took $(($(date +%s) - began)) s; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

echo
echo "== the table (ours: $ours, other: $other; ratios ours / other, min / median / max of the pairs)"
echo "| row | wall: ours, other (medians); ratio | CPU, program and helpers: ours, other; ratio | PSS, program and helpers: ours, other; ratio | pairs | load before; after (1, 5, 15 min) | goal |"
echo "|---|---|---|---|---|---|---|"
cat "$summary"
