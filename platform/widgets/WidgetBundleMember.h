#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/MainThread.h"
#include "platform/toolkit/Styles.h"
#include "platform/toolkit/View.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/ControlWidgetWrapper.h"
#include "platform/widgets/StaticControlConfiguration.h"
#include "platform/widgets/Timeline.h"
#include "platform/widgets/TimelineProviderContext.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "platform/widgets/WidgetFamily.h"

namespace platform {

// One member of a widget bundle, with its types erased so the bundle server can
// drive it: what it is, and its answers in the JSON form the host reads
// (entries through TimelineEntryCoding, views in the archive form).
class WidgetBundleMember {
 public:
  enum class Type { widget, control };

  // Widgets join a bundle as they are.
  template <WidgetType W>
  WidgetBundleMember(const W& widget)  // NOLINT: implicit, as in a bundle's body
      : model_(std::make_shared<WidgetModel<std::remove_cvref_t<decltype(widget.body())>>>(
            widget.body())) {}
  // Controls join through the platform's wrapper.
  template <ControlWidgetType Control>
  WidgetBundleMember(const ControlWidgetWrapper<Control>& wrapper)  // NOLINT: implicit
      : WidgetBundleMember(wrapper.control.body()) {}

  Type type() const { return model_->type; }
  const std::string& kind() const { return model_->kind; }
  // Localisation keys, empty when the member sets none.
  const std::string& displayName() const { return model_->displayName; }
  const std::string& description() const { return model_->description; }
  // What they show in the extension's language: the translation, else the key.
  const std::string& localizedDisplayName() const { return model_->localizedDisplayName; }
  const std::string& localizedDescription() const { return model_->localizedDescription; }
  // The families a widget is offered in; none for a control.
  const std::vector<WidgetFamily>& families() const { return model_->families; }

  // Widgets only (std::logic_error for a control). The placeholder entry, as JSON.
  Properties placeholder(WidgetFamily family) const { return model_->placeholder(family); }
  // The entry the provider's getSnapshot completes with, as JSON.
  Properties snapshot(WidgetFamily family) const { return model_->snapshot(family); }
  // {"entries": [...], "policy": "after"|"atEnd"|"never", "reloadDate": n (for after)}.
  Properties timeline(WidgetFamily family) const { return model_->timeline(family); }
  // The archived view of an entry (JSON as the host sent it back) in a family;
  // main thread only; throws DecodingError for an entry it cannot read.
  Properties view(WidgetFamily family, const Properties& entry) const {
    return model_->view(family, entry);
  }

  // Controls only (std::logic_error for a widget), main thread only:
  // {"kind", "displayName", "description", "localizedDisplayName",
  //  "localizedDescription", "intent", "label": archived view}.
  Properties control() const { return model_->control(); }

 private:
  struct Model {
    // A name and a text: their key and what they show.
    using Shown = std::pair<std::string, std::string>;
    Model(Type memberType, std::string memberKind, Shown name, Shown text,
          std::vector<WidgetFamily> memberFamilies)
        : type(memberType),
          kind(std::move(memberKind)),
          displayName(std::move(name.first)),
          description(std::move(text.first)),
          localizedDisplayName(std::move(name.second)),
          localizedDescription(std::move(text.second)),
          families(std::move(memberFamilies)) {}
    virtual ~Model() = default;
    virtual Properties placeholder(WidgetFamily family) const;
    virtual Properties snapshot(WidgetFamily family) const;
    virtual Properties timeline(WidgetFamily family) const;
    virtual Properties view(WidgetFamily family, const Properties& entry) const;
    virtual Properties control() const;

    Type type;
    std::string kind;
    std::string displayName;
    std::string description;
    std::string localizedDisplayName;
    std::string localizedDescription;
    std::vector<WidgetFamily> families;
  };

  template <typename Configuration>
  struct WidgetModel final : Model {
    using Entry = typename Configuration::Entry;
    using Coding = TimelineEntryCoding<Entry>;

    explicit WidgetModel(Configuration made)
        : Model(Type::widget, made.kind(),
                {made.displayNameKey().key(), made.displayNameKey().resolved()},
                {made.descriptionKey().key(), made.descriptionKey().resolved()}, made.families()),
          configuration(std::move(made)) {}

    Properties placeholder(WidgetFamily family) const override {
      return Coding::encode(configuration.provider().placeholder(context(family)));
    }
    Properties snapshot(WidgetFamily family) const override {
      std::optional<Entry> answer;
      configuration.provider().getSnapshot(context(family),
                                           [&answer](Entry entry) { answer.emplace(entry); });
      if (!answer) throw std::logic_error("the provider did not complete its snapshot");
      return Coding::encode(*answer);
    }
    Properties timeline(WidgetFamily family) const override {
      std::optional<Timeline<Entry>> answer;
      configuration.provider().getTimeline(
          context(family), [&answer](Timeline<Entry> made) { answer.emplace(std::move(made)); });
      if (!answer) throw std::logic_error("the provider did not complete its timeline");
      Properties entries = Properties::array();
      for (const Entry& entry : answer->entries()) entries.push_back(Coding::encode(entry));
      return encodeTimeline(std::move(entries), answer->policy());
    }
    Properties view(WidgetFamily family, const Properties& entryJson) const override {
      requireMainThread("a widget's content");
      const Entry entry = Coding::decode(entryJson);
      ScopedWidgetEnvironment environment(WidgetEnvironment{.widgetFamily = family});
      return encodeViewArchive(configuration.content()(entry));
    }

    Configuration configuration;
  };

  explicit WidgetBundleMember(StaticControlConfiguration configuration);

  static TimelineProviderContext context(WidgetFamily family);
  static Properties encodeTimeline(Properties entries, const TimelineReloadPolicy& policy);
  static void requireMainThread(const char* what);

  std::shared_ptr<const Model> model_;
};

std::ostream& operator<<(std::ostream& out, WidgetBundleMember::Type type);

}  // namespace platform
