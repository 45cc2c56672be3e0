/*
 * Runs GLib's default main context inside another poll loop. In a round, `prepare` adds the
 * context's descriptors to the loop's list and returns the longest wait, and `dispatch` gives the
 * poll results back to GLib, which runs the callbacks that are due. The two share `descriptors_`
 * and `priority_`, so a `dispatch` must follow the `prepare` of its own round.
 */
#include "platform/mpris/MainContextSource.h"

namespace melodrift::mpris {

MainContextSource::MainContextSource() : context_(g_main_context_default()) {
  // GLib wants the calling thread to own the context for the steps below, and the same thread must
  // release it.
  g_main_context_acquire(context_);
}

MainContextSource::~MainContextSource() { g_main_context_release(context_); }

platform::PollLoop::Source MainContextSource::source() {
  return {[this](std::vector<pollfd>& descriptors) { return prepare(descriptors); },
          [this](std::span<const pollfd> ready) { dispatch(ready); }};
}

// GLib's own loop, in its documented steps: prepare and query here, poll in
// the PollLoop, check and dispatch in `dispatch`.
int MainContextSource::prepare(std::vector<pollfd>& descriptors) {
  const bool readyNow = g_main_context_prepare(context_, &priority_) != FALSE;
  gint timeout = -1;
  if (descriptors_.empty()) descriptors_.resize(8);
  gint count = 0;
  // The query returns the number it needs, even past the room given: with room for 8 and 12
  // needed, the list grows to 12 and the query repeats.
  while ((count = g_main_context_query(context_, priority_, &timeout, descriptors_.data(),
                                       static_cast<gint>(descriptors_.size()))) >
         static_cast<gint>(descriptors_.size())) {
    descriptors_.resize(static_cast<std::size_t>(count));
  }
  descriptors_.resize(static_cast<std::size_t>(count));
  for (const GPollFD& descriptor : descriptors_) {
    descriptors.push_back({descriptor.fd, static_cast<short>(descriptor.events), 0});
  }
  return readyNow ? 0 : timeout;
}

void MainContextSource::dispatch(std::span<const pollfd> ready) {
  // Results pair with descriptors by index, in the order `prepare` appended them.
  for (std::size_t index = 0; index < descriptors_.size() && index < ready.size(); ++index) {
    descriptors_[index].revents = static_cast<gushort>(ready[index].revents);
  }
  // Checked even when no descriptor is ready, since a GLib timeout may have expired.
  if (g_main_context_check(context_, priority_, descriptors_.data(),
                           static_cast<gint>(descriptors_.size()))) {
    g_main_context_dispatch(context_);
  }
}

}  // namespace melodrift::mpris
