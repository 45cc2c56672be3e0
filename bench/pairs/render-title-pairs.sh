#!/usr/bin/env bash
# A cold `widget-host render` of the large family with a 1 MB title against
# the same with a 24-byte title, in interleaved whole-process pairs, on every
# processor, then pinned to two: what a long title still costs a new process.
#
#   render-title-pairs.sh BUILD_DIR [RUNS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: render-title-pairs.sh BUILD_DIR [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd) runs=${2:-15}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/built-programs.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/render-pairs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Device roots that differ only in the title: 24 bytes, and 1 MB of the same words (the
# record stays within the store's bound of 1 MiB).
printf 'Lanterns Over Tidewater!' >"$tmp/short.title"
(set +o pipefail; yes 'Lanterns Over Tidewater' | tr '\n' ' ' | head -c 1000000) >"$tmp/long.title"
for name in short long; do
  awk 'NR == FNR { title = $0; next }
    { sub(/"title": "Lanterns Over Tidewater"/, "\"title\": \"" title "\"") } 1' \
    "$tmp/$name.title" "$sample_snapshot" >"$tmp/$name.json"
  "$demo_player" publish --root "$tmp/$name" --from "$tmp/$name.json" >/dev/null
  "$demo_player" artwork --root "$tmp/$name" "$sample_cover" >/dev/null
done
export MELODRIFT_WIDGET_EXTENSION="$extension"
render() { echo "'$widget_host' render --root '$tmp/$1' --family systemLarge -o '$tmp/$1.png'"; }
echo "a cold render of systemLarge, 1 MB title against 24 bytes, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/interleaved-pairs.sh" "$runs" "render, 1 MB title" "$(render long)" "render, 24-byte title" "$(render short)"
echo "pinned to two processors (taskset -c 0,1):"
taskset -c 0,1 "$here/interleaved-pairs.sh" "$runs" "render, 1 MB title" "$(render long)" "render, 24-byte title" "$(render short)"
