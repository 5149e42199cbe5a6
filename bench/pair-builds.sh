#!/bin/sh
# A row of EditorPageBench paired with the same row of another build (the
# build before a change, with this row's benchmark added): each side in a
# process of its own, in turns first, under Xvfb on a 1920 x 1080 screen at
# 96 DPI (PAIR_SCREEN and PAIR_DPI for others), each with its own build's
# picture helper; prints each run's counter, the medians and the median of
# the pairs' ratios, and the load before and after.
#   bench/pair-builds.sh <our build> <other build> <runs> <filter> [counter]
# counter: the row's counter to pair (ms; ours_ms for the photo rows).
set -u
ours=$1; other=$2; runs=$3; filter=$4; counter=${5:-ms}
out=$(mktemp -d)
screen=${PAIR_SCREEN:-1920x1080x24}; dpi=${PAIR_DPI:-96}
echo "== $filter, $runs runs a side, $dpi DPI, screen $screen; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
side() {
  xvfb-run -a -s "-screen 0 $screen" env QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" \
    LOOMSTEAD_PICTURE_HELPER="$1/bin/loomstead-picture" "$1/bench/EditorPageBench" --benchmark_filter="$filter" --benchmark_out="$2" \
    --benchmark_out_format=json >/dev/null 2>&1
}
i=0
while [ "$i" -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    side "$ours" "$out/ours$i.json"; side "$other" "$out/other$i.json"
  else
    side "$other" "$out/other$i.json"; side "$ours" "$out/ours$i.json"
  fi
  i=$((i + 1))
done
python3 - "$out" "$runs" "$counter" <<'PY'
import json, statistics, sys
out, runs, counter = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def value(path):
    try:
        rows = json.load(open(path))["benchmarks"]
        return rows[0][counter] if rows and counter in rows[0] else None
    except Exception:
        return None
pairs = [(value(f"{out}/ours{i}.json"), value(f"{out}/other{i}.json")) for i in range(runs)]
for i, (o, b) in enumerate(pairs):
    print(f"run {i}: ours {o} other {b}" + (f" ratio {o / b:.3f}" if o and b else ""))
ok = [(o, b) for o, b in pairs if o and b]
if ok:
    ratios = sorted(o / b for o, b in ok)
    print(f"median ours {statistics.median(o for o, _ in ok):.1f}, other {statistics.median(b for _, b in ok):.1f}, "
          f"ratio {statistics.median(ratios):.3f} (pairs {ratios[0]:.2f} to {ratios[-1]:.2f}, {len(ok)} pairs)")
PY
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
