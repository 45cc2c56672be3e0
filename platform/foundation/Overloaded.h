#pragma once

namespace platform {

// One visitor of a variant from several lambdas, one per alternative.
template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
// Spelled out for clang 14 (the fuzz build), which deduces no aggregate's arguments.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace platform
