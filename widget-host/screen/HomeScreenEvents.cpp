#include "widget-host/screen/HomeScreenEvents.h"

namespace platform {
namespace {

// 1 s: how soon a page whose stream broke tries again.
constexpr const char* kRetry = "retry: 1000\n\n";

std::string event(const char* name, const std::string& data) {
  // JSON as dumped holds no line break, so it is one data line.
  return std::string("event: ") + name + "\ndata: " + data + "\n\n";
}

}  // namespace

std::string HomeScreenEvents::opening(HomeScreen& screen, Date now) {
  std::string events = kRetry + event("state", screen.state(now).dump());
  return events + event("pictures", screen.pictureTags(now).dump());
}

std::string HomeScreenEvents::changes(HomeScreen& screen, Date now) {
  std::string events;
  // The state is made again only when its version moved or its clock's minute did.
  const auto minute = static_cast<long long>(now.timeIntervalSince1970()) / 60;
  if (stateVersion_ != screen.stateVersion() || minute_ != minute) {
    std::string state = screen.state(now).dump();
    // Laying out for the state may itself have logged: take the version after it.
    stateVersion_ = screen.stateVersion();
    minute_ = minute;
    if (state != stateText_) {
      stateText_ = std::move(state);
      events += event("state", stateText_);
    }
  }
  std::string tags = screen.pictureTags(now).dump();
  if (tags != tagsText_) {
    tagsText_ = std::move(tags);
    events += event("pictures", tagsText_);
  }
  return events;
}

}  // namespace platform
