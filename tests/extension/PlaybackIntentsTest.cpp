/*
 * Checks the five playback intents as the extension registers them: their texts, the thread they
 * complete on, and that performing them changes no shared state. The fixture registers them with a
 * runner whose sink records deliveries, and the tests run them by type name and collect each
 * completion's result and thread. On the main thread a completion comes inside the call; from a
 * worker it waits until the main run loop is drained. So a test that uses a worker must join it
 * and then drain the loop before it looks for results.
 */
#include "extension/actions/PlaybackIntents.h"

#include <gtest/gtest.h>

#include <concepts>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/foundation/MainThread.h"
#include "platform/intents/IntentRunner.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using platform::IntentResult;
using platform::LocalizedStringResource;
using platform::RunLoop;

// An empty type has no data members, so an intent carries neither parameters nor state from one
// run to the next.
template <typename Intent>
constexpr bool kIsFieldlessPlaybackIntent = platform::AppIntentType<Intent>&&
    std::derived_from<Intent, platform::AudioPlaybackIntent>&& std::is_empty_v<Intent>;
static_assert(kIsFieldlessPlaybackIntent<TogglePlaybackIntent>);
static_assert(kIsFieldlessPlaybackIntent<SkipNextIntent>);
static_assert(kIsFieldlessPlaybackIntent<SkipPreviousIntent>);
static_assert(kIsFieldlessPlaybackIntent<ToggleShuffleIntent>);
static_assert(kIsFieldlessPlaybackIntent<ToggleStarCurrentTrackIntent>);

// The order counts: the worker test compares the sink's deliveries with this list as a whole.
const std::vector<std::string> kTypeNames = {
    "TogglePlaybackIntent",         "SkipNextIntent", "SkipPreviousIntent", "ToggleShuffleIntent",
    "ToggleStarCurrentTrackIntent",
};

// Every file under a directory with its bytes, to show that nothing was written.
std::map<std::string, std::string> filesUnder(const std::string& root) {
  // Keyed by path, so two listings compare equal whatever order the directory iterator, which
  // promises none, visits the files in.
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files[item.path().string()] = testsupport::readFile(item.path());
  }
  return files;
}

class PlaybackIntentsTest : public ::testing::Test {
 protected:
  // Runs before each test, as the runner is asked for intents by name and has to know them first.
  void SetUp() override { registerPlaybackIntents(runner_); }
  // The main run loop is shared by the whole process, and queued completions hold a pointer to
  // this fixture. Draining here keeps those left by a failed test from running later, when the
  // fixture is gone.
  void TearDown() override { RunLoop::main().drain(); }

  // Runs an intent by name and collects what its completion gets, and on which thread.
  void runAndCollect(const std::string& typeName) {
    runner_.run(typeName, [this](IntentResult result) {
      // Both vectors grow together, so the same index in each belongs to the same completion.
      results_.push_back(result);
      completedOnMainThread_.push_back(platform::MainThread::isCurrent());
    });
  }

  // Has to stay above runner_, which is built from it; members are initialised in the order they
  // are declared.
  std::shared_ptr<platform::RecordingIntentSink> sink_ =
      std::make_shared<platform::RecordingIntentSink>();
  platform::IntentRunner runner_{sink_};
  std::vector<IntentResult> results_;
  std::vector<bool> completedOnMainThread_;
};

TEST_F(PlaybackIntentsTest, DeclaresTheFiveIntentsWithTheirTexts) {
  struct Row {
    const char* name;
    const char* title;
    const char* description;
  };
  const std::vector<Row> rows = {
      {"TogglePlaybackIntent", "Play/Pause", "Toggles playback in Melodrift"},
      {"SkipNextIntent", "Next Track", "Skips to the next track in the queue"},
      {"SkipPreviousIntent", "Previous Track", "Skips to the previous track in the queue"},
      {"ToggleShuffleIntent", "Toggle Shuffle", "Toggles shuffle for the queue"},
      {"ToggleStarCurrentTrackIntent", "Star Track",
       "Stars or unstars the currently playing track"},
  };
  const auto declarations = runner_.declarations();
  // Stops the test on a different count, since the loop uses one index for both lists. It also
  // expects the declarations in the order of the rows.
  ASSERT_EQ(declarations.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const auto& declaration = declarations[i];
    EXPECT_EQ(declaration.typeName, row.name);
    // The literal is both the key and the text shown.
    EXPECT_EQ(declaration.title.key(), row.title);
    EXPECT_EQ(declaration.title.defaultValue(), row.title);
    EXPECT_EQ(declaration.title.resolved(), row.title);
    EXPECT_EQ(declaration.description.descriptionText(), LocalizedStringResource(row.description));
  }
  // Asks the types directly, where the loop above went through the runner's declarations.
  EXPECT_EQ(TogglePlaybackIntent::title(), LocalizedStringResource("Play/Pause"));
  EXPECT_EQ(ToggleStarCurrentTrackIntent::description().descriptionText().key(),
            "Stars or unstars the currently playing track");
}

TEST_F(PlaybackIntentsTest, TypeTextsAreBuiltOnceEvenWhenFirstAskedFromManyThreads) {
  // Addresses are kept, not texts: equal texts could come from separate copies, equal addresses
  // show one object. Each thread writes its own element, so no lock is needed.
  std::vector<const LocalizedStringResource*> titles(8);
  std::vector<const platform::IntentDescription*> descriptions(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // The index is captured by value, as the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      titles[i] = &SkipPreviousIntent::title();
      descriptions[i] = &SkipPreviousIntent::description();
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(titles[i], &SkipPreviousIntent::title());
    EXPECT_EQ(descriptions[i], &SkipPreviousIntent::description());
  }
  EXPECT_EQ(SkipPreviousIntent::title().key(), "Previous Track");
}

TEST_F(PlaybackIntentsTest, PerformOnTheMainThreadCompletesAtOnceEachTime) {
  for (const auto& typeName : kTypeNames) {
    SCOPED_TRACE(typeName);
    // The vectors last for the whole test, so without clearing them the second name would find
    // four results where two are expected.
    results_.clear();
    completedOnMainThread_.clear();
    // Twice in a row: the extension keeps no toggle state, so both runs look the same.
    runAndCollect(typeName);
    runAndCollect(typeName);
    EXPECT_EQ(results_, std::vector<IntentResult>(2, IntentResult::result()));
    EXPECT_EQ(completedOnMainThread_, std::vector<bool>(2, true));
  }
  EXPECT_EQ(RunLoop::main().drain(), 0u);
  // Two runs of five names make ten deliveries; a repeated run is delivered again, not merged with
  // the first.
  EXPECT_EQ(sink_->delivered().size(), 2 * kTypeNames.size());
}

TEST_F(PlaybackIntentsTest, PerformFromAWorkerMovesToTheMainThread) {
  std::thread worker([&] {
    for (const auto& typeName : kTypeNames) runAndCollect(typeName);
  });
  // After the join the worker no longer touches the result vectors, so they can be read here
  // without a lock.
  worker.join();
  // Nothing completed on the worker: every completion waits for the main loop.
  EXPECT_TRUE(results_.empty());

  // The drain returns how many queued jobs it ran, which must be one for each of the five names.
  EXPECT_EQ(RunLoop::main().drain(), kTypeNames.size());
  EXPECT_EQ(results_, std::vector<IntentResult>(kTypeNames.size(), IntentResult::result()));
  EXPECT_EQ(completedOnMainThread_, std::vector<bool>(kTypeNames.size(), true));
  EXPECT_EQ(sink_->delivered(), kTypeNames);
}

TEST_F(PlaybackIntentsTest, PerformLeavesTheSharedStateAsPublished) {
  testsupport::TemporaryDeviceRoot root;
  struct Row {
    const char* name;
    std::optional<NowPlayingWidgetSnapshot> published;
  };
  const std::vector<Row> rows = {
      {"nothing published", std::nullopt},
      {"a playing track",
       testsupport::makeSnapshot(
           {.isPlaying = true, .elapsed = 42.5, .updatedAt = platform::Date(760000000.5)})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.published) {
      NowPlayingWidgetStore::save(*row.published);
      NowPlayingWidgetStore::saveArtworkData(platform::Data::fromString("cover bytes"));
    } else {
      NowPlayingWidgetStore::clear();
    }
    const NowPlayingWidgetSnapshot before = NowPlayingWidgetStore::load();
    const auto artworkBefore = NowPlayingWidgetStore::loadArtworkData();
    // Taken after the saves and loads above, so a difference found later can only come from
    // running the intents.
    const auto filesBefore = filesUnder(root.path());

    results_.clear();
    for (const auto& typeName : kTypeNames) runAndCollect(typeName);

    EXPECT_EQ(results_, std::vector<IntentResult>(kTypeNames.size(), IntentResult::result()));
    // Compares paths as well as bytes, so an added or removed file shows up too, even where the
    // loads below would give equal values.
    EXPECT_EQ(filesUnder(root.path()), filesBefore);
    EXPECT_EQ(NowPlayingWidgetStore::load(), before);
    EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), artworkBefore);
    // Makes sure the state before the run was the published one, or the empty snapshot for the
    // first row. Otherwise a store that lost everything would pass the comparisons above.
    EXPECT_EQ(before, row.published.value_or(NowPlayingWidgetSnapshot::empty()));
  }
}

}  // namespace
}  // namespace melodrift
