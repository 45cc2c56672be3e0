# Sourced by the pairing scripts: the programs of the build in $build, where
# they are in either layout of the tree, and the sample they publish.
program() {
  local path
  for path in "$@"; do [ -x "$build/$path" ] && { echo "$build/$path"; return; }; done
  echo "not built in $build: $1" >&2
  exit 1
}
widget_host=$(program widget-host/widget-host platform/host/widget-host)
demo_player=$(program apps/demo-player/demo-player examples/demo-player/demo-player)
extension=$(program extension/melodrift-widget)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sample_snapshot=$(for d in apps examples; do [ -f "$source_dir/$d/demo-player/sample/snapshot.json" ] && echo "$source_dir/$d/demo-player/sample/snapshot.json"; done | head -n 1)
sample_cover=${sample_snapshot%/snapshot.json}/cover.jpg
