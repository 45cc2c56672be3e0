/*
 * Checks when playback progress is drawn as a live timer and when as a fixed fraction. Each table
 * row becomes one snapshot that is rendered three ways: as the tinted bar, as the last child of
 * the rectangular view and as the circular gauge. The clock stands at kNow, so live intervals are
 * given as offsets from it. A separate test counts clock readings with a clock of its own.
 */
#include "extension/views/ProgressBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>

#include "extension/views/CircularAccessoryView.h"
#include "extension/views/PlaybackProgress.h"
#include "extension/views/RectangularAccessoryView.h"
#include "platform/foundation/Clock.h"
#include "tests/extension/ViewFixtures.h"

namespace melodrift {
namespace {

using namespace viewfixtures;
using platform::View;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a bar node says: a live interval relative to kNow, or a static fraction.
struct ExpectedBar {
  // Decides which of the fields below count; expectBar ignores the others, which stay 0.
  bool live;
  double startOffset = 0;  // live: seconds from kNow
  double endOffset = 0;
  double fraction = 0;  // static: value over a total of 1
};

ExpectedBar liveBar(double startOffset, double endOffset) {
  return {.live = true, .startOffset = startOffset, .endOffset = endOffset};
}
ExpectedBar staticBar(double fraction) { return {.live = false, .fraction = fraction}; }

// The assertions return from this helper only, so the caller goes on with its remaining checks
// after a failure.
void expectBar(const View& bar, const ExpectedBar& expected) {
  if (expected.live) {
    // as() gives null for another kind of node, so a wrong choice of bar ends here, before the
    // pointer is used.
    const auto* timer = bar.as<platform::primitive::TimerProgress>();
    ASSERT_NE(timer, nullptr) << bar;
    // Near 760000000 neighbouring doubles lie about 1.2e-7 apart, so an offset such as -0.2 cannot
    // come back exactly; 1e-6 leaves room for a few such steps.
    EXPECT_NEAR(timer->interval.start.timeIntervalSinceReferenceDate() -
                    kNow.timeIntervalSinceReferenceDate(),
                expected.startOffset, 1e-6);
    EXPECT_NEAR(timer->interval.end.timeIntervalSinceReferenceDate() -
                    kNow.timeIntervalSinceReferenceDate(),
                expected.endOffset, 1e-6);
    EXPECT_FALSE(timer->countsDown);
  } else {
    const auto* linear = bar.as<platform::primitive::LinearProgress>();
    ASSERT_NE(linear, nullptr) << bar;
    EXPECT_DOUBLE_EQ(linear->value, expected.fraction);
    EXPECT_EQ(linear->total, 1.0);
  }
}

struct ProgressCase {
  std::string name;
  bool isPlaying;
  double elapsed;
  double duration;
  double updatedAtOffset;  // seconds from kNow
  ExpectedBar bar;
  // Stated separately because a live bar holds no fraction, while the gauge still needs one.
  double gaugeValue;
};

class ProgressBarTest : public ::testing::Test {
 protected:
  platform::ScopedFixedClock clock_{kNow};
};

TEST_F(ProgressBarTest, ChoosesLiveOrStaticBarAndClampsTheFraction) {
  // The start is updatedAt minus elapsed, the end is the start plus duration. In the first row -10
  // - 30 gives -40, and -40 + 200 gives 160, still ahead, so the bar is live. In the third -170 -
  // 30 + 200 gives 0, which no longer counts as ahead. The fraction is elapsed over duration, 30 /
  // 200 = 0.15, held between 0 and 1.
  const ProgressCase cases[] = {
      {"playing, updated 10 s ago: live from 40 s ago to 160 s ahead", true, 30, 200, -10,
       liveBar(-40, 160), 0.15},
      {"playing, updated 10 min ago: end passed, static at the published 0.15", true, 30, 200, -600,
       staticBar(0.15), 0.15},
      {"playing, end exactly now: not live", true, 30, 200, -170, staticBar(0.15), 0.15},
      {"paused 50 of 200: static 0.25 whatever updatedAt says", false, 50, 200, -100000,
       staticBar(0.25), 0.25},
      {"playing, duration 0.5: the live interval is one second long", true, 0.2, 0.5, 0,
       liveBar(-0.2, 0.8), 0.4},
      {"playing, duration 0: static 0", true, 0, 0, 0, staticBar(0), 0},
      {"playing, negative duration: static 0", true, 10, -5, 0, staticBar(0), 0},
      {"paused 250 of 200: full", false, 250, 200, 0, staticBar(1), 1},
      {"paused at -5: empty", false, -5, 200, 0, staticBar(0), 0},
      {"playing, NaN duration: static 0", true, 30, kNaN, 0, staticBar(0), 0},
      {"playing, NaN elapsed: static 0", true, kNaN, 200, 0, staticBar(0), 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto entry =
        makeEntry(makeSnapshot({.isPlaying = row.isPlaying,
                                .elapsed = row.elapsed,
                                .duration = row.duration,
                                .updatedAt = kNow.addingTimeInterval(row.updatedAtOffset)}));

    const View bar = progressBar(entry.snapshot());
    expectBar(bar, row.bar);
    // Exactly one modifier, so the index below is valid and nothing besides the tint was added.
    ASSERT_EQ(bar.modifiers().size(), 1u);
    const auto* tint = bar.modifiers()[0].as<platform::modifier::Tint>();
    ASSERT_NE(tint, nullptr) << bar;
    EXPECT_EQ(tint->style, platform::ShapeStyle(platform::Color::accentColor()));

    // The lock-screen bar makes the same choice, untinted.
    const View rectangular = RectangularAccessoryView{entry}.body();
    // Guards the index of the bar, which comes last of the three children.
    ASSERT_EQ(rectangular.children().size(), 3u);
    expectBar(rectangular.children()[2], row.bar);
    EXPECT_TRUE(rectangular.children()[2].modifiers().empty());

    // The gauge shows the published fraction even while the bar is live.
    const View gauge = CircularAccessoryView{entry}.body();
    ASSERT_NE(gauge.as<platform::primitive::Gauge>(), nullptr) << gauge;
    EXPECT_DOUBLE_EQ(gauge.as<platform::primitive::Gauge>()->value, row.gaugeValue);
  }
}

TEST_F(ProgressBarTest, LiveIntervalNeverEndsBeforeItStarts) {
  // None of these exceeds one second, so each must give the one-second minimum: with 3 seconds
  // elapsed, from kNow - 3 to kNow - 2. NaN belongs here because it compares false with everything
  // and could slip past a plain minimum.
  const double durations[] = {-1, 0, 0.5, 1, kNaN};
  for (const double duration : durations) {
    SCOPED_TRACE(duration);
    const auto interval = liveInterval(makeSnapshot({.elapsed = 3, .duration = duration}));
    EXPECT_EQ(interval.start, kNow.addingTimeInterval(-3));
    EXPECT_EQ(interval.end, interval.start.addingTimeInterval(1));
  }
}

// Counts how often the current time is read.
class CountingClock final : public platform::Clock {
 public:
  platform::Date now() const override {
    ++reads;
    return kNow;
  }
  // Mutable because now() is const.
  mutable std::atomic<int> reads{0};
};

TEST(ProgressBarClockTest, ReadsTheCurrentTimeOncePerBuild) {
  auto clock = std::make_shared<CountingClock>();
  platform::Clock::install(clock);
  // A playing track is needed, since the choice between live and static then depends on the
  // current time.
  const auto snapshot = makeSnapshot({.isPlaying = true, .elapsed = 30, .duration = 200});
  progressBar(snapshot);
  // Takes the count for the bar and restarts at 0 for the rectangular view.
  const int barReads = clock->reads.exchange(0);
  RectangularAccessoryView{makeEntry(snapshot)}.body();
  const int rectangularReads = clock->reads.load();
  // The counts are already copied, and the clock is taken out before the checks so that it does
  // not stay installed for later tests.
  platform::Clock::install(nullptr);
  EXPECT_EQ(barReads, 1);
  EXPECT_EQ(rectangularReads, 1);
}

}  // namespace
}  // namespace melodrift
