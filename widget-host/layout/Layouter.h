#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "widget-host/geometry/Size.h"
#include "widget-host/layout/LayoutContext.h"
#include "widget-host/layout/ModifierLayout.h"
#include "widget-host/layout/PrimitiveSizing.h"
#include "widget-host/layout/ProposedSize.h"
#include "widget-host/layout/StackLayout.h"
#include "widget-host/text/TextMeasurer.h"

namespace platform::layout {

// One layout pass: a view's modifiers, then its primitive, each by the part
// of the engine that knows it. Answers are kept for the whole pass.
class Layouter {
 public:
  // `widgetSize`: the whole widget, which a container background fills; none outside a widget.
  Layouter(const TextMeasurer& measurer, std::optional<Size> widgetSize);
  Layouter(const Layouter&) = delete;
  Layouter& operator=(const Layouter&) = delete;

  // A view with all its modifiers. Stacks ask a child for its size several
  // times, so answers are kept for the whole layout.
  LayoutBox layoutView(const View& view, ProposedSize proposal, const Context& context);
  // A view's primitive, without its modifiers.
  LayoutBox layoutContent(const View& view, ProposedSize proposal, const Context& context);

  const std::optional<Size>& widgetSize() const { return widgetSize_; }
  // The outermost widgetURL is the one in force for the whole widget: the first noted stays.
  void noteWidgetURL(const std::string& url);
  const std::optional<std::string>& widgetURL() const { return widgetURL_; }

 private:
  struct CacheEntry {
    View view;
    ProposedSize proposal;
    Context context;
    LayoutBox box;
  };

  ModifierLayout modifiers_;
  StackLayout stacks_;
  PrimitiveSizing primitives_;
  std::optional<Size> widgetSize_;
  std::optional<std::string> widgetURL_;
  std::unordered_map<const Primitive*, std::vector<CacheEntry>> cache_;
};

}  // namespace platform::layout
