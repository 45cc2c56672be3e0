#pragma once

#include <gio/gio.h>

#include <vector>

#include "platform/foundation/PollLoop.h"

namespace melodrift::mpris {

// The thread's default GLib main context as one source of a PollLoop, so the
// D-Bus work of GDBus runs in a loop that serves other descriptors too. It
// owns the context while it lives.
class MainContextSource {
 public:
  MainContextSource();
  ~MainContextSource();
  MainContextSource(const MainContextSource&) = delete;
  MainContextSource& operator=(const MainContextSource&) = delete;

  // The source; this object must outlive the loop's use of it.
  platform::PollLoop::Source source();

 private:
  int prepare(std::vector<pollfd>& descriptors);
  void dispatch(std::span<const pollfd> ready);

  GMainContext* context_;
  std::vector<GPollFD> descriptors_;
  gint priority_ = 0;
};

}  // namespace melodrift::mpris
