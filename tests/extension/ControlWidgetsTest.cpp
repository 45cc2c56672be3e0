/*
 * Checks the three control widgets against one table of expected texts, symbols and intent names.
 * Each table row can build its control's configuration anew, so the tests walk the same rows to
 * compare texts, to build labels under different published states, and to run the intent a control
 * names. The last test joins the controls to the registered playback intents: the name taken from
 * a control goes to an IntentRunner, and a recording sink shows what was delivered.
 */
#include "extension/actions/ControlWidgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/actions/PlaybackIntents.h"
#include "platform/foundation/LocalizedStringResource.h"
#include "platform/foundation/MainThread.h"
#include "platform/intents/IntentRunner.h"
#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/toolkit/View.h"
#include "shared/Configuration.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using platform::LocalizedStringResource;
using platform::StaticControlConfiguration;

// Checked at compile time, so a control that stops meeting the concept breaks the build and not a
// test run.
static_assert(platform::ControlWidgetType<PlayPauseControl>);
static_assert(platform::ControlWidgetType<SkipNextControl>);
static_assert(platform::ControlWidgetType<ShuffleControl>);

// What one control is expected to show and run. The make function builds a new configuration at
// each call, so a test can change the published state first and build afterwards.
struct ControlRow {
  const char* name;
  std::function<StaticControlConfiguration()> make;
  // Follows kAppIdentifierPrefix in the full kind, so it starts with the dot.
  std::string kindSuffix;
  const char* displayName;
  const char* description;
  const char* labelText;
  const char* labelSymbol;
  const char* intentTypeName;
};

const std::vector<ControlRow>& controlRows() {
  static const std::vector<ControlRow> rows = {
      {"PlayPauseControl", platform::makeControlWidget<PlayPauseControl>, ".playPauseControl",
       "Play / Pause", "Toggle Melodrift audio playback", "Play / Pause", "playpause.fill",
       "TogglePlaybackIntent"},
      {"SkipNextControl", platform::makeControlWidget<SkipNextControl>, ".skipNextControl",
       "Next Track", "Skip to the next track in queue", "Next Track", "forward.fill",
       "SkipNextIntent"},
      {"ShuffleControl", platform::makeControlWidget<ShuffleControl>, ".shuffleControl", "Shuffle",
       "Toggle queue shuffle", "Shuffle", "shuffle", "ToggleShuffleIntent"},
  };
  return rows;
}

// The star follows isPlaying, so the playing and paused snapshots differ in two fields that a
// label could wrongly pick up.
NowPlayingWidgetSnapshot publishedSnapshot(bool isPlaying) {
  return testsupport::makeSnapshot({.isPlaying = isPlaying,
                                    .elapsed = 42.5,
                                    .updatedAt = platform::Date(760000000.5),
                                    .isStarred = isPlaying});
}

TEST(ControlWidgetsTest, EachControlHasItsKindTextsLabelAndIntent) {
  for (const auto& row : controlRows()) {
    SCOPED_TRACE(row.name);
    const StaticControlConfiguration configuration = row.make();
    EXPECT_EQ(configuration.kind(), std::string(kAppIdentifierPrefix) + row.kindSuffix);
    EXPECT_EQ(configuration.displayName(), LocalizedStringResource(row.displayName));
    EXPECT_EQ(configuration.description(), LocalizedStringResource(row.description));
    EXPECT_EQ(configuration.content().intentTypeName(), row.intentTypeName);

    const platform::View label = configuration.content().label();
    const auto* labelValue = label.as<platform::primitive::Label>();
    // A null pointer means the label is some other kind of view; the test has to stop here, as the
    // next lines read through the pointer.
    ASSERT_NE(labelValue, nullptr) << label;
    EXPECT_EQ(labelValue->title, platform::LocalizedStringKey(row.labelText));
    EXPECT_EQ(labelValue->systemImage, row.labelSymbol);
    // With no children and no modifiers, the control hands over the bare label and leaves its
    // styling to whoever draws it.
    EXPECT_TRUE(label.children().empty());
    EXPECT_TRUE(label.modifiers().empty());
  }
}

// Pins two spellings that are easily taken for a typing slip: "Play / Pause" on the control,
// "Play/Pause" as the title of the intent.
TEST(ControlWidgetsTest, TheControlSpellsPlayPauseWithBlanksAndTheIntentWithout) {
  const auto configuration = platform::makeControlWidget<PlayPauseControl>();
  EXPECT_EQ(configuration.displayName()->key(), "Play / Pause");
  EXPECT_EQ(configuration.content().label(),
            platform::Label(platform::LocalizedStringKey("Play / Pause"), "playpause.fill"));
  EXPECT_EQ(TogglePlaybackIntent::title().key(), "Play/Pause");
}

TEST(ControlWidgetsTest, ControlsShowTheSameLabelWhateverIsPublished) {
  testsupport::TemporaryDeviceRoot root;
  const std::vector<std::pair<const char*, std::function<void()>>> states = {
      {"nothing published", [] { NowPlayingWidgetStore::clear(); }},
      {"playing", [] { NowPlayingWidgetStore::save(publishedSnapshot(true)); }},
      {"paused", [] { NowPlayingWidgetStore::save(publishedSnapshot(false)); }},
  };
  for (const auto& row : controlRows()) {
    SCOPED_TRACE(row.name);
    const platform::View expected =
        platform::Label(platform::LocalizedStringKey(row.labelText), row.labelSymbol);
    for (const auto& [state, publish] : states) {
      SCOPED_TRACE(state);
      // Published before make is called, so the configuration and its label are built with this
      // state already in the store.
      publish();
      EXPECT_EQ(row.make().content().label(), expected);
    }
  }
}

TEST(ControlWidgetsTest, PressingAControlWhenNothingPlaysRunsItsIntentAtOnce) {
  testsupport::TemporaryDeviceRoot root;
  NowPlayingWidgetStore::clear();
  auto sink = std::make_shared<platform::RecordingIntentSink>();
  platform::IntentRunner runner(sink);
  registerPlaybackIntents(runner);

  std::vector<std::string> expectedDeliveries;
  for (const auto& row : controlRows()) {
    SCOPED_TRACE(row.name);
    // Stays empty if the completion does not run inside run, and an empty optional is unequal to
    // any result, so a late answer fails the check below.
    std::optional<platform::IntentResult> result;
    runner.run(row.make().content().intentTypeName(),
               [&](platform::IntentResult got) { result = got; });
    EXPECT_EQ(result, platform::IntentResult::result());
    // Grows in the order the controls are pressed, so the final comparison covers the order of
    // deliveries and would show a double one.
    expectedDeliveries.emplace_back(row.intentTypeName);
  }
  EXPECT_EQ(sink->delivered(), expectedDeliveries);
  // A count of zero shows that nothing was queued for the main loop: the completions had all run
  // directly.
  EXPECT_EQ(platform::RunLoop::main().drain(), 0u);
}

}  // namespace
}  // namespace melodrift
