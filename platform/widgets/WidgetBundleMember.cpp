/*
 * Gives a control configuration the common model interface that bundle members are asked through.
 * The base model's methods all throw, so a model answers only the requests it overrides; the
 * control model overrides just `control()`. Texts are resolved once, when the member is built,
 * while the label is built and archived anew on each `control()` call, which must come from the
 * main thread.
 */
#include "platform/widgets/WidgetBundleMember.h"

namespace platform {
namespace {

// Being `[[noreturn]]` lets the non-void defaults below end without a return value. Kind "Play"
// asked for a timeline gives: "Play" is not a widget.
[[noreturn]] void wrongType(const std::string& kind, const char* wanted) {
  throw std::logic_error("\"" + kind + "\" is not a " + wanted);
}

// A resource's key and what it shows; empty when it is not set.
std::pair<std::string, std::string> shownOf(
    const std::optional<LocalizedStringResource>& resource) {
  // An unset text becomes two empty strings, so callers need no separate check.
  if (!resource) return {};
  return {resource->key(), resource->resolved()};
}

}  // namespace

protocol::Entry WidgetBundleMember::Model::placeholder(WidgetFamily) const {
  wrongType(kind, "widget");
}
protocol::Entry WidgetBundleMember::Model::snapshot(WidgetFamily) const {
  wrongType(kind, "widget");
}
protocol::Timeline WidgetBundleMember::Model::timeline(WidgetFamily) const {
  wrongType(kind, "widget");
}
std::optional<Properties> WidgetBundleMember::Model::view(std::int64_t,
                                                          const WidgetEnvironment&) const {
  wrongType(kind, "widget");
}
protocol::Control WidgetBundleMember::Model::control() const { wrongType(kind, "control"); }

WidgetBundleMember::WidgetBundleMember(StaticControlConfiguration configuration) {
  struct ControlModel final : Model {
    // The base is initialised before the member, so `made` is read in full before it is moved
    // from.
    explicit ControlModel(StaticControlConfiguration made)
        : Model(Type::control, made.kind(), shownOf(made.displayName()),
                shownOf(made.description()), {}),
          configuration(std::move(made)) {}

    protocol::Control control() const override {
      // Checked first, so the label builder never runs on another thread.
      requireMainThread("a control's label");
      return protocol::Control{.kind = kind,
                               .displayName = displayName,
                               .description = description,
                               .localizedDisplayName = localizedDisplayName,
                               .localizedDescription = localizedDescription,
                               .intent = configuration.content().intentTypeName(),
                               .label = encodeViewArchive(configuration.content().label())};
    }

    StaticControlConfiguration configuration;
  };
  model_ = std::make_shared<ControlModel>(std::move(configuration));
}

TimelineProviderContext WidgetBundleMember::context(WidgetFamily family) {
  // The size stays 0 by 0, so only the family tells providers about the space.
  return TimelineProviderContext{.family = family, .isPreview = false, .displaySize = {}};
}

void WidgetBundleMember::requireMainThread(const char* what) {
  if (!MainThread::isCurrent()) {
    throw std::logic_error(std::string(what) + " is built on the main thread only");
  }
}

std::ostream& operator<<(std::ostream& out, WidgetBundleMember::Type type) {
  return out << (type == WidgetBundleMember::Type::widget ? "widget" : "control");
}

}  // namespace platform
