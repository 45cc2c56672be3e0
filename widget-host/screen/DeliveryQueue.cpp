/*
 * Sends deliveries on one detached thread that shares a mutex-guarded state with the queue. add
 * appends to `pending` and wakes the thread; sendEach takes the front, sends it, files the outcome
 * in `finished` and raises the eventfd, on which the owner calls takeFinished. Both sides hold the
 * state by shared pointer, so the destructor need not wait for a send under way.
 */
#include "widget-host/screen/DeliveryQueue.h"

#include <sys/eventfd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/FileDescriptor.h"

namespace platform {

// What the queue and its thread share; the thread keeps it alive after the queue is gone.
struct DeliveryQueue::Shared {
  std::mutex mutex;
  std::condition_variable added;
  std::deque<std::pair<std::uint64_t, AppDelivery>> pending;
  std::vector<Finished> finished;
  bool stopping = false;
  // Non-blocking, so that takeFinished returns at once when nothing was signalled and the thread
  // never hangs on a full counter.
  FileDescriptor signal{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

void DeliveryQueue::sendEach(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->added.wait(lock, [&] { return shared->stopping || !shared->pending.empty(); });
    if (shared->stopping) return;
    auto [ticket, delivery] = std::move(shared->pending.front());
    shared->pending.pop_front();
    lock.unlock();
    // Sent with the lock released, so add, takeFinished and the destructor do not wait for a slow
    // answer.
    DeliveryOutcome outcome = delivery.send();
    lock.lock();
    shared->finished.push_back({ticket, std::move(delivery), std::move(outcome)});
    const std::uint64_t one = 1;
    if (::write(shared->signal.get(), &one, sizeof one) < 0) {
      // The counter is full: the owner has a signal waiting already.
    }
  }
}

DeliveryQueue::DeliveryQueue() : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_] { sendEach(shared); }).detach();
}

DeliveryQueue::~DeliveryQueue() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->pending.clear();
  }
  shared_->added.notify_one();
}

void DeliveryQueue::add(std::uint64_t ticket, AppDelivery delivery) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->pending.emplace_back(ticket, std::move(delivery));
  }
  shared_->added.notify_one();
}

int DeliveryQueue::descriptor() const { return shared_->signal.get(); }

std::vector<DeliveryQueue::Finished> DeliveryQueue::takeFinished() {
  std::uint64_t count = 0;
  // Reading resets the counter however many signals it holds. It comes before the list is taken: a
  // delivery that finishes in between is either taken now, leaving a signal that finds an empty
  // list, or kept for the next call. The opposite order could clear the signal of an outcome still
  // waiting.
  if (::read(shared_->signal.get(), &count, sizeof count) < 0) {
    // Nothing signalled: nothing is finished, or it was taken already.
  }
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->finished, {});
}

}  // namespace platform
