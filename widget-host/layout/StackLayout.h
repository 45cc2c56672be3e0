#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "widget-host/layout/LayoutContext.h"
#include "widget-host/layout/ProposedSize.h"

namespace platform::layout {

class Layouter;

// Stacks: one algorithm for both axes (HStack, VStack, a ForEach on its own),
// and the ZStack that lays its children over one another.
class StackLayout {
 public:
  explicit StackLayout(Layouter& layouter) : layouter_(layouter) {}

  LayoutBox layoutStack(const View& stack, Axis axis, std::optional<double> stackSpacing,
                        double crossAlignment, ProposedSize proposal, const Context& context);
  LayoutBox layoutZStack(const View& stack, Alignment stackAlignment, ProposedSize proposal,
                         const Context& context);
  // The share of free space across a stack before a child.
  static double crossFactor(VerticalAlignment alignment);
  static double crossFactor(HorizontalAlignment alignment);

 private:
  struct StackChild {
    View view;
    // A spacer without modifiers: it takes only the free space.
    bool isSpacer = false;
    double flexibility = 0;
    std::optional<LayoutBox> box;
  };

  static StackChild stackChild(View view);
  // Pass 1: the children, with the elements of a ForEach joining the stack.
  static std::vector<StackChild> gatherChildren(const View& stack);
  // Pass 2: the main-axis length left for the children once spacing is taken.
  static std::optional<double> lengthForChildren(std::optional<double> proposed, double spacing,
                                                 std::size_t count);
  // Pass 3: how much more a child takes when offered everything than when offered nothing.
  void measureFlexibility(std::vector<StackChild>& children, Axis axis, std::optional<double> cross,
                          const Context& context);
  // Pass 4: least flexible first, each child is offered an equal share of what
  // is left among the children still to serve. Bare spacers come last and
  // share only the free space the others leave.
  void serveChildren(std::vector<StackChild>& children, Axis axis, std::optional<double> available,
                     std::optional<double> cross, const Context& context);
  // Pass 5: the stack's size, the children's lengths and spacing along, the largest across.
  static Size stackSize(const std::vector<StackChild>& children, Axis axis, double spacing);
  // Pass 6: children in order along the main axis, aligned across.
  static void placeChildren(std::vector<StackChild>& children, Axis axis, double spacing, Size size,
                            double crossFactor);

  Layouter& layouter_;
};

}  // namespace platform::layout
