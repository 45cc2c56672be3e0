#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "widget-host/screen/AppDelivery.h"

namespace platform {

// Sends deliveries one at a time, in the order they were added, on a thread
// of its own: a host application that answers slowly holds up the deliveries
// queued behind it and nothing else. What comes of each is collected on the
// caller's thread, once `descriptor` is readable.
class DeliveryQueue {
 public:
  struct Finished {
    std::uint64_t ticket;  // as given to `add`
    AppDelivery delivery;
    DeliveryOutcome outcome;
  };

  DeliveryQueue();
  // Deliveries not begun are dropped (never sent, they did nothing); the one
  // under way ends on its thread, which holds nothing of the queue's owner.
  ~DeliveryQueue();
  DeliveryQueue(const DeliveryQueue&) = delete;
  DeliveryQueue& operator=(const DeliveryQueue&) = delete;

  void add(std::uint64_t ticket, AppDelivery delivery);
  // Readable while finished deliveries wait to be taken.
  int descriptor() const;
  // The deliveries finished since the last call, in order.
  std::vector<Finished> takeFinished();

 private:
  struct Shared;
  // The thread's loop, until the queue is gone.
  static void sendEach(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
