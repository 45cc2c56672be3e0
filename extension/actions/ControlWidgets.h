#pragma once

#include <string>

#include "platform/widgets/ControlWidget.h"
#include "platform/widgets/StaticControlConfiguration.h"

namespace melodrift {

// The three control widgets: one button each, always the same text and
// symbol, whatever the host application has published.

struct PlayPauseControl : platform::ControlWidget {
  // `kAppIdentifierPrefix` followed by ".playPauseControl".
  static const std::string& kind();
  platform::StaticControlConfiguration body() const;
  bool operator==(const PlayPauseControl&) const = default;
};

struct SkipNextControl : platform::ControlWidget {
  // `kAppIdentifierPrefix` followed by ".skipNextControl".
  static const std::string& kind();
  platform::StaticControlConfiguration body() const;
  bool operator==(const SkipNextControl&) const = default;
};

struct ShuffleControl : platform::ControlWidget {
  // `kAppIdentifierPrefix` followed by ".shuffleControl".
  static const std::string& kind();
  platform::StaticControlConfiguration body() const;
  bool operator==(const ShuffleControl&) const = default;
};

}  // namespace melodrift
