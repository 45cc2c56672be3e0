/*
 * Stores the intent name and label builder, refusing an empty builder up front because label()
 * calls it unchecked.
 */
#include "platform/widgets/ControlWidgetButton.h"

#include <stdexcept>

namespace platform {

ControlWidgetButton::ControlWidgetButton(std::string intentTypeName, LabelBuilder label)
    : intentTypeName_(std::move(intentTypeName)), label_(std::move(label)) {
  if (!label_) throw std::invalid_argument("a control button needs a label");
}

}  // namespace platform
