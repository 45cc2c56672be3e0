#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/LockScreenWallpaper.h"
#include "widget-host/screen/HttpServer.h"

namespace platform::query {

// The query parameters of the page's requests, each checked to be in range before it is used.

const std::string* parameter(const HttpRequest& request, const char* name);
// A finite number of points, no farther off than a tap can be.
std::optional<double> coordinate(const HttpRequest& request, const char* name);
// A place in a list: decimal digits only, read as an integer, so nothing is converted from a float.
std::optional<std::size_t> index(const HttpRequest& request);
// The device named in the request, `fallback` when none is; null for an unknown name.
const DeviceGeometry* device(const HttpRequest& request, const DeviceGeometry& fallback);
// A picture's scale, in device pixels per point: eighths from 0.5 to 3 ("1", "2.625"), `fallback`
// when none is given; nothing for anything else. In eighths, a page at any zoom finds one its
// widgets fit to the pixel, and the pictures kept of one widget stay few.
std::optional<double> scale(const HttpRequest& request, int fallback);
// The page's wallpaper: "dark" (also when none is given) or "light"; nothing for anything else.
std::optional<WallpaperAppearance> wallpaper(const HttpRequest& request);
std::optional<WidgetFamily> family(const HttpRequest& request);

}  // namespace platform::query
