#include "platform/foundation/PollLoop.h"

#include <algorithm>

namespace platform {

void PollLoop::runOnce(int timeoutMilliseconds) {
  std::vector<pollfd> descriptors;
  std::vector<std::size_t> firsts;
  int timeout = timeoutMilliseconds;
  for (const Source& source : sources_) {
    firsts.push_back(descriptors.size());
    const int due = source.prepare(descriptors);
    if (due >= 0) timeout = timeout < 0 ? due : std::min(timeout, due);
  }
  firsts.push_back(descriptors.size());
  // An interrupted wait (a signal) is a round with nothing ready.
  if (::poll(descriptors.data(), descriptors.size(), timeout) < 0) {
    for (pollfd& descriptor : descriptors) descriptor.revents = 0;
  }
  // A source with a deadline gets its turn even when nothing is ready.
  for (std::size_t index = 0; index < sources_.size(); ++index) {
    sources_[index].dispatch(std::span<const pollfd>(descriptors)
                                 .subspan(firsts[index], firsts[index + 1] - firsts[index]));
  }
}

}  // namespace platform
