/*
 * Pins the JSON text that requests, announcements, replies and errors take on the wire, and the
 * wording a reader gives when it rejects a message. Two tests hold values beside literal text and
 * check the encoder against the text and the decoder against the value, so a mistake made alike in
 * both directions still shows. The other two feed hand-written text to the decoders and look at
 * the value or the ProtocolError that comes out. The tests share no state.
 */
#include "platform/widgets/WidgetProtocolCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::protocol {
namespace {

// The wire form docs/protocol.md gives, byte for byte, in both directions.
TEST(WidgetProtocolCodingTest, RequestsAreWrittenAndReadAsTheDocumentSpellsThem) {
  // View fields left at {} must put no "scale" or "size" in the text, and their absence must read
  // back as {}. The id is not part of a Request: the encoder takes it as an argument, and
  // decodeRequest gives back the request alone.
  const struct {
    const char* name;
    Request request;
    const char* line;
  } rows[] = {
      {"placeholder", PlaceholderRequest{"NowPlayingWidget", WidgetFamily::systemSmall},
       R"({"id":7,"op":"placeholder","kind":"NowPlayingWidget","family":"systemSmall"})"},
      {"snapshot", SnapshotRequest{"NowPlayingWidget", WidgetFamily::accessoryInline},
       R"({"id":7,"op":"snapshot","kind":"NowPlayingWidget","family":"accessoryInline"})"},
      {"timeline", TimelineRequest{"NowPlayingWidget", WidgetFamily::systemMedium},
       R"({"id":7,"op":"timeline","kind":"NowPlayingWidget","family":"systemMedium"})"},
      {"view", ViewRequest{"K", WidgetFamily::systemLarge, 12, 3.0, DisplaySize{338.0, 354.0}},
       R"({"id":7,"op":"view","kind":"K","family":"systemLarge","entry":12,"scale":3.0,)"
       R"("size":{"width":338.0,"height":354.0}})"},
      {"view at the defaults", ViewRequest{"K", WidgetFamily::systemSmall, 1, {}, {}},
       R"({"id":7,"op":"view","kind":"K","family":"systemSmall","entry":1})"},
      {"controls", ControlsRequest{}, R"({"id":7,"op":"controls"})"},
      {"intents", IntentsRequest{}, R"({"id":7,"op":"intents"})"},
      {"perform", PerformRequest{"SkipNextIntent"},
       R"({"id":7,"op":"perform","intent":"SkipNextIntent"})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Compared as text, so the order of the keys and the form of the numbers count: a scale of 3.0
    // has to come out as 3.0, not 3.
    EXPECT_EQ(encodeRequest(7, row.request).dump(), row.line);
    EXPECT_EQ(decodeRequest(Properties::parse(row.line)), row.request);
  }
}

TEST(WidgetProtocolCodingTest, RepliesAreWrittenAndReadAsTheDocumentSpellsThem) {
  // The control has no families, and its text has no "families" key rather than an empty list. The
  // widget's translated name differs from its plain one, so a coder that swapped the two would be
  // caught.
  const Announcement announcement{
      .protocol = 1,
      .members = {Member{"W",
                         Member::Type::widget,
                         "Now Playing",
                         "D",
                         "Jetzt",
                         "B",
                         {WidgetFamily::systemSmall, WidgetFamily::accessoryCircular}},
                  Member{"C", Member::Type::control, "N", "E", "N", "E", {}}}};
  const std::string announced =
      R"({"protocol":1,"members":[{"kind":"W","type":"widget","displayName":"Now Playing",)"
      R"("description":"D","localizedDisplayName":"Jetzt","localizedDescription":"B",)"
      R"("families":["systemSmall","accessoryCircular"]},{"kind":"C","type":"control",)"
      R"("displayName":"N","description":"E","localizedDisplayName":"N","localizedDescription":"E"}]})";
  EXPECT_EQ(encodeAnnouncement(announcement).dump(), announced);
  EXPECT_EQ(decodeAnnouncement(Properties::parse(announced)), announcement);

  const Entry entry{.id = 4,
                    .date = 800000000.5,
                    .title = "T",
                    .subtitle = "A",
                    .status = {"playing", "starred"},
                    .hasCover = true};
  // The second entry sets just an id and a date. Its other fields are still written, as "", [] and
  // false, and its date of 1 comes out as 1.0.
  const Timeline timeline{.entries = {entry, Entry{.id = 5, .date = 1}},
                          .policy = TimelineReloadPolicy::Kind::after,
                          .reloadDate = 800000300.5};
  const std::string timelineReply =
      R"({"id":3,"ok":true,"timeline":{"entries":[{"id":4,"date":800000000.5,"title":"T",)"
      R"("subtitle":"A","status":["playing","starred"],"hasCover":true},{"id":5,"date":1.0,)"
      R"("title":"","subtitle":"","status":[],"hasCover":false}],"policy":"after",)"
      R"("reloadDate":800000300.5}})";
  // The request type given as the template argument picks the key of the result: "timeline" here,
  // "intents" for IntentsRequest and "delivered" for PerformRequest.
  EXPECT_EQ(encodeReply<TimelineRequest>(3, timeline).dump(), timelineReply);
  EXPECT_EQ(decodeResult<TimelineRequest>(Properties::parse(timelineReply)), timeline);
  // Timeline keeps the policy as a kind and a date. What of() takes apart, reloadPolicy() must put
  // together again as an equal policy.
  EXPECT_EQ(Timeline::of({}, TimelineReloadPolicy::never()).reloadPolicy(),
            TimelineReloadPolicy::never());
  // A policy without a date leaves "reloadDate" out instead of writing null.
  EXPECT_EQ(encodeReply<TimelineRequest>(3, Timeline::of({}, TimelineReloadPolicy::atEnd())).dump(),
            R"({"id":3,"ok":true,"timeline":{"entries":[],"policy":"atEnd"}})");

  const std::vector<Intent> intents{{"SkipNextIntent", "Next Track"}};
  const std::string intentsReply =
      R"({"id":2,"ok":true,"intents":[{"type":"SkipNextIntent","title":"Next Track"}]})";
  EXPECT_EQ(encodeReply<IntentsRequest>(2, intents).dump(), intentsReply);
  EXPECT_EQ(decodeResult<IntentsRequest>(Properties::parse(intentsReply)), intents);
  EXPECT_EQ(encodeReply<PerformRequest>(2, "SkipNextIntent").dump(),
            R"({"id":2,"ok":true,"delivered":"SkipNextIntent"})");
  // A default Properties as the id is written as null, so an error can be sent even where there is
  // no id to repeat.
  EXPECT_EQ(encodeError(Properties(), "no").dump(), R"({"id":null,"ok":false,"error":"no"})");
}

// A reader takes a member's key where it sent no translation.
TEST(WidgetProtocolCodingTest, TranslationsMayBeLeftOut) {
  const auto read = decodeAnnouncement(
      Properties::parse(R"({"protocol":1,"members":[{"kind":"ok","type":"widget","displayName":"",)"
                        R"("description":"","families":["systemSmall"]}]})"));
  ASSERT_EQ(read.members.size(), 1u);
  // The gap stays visible as nullopt: the decoder does not copy displayName into it, which leaves
  // the fallback to its caller.
  EXPECT_EQ(read.members[0].localizedDisplayName, std::nullopt);
}

TEST(WidgetProtocolCodingTest, SaysWhatIsWrongWithAMessage) {
  // A missing field and one of the wrong type get the same words: "op" is absent in the first row
  // and "kind" is 5 in the third, and both are reported as text the request lacks. The limits are
  // part of the message, with six decimals.
  const struct {
    const char* name;
    const char* request;
    const char* error;
  } rows[] = {
      {"no op", R"({"id":1})", R"(request lacks the text "op")"},
      {"unknown op", R"({"id":1,"op":"dance"})", R"(unknown op "dance")"},
      {"kind not text", R"({"id":1,"op":"timeline","kind":5,"family":"systemSmall"})",
       R"(request lacks the text "kind")"},
      {"unknown family", R"({"id":1,"op":"timeline","kind":"K","family":"huge"})",
       R"(unknown widget family "huge")"},
      {"an entry sent back",
       R"({"id":1,"op":"view","kind":"K","family":"systemSmall","entry":{"date":1}})",
       R"(request lacks the integer "entry": the id a timeline gave an entry)"},
      {"scale out of range",
       R"({"id":1,"op":"view","kind":"K","family":"systemSmall","entry":1,"scale":1e9})",
       R"("scale" is not a number from 1.000000 to 4.000000)"},
      {"size not an object",
       R"({"id":1,"op":"view","kind":"K","family":"systemSmall","entry":1,"size":5})",
       R"("size" is not an object)"},
      {"width out of range",
       R"({"id":1,"op":"view","kind":"K","family":"systemSmall","entry":1,"size":{"width":-5}})",
       R"("width" is not a number from 1.000000 to 2000.000000)"},
      {"no intent", R"({"id":1,"op":"perform"})", R"(request lacks the text "intent")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      decodeRequest(Properties::parse(row.request));
      // Reached when the message was accepted. It records a failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "read";
    } catch (const ProtocolError& error) {
      // Both sides start as C strings; without the std::string the addresses would be compared,
      // not the words.
      EXPECT_EQ(std::string(error.what()), row.error);
    }
  }
  // These replies say "ok":true, so the error has to come from reading the result. A policy of
  // "after" needs its "reloadDate", while "atEnd" above does without one. Elements inside lists
  // are checked too: a 5 among the entries or the status words is refused.
  const struct {
    const char* name;
    const char* reply;
    const char* error;
  } replies[] = {
      {"no result", R"({"id":1,"ok":true})", R"(it lacks "timeline")"},
      {"entries not a list", R"({"id":1,"ok":true,"timeline":{"entries":5,"policy":"never"}})",
       R"(the timeline lacks the list "entries")"},
      {"an entry not an object",
       R"({"id":1,"ok":true,"timeline":{"entries":[5],"policy":"never"}})",
       "an entry is not an object"},
      {"unknown policy", R"({"id":1,"ok":true,"timeline":{"entries":[],"policy":"soon"}})",
       R"(unknown reload policy "soon")"},
      {"after without a date", R"({"id":1,"ok":true,"timeline":{"entries":[],"policy":"after"}})",
       R"(the timeline lacks the number "reloadDate")"},
      {"a status word that is not text",
       R"({"id":1,"ok":true,"timeline":{"entries":[{"id":1,"date":0,"title":"","subtitle":"",)"
       R"("status":[5],"hasCover":false}],"policy":"never"}})",
       "an element is not text"},
  };
  for (const auto& row : replies) {
    SCOPED_TRACE(row.name);
    try {
      // Decoded as the answer to a TimelineRequest, which is why the first row complains of a
      // missing "timeline".
      decodeResult<TimelineRequest>(Properties::parse(row.reply));
      ADD_FAILURE() << "read";
    } catch (const ProtocolError& error) {
      EXPECT_EQ(std::string(error.what()), row.error);
    }
  }
}

}  // namespace
}  // namespace platform::protocol
