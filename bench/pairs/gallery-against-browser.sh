#!/usr/bin/env bash
# A new `widget-host gallery` process against a cold headless Chromium
# painting the same sheet (the peer's cold.sh), in interleaved whole-process
# pairs: on every processor, then pinned to two. Both sides get the same
# cover (the peer's JPEG, byte for byte, out of its sheet) and the same
# title and artist; both write a PNG of the sheet at 3×.
#
#   gallery-against-browser.sh BUILD_DIR PEER_DIR [RUNS]
#
# Also prints the gallery's peak memory (/usr/bin/time's maximum resident set).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: gallery-against-browser.sh BUILD_DIR PEER_DIR [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd) peer=$(cd "$2" && pwd) runs=${3:-7}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/built-programs.sh"
[ -f "$peer/cold.sh" ] && [ -f "$peer/sheet.html" ] || { echo "no cold.sh and sheet.html in $peer" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gallery-pairs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
sed -n 's/.*data:image\/jpeg;base64,\([A-Za-z0-9+/=]*\).*/\1/p' "$peer/sheet.html" | head -n 1 |
  base64 -d >"$tmp/cover.jpg"
[ -s "$tmp/cover.jpg" ] || { echo "no JPEG cover in $peer/sheet.html" >&2; exit 1; }
sed -e 's/"title": "Lanterns Over Tidewater"/"title": "Midnight Currents (Extended Version)"/' \
  -e 's/"artist": "The Quiet Meridian",/"artist": "The Lantern Collective feat. Aurora Vale",/' \
  "$sample_snapshot" >"$tmp/snapshot.json"
"$demo_player" publish --root "$tmp/device" --from "$tmp/snapshot.json" >/dev/null
"$demo_player" artwork --root "$tmp/device" "$tmp/cover.jpg" >/dev/null

export MELODRIFT_DEVICE_ROOT="$tmp/device" MELODRIFT_WIDGET_EXTENSION="$extension"
gallery="'$widget_host' gallery --root '$tmp/device' -o '$tmp/gallery.png'"
browser="bash '$peer/cold.sh' '$tmp/browser.png'"
echo "gallery against a cold headless Chromium, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/interleaved-pairs.sh" "$runs" "widget-host gallery" "$gallery" "chromium (cold.sh)" "$browser"
echo "pinned to two processors (taskset -c 0,1):"
taskset -c 0,1 "$here/interleaved-pairs.sh" "$runs" "widget-host gallery" "$gallery" "chromium (cold.sh)" "$browser"
/usr/bin/time -f "%M" -o "$tmp/peak" "$widget_host" gallery --root "$tmp/device" -o "$tmp/gallery.png" >/dev/null
awk '{ printf "gallery peak memory: %.1f MiB (maximum resident set)\n", $1 / 1024 }' "$tmp/peak"
