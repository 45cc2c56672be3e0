/*
 * Lays out the children of a stack and returns one box holding theirs, positioned relative to the
 * stack's origin. Along an axis the work runs in six passes over a shared list of StackChild
 * records: flexibility is filled in by the third pass and box by the fourth, and the later passes
 * dereference box, so the order is fixed. Children are measured through the layouter, which may
 * lead back here for nested stacks. A ZStack shares only the gathering of children, then offers
 * each the whole proposal.
 */
#include "widget-host/layout/StackLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/layout/Layouter.h"
#include "widget-host/layout/Placement.h"

namespace platform::layout {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// These helpers translate between width and height and main and cross, so that the passes below
// are written once for both axes.
double mainLength(Size size, Axis axis) {
  return axis == Axis::horizontal ? size.width : size.height;
}
double crossLength(Size size, Axis axis) {
  return axis == Axis::horizontal ? size.height : size.width;
}

std::optional<double> mainProposal(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.width : proposal.height;
}
std::optional<double> crossProposal(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.height : proposal.width;
}
ProposedSize makeProposal(std::optional<double> main, std::optional<double> cross, Axis axis) {
  return axis == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

}  // namespace

StackLayout::StackChild StackLayout::stackChild(View view) {
  // Read before the view is moved from. A spacer with modifiers counts as an ordinary child, since
  // they may change its size.
  const bool isSpacer = view.as<primitive::Spacer>() && view.modifiers().empty();
  return StackChild{std::move(view), isSpacer, 0, std::nullopt};
}

// Pass 1: the children, with the elements of a ForEach joining the stack.
std::vector<StackLayout::StackChild> StackLayout::gatherChildren(const View& stack) {
  std::vector<StackChild> children;
  for (const auto& child : stack.children()) {
    if (child.as<primitive::ForEach>()) {
      // Each element is a copy, because applying modifiers replaces it. Only this one level is
      // opened: a ForEach among the elements joins as a single child. An empty ForEach adds
      // nothing, and so no spacing.
      for (View element : child.children()) {
        // Modifiers on a ForEach apply to each of its elements.
        for (const auto& modifier : child.modifiers()) element = element.modified(modifier);
        children.push_back(stackChild(std::move(element)));
      }
    } else {
      children.push_back(stackChild(child));
    }
  }
  return children;
}

// Pass 2: the main-axis length left for the children once spacing is taken.
std::optional<double> StackLayout::lengthForChildren(std::optional<double> proposed, double spacing,
                                                     std::size_t count) {
  if (!proposed) return std::nullopt;
  // The guard also keeps the unsigned count - 1 from wrapping when there are no children. A length
  // of 100 with 3 children and spacing 8 leaves 84.
  const double totalSpacing = count > 1 ? spacing * static_cast<double>(count - 1) : 0;
  return std::max(0.0, *proposed - totalSpacing);
}

// Pass 3: how much more a child takes when offered everything than when offered nothing.
void StackLayout::measureFlexibility(std::vector<StackChild>& children, Axis axis,
                                     std::optional<double> cross, const Context& context) {
  // Both layouts are trial runs: only their lengths are kept, and pass 4 lays each child out again
  // for real. A fixed length of 40 gives 40 - 40 = 0, and a shape gives infinity.
  for (auto& child : children) {
    const double most = mainLength(
        layouter_.layoutView(child.view, makeProposal(kInfinity, cross, axis), context).frame.size,
        axis);
    const double least = mainLength(
        layouter_.layoutView(child.view, makeProposal(0.0, cross, axis), context).frame.size, axis);
    const double flexibility = most - least;
    // A child that is infinite under both offers gives infinity minus infinity, which is NaN.
    // Comparing NaN would break the ordering the sort in pass 4 requires, so such a child counts
    // as fully flexible.
    child.flexibility = std::isnan(flexibility) ? kInfinity : flexibility;
  }
}

// Pass 4: least flexible first, each child is offered an equal share of what
// is left among the children still to serve. Bare spacers come last and
// share only the free space the others leave.
void StackLayout::serveChildren(std::vector<StackChild>& children, Axis axis,
                                std::optional<double> available, std::optional<double> cross,
                                const Context& context) {
  // Indexes are sorted rather than the children, which must keep their own order for placement.
  // The stable sort serves equally flexible children in that order too.
  std::vector<std::size_t> order(children.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&children](std::size_t a, std::size_t b) {
    const auto& first = children[a];
    const auto& second = children[b];
    if (first.isSpacer != second.isSpacer) return second.isSpacer;
    return first.flexibility < second.flexibility;
  });
  const auto spacers = static_cast<std::size_t>(std::count_if(
      children.begin(), children.end(), [](const StackChild& child) { return child.isSpacer; }));
  std::optional<double> remaining = available;
  std::size_t left = children.size() - spacers;
  for (const std::size_t index : order) {
    // The count covers ordinary children first and switches to spacers once those are served. It
    // is therefore at least 1 at every division below, even in a stack of spacers alone.
    if (children[index].isSpacer && left == 0) left = spacers;
    std::optional<double> share;
    // With 100 for a fixed 20 and two shapes, the fixed child is offered 33.3 and takes 20, then
    // each shape is offered 40. A child may take more than its share and leave a negative
    // remainder, hence the clamp. Without a length to divide, the share stays empty and asks for
    // ideal lengths.
    if (remaining) share = std::max(0.0, *remaining / static_cast<double>(left));
    children[index].box =
        layouter_.layoutView(children[index].view, makeProposal(share, cross, axis), context);
    // An unbounded offer stays unbounded whatever the children take.
    if (remaining && std::isfinite(*remaining))
      *remaining -= mainLength(children[index].box->frame.size, axis);
    --left;
  }
}

// Pass 5: the stack's size, the children's lengths and spacing along, the largest across.
Size StackLayout::stackSize(const std::vector<StackChild>& children, Axis axis, double spacing) {
  // Sums what the children took, not what was offered, so a stack can end up larger or smaller
  // than its proposal. Lengths of 20 and 30 with spacing 8 give 58, and no children give 0 by 0.
  double main = 0;
  double cross = 0;
  for (const auto& child : children) {
    main += mainLength(child.box->frame.size, axis);
    cross = std::max(cross, crossLength(child.box->frame.size, axis));
  }
  if (children.size() > 1) main += spacing * static_cast<double>(children.size() - 1);
  return axis == Axis::horizontal ? Size{main, cross} : Size{cross, main};
}

// Pass 6: children in order along the main axis, aligned across.
void StackLayout::placeChildren(std::vector<StackChild>& children, Axis axis, double spacing,
                                Size size, double crossFactor) {
  double position = 0;
  for (auto& child : children) {
    LayoutBox& box = *child.box;
    // In a stack 40 across, a child of 10 has 30 free: factor 0.5 puts it at 15 and factor 1 at
    // 30.
    const double crossOffset =
        (crossLength(size, axis) - crossLength(box.frame.size, axis)) * crossFactor;
    if (axis == Axis::horizontal) {
      // translate moves by a distance, so the box's current origin is subtracted to land on an
      // absolute position.
      translate(box, position - box.frame.origin.x, crossOffset - box.frame.origin.y);
    } else {
      translate(box, crossOffset - box.frame.origin.x, position - box.frame.origin.y);
    }
    // The spacing added after the last child is never used, which keeps this in step with the size
    // from pass 5.
    position += mainLength(box.frame.size, axis) + spacing;
  }
}

double StackLayout::crossFactor(VerticalAlignment alignment) {
  switch (alignment) {
    case VerticalAlignment::top:
      return 0;
    case VerticalAlignment::center:
      return 0.5;
    case VerticalAlignment::bottom:
      return 1;
  }
  // Reached only by a value outside the enumerators, which is treated as centred.
  return 0.5;
}

LayoutBox StackLayout::layoutStack(const View& stack, Axis axis, std::optional<double> stackSpacing,
                                   double crossAlignment, ProposedSize proposal,
                                   const Context& context) {
  // A negative spacing becomes 0, so children cannot be made to overlap. Passes 2, 5 and 6 must
  // all get this same value, or the size and positions would disagree.
  const double spacing = std::max(0.0, stackSpacing.value_or(kDefaultStackSpacing));
  const Context inner = childContext(context, axis);
  std::vector<StackChild> children = gatherChildren(stack);
  const std::optional<double> cross = crossProposal(proposal, axis);
  const std::optional<double> available =
      lengthForChildren(mainProposal(proposal, axis), spacing, children.size());
  measureFlexibility(children, axis, cross, inner);
  serveChildren(children, axis, available, cross, inner);
  const Size size = stackSize(children, axis, spacing);
  placeChildren(children, axis, spacing, size, crossAlignment);

  // The stack's own box is made from the outer context; the inner one, made with this axis, is for
  // the children.
  LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
  for (auto& child : children) box.children.push_back(std::move(*child.box));
  return box;
}

LayoutBox StackLayout::layoutZStack(const View& stack, Alignment stackAlignment,
                                    ProposedSize proposal, const Context& context) {
  const Context inner = childContext(context);
  std::vector<LayoutBox> boxes;
  Size size;
  for (auto& child : gatherChildren(stack)) {
    // Every child gets the full proposal, since none takes room from another.
    boxes.push_back(layouter_.layoutView(child.view, proposal, inner));
    size.width = std::max(size.width, boxes.back().frame.size.width);
    size.height = std::max(size.height, boxes.back().frame.size.height);
  }
  const AlignmentFactors alignment = factors(stackAlignment);
  LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
  // Aligning waits for a second loop because the container is the largest width and height of all
  // children. Boxes of 100 by 50 and 40 by 80 give 100 by 80; centred, the first moves down 15 and
  // the second right 30.
  for (auto& child : boxes) {
    align(child, size, alignment);
    box.children.push_back(std::move(child));
  }
  return box;
}

// The counterpart for vertical stacks, whose cross axis is horizontal.
double StackLayout::crossFactor(HorizontalAlignment alignment) {
  switch (alignment) {
    case HorizontalAlignment::leading:
      return 0;
    case HorizontalAlignment::center:
      return 0.5;
    case HorizontalAlignment::trailing:
      return 1;
  }
  return 0.5;
}

}  // namespace platform::layout
