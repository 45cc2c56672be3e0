#!/usr/bin/env bash
# A new `widget-host gallery` and a new `widget-host render --family
# systemSmall` of this build against another build's (one without the fonts'
# cached choices, say), in interleaved whole-process pairs: with the cache the
# first run left (warm), and with a new empty cache for every run (cold), on
# every processor, then pinned to two. Both sides draw the sample from one
# device root, with the same extension (this build's).
#
#   font-cache-pairs.sh BUILD_DIR OTHER_BUILD_DIR [RUNS]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: font-cache-pairs.sh BUILD_DIR OTHER_BUILD_DIR [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd) other=$(cd "$2" && pwd)/widget-host/widget-host runs=${3:-21}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/built-programs.sh"
[ -x "$other" ] || { echo "not built in $2: widget-host/widget-host" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/font-cache-pairs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$demo_player" publish --root "$tmp/device" --from "$sample_snapshot" >/dev/null
"$demo_player" artwork --root "$tmp/device" "$sample_cover" >/dev/null
mkdir "$tmp/warm"
export MELODRIFT_WIDGET_EXTENSION="$extension"

for command in "gallery" "render --family systemSmall"; do
  drawn="$command --root '$tmp/device' -o '$tmp/out.png'"
  warm="XDG_CACHE_HOME='$tmp/warm'"
  cold="rm -rf '$tmp/cold' && mkdir '$tmp/cold' && XDG_CACHE_HOME='$tmp/cold'"
  for pinning in "" "taskset -c 0,1"; do
    echo "widget-host $command, ${pinning:-$(nproc) processors}, load $(cut -d' ' -f1-3 /proc/loadavg)"
    $pinning "$here/interleaved-pairs.sh" "$runs" "this build, warm cache" "$warm '$widget_host' $drawn" \
      "the other build" "$warm '$other' $drawn"
    $pinning "$here/interleaved-pairs.sh" "$runs" "this build, cold cache" "$cold '$widget_host' $drawn" \
      "the other build" "$cold '$other' $drawn"
  done
done
