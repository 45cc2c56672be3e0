/*
 * Checks how readTrackMetadata turns an MPRIS Metadata dictionary into a TrackMetadata, above all
 * when a player sends it malformed. A bad value never fails the reading: the field is repaired or
 * left at its default, and a line in `problems` tells what was wrong. Most fixtures are written in
 * GVariant text and go through parse; the oversized title is built by hand.
 */
#include "apps/mpris-bridge/TrackMetadata.h"

#include <gtest/gtest.h>

#include "platform/mpris/GLibHandles.h"

namespace melodrift {
namespace {

// Builds a variant from GVariant text. The result of g_variant_parse is already a full reference,
// so nothing is sunk here, and `owned` frees the error on return, after its message has been read.
glib::Variant parse(const std::string& text) {
  GError* error = nullptr;
  GVariant* value = g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, &error);
  const glib::Error owned(error);
  if (value == nullptr) ADD_FAILURE() << "bad fixture " << text << ": " << glib::messageOf(error);
  return glib::Variant(value);
}

TEST(TrackMetadata, ReadsWhatPlayersSendAndSurvivesWhatTheyGetWrong) {
  struct Row {
    const char* name;
    std::string metadata;
    TrackMetadata expected;
    std::vector<std::string> problems;  // each must appear in one line
  };
  // Lengths arrive in microseconds and are kept in seconds: 215500000 becomes 215.5. A usable
  // value of the wrong type is kept and reported, like the lone artist string or the uint64
  // length; an unusable one leaves the default. Missing keys are no problem at all. The empty
  // dictionary needs its @a{sv} prefix, as its type can't be inferred.
  const std::vector<Row> rows{
      {"a full record",
       "{'mpris:trackid': <objectpath '/org/mpd/Track/7'>, 'xesam:title': <'Song'>, "
       "'xesam:artist': <['Ada', 'Ben']>, 'xesam:album': <'Album'>, 'mpris:length': <int64 "
       "215500000>, "
       "'mpris:artUrl': <'file:///covers/a.jpg'>, 'xesam:url': <'file:///music/a.flac'>}",
       {"/org/mpd/Track/7",
        "Song",
        {"Ada", "Ben"},
        "Album",
        215.5,
        "file:///covers/a.jpg",
        "file:///music/a.flac"},
       {}},
      {"missing keys", "@a{sv} {}", {}, {}},
      {"an artist that is a string",
       "{'xesam:title': <'T'>, 'xesam:artist': <'Solo'>}",
       {"", "T", {"Solo"}, "", 0, "", ""},
       {"xesam:artist is a string, not a list"}},
      {"a length of -1",
       "{'xesam:title': <'T'>, 'mpris:length': <int64 -1>}",
       {"", "T", {}, "", 0, "", ""},
       {"mpris:length is negative"}},
      {"a length of another integer type",
       "{'mpris:length': <uint64 3000000>}",
       {"", "", {}, "", 3, "", ""},
       {"read as microseconds"}},
      {"wrong types everywhere",
       "{'mpris:trackid': <42>, 'xesam:title': <true>, 'xesam:artist': <[1, 2]>, 'xesam:album': "
       "<@as []>, "
       "'mpris:length': <'long'>, 'mpris:artUrl': <3.5>}",
       {},
       {"xesam:title has type b", "xesam:artist has type ai", "xesam:album has type as",
        "mpris:length has type s", "mpris:trackid has type i", "mpris:artUrl has type d"}},
      {"metadata that is not a dictionary",
       "'just a string'",
       {},
       {"Metadata has type s, not a{sv}"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const glib::Variant metadata = parse(row.metadata);
    std::vector<std::string> problems;
    EXPECT_EQ(readTrackMetadata(metadata.get(), problems), row.expected);
    // The count is compared too, so a surplus problem line fails the row as much as a missing one.
    EXPECT_EQ(problems.size(), row.problems.size());
    for (const auto& wanted : row.problems) {
      bool found = false;
      for (const auto& line : problems) found = found || line.find(wanted) != std::string::npos;
      EXPECT_TRUE(found) << "no problem line mentions " << wanted;
    }
  }
}

TEST(TrackMetadata, CutsHugeTextsAtACharacterBoundary) {
  // A 1 MB title of two-byte characters: what is kept ends on a whole character.
  std::string huge;
  while (huge.size() < 1024 * 1024) huge += "é";
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The leading "x" puts every two-byte character at an odd offset, so a cut at kMaxTextBytes
  // falls inside one. That half character must go as well, which leaves kMaxTextBytes - 1 bytes.
  g_variant_builder_add(&builder, "{sv}", "xesam:title",
                        g_variant_new_string(("x" + huge).c_str()));
  // g_variant_builder_end returns a floating reference; sinking it gives the handle a reference of
  // its own to release.
  const glib::Variant metadata(g_variant_ref_sink(g_variant_builder_end(&builder)));
  std::vector<std::string> problems;
  const TrackMetadata track = readTrackMetadata(metadata.get(), problems);
  EXPECT_EQ(track.title.size(), kMaxTextBytes - 1);
  EXPECT_TRUE(
      g_utf8_validate(track.title.data(), static_cast<gssize>(track.title.size()), nullptr));
  ASSERT_EQ(problems.size(), 1u);
  // The problem line gives the size as sent, before the cut: 1 + 1048576 bytes.
  EXPECT_NE(problems[0].find("xesam:title is 1048577 bytes"), std::string::npos) << problems[0];
}

TEST(TrackMetadata, JoinsArtistsWithACommaAndABlank) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TrackMetadata{"", "", {"Ada", "Ben", "Cy"}, "", 0, "", ""}.artist()), "Ada, Ben, Cy");
  EXPECT_EQ(TrackMetadata{}.artist(), "");
}

}  // namespace
}  // namespace melodrift
