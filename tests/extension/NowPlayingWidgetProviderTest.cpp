/*
 * Checks what the timeline provider answers for the published state: the entry's date, snapshot
 * and artwork, and the time of the next reload. The fixture gives each test its own device root
 * and a clock fixed at kNow, so whole entries and timelines can be compared for equality. Tests
 * save to NowPlayingWidgetStore first and then ask through the helpers, which also check how the
 * answer is delivered. Further tests take away the shared container or the whole store, and the
 * last one swaps in a clock that reveals whether the time is read before or after the loads.
 */
#include "extension/timeline/NowPlayingWidgetProvider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using platform::Data;
using platform::Date;
using platform::Timeline;
using platform::TimelineProviderContext;
using platform::TimelineReloadPolicy;

// The half second makes rounding visible: 900 seconds later must be exactly 760000900.5.
constexpr Date kNow(760000000.5);
// The provider consults none of the context; the gallery must see the live state too.
const TimelineProviderContext kGalleryContext{.family = platform::WidgetFamily::systemSmall,
                                              .isPreview = true,
                                              .displaySize = {.width = 158, .height = 158}};

NowPlayingWidgetSnapshot publishedSnapshot(bool isPlaying, Date updatedAt) {
  return testsupport::makeSnapshot(
      {.isPlaying = isPlaying,
       .elapsed = 42.5,
       .updatedAt = updatedAt,
       .isStarred = true,
       .upcomingTracks = {UpcomingTrackSnapshot("Salt Lines", "The Lanterns")},
       .formatBadge = "Hi-Res"});
}

// Takes the process out of every App Group for one test.
class ScopedNoAppGroups {
 public:
  // An empty list and std::nullopt mean different things here: the list puts an override with no
  // groups in place, and nullopt in the destructor takes the override away.
  ScopedNoAppGroups() {
    platform::FileManager::defaultManager().overrideApplicationGroups(std::vector<std::string>{});
  }
  ~ScopedNoAppGroups() {
    platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  }
  // A copy would lift the override in its own destructor, while the first object still counts on
  // it.
  ScopedNoAppGroups(const ScopedNoAppGroups&) = delete;
  ScopedNoAppGroups& operator=(const ScopedNoAppGroups&) = delete;
};

class NowPlayingWidgetProviderTest : public ::testing::Test {
 protected:
  // Each answer must come exactly once, on this thread, before the call returns.
  NowPlayingWidgetEntry snapshotEntry(const TimelineProviderContext& context = {}) {
    // Collected in a vector, not a single value, so that a second answer is noticed as well as a
    // missing one.
    std::vector<NowPlayingWidgetEntry> answers;
    // A default id belongs to no running thread, so the comparison below also fails when no answer
    // came.
    std::thread::id thread;
    provider_.getSnapshot(context, [&](NowPlayingWidgetEntry entry) {
      thread = std::this_thread::get_id();
      answers.push_back(std::move(entry));
    });
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(thread, std::this_thread::get_id());
    // With no answer, at throws and the test fails there, where an index would read past the end.
    return answers.at(0);
  }

  Timeline<NowPlayingWidgetEntry> timeline(const TimelineProviderContext& context = {}) {
    std::vector<Timeline<NowPlayingWidgetEntry>> answers;
    std::thread::id thread;
    provider_.getTimeline(context, [&](Timeline<NowPlayingWidgetEntry> timeline) {
      thread = std::this_thread::get_id();
      answers.push_back(std::move(timeline));
    });
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(thread, std::this_thread::get_id());
    return answers.at(0);
  }

  // Members are built in this order and destroyed in reverse, so the device root and the fixed
  // clock are in place for the provider's whole life.
  testsupport::TemporaryDeviceRoot root_;
  platform::ScopedFixedClock clock_{kNow};
  NowPlayingWidgetProvider provider_;
};

TEST_F(NowPlayingWidgetProviderTest, NothingPublishedGivesEmptyEverywhereAndTheSlowRhythm) {
  const NowPlayingWidgetSnapshot& empty = NowPlayingWidgetSnapshot::empty();
  EXPECT_EQ(empty.title(), "Nothing Playing");
  EXPECT_EQ(empty.artist(), "Open Melodrift");

  EXPECT_EQ(provider_.placeholder({}), NowPlayingWidgetEntry(kNow, empty, std::nullopt));
  EXPECT_EQ(snapshotEntry(), NowPlayingWidgetEntry(kNow, empty, std::nullopt));

  const auto result = timeline();
  ASSERT_EQ(result.entries().size(), 1u);
  EXPECT_EQ(result.entries()[0], NowPlayingWidgetEntry(kNow, empty, std::nullopt));
  EXPECT_EQ(result.policy(), TimelineReloadPolicy::after(kNow.addingTimeInterval(900)));
}

// The reload comes 300 seconds after the entry's date while playing and 900 while paused. A
// snapshot published 86400 seconds ago still gets 300, so age does not slow the rhythm.
TEST_F(NowPlayingWidgetProviderTest, ReloadIntervalFollowsIsPlayingOnly) {
  const struct {
    const char* name;
    bool isPlaying;
    Date updatedAt;
    double interval;
  } rows[] = {
      {"playing", true, kNow.addingTimeInterval(-10), 300},
      {"paused", false, kNow.addingTimeInterval(-10), 900},
      // The provider never looks at updatedAt, however stale it is.
      {"playing, published a day ago", true, kNow.addingTimeInterval(-86400), 300},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const NowPlayingWidgetSnapshot published = publishedSnapshot(row.isPlaying, row.updatedAt);
    NowPlayingWidgetStore::save(published);
    NowPlayingWidgetStore::saveArtworkData(Data::fromString("cover bytes"));

    const auto result = timeline();
    ASSERT_EQ(result.entries().size(), 1u);
    const NowPlayingWidgetEntry& entry = result.entries()[0];
    EXPECT_EQ(entry, NowPlayingWidgetEntry(kNow, published, Data::fromString("cover bytes")));
    // Counted from the entry's own date, in whole seconds, nothing rounded.
    EXPECT_EQ(result.policy(),
              TimelineReloadPolicy::after(entry.date().addingTimeInterval(row.interval)));

    // Asked with the gallery's preview context, and still the published snapshot and cover must
    // come back, not sample content.
    EXPECT_EQ(snapshotEntry(kGalleryContext),
              NowPlayingWidgetEntry(kNow, published, Data::fromString("cover bytes")));
  }
}

TEST_F(NowPlayingWidgetProviderTest, ArtworkBytesReachTheEntryAsStored) {
  const NowPlayingWidgetSnapshot published = publishedSnapshot(true, kNow);
  // Sized from the literal: a count by hand read past its end.
  const char kNotAnImage[] = "plain text, \0 and \xff bytes";
  // The literal holds 25 bytes and its closing zero, so sizeof gives 26 and one is taken off. The
  // length must be passed: built from the pointer alone, the string would end at the inner zero
  // after 12 bytes.
  const std::string notAnImage(kNotAnImage, sizeof kNotAnImage - 1);
  const struct {
    const char* name;
    // No artwork and empty artwork are different cases: nullopt must stay nullopt, and an empty
    // Data must arrive as present but empty.
    std::optional<Data> stored;
  } rows[] = {
      {"no artwork file", std::nullopt},
      {"bytes that are not an image", Data::fromString(notAnImage)},
      {"empty file", Data()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NowPlayingWidgetStore::save(published);
    NowPlayingWidgetStore::saveArtworkData(row.stored);

    const auto result = timeline();
    ASSERT_EQ(result.entries().size(), 1u);
    EXPECT_EQ(result.entries()[0].snapshot(), published);
    EXPECT_EQ(result.entries()[0].artworkData(), row.stored);
    EXPECT_EQ(snapshotEntry().artworkData(), row.stored);
  }
}

TEST_F(NowPlayingWidgetProviderTest, WithoutTheSharedContainerTheSnapshotStillLoads) {
  const NowPlayingWidgetSnapshot published = publishedSnapshot(false, kNow);
  NowPlayingWidgetStore::save(published);
  NowPlayingWidgetStore::saveArtworkData(Data::fromString("cover bytes"));

  // Declared after the saves, so the cover was stored while the container could still be reached.
  // The nullopt artwork expected below then comes from the missing container and not from a cover
  // that was never saved.
  const ScopedNoAppGroups noGroups;
  ASSERT_FALSE(NowPlayingWidgetStore::containerURL());

  const auto result = timeline();
  ASSERT_EQ(result.entries().size(), 1u);
  EXPECT_EQ(result.entries()[0], NowPlayingWidgetEntry(kNow, published, std::nullopt));
  EXPECT_EQ(result.policy(), TimelineReloadPolicy::after(kNow.addingTimeInterval(900)));
  EXPECT_EQ(snapshotEntry(), NowPlayingWidgetEntry(kNow, published, std::nullopt));
}

TEST_F(NowPlayingWidgetProviderTest, UnreachableStoreStillAnswersEveryRequest) {
  // A device root below a regular file can be neither read nor created.
  const std::string blocker = root_.path() + "/not-a-directory";
  std::ofstream(blocker) << "x";
  platform::DeviceRoot::override(blocker + "/device");
  // The same answer as when nothing was published: the empty snapshot, no artwork and, further
  // down, the 900-second rhythm.
  const NowPlayingWidgetEntry fallback(kNow, NowPlayingWidgetSnapshot::empty(), std::nullopt);

  EXPECT_EQ(provider_.placeholder({}), fallback);
  EXPECT_EQ(snapshotEntry(), fallback);
  const auto result = timeline();
  EXPECT_EQ(result, Timeline<NowPlayingWidgetEntry>(
                        {fallback}, TimelineReloadPolicy::after(kNow.addingTimeInterval(900))));
}

// Advances one second per reading and, at each reading, publishes artwork
// stamped with the moment it answered; the entry's artwork then tells whether
// its loads ran after the reading that dated it.
class StampingClock final : public platform::Clock {
 public:
  // Readings are whole seconds apart, so two different readings give two different texts.
  static Data stamp(Date moment) {
    return Data::fromString("read at " + std::to_string(moment.timeIntervalSinceReferenceDate()));
  }

  Date now() const override {
    const Date moment = kNow.addingTimeInterval(++readings_);
    // If saving the artwork reads the clock itself, that inner reading moves the count on but
    // publishes nothing; without the flag it would save again and recurse without end.
    if (!stamping_) {
      stamping_ = true;
      NowPlayingWidgetStore::saveArtworkData(stamp(moment));
      stamping_ = false;
    }
    return moment;
  }

 private:
  // Mutable because now is const in the clock's interface, yet each reading has to change the
  // count.
  mutable int readings_ = 0;
  mutable bool stamping_ = false;
};

TEST_F(NowPlayingWidgetProviderTest, TimelineReadsTheTimeBeforeTheLoadsAndSnapshotAfter) {
  NowPlayingWidgetStore::save(publishedSnapshot(true, kNow));
  // Takes the place of the fixture's fixed clock. The snapshot is saved before this, so only later
  // readings stamp artwork.
  platform::Clock::install(std::make_shared<StampingClock>());

  const auto result = timeline();
  ASSERT_EQ(result.entries().size(), 1u);
  const NowPlayingWidgetEntry& timelineEntry = result.entries()[0];
  // No artwork was stored beforehand, so the stamp of the entry's own date can be there only if
  // the loads ran after that reading. Loads made first would have found nothing.
  EXPECT_EQ(timelineEntry.artworkData(), StampingClock::stamp(timelineEntry.date()));
  EXPECT_EQ(result.policy(),
            TimelineReloadPolicy::after(timelineEntry.date().addingTimeInterval(300)));

  // Removes the stamp the timeline left. The snapshot request must then load no artwork, as its
  // clock reading, which publishes a new stamp, comes after the loads.
  NowPlayingWidgetStore::saveArtworkData(std::nullopt);
  const NowPlayingWidgetEntry entry = snapshotEntry();
  EXPECT_GT(entry.date(), timelineEntry.date());
  EXPECT_NE(entry.artworkData(), StampingClock::stamp(entry.date()));
  EXPECT_EQ(entry.artworkData(), std::nullopt);
}

}  // namespace
}  // namespace melodrift
