#include "widget-host/screen/SharedSuiteWatcher.h"

#include <sys/inotify.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/ReverseDNSName.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsReader.h"

namespace platform {
namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO;
constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
// The kernel may report a write to the log before the commit is visible in
// the suite's index: a few more looks, 20 ms apart, catch the commit.
constexpr int kRechecks = 5;
constexpr std::chrono::milliseconds kRecheckInterval{20};

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() > suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The suite a file of Preferences/ belongs to: "<suite>.sqlite" and its "-wal".
std::optional<std::string> suiteOf(const std::string& name) {
  for (const std::string_view suffix :
       {std::string_view(".sqlite"), std::string_view(".sqlite-wal")}) {
    if (endsWith(name, suffix)) {
      std::string suite = name.substr(0, name.size() - suffix.size());
      if (isReverseDNSName(suite)) return suite;
    }
  }
  return std::nullopt;
}

}  // namespace

SharedSuiteWatcher::SharedSuiteWatcher()
    : preferences_(DeviceRoot::path() + "/Preferences"),
      appGroups_(DeviceRoot::path() + "/AppGroups") {
  // The root is watched for its folders to appear; making it is what any tool of the device does.
  DeviceRoot::ensureExists();
  watchFolders();
  for (const auto& name : UserDefaults::suiteNames())
    versions_[name] = UserDefaultsReader::version(name);
}

void SharedSuiteWatcher::watchFolders() {
  watch_.add(DeviceRoot::path(), kFolderEvents);
  if (!watch_.watches(preferences_)) watch_.add(preferences_, kFileEvents);
  if (!watch_.watches(appGroups_) && watch_.add(appGroups_, kFolderEvents)) {
    std::error_code error;
    for (const auto& group : std::filesystem::directory_iterator(appGroups_, error)) {
      watch_.add(group.path().string(), kFileEvents);
    }
  }
}

bool SharedSuiteWatcher::suiteCommitted(const std::string& suite) {
  // A suite made, replaced or removed has another opening, or none: that is a change too.
  auto now = UserDefaultsReader::version(suite);
  auto& last = versions_[suite];
  const bool moved = now != last;
  last = now;
  return moved;
}

bool SharedSuiteWatcher::changed() {
  bool different = false;
  bool coverChanged = false;
  std::set<std::string> touched;
  for (const DirectoryWatch::Event& event : watch_.take()) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      different = true;
    } else if (event.directory == DeviceRoot::path() || event.directory == appGroups_) {
      // A folder appeared: watch it, and whatever it holds already is new.
      watchFolders();
      if (event.directory == appGroups_) watch_.add(appGroups_ + "/" + event.name, kFileEvents);
      different = true;
    } else if (event.directory == preferences_) {
      if (const auto suite = suiteOf(event.name)) touched.insert(*suite);
    } else if (event.name.empty() || event.name.front() != '.') {
      // A container's file (not a writer's hidden temporary) was replaced or removed.
      coverChanged = coverChanged ||
                     (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0;
    }
  }
  for (const auto& [suite, looks] : pending_) touched.insert(suite);
  for (const std::string& suite : touched) {
    if (suiteCommitted(suite)) {
      different = true;
      pending_.erase(suite);
    } else if (const auto waiting = pending_.find(suite); waiting == pending_.end()) {
      pending_[suite] = kRechecks;
    } else if (--waiting->second == 0) {
      pending_.erase(waiting);
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (coverChanged && !coverDue_) coverDue_ = now + kCoverWait;
  // A record came, or the cover waited long enough for one: the change is whole.
  if (different || (coverDue_ && now >= *coverDue_)) {
    coverDue_.reset();
    return true;
  }
  return false;
}

std::optional<std::chrono::milliseconds> SharedSuiteWatcher::recheckAfter() const {
  std::optional<std::chrono::milliseconds> after;
  if (!pending_.empty()) after = kRecheckInterval;
  if (coverDue_) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*coverDue_ - std::chrono::steady_clock::now());
    const auto wait = std::max(left, std::chrono::milliseconds(0));
    if (!after || wait < *after) after = wait;
  }
  return after;
}

}  // namespace platform
