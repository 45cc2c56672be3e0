/*
 * Tasks posted from other threads or the main one land in one mutex-guarded queue and run in
 * posting order on the main thread, through `run`, `runUntil` or `drain`. All three take one task
 * under the lock, release the lock and only then call the task, so a task may itself post or stop
 * without deadlocking. `stop` sets a flag that only `run` reads and clears. MainThread merely
 * chooses between queueing a task and calling it at once.
 */
#include "platform/foundation/MainThread.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

namespace platform {

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

void RunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wakeUp_.notify_one();
}

void RunLoop::run() {
  requireMainThread("RunLoop::run");
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wakeUp_.wait(lock, [this] { return stopRequested_ || !tasks_.empty(); });
      // Checked before the queue, so a stop leaves waiting tasks queued for a later call; clearing
      // the flag lets the next `run` start.
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
      task = popFrontLocked();
    }
    task();
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wakeUp_.notify_one();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  requireMainThread("RunLoop::runUntil");
  // A steady deadline, not the platform clock: tests fix that clock, and this
  // bound only guards against waiting forever.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // At the timeout `done` is asked once more, since its condition may have come true without a
      // task being posted.
      if (!wakeUp_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
      task = popFrontLocked();
    }
    task();
  }
  return true;
}

std::size_t RunLoop::drain() {
  requireMainThread("RunLoop::drain");
  std::size_t ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      task = popFrontLocked();
    }
    task();
    ++ran;
  }
}

void RunLoop::requireMainThread(const char* operation) {
  if (!MainThread::isCurrent()) {
    throw std::logic_error(std::string(operation) + " called off the main thread");
  }
}

RunLoop::Task RunLoop::popFrontLocked() {
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

bool MainThread::isCurrent() {
  // On Linux the thread a process starts with has the process's id as its thread id.
  return gettid() == getpid();
}

void MainThread::async(RunLoop::Task task) { RunLoop::main().post(std::move(task)); }

void MainThread::execute(RunLoop::Task task) {
  // The direct call overtakes tasks already in the queue.
  if (isCurrent()) {
    task();
  } else {
    async(std::move(task));
  }
}

}  // namespace platform
