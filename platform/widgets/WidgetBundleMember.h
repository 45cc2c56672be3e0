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
#include "platform/widgets/KeptEntries.h"
#include "platform/widgets/StaticControlConfiguration.h"
#include "platform/widgets/Timeline.h"
#include "platform/widgets/TimelineProviderContext.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "platform/widgets/WidgetFamily.h"
#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform {

// One member of a widget bundle, with its types erased so the bundle server can
// drive it: what it is, and its answers as the protocol's messages (entries
// through TimelineEntryCoding with the id they are kept under, views in the
// archive form).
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

  // Widgets only (std::logic_error for a control). Each entry is kept for its
  // views and given with its id. The placeholder entry.
  protocol::Entry placeholder(WidgetFamily family) const { return model_->placeholder(family); }
  // The entry the provider's getSnapshot completes with.
  protocol::Entry snapshot(WidgetFamily family) const { return model_->snapshot(family); }
  protocol::Timeline timeline(WidgetFamily family) const { return model_->timeline(family); }
  // The archived view of the entry handed out under `entryId`, built in
  // `environment` (family, size and scale); nothing when no such entry is
  // kept. Main thread only.
  std::optional<Properties> view(std::int64_t entryId, const WidgetEnvironment& environment) const {
    return model_->view(entryId, environment);
  }

  // Controls only (std::logic_error for a widget), main thread only.
  protocol::Control control() const { return model_->control(); }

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
    virtual protocol::Entry placeholder(WidgetFamily family) const;
    virtual protocol::Entry snapshot(WidgetFamily family) const;
    virtual protocol::Timeline timeline(WidgetFamily family) const;
    virtual std::optional<Properties> view(std::int64_t entryId,
                                           const WidgetEnvironment& environment) const;
    virtual protocol::Control control() const;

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
    using Kept = KeptEntries<Entry>;

    explicit WidgetModel(Configuration made)
        : Model(Type::widget, made.kind(),
                {made.displayNameKey().key(), made.displayNameKey().resolved()},
                {made.descriptionKey().key(), made.descriptionKey().resolved()}, made.families()),
          configuration(std::move(made)) {}

    protocol::Entry placeholder(WidgetFamily family) const override {
      return keptMessages(Kept::Source::placeholder,
                          {configuration.provider().placeholder(context(family))})
          .at(0);
    }
    protocol::Entry snapshot(WidgetFamily family) const override {
      std::optional<Entry> answer;
      configuration.provider().getSnapshot(context(family),
                                           [&answer](Entry entry) { answer.emplace(entry); });
      if (!answer) throw std::logic_error("the provider did not complete its snapshot");
      return keptMessages(Kept::Source::snapshot, {std::move(*answer)}).at(0);
    }
    protocol::Timeline timeline(WidgetFamily family) const override {
      std::optional<Timeline<Entry>> answer;
      configuration.provider().getTimeline(
          context(family), [&answer](Timeline<Entry> made) { answer.emplace(std::move(made)); });
      if (!answer) throw std::logic_error("the provider did not complete its timeline");
      return protocol::Timeline::of(keptMessages(Kept::Source::timeline, answer->entries()),
                                    answer->policy());
    }
    std::optional<Properties> view(std::int64_t entryId,
                                   const WidgetEnvironment& environment) const override {
      requireMainThread("a widget's content");
      const Entry* entry = kept.find(entryId);
      if (entry == nullptr) return std::nullopt;
      ScopedWidgetEnvironment scoped(environment);
      return encodeViewArchive(configuration.content()(*entry));
    }

    // Keeps the entries and gives them as the host reads them, each with its id.
    std::vector<protocol::Entry> keptMessages(typename Kept::Source source,
                                              std::vector<Entry> entries) const {
      std::vector<protocol::Entry> messages;
      for (const Entry& entry : entries) {
        messages.push_back(Coding::encode(entry).cutToShownBound());
      }
      const auto ids = kept.keep(source, std::move(entries));
      for (std::size_t i = 0; i < ids.size(); ++i) messages[i].id = ids[i];
      return messages;
    }

    // Answers are made on the main thread only, one at a time.
    mutable Kept kept;
    Configuration configuration;
  };

  explicit WidgetBundleMember(StaticControlConfiguration configuration);

  static TimelineProviderContext context(WidgetFamily family);
  static void requireMainThread(const char* what);

  std::shared_ptr<const Model> model_;
};

std::ostream& operator<<(std::ostream& out, WidgetBundleMember::Type type);

}  // namespace platform
