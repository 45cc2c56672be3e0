#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/intents/AppIntent.h"
#include "platform/toolkit/View.h"

namespace platform {

// A control's one button: pressing it runs its intent, and the label is built
// only when the host asks for it. Intents carry no data, so the type name is
// all of the action the host needs: the intent runner makes a fresh instance.
class ControlWidgetButton {
 public:
  using LabelBuilder = std::function<View()>;

  template <AppIntentType Intent>
  ControlWidgetButton(const Intent& /*action*/, LabelBuilder label)
      : ControlWidgetButton(std::string(Intent::typeName), std::move(label)) {}

  // The type name of the intent a press runs.
  const std::string& intentTypeName() const { return intentTypeName_; }
  // Builds the label view; the host calls it on the main thread.
  View label() const { return label_(); }

 private:
  ControlWidgetButton(std::string intentTypeName, LabelBuilder label);

  std::string intentTypeName_;
  LabelBuilder label_;
};

}  // namespace platform
