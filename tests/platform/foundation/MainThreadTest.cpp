/*
 * Pins down how work reaches the main thread: MainThread::execute and async hand over tasks, and
 * RunLoop::main() runs them through drain, run or runUntil. The tests run on the main thread and
 * drive the loop themselves, so a queued task waits until a test calls into the loop.
 */
#include "platform/foundation/MainThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::MainThread;
using platform::RunLoop;

class MainThreadTest : public ::testing::Test {
 protected:
  // The queue outlives a test, and a leftover task would upset the counts that drain returns in
  // the next one.
  void TearDown() override { RunLoop::main().drain(); }
};

TEST_F(MainThreadTest, KnowsTheProcessMainThread) {
  EXPECT_TRUE(MainThread::isCurrent());
  bool onWorker = true;
  std::thread([&] { onWorker = MainThread::isCurrent(); }).join();
  EXPECT_FALSE(onWorker);
}

TEST_F(MainThreadTest, ExecuteRunsAtOnceOnTheMainThreadAndQueuesFromElsewhere) {
  std::vector<std::string> ran;
  MainThread::execute([&] { ran.push_back("main"); });
  EXPECT_EQ(ran, std::vector<std::string>{"main"});

  std::thread([&] { MainThread::execute([&] { ran.push_back("from worker"); }); }).join();
  // The worker has ended, yet its task has not run: it was only queued, so ran is changed on the
  // main thread alone.
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_EQ(RunLoop::main().drain(), 1u);
  EXPECT_EQ(ran, (std::vector<std::string>{"main", "from worker"}));
}

TEST_F(MainThreadTest, AsyncQueuesEvenOnTheMainThreadAndDrainRunsInOrder) {
  std::vector<int> ran;
  MainThread::async([&] {
    ran.push_back(1);
    MainThread::async([&] { ran.push_back(3); });
  });
  MainThread::async([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  // drain also runs tasks queued while it works. The first task adds the third behind the second,
  // hence three tasks in the order 1, 2, 3.
  EXPECT_EQ(RunLoop::main().drain(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadTest, RunReturnsAtStopAndLeavesLaterTasksQueued) {
  std::vector<int> ran;
  MainThread::async([&] { ran.push_back(1); });
  MainThread::async([&] { RunLoop::main().stop(); });
  MainThread::async([&] { ran.push_back(2); });
  RunLoop::main().run();
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(RunLoop::main().drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadTest, RunUntilStopsAsSoonAsTheConditionHolds) {
  int ran = 0;
  for (int i = 0; i < 3; ++i) MainThread::async([&] { ++ran; });
  // The condition is checked between tasks: after the second one ran is 2, and the third stays
  // queued.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(ran, 2);
  // Nothing queued and no time left: reports that the condition was not reached.
  EXPECT_EQ(RunLoop::main().drain(), 1u);
  EXPECT_FALSE(RunLoop::main().runUntil([&] { return ran == 4; }, std::chrono::milliseconds(0)));
}

TEST_F(MainThreadTest, OnlyTheMainThreadRunsTheLoop) {
  int thrown = 0;
  std::thread([&] {
    // The exceptions are caught inside the thread, since one that escaped a thread function would
    // end the process.
    for (auto operation : std::vector<std::function<void()>>{
             [] { RunLoop::main().drain(); },
             [] { RunLoop::main().run(); },
             [] { RunLoop::main().runUntil([] { return true; }, std::chrono::seconds(1)); },
         }) {
      try {
        operation();
      } catch (const std::logic_error&) {
        ++thrown;
      }
    }
  }).join();
  EXPECT_EQ(thrown, 3);
}

}  // namespace
