#pragma once

#include "widget-host/layout/LayoutTree.h"

namespace platform {

// Turns a widget laid out left to right into its right-to-left layout, as the
// platform does: every frame mirrored about the widget's vertical centre line,
// so leading and trailing, alignments, the order of a row's children and
// padding all swap sides. What is drawn inside a frame keeps its own
// direction: text runs as its characters say, images and symbols are not flipped.
void mirrorForRightToLeft(LayoutTree& tree);

}  // namespace platform
