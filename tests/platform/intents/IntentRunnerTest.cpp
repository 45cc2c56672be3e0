/*
 * Runs two small intents by type name through a runner and checks what reaches its sink, and when.
 * The fixture registers both intents and gives the runner a recording sink, so a test can compare
 * the delivered names with the moment its completion was called. One intent completes through the
 * main thread and the other inside `perform`, which covers both ways a run can end. The run
 * counter and the main run loop are shared by the whole process, so the fixture resets the one
 * before each test and drains the other after it.
 */
#include "platform/intents/IntentRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainThread.h"

namespace {

using platform::IntentResult;

// Counts its runs and completes on the main thread, as a real intent does.
struct CountingIntent : platform::AudioPlaybackIntent {
  static constexpr std::string_view typeName = "CountingIntent";
  static const platform::LocalizedStringResource& title() {
    static const platform::LocalizedStringResource kTitle("Count");
    return kTitle;
  }
  static const platform::IntentDescription& description() {
    static const platform::IntentDescription kDescription(
        platform::LocalizedStringResource("Counts its runs"));
    return kDescription;
  }
  void perform(platform::IntentCompletion completion) const {
    ++performs;
    // The completion is moved into the closure because `perform` may return before the closure
    // runs, as it does when called from a worker thread.
    platform::MainThread::execute(
        [completion = std::move(completion)] { completion(IntentResult::result()); });
  }
  // Static, so that the const `perform` can raise it and a test can read it without holding the
  // intent the runner ran. It outlives each test, hence the reset in SetUp.
  static inline int performs = 0;
};

// Completes inside `perform`, on whichever thread called it, without going through the run loop.
struct OtherIntent : platform::AppIntent {
  static constexpr std::string_view typeName = "OtherIntent";
  static const platform::LocalizedStringResource& title() {
    static const platform::LocalizedStringResource kTitle("Other");
    return kTitle;
  }
  static const platform::IntentDescription& description() {
    static const platform::IntentDescription kDescription(
        platform::LocalizedStringResource("Another intent"));
    return kDescription;
  }
  void perform(platform::IntentCompletion completion) const { completion(IntentResult::result()); }
};

class IntentRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingIntent::performs = 0;
    runner_.registerIntent<CountingIntent>();
    runner_.registerIntent<OtherIntent>();
  }
  // A completion still queued here would otherwise run during a later test.
  void TearDown() override { platform::RunLoop::main().drain(); }

  // Declared before `runner_`, which is built from it: members are initialised in declaration
  // order.
  std::shared_ptr<platform::RecordingIntentSink> sink_ =
      std::make_shared<platform::RecordingIntentSink>();
  platform::IntentRunner runner_{sink_};
};

TEST_F(IntentRunnerTest, DeliversTheTypeNameOnceThePerformHasCompleted) {
  std::vector<std::size_t> deliveredWhenCompleted;
  std::vector<IntentResult> results;
  runner_.run("CountingIntent", [&](IntentResult result) {
    // The sink's size is taken inside the completion to pin the order: 1 means the name had been
    // delivered before the caller heard of the end, 0 would mean it came after.
    deliveredWhenCompleted.push_back(sink_->delivered().size());
    results.push_back(result);
  });

  // On the main thread the run completes before `run` returns.
  EXPECT_EQ(CountingIntent::performs, 1);
  EXPECT_EQ(results, std::vector<IntentResult>{IntentResult::result()});
  EXPECT_EQ(deliveredWhenCompleted, std::vector<std::size_t>{1});
  EXPECT_EQ(sink_->delivered(), std::vector<std::string>{"CountingIntent"});
}

TEST_F(IntentRunnerTest, RefusesAnUnknownTypeNameAndRunsNothing) {
  struct Row {
    const char* name;
    std::string typeName;
  };
  // Each name is close to a registered one, so a lookup that trims, folds case or stops at a NUL
  // would find it. The length 15 is the 14 letters of "CountingIntent" plus the NUL; without it
  // the string would end at the NUL and equal the registered name.
  const std::vector<Row> rows = {
      {"empty", ""},
      {"not registered", "SkipNextIntent"},
      {"other case", "countingintent"},
      {"trailing blank", "CountingIntent "},
      {"embedded NUL", std::string("CountingIntent\0", 15)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    bool completed = false;
    try {
      runner_.run(row.typeName, [&](IntentResult) { completed = true; });
      ADD_FAILURE() << "an unknown name was run";
    } catch (const platform::UnknownIntentError& error) {
      EXPECT_EQ(error.typeName(), row.typeName);
      EXPECT_NE(std::string(error.what()).find("no intent is registered under the type name"),
                std::string::npos)
          << error.what();
    }
    // Zero drained items show that the refusal left nothing queued that could complete later.
    EXPECT_EQ(platform::RunLoop::main().drain(), 0u);
    EXPECT_FALSE(completed);
    EXPECT_EQ(CountingIntent::performs, 0);
    EXPECT_TRUE(sink_->delivered().empty());
  }
}

TEST_F(IntentRunnerTest, ARunFromAWorkerThreadCompletesOnTheMainThread) {
  // Stays empty until the completion runs, so "not yet" and "on the wrong thread" remain different
  // results.
  std::optional<bool> completedOnMainThread;
  std::thread worker([&] {
    runner_.run("CountingIntent",
                [&](IntentResult) { completedOnMainThread = platform::MainThread::isCurrent(); });
  });
  // Joining first means `perform` has returned, and that the captured variable is not touched by
  // two threads at once.
  worker.join();
  // The worker only queued the completion: nothing is delivered until the main loop runs.
  EXPECT_FALSE(completedOnMainThread.has_value());
  EXPECT_TRUE(sink_->delivered().empty());

  // The test's own thread pumps the loop here. The ten seconds only limit how long a failing run
  // waits.
  EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return completedOnMainThread.has_value(); },
                                                 std::chrono::seconds(10)));
  EXPECT_EQ(completedOnMainThread, true);
  EXPECT_EQ(sink_->delivered(), std::vector<std::string>{"CountingIntent"});
}

TEST_F(IntentRunnerTest, DeclaresTheRegisteredIntentsInOrderAndRefusesATwin) {
  using Declaration = platform::IntentRunner::Declaration;
  EXPECT_EQ(runner_.declarations(),
            (std::vector<Declaration>{
                {"CountingIntent", CountingIntent::title(), CountingIntent::description()},
                {"OtherIntent", OtherIntent::title(), OtherIntent::description()},
            }));
  EXPECT_TRUE(runner_.knows("OtherIntent"));
  // "Other" is the title of OtherIntent; lookup goes by type name alone.
  EXPECT_FALSE(runner_.knows("Other"));

  // The throw must come before the list changes: still two declarations afterwards, not three.
  EXPECT_THROW(runner_.registerIntent<CountingIntent>(), std::logic_error);
  EXPECT_EQ(runner_.declarations().size(), 2u);
}

TEST_F(IntentRunnerTest, EachRunIsDeliveredOnItsOwn) {
  // An empty completion is allowed, although both intents call theirs without testing it. Repeated
  // names are recorded once for each run, in run order.
  runner_.run("OtherIntent", {});
  runner_.run("CountingIntent", {});
  runner_.run("OtherIntent", {});
  EXPECT_EQ(sink_->delivered(),
            (std::vector<std::string>{"OtherIntent", "CountingIntent", "OtherIntent"}));
}

}  // namespace
