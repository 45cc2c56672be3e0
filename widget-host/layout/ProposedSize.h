#pragma once

#include <limits>
#include <optional>
#include <ostream>

#include "widget-host/geometry/Size.h"

namespace platform {

// What a parent offers a child. Per dimension: a length (possibly infinite)
// or nothing, which asks for the child's ideal length.
struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;

  static ProposedSize unspecified() { return {}; }
  static ProposedSize unbounded() {
    return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  static ProposedSize exactly(double width, double height) { return {width, height}; }
  static ProposedSize exactly(Size size) { return {size.width, size.height}; }

  bool operator==(const ProposedSize&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ProposedSize& proposal) {
  auto dimension = [&out](const std::optional<double>& value) {
    if (value) {
      out << *value;
    } else {
      out << "nil";
    }
  };
  out << "proposed(";
  dimension(proposal.width);
  out << ", ";
  dimension(proposal.height);
  return out << ")";
}

}  // namespace platform
