/*
 * Checks how choosePlayer picks one player from those on the bus, as a table of candidates, a
 * selection and the expected name. The selection filters first, by a requested player or an ignore
 * list; among those left, playing beats paused, and the two numbers of each candidate settle ties.
 * The answer is the first name of the chosen process, or nullopt when nobody qualifies.
 */
#include "apps/mpris-bridge/PlayerChoice.h"

#include <gtest/gtest.h>

namespace melodrift {
namespace {

TEST(PlayerChoice, FollowsTheSelectedPlayerThatLastBeganToPlayElseTheLastActive) {
  const std::string mpv = "org.mpris.MediaPlayer2.mpv";
  const std::string vlc = "org.mpris.MediaPlayer2.vlc";
  const std::string vlcInstance = "org.mpris.MediaPlayer2.vlc.instance4242";
  const std::string spotify = "org.mpris.MediaPlayer2.spotify";
  struct Row {
    const char* name;
    std::vector<PlayerCandidate> candidates;
    PlayerSelection selection;
    std::optional<std::string> expected;
  };
  // A candidate is its names, whether it plays, when it last began to play and when it was last
  // active, the last two as plain order numbers. Among playing ones the first number decides, so 6
  // beats 5 even against an activity of 99; with none playing the second does, so 7 beats 2.
  const std::vector<Row> rows{
      {"nobody on the bus", {}, {}, std::nullopt},
      {"the playing one beats a later active paused one",
       {{{mpv}, true, 1, 1}, {{spotify}, false, 0, 9}},
       {},
       mpv},
      {"of two playing, the one that began later",
       {{{mpv}, true, 3, 3}, {{spotify}, true, 5, 5}},
       {},
       spotify},
      {"of two playing, a chatty one does not take over",
       {{{mpv}, true, 6, 6}, {{spotify}, true, 5, 99}},
       {},
       mpv},
      {"none playing: the last active", {{{mpv}, false, 4, 7}, {{spotify}, false, 5, 2}}, {}, mpv},
      {"one process, two names: its first name", {{{vlc, vlcInstance}, true, 1, 1}}, {}, vlc},
      {"a request by short name",
       {{{mpv}, true, 9, 9}, {{spotify}, false, 1, 1}},
       {"spotify"},
       spotify},
      {"a request by bus name",
       {{{mpv}, true, 9, 9}, {{spotify}, false, 1, 1}},
       {spotify},
       spotify},
      {"a request matches any name of a process",
       {{{mpv}, true, 9, 9}, {{vlcInstance, vlc}, false, 1, 1}},
       {vlc},
       vlcInstance},
      {"a request is not a prefix match", {{{mpv}, true, 9, 9}}, {"mp"}, std::nullopt},
      {"a request for an absent player follows nobody",
       {{{mpv}, true, 9, 9}},
       {"vlc"},
       std::nullopt},
      {"an ignored player is passed over",
       {{{mpv}, true, 9, 9}, {{spotify}, false, 1, 1}},
       {std::nullopt, {"mpv"}},
       spotify},
      {"ignoring one name of a process ignores the process",
       {{{vlc, vlcInstance}, true, 9, 9}, {{mpv}, false, 1, 1}},
       {std::nullopt, {"vlc.instance4242"}},
       mpv},
      {"every player ignored",
       {{{mpv}, true, 9, 9}},
       {std::nullopt, {"spotify", "mpv"}},
       std::nullopt},
  };
  for (const auto& row : rows) {
    // Names the row in a failure message, as all rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(choosePlayer(row.candidates, row.selection), row.expected);
  }
}

}  // namespace
}  // namespace melodrift
