/*
 * Checks the extension's fixed texts against the translated string tables in the build output. The
 * keys are gathered from the widget, control and intent declarations, so the tests read the same
 * declarations the extension shows. One test looks each key up directly in a loaded table, for six
 * languages; the other installs the German tables for its scope and lets the texts resolve through
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/actions/ControlWidgets.h"
#include "extension/actions/PlaybackIntents.h"
#include "extension/timeline/NowPlayingWidget.h"
#include "platform/foundation/StringTables.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

// Every fixed text the extension shows, by key, gathered where it is declared;
// the views' own three are named as the views use them.
std::vector<std::string> fixedTexts() {
  const auto widget = NowPlayingWidget().body();
  std::vector<std::string> keys{widget.displayNameKey().key(), widget.descriptionKey().key(),
                                "Now Playing", "Up Next", "No more tracks in queue"};
  // The braced list compiles only while the three body() calls return one common type; a control
  // whose body has another type needs its own lines.
  for (const auto& control :
       {PlayPauseControl().body(), SkipNextControl().body(), ShuffleControl().body()}) {
    keys.push_back(control.displayName()->key());
    keys.push_back(control.description()->key());
  }
  auto addIntent = [&keys](const platform::LocalizedStringResource& title,
                           const platform::IntentDescription& description) {
    keys.push_back(title.key());
    keys.push_back(description.descriptionText().key());
  };
  addIntent(TogglePlaybackIntent::title(), TogglePlaybackIntent::description());
  addIntent(SkipNextIntent::title(), SkipNextIntent::description());
  addIntent(SkipPreviousIntent::title(), SkipPreviousIntent::description());
  addIntent(ToggleShuffleIntent::title(), ToggleShuffleIntent::description());
  addIntent(ToggleStarCurrentTrackIntent::title(), ToggleStarCurrentTrackIntent::description());
  return keys;
}

// The result of fromName is dereferenced untested, so language must be a name it accepts.
platform::StringTables tablesFor(const char* language) {
  return platform::StringTables::load(testsupport::binaryDirectory() + "/extension/locale",
                                      *platform::Locale::fromName(language));
}

TEST(TranslationsTest, EveryFixedTextHasATranslationInEachLanguage) {
  const std::vector<std::string> keys = fixedTexts();
  for (const char* language : {"de", "fr", "es", "ja", "ar", "he"}) {
    SCOPED_TRACE(language);
    const platform::StringTables tables = tablesFor(language);
    for (const std::string& key : keys) {
      SCOPED_TRACE(key);
      const auto translation = tables.lookup(key);
      // Stops the test at the first missing key, because the next line dereferences the result;
      // the two traces name the language and the key.
      ASSERT_TRUE(translation.has_value());
      // A translation identical to its key counts as missing, so a word spelled alike in both
      // languages would fail here.
      EXPECT_NE(*translation, key);
    }
  }
}

TEST(TranslationsTest, TextsShowTheirTranslationAndOthersTheirKey) {
  // In force until the test ends; resolved() takes no table and finds this one by itself.
  platform::ScopedStringTables german(tablesFor("de"));
  EXPECT_EQ(NowPlayingWidget().body().displayNameKey().resolved(), "Jetzt läuft");
  EXPECT_EQ(PlayPauseControl().body().displayName()->resolved(), "Wiedergabe / Pause");
  EXPECT_EQ(TogglePlaybackIntent::title().resolved(), "Wiedergabe/Pause");
  EXPECT_EQ(ToggleStarCurrentTrackIntent::description().descriptionText().resolved(),
            "Markiert den laufenden Titel oder hebt die Markierung auf");
  // The inline view's separator pattern has no translation: it shows as it is.
  EXPECT_EQ(platform::LocalizedStringKey::interpolated({"", " \u2022 ", ""}, {"Title", "Artist"})
                .resolved(),
            "Title \u2022 Artist");
}

}  // namespace
}  // namespace melodrift
