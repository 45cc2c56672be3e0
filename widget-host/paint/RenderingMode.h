#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/RGBAColor.h"

namespace platform {

// How the host colours a widget, as a phone's screens do:
// - fullColor: as the view asks, on the home screen;
// - vibrant: the lock screen's: one tone chosen for the wallpaper, each
//   pixel as strong as it is light (its luminance times its alpha);
// - tinted: the home screen's tinted look: monochrome by luminance, from a
//   dark to a light shade of one accent colour.
enum class RenderingMode { fullColor, vibrant, tinted };

std::string_view toString(RenderingMode mode);
// "fullColor", "vibrant" or "tinted"; nothing for anything else.
std::optional<RenderingMode> renderingModeFromString(std::string_view name);
// The names, as help and errors list them.
std::string_view renderingModeNames();
// The mode a family is drawn in when none is asked for: vibrant on the lock
// screen (accessories and controls), full colour at home.
RenderingMode defaultRenderingMode(const FamilyGeometry& geometry);

// A mode with the colour it draws in.
struct ModeColors {
  RenderingMode mode = RenderingMode::fullColor;
  // vibrant: the tone; tinted: the accent.
  RGBAColor color{1, 1, 1, 1};

  static ModeColors fullColor() { return {}; }
  static ModeColors vibrant(RGBAColor tone) { return {RenderingMode::vibrant, tone}; }
  // Tinted with the host's accent unless another is given.
  static ModeColors tinted();
  static ModeColors tinted(RGBAColor accent) { return {RenderingMode::tinted, accent}; }
  bool operator==(const ModeColors&) const = default;
};

// Recolours `width` premultiplied ARGB32 pixels in place as the mode draws
// them; full colour leaves them as they are.
void recolourRow(const ModeColors& colors, std::uint32_t* row, int width);

}  // namespace platform
