#include "apps/mpris-bridge/PlayerChoice.h"

#include <gtest/gtest.h>

namespace melodrift {
namespace {

TEST(PlayerChoice, FollowsTheNamedPlayerElseThePlayingOneElseTheLastActive) {
  const std::string mpv = "org.mpris.MediaPlayer2.mpv";
  const std::string vlc = "org.mpris.MediaPlayer2.vlc.instance4242";
  const std::string spotify = "org.mpris.MediaPlayer2.spotify";
  struct Row {
    const char* name;
    std::vector<PlayerCandidate> candidates;
    std::optional<std::string> requested;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows{
      {"nobody on the bus", {}, std::nullopt, std::nullopt},
      {"the playing one beats a later paused one",
       {{mpv, true, 1}, {spotify, false, 9}},
       std::nullopt,
       mpv},
      {"of two playing, the later active",
       {{mpv, true, 3}, {spotify, true, 5}},
       std::nullopt,
       spotify},
      {"none playing: the last active", {{mpv, false, 7}, {spotify, false, 2}}, std::nullopt, mpv},
      {"a request by short name", {{mpv, true, 9}, {spotify, false, 1}}, "spotify", spotify},
      {"a request by bus name", {{mpv, true, 9}, {spotify, false, 1}}, spotify, spotify},
      {"a request matches an instance", {{mpv, true, 9}, {vlc, false, 1}}, "vlc", vlc},
      {"a request is not a prefix match", {{mpv, true, 9}}, "mp", std::nullopt},
      {"a request for an absent player follows nobody", {{mpv, true, 9}}, "vlc", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(choosePlayer(row.candidates, row.requested), row.expected);
  }
}

}  // namespace
}  // namespace melodrift
