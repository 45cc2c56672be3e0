#pragma once

#include <type_traits>

#include "platform/widgets/StaticConfiguration.h"
#include "platform/widgets/TimelineEntryCoding.h"

namespace platform {

template <typename T>
struct IsStaticConfiguration : std::false_type {};
template <typename Provider>
struct IsStaticConfiguration<StaticConfiguration<Provider>> : std::true_type {};

// The widget role: a value whose `body()` is its configuration, built afresh
// whenever the host needs it. Its entries must cross to the host process.
template <typename W>
concept WidgetType = std::copy_constructible<W> && requires(const W& widget) {
  requires IsStaticConfiguration<std::remove_cvref_t<decltype(widget.body())>>::value;
  requires CodableTimelineEntry<typename std::remove_cvref_t<decltype(widget.body())>::Entry>;
};

}  // namespace platform
