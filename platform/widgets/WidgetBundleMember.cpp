/*
 * Supplies the parts of a type-erased bundle member that need no template: the model behind
 * controls, the base answers and the helpers the widget models share. A member forwards each call
 * to its model. The base versions throw std::logic_error and a model overrides just those its type
 * supports, so asking a control for a timeline, or a widget for its control form, ends in that
 * exception.
 */
#include "platform/widgets/WidgetBundleMember.h"

namespace platform {
namespace {

// Marked noreturn so that the functions below, which promise a value, can end in this call without
// a return statement.
[[noreturn]] void wrongType(const std::string& kind, const char* wanted) {
  throw std::logic_error("\"" + kind + "\" is not a " + wanted);
}

// A resource's key and what it shows; empty when it is not set.
std::pair<std::string, std::string> shownOf(
    const std::optional<LocalizedStringResource>& resource) {
  if (!resource) return {};
  return {resource->key(), resource->resolved()};
}

}  // namespace

Properties WidgetBundleMember::Model::placeholder(WidgetFamily) const { wrongType(kind, "widget"); }
Properties WidgetBundleMember::Model::snapshot(WidgetFamily) const { wrongType(kind, "widget"); }
Properties WidgetBundleMember::Model::timeline(WidgetFamily) const { wrongType(kind, "widget"); }
std::optional<Properties> WidgetBundleMember::Model::view(std::int64_t,
                                                          const WidgetEnvironment&) const {
  wrongType(kind, "widget");
}
Properties WidgetBundleMember::Model::control() const { wrongType(kind, "control"); }

WidgetBundleMember::WidgetBundleMember(StaticControlConfiguration configuration) {
  struct ControlModel final : Model {
    // The base is initialised before the member, so the getters read the configuration while it is
    // still whole; it is moved from only afterwards.
    explicit ControlModel(StaticControlConfiguration made)
        : Model(Type::control, made.kind(), shownOf(made.displayName()),
                shownOf(made.description()), {}),
          configuration(std::move(made)) {}

    Properties control() const override {
      requireMainThread("a control's label");
      return Properties{{"kind", kind},
                        {"displayName", displayName},
                        {"description", description},
                        {"localizedDisplayName", localizedDisplayName},
                        {"localizedDescription", localizedDescription},
                        {"intent", configuration.content().intentTypeName()},
                        {"label", encodeViewArchive(configuration.content().label())}};
    }

    StaticControlConfiguration configuration;
  };
  model_ = std::make_shared<ControlModel>(std::move(configuration));
}

TimelineProviderContext WidgetBundleMember::context(WidgetFamily family) {
  // The provider learns nothing but the family: requests come as non-preview ones with a size of 0
  // by 0.
  return TimelineProviderContext{.family = family, .isPreview = false, .displaySize = {}};
}

Properties WidgetBundleMember::encodeTimeline(Properties entries,
                                              const TimelineReloadPolicy& policy) {
  Properties json{{"entries", std::move(entries)}};
  switch (policy.kind()) {
    case TimelineReloadPolicy::Kind::after:
      json["policy"] = "after";
      // The date is there to dereference because the factory for this kind stores one.
      json["reloadDate"] = policy.date()->timeIntervalSinceReferenceDate();
      break;
    case TimelineReloadPolicy::Kind::atEnd:
      json["policy"] = "atEnd";
      break;
    case TimelineReloadPolicy::Kind::never:
      json["policy"] = "never";
      break;
  }
  return json;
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
