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
#   svg30x3   the same page at 3x: the program's view zoom follows the
#             logical DPI (QT_FONT_DPI=288; the window stays 1920 x 1080)
#   svg30x3bare  our program's svg30x3 against a bare QtWebKit view drawing
#             the same SVGs itself (bench/bare/BareWebView --on-key, our
#             build's): the page's html without the canvas, zoomed 3x as
#             the program's view is, loaded at the Return pressed in the
#             view once its start was quiet, to the last damage (the other
#             build is not run)
# Every figure is a median of the pairs; each row prints each pair (wall
# time to the last damage and the CPU time of the program and its helpers
# from /proc/<pid>/stat up to that damage), the min / median / max of the
# pairs' ratios (ours / other) for both, the PSS (program and helpers)
# at idle and after the page, and the load before and after.
#
#   bench/program-rows.sh <our build> <other build> <runs> [rows...]
# PROGRAM_ROWS_QUIET=<ms> the quiet spell (6000); PROGRAM_ROWS_KEEP=<dir>
# keeps (and reuses) the pictures and projects there. Needs Xvfb, openbox,
# xdotool and the build's bench/LastDamage (libxdamage-dev) and
# bench/LoomsteadOpenSign (which makes the projects, with our build).
set -u
[ $# -ge 3 ] || { echo "usage: $0 <our build> <other build> <runs> [rows...]" >&2; exit 2; }
ours=$(cd "$1" && pwd) || exit 2
other=$(cd "$2" && pwd) || exit 2
runs=$3
shift 3
rows=${*:-start photos17 network50 small200 svg30 svg30x3}
quiet=${PROGRAM_ROWS_QUIET:-6000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
damage=$ours/bench/LastDamage
for tool in "$damage" "$ours/bench/LoomsteadOpenSign" "$ours/bench/BareWebView" "$ours/bin/loomstead" "$other/bin/loomstead"; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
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
  echo "$name: $from ($(git -C "$from/.." log -1 --format=%h 2>/dev/null || echo '?'))"
done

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

needs() { case " $rows " in *" $1 "*) return 0 ;; esac; return 1; }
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
if needs svg30 || needs svg30x3 || needs svg30x3bare; then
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

display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 1920x1080x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 2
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

# --- one side -----------------------------------------------------------

# The PSS (kB) of a process and its child processes.
tree_pss() {
  local total=0 p
  for p in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    total=$((total + $(awk '$1 == "Pss:" { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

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

# One side of a row: build $1, row $2, density $3. Prints one line of
# figures: start_ms start_cpu idle_pss [page_ms page_cpu page_pss], or
# failed=<why>.
side() {
  local build=$1 row=$2 dpi=$3 home out pid
  home=$(mktemp -d "$work/home-XXXXXX")
  mkdir -m 700 "$home/run"
  out=$("$damage" --quiet "$quiet" --timeout 180000 -- env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
    QT_FONT_DPI="$dpi" LOOMSTEAD_PICTURE_HELPER="$build/bin/loomstead-picture" \
    sh -c "exec '$build/bin/loomstead' >'$home/log' 2>&1")
  pid=$(field pid "$out")
  local result="start_ms=$(field last_ms "$out") start_cpu=$(field cpu_ms "$out")"
  if [ -z "$pid" ] || [ "$(field last_ms "$out")" = "-1.0" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "failed=start ($out)"
  else
    result="$result idle_pss=$(tree_pss "$pid")"
    if [ "$row" = start ]; then
      echo "$result"
    else
      # Get Started closed, its damage let settle.
      "$damage" --pid "$pid" --quiet 2000 --timeout 20000 -- xdotool key Escape >/dev/null
      local w; w=$(xdotool search --onlyvisible --pid "$pid" --name "Loomstead" 2>/dev/null | head -1)
      [ -n "$w" ] && xdotool windowactivate --sync "$w" >/dev/null 2>&1
      xdotool key ctrl+o
      if ! title_window "Open" >/dev/null; then
        echo "failed=no_open_dialog"
      else
        sleep 0.5
        xdotool type --delay 10 "$work/${row%x3}.wvxp"
        sleep 0.3
        out=$("$damage" --pid "$pid" --quiet "$quiet" --timeout 180000 --title "${row%x3}.wvxp" --large 50 -- \
          xdotool key Return)
        if [ "$(field last_ms "$out")" = "-1.0" ] || ! kill -0 "$pid" 2>/dev/null; then
          echo "failed=page ($out)"
        else
          echo "$result page_ms=$(field last_ms "$out") page_cpu=$(field cpu_ms "$out") page_pss=$(tree_pss "$pid")"
        fi
      fi
    fi
  fi
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null; for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done; kill -9 "$pid" 2>/dev/null; }
  rm -rf "$home"
}

# The bare view's side of svg30x3bare: prints page_ms and page_cpu (the
# view's processor time from the Return to the last damage), or failed=.
bare_side() {
  local out pid
  out=$("$damage" --quiet 2000 --timeout 60000 -- env QT_FONT_DPI=288 LOOMSTEAD_BENCH_VIEW_SIZE=1920x1080 \
    sh -c "exec '$ours/bench/BareWebView' --on-key '$work/svg30.html' >/dev/null 2>&1")
  pid=$(field pid "$out")
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "failed=bare_start ($out)"
    return
  fi
  local w; w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  [ -n "$w" ] && xdotool windowactivate --sync "$w" >/dev/null 2>&1
  out=$("$damage" --pid "$pid" --quiet "$quiet" --timeout 180000 --large 50 -- xdotool key Return)
  if [ "$(field last_ms "$out")" = "-1.0" ]; then
    echo "failed=bare_page ($out)"
  else
    echo "start_ms=0 idle_pss=1 page_ms=$(field last_ms "$out") page_cpu=$(field cpu_ms "$out") page_pss=$(tree_pss "$pid")"
  fi
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null
}

# --- the rows -----------------------------------------------------------

ours_build=$work/ours-build
other_build=$work/other-build
for row in $rows; do
  case $row in
    start | photos17 | network50 | small200 | svg30) dpi=96 ;;
    svg30x3 | svg30x3bare) dpi=288 ;;
    *) echo "unknown row $row" >&2; continue ;;
  esac
  echo "== $row at $dpi DPI, $runs pairs; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  began=$(date +%s)
  : >"$work/$row.figures"
  for i in $(seq 0 $((runs - 1))); do
    if [ "$row" = svg30x3bare ]; then
      if [ $((i % 2)) -eq 0 ]; then
        o=$(side "$ours_build" svg30x3 "$dpi"); b=$(bare_side)
      else
        b=$(bare_side); o=$(side "$ours_build" svg30x3 "$dpi")
      fi
    elif [ $((i % 2)) -eq 0 ]; then
      o=$(side "$ours_build" "$row" "$dpi"); b=$(side "$other_build" "$row" "$dpi")
    else
      b=$(side "$other_build" "$row" "$dpi"); o=$(side "$ours_build" "$row" "$dpi")
    fi
    echo "pair $i ours: $o"
    echo "pair $i other: $b"
    echo "ours $o" >>"$work/$row.figures"
    echo "other $b" >>"$work/$row.figures"
  done
  python3 - "$work/$row.figures" "$row" <<'PY'
import statistics, sys
path, row = sys.argv[1], sys.argv[2]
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
def line(name, key, scale=1.0, unit="ms"):
    ok = [(num(o, key), num(b, key)) for o, b in pairs]
    ok = [(o, b) for o, b in ok if o is not None and b is not None and b > 0]
    if not ok:
        print(f"{name}: no figures")
        return
    r = sorted(o / b for o, b in ok)
    print(f"{name}: ours {statistics.median(o for o, _ in ok) * scale:.1f} {unit}, other "
          f"{statistics.median(b for _, b in ok) * scale:.1f} {unit}; ratio min {r[0]:.2f} / median "
          f"{statistics.median(r):.2f} / max {r[-1]:.2f} ({len(ok)} pairs; each: {', '.join(f'{x:.2f}' for x in r)})")
page = "start" if row == "start" else "page"
line(f"{row} wall time to the last damage", f"{page}_ms")
line(f"{row} CPU time, program and helpers", f"{page}_cpu")
line(f"{row} idle PSS, program and helpers", "idle_pss", 1 / 1024, "MB")
if row != "start":
    line(f"{row} PSS after the page, program and helpers", "page_pss", 1 / 1024, "MB")
    line(f"{row} start of the same runs", "start_ms")
failed = [d for d in sides["ours"] + sides["other"] if "failed" in d]
if failed:
    print(f"{row}: {len(failed)} sides failed: " + "; ".join(d["failed"] for d in failed))
PY
  echo "== $row took $(($(date +%s) - began)) s; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
