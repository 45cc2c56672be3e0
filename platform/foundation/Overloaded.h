#pragma once

namespace platform {

// One visitor of a variant from several lambdas, one per alternative.
template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

}  // namespace platform
