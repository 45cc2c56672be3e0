#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "widget-host/screen/HomeScreen.h"

namespace platform {

// What the page is told over its event stream: the whole state whenever any
// of it changes, and the pictures' tags whenever one of them does, so the page
// fetches exactly the pictures that changed and nothing while none does.
class HomeScreenEvents {
 public:
  // The events a new stream starts with: everything, as it is now.
  static std::string opening(HomeScreen& screen, Date now);
  // The events for the open streams since the last call; empty when nothing changed.
  std::string changes(HomeScreen& screen, Date now);

 private:
  std::optional<std::uint64_t> stateVersion_;
  long long minute_ = -1;
  std::string stateText_;
  std::string tagsText_;
};

}  // namespace platform
