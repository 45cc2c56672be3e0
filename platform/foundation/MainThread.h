#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// A queue of tasks run one at a time by the process's main (UI) thread. Any
// thread may post; only the main thread runs the loop.
class RunLoop {
 public:
  using Task = std::function<void()>;

  // The loop of the process's main thread.
  static RunLoop& main();

  // Queues a task for the loop; safe from any thread.
  void post(Task task);
  // Runs tasks, waiting for new ones, until `stop` is called; main thread only.
  void run();
  // Makes the current (or the next) `run` return once its running task is done.
  void stop();
  // Runs tasks until `done()` holds; false when `timeout` passes first. Main thread only.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs queued tasks, and those they queue, until none is left; returns how many ran.
  std::size_t drain();

 private:
  RunLoop() = default;
  static void requireMainThread(const char* operation);
  // Takes the first queued task; the caller holds `mutex_` and the queue is not empty.
  Task popFrontLocked();

  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<Task> tasks_;
  bool stopRequested_ = false;
};

// The process's main (UI) thread: where view bodies, button labels and intent
// completions run.
class MainThread {
 public:
  // True on the thread the process started with.
  static bool isCurrent();
  // Queues `task` for the main run loop, even when called on the main thread.
  static void async(RunLoop::Task task);
  // Runs `task` on the main thread: at once when called there, else queued.
  static void execute(RunLoop::Task task);
};

}  // namespace platform
