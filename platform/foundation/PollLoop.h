#pragma once

#include <poll.h>

#include <functional>
#include <span>
#include <vector>

namespace platform {

// Waits on several event sources at once and gives each a turn, so that no
// source waits on another. A source names its descriptors afresh each round
// and handles only what is ready; nothing it does may block.
class PollLoop {
 public:
  struct Source {
    // Appends the descriptors to wait on; gives the milliseconds until the
    // source needs a turn in any case (a deadline), or -1 for none.
    std::function<int(std::vector<pollfd>&)> prepare;
    // Handles the descriptors it appended, with their returned events.
    std::function<void(std::span<const pollfd>)> dispatch;
  };

  void add(Source source) { sources_.push_back(std::move(source)); }
  // One round: waits up to `timeoutMilliseconds`, less when a source's
  // deadline comes sooner, then dispatches every source.
  void runOnce(int timeoutMilliseconds);

 private:
  std::vector<Source> sources_;
};

}  // namespace platform
