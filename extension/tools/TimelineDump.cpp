// melodrift-timeline-dump: prints, as JSON, the timeline the now-playing
// provider builds from the shared store right now.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "extension/timeline/NowPlayingWidgetProvider.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/JSONEncoder.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"

namespace {

constexpr const char* kUsage =
    "usage: melodrift-timeline-dump [--root DIR]\n"
    "\n"
    "Prints the now-playing widget's timeline for the published state:\n"
    "each entry's date, snapshot and artwork size, and the reload date.\n";

// Gives the same instant twice, as a number and as readable text.
nlohmann::ordered_json dateJSON(platform::Date date) {
  return {{"seconds", date.timeIntervalSinceReferenceDate()}, {"text", date.toString()}};
}

nlohmann::ordered_json entryJSON(const melodrift::NowPlayingWidgetEntry& entry) {
  const platform::Data form =
      platform::JSONEncoder().encode(entry.snapshot(), melodrift::encodeNowPlayingWidgetSnapshot);
  // An ordered_json keeps insertion order, so the keys print as date, snapshot, artworkByteCount.
  nlohmann::ordered_json json;
  json["date"] = dateJSON(entry.date());
  json["snapshot"] = nlohmann::ordered_json::parse(form.view());
  // The key is written even without artwork, then as null, so a missing cover differs from an
  // empty one, which gives 0.
  json["artworkByteCount"] =
      entry.artworkData() ? nlohmann::ordered_json(entry.artworkData()->size()) : nullptr;
  return json;
}

nlohmann::ordered_json policyJSON(const platform::TimelineReloadPolicy& policy) {
  switch (policy.kind()) {
    case platform::TimelineReloadPolicy::Kind::after:
      // Dereferenced without a check, so an `after` policy has to carry a date.
      return {{"kind", "after"}, {"date", dateJSON(*policy.date())}};
    case platform::TimelineReloadPolicy::Kind::atEnd:
      return {{"kind", "atEnd"}};
    case platform::TimelineReloadPolicy::Kind::never:
      return {{"kind", "never"}};
  }
  // Reached only for a value outside the three kinds, and gives JSON null.
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments take effect from left to right: an unknown one before --help ends with status 2, one
  // after it is never looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    // A --root in last place has no directory to take and falls through to the error branch.
    if (argument == "--root" && i + 1 < argc) {
      // Has to run before getTimeline reads the store. The path is made absolute and tidied as
      // text only: from /tmp, "a/../b" becomes /tmp/b. The ++i consumes the directory, so the loop
      // does not take it for an option.
      platform::DeviceRoot::override(
          std::filesystem::absolute(argv[++i]).lexically_normal().string());
    } else {
      std::cerr << "melodrift-timeline-dump: unexpected argument '" << argument << "'\n" << kUsage;
      return 2;
    }
  }

  const melodrift::NowPlayingWidgetProvider provider;
  // The provider calls back before getTimeline returns, so the output is written by the time main
  // returns 0.
  provider.getTimeline({},
                       [](const platform::Timeline<melodrift::NowPlayingWidgetEntry>& timeline) {
                         nlohmann::ordered_json json;
                         // Set explicitly, so a timeline without entries would print [] and not
                         // null.
                         json["entries"] = nlohmann::ordered_json::array();
                         for (const auto& entry : timeline.entries())
                           json["entries"].push_back(entryJSON(entry));
                         json["reloadPolicy"] = policyJSON(timeline.policy());
                         std::cout << json.dump(2) << "\n";
                       });
  return 0;
}
