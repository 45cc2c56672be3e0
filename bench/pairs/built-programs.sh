# Sourced by the pairing scripts: the programs of the build in $build, and
# the sample they publish.
program() {
  [ -x "$build/$1" ] || { echo "not built in $build: $1" >&2; exit 1; }
  echo "$build/$1"
}
widget_host=$(program widget-host/widget-host)
demo_player=$(program apps/demo-player/demo-player)
extension=$(program extension/melodrift-widget)
sample_snapshot=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/apps/demo-player/sample/snapshot.json
sample_cover=${sample_snapshot%/snapshot.json}/cover.jpg
