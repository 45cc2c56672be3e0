/*
 * Writes a laid-out tree as text: a header line for the widget, then one line per box, depth first
 * and indented two spaces per level. A box's text lines come before its children and are indented
 * one level deeper than the box.
 */
#include "widget-host/layout/LayoutTree.h"

#include <sstream>

#include "platform/toolkit/ViewArchive.h"

namespace platform {
namespace {

void dumpBox(std::ostream& out, const LayoutBox& box, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << box.layer;
  if (box.layer == LayoutBox::Layer::content) out << " " << archiveName(box.content);
  out << " " << box.frame;
  // The environment is inherited, so boxes inside a button can carry its intent too. Testing for
  // the button's own content box keeps the intent from being repeated on them.
  if (box.environment.buttonIntent && box.layer == LayoutBox::Layer::content &&
      box.as<primitive::Button>()) {
    out << " intent=" << *box.environment.buttonIntent;
  }
  out << "\n";
  for (const auto& line : box.lines) {
    out << std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') << "line \"" << line.text
        << "\" " << line.frame << "\n";
  }
  for (const auto& child : box.children) dumpBox(out, child, depth + 1);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, LayoutBox::Layer layer) {
  switch (layer) {
    case LayoutBox::Layer::content:
      return out << "content";
    case LayoutBox::Layer::padding:
      return out << "padding";
    case LayoutBox::Layer::frame:
      return out << "frame";
    case LayoutBox::Layer::background:
      return out << "background";
    case LayoutBox::Layer::overlay:
      return out << "overlay";
    case LayoutBox::Layer::clip:
      return out << "clip";
    case LayoutBox::Layer::shadow:
      return out << "shadow";
    case LayoutBox::Layer::containerBackground:
      return out << "containerBackground";
    case LayoutBox::Layer::ignoresSafeArea:
      return out << "ignoresSafeArea";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler that checks
  // switches can report a new layer that has no name here.
  return out << "layer?";
}

std::string dumpLayoutTree(const LayoutTree& tree) {
  std::ostringstream out;
  out << tree.family << " " << tree.widgetSize << " content " << tree.contentFrame;
  if (tree.widgetURL) out << " url " << *tree.widgetURL;
  out << "\n";
  dumpBox(out, tree.root, 0);
  return out.str();
}

}  // namespace platform
