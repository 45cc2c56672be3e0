#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/TimelineProvider.h"
#include "platform/widgets/WidgetFamily.h"

namespace platform {

// A widget the user configures nothing of: a kind, the provider of its
// entries and the content function that turns an entry into its view. The
// settings return a copy with that setting made.
template <TimelineProvider Provider>
class StaticConfiguration {
 public:
  using Entry = typename Provider::Entry;
  // Called by the host on the main thread, with the family in the environment.
  using Content = std::function<View(const Entry&)>;

  StaticConfiguration(std::string kind, Provider provider, Content content)
      : kind_(std::move(kind)), provider_(std::move(provider)), content_(std::move(content)) {}

  const std::string& kind() const { return kind_; }
  const Provider& provider() const { return provider_; }
  const Content& content() const { return content_; }
  // Shown where the user picks widgets; empty keys until set.
  const LocalizedStringKey& displayNameKey() const { return displayName_; }
  const LocalizedStringKey& descriptionKey() const { return description_; }
  // Every family the platform knows until set.
  const std::vector<WidgetFamily>& families() const { return families_; }

  // This configuration with its display name set.
  StaticConfiguration configurationDisplayName(LocalizedStringKey name) const {
    StaticConfiguration copy = *this;
    copy.displayName_ = std::move(name);
    return copy;
  }
  // This configuration with its description set.
  StaticConfiguration description(LocalizedStringKey text) const {
    StaticConfiguration copy = *this;
    copy.description_ = std::move(text);
    return copy;
  }
  // This configuration offered in exactly these families, in this order.
  StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
    StaticConfiguration copy = *this;
    copy.families_ = std::move(families);
    return copy;
  }

 private:
  std::string kind_;
  Provider provider_;
  Content content_;
  LocalizedStringKey displayName_{""};
  LocalizedStringKey description_{""};
  std::vector<WidgetFamily> families_{
      WidgetFamily::systemSmall,          WidgetFamily::systemMedium,
      WidgetFamily::systemLarge,          WidgetFamily::accessoryCircular,
      WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline};
};

}  // namespace platform
