// Any bytes stored under "nowPlayingSnapshot" go through the store's `load`:
// it must give a whole snapshot or `empty`, and what it gives must survive
// being saved and loaded again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/NowPlayingWidgetStore.h"

namespace {

using melodrift::NowPlayingWidgetSnapshot;
using melodrift::NowPlayingWidgetStore;

// One device root for the whole run, on tmpfs when there is one: SQLite syncs
// each write, and a disk would make every execution slow.
platform::UserDefaults& suite() {
  static platform::UserDefaults defaults = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "melodrift-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    platform::DeviceRoot::override(pattern);
    auto opened = platform::UserDefaults::initWithSuiteName(NowPlayingWidgetStore::appGroup());
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  auto& defaults = suite();
  if (!defaults.setObject(platform::Data(std::vector<std::uint8_t>(bytes, bytes + size)),
                          NowPlayingWidgetStore::kSnapshotKey)) {
    std::abort();
  }
  const NowPlayingWidgetSnapshot loaded = NowPlayingWidgetStore::load();
  if (loaded == NowPlayingWidgetSnapshot::empty()) return 0;
  // A decoded record holds only finite numbers and valid text, so it encodes.
  NowPlayingWidgetStore::save(loaded);
  if (!(NowPlayingWidgetStore::load() == loaded)) std::abort();
  return 0;
}
