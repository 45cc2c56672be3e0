/*
 * Reads typed values out of a request's query, each looked up through parameter. Numbers must use
 * up their whole text, so "12px" and an empty value are refused. Where a default exists it stands
 * in only for an absent name; a malformed value still yields nothing.
 */
#include "widget-host/screen/RequestParameters.h"

#include <charconv>
#include <cmath>

namespace platform::query {
namespace {

// Taps are in points on a widget; anything this far off is not a tap.
constexpr double kMaxTapCoordinate = 100000;
// More controls than any bundle has.
constexpr std::size_t kMaxControlIndex = 10000;

}  // namespace

// The result points into the request, so it must not outlive it.
const std::string* parameter(const HttpRequest& request, const char* name) {
  const auto found = request.query.find(name);
  return found == request.query.end() ? nullptr : &found->second;
}

std::optional<double> coordinate(const HttpRequest& request, const char* name) {
  const std::string* text = parameter(request, name);
  if (text == nullptr) return std::nullopt;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value);
  // from_chars also accepts "inf" and "nan", hence the finiteness test; "-12.5" and "1e3" pass.
  if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value) ||
      std::fabs(value) > kMaxTapCoordinate) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::size_t> index(const HttpRequest& request) {
  const std::string* text = parameter(request, "index");
  if (text == nullptr) return std::nullopt;
  std::size_t value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value);
  // An unsigned parse takes no minus sign, so "-1" fails, and a number too large for the type sets
  // ec; 10000 passes, 10001 does not.
  if (parsed.ec != std::errc() || parsed.ptr != end || value > kMaxControlIndex)
    return std::nullopt;
  return value;
}

const DeviceGeometry* device(const HttpRequest& request, const DeviceGeometry& fallback) {
  const std::string* text = parameter(request, "device");
  // The result may be the address of fallback, which must therefore outlive it.
  return text == nullptr ? &fallback : DeviceGeometry::named(*text);
}

std::optional<double> scale(const HttpRequest& request, int fallback) {
  const std::string* text = parameter(request, "scale");
  if (text == nullptr) return fallback;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value, std::chars_format::fixed);
  // Written as a negated range so that NaN fails too. Eighths are whole after multiplying by 8:
  // 2.625 gives 21 and passes, 1.3 gives about 10.4 and is refused. The fixed format stops at an
  // exponent, so "1e0" leaves text over and fails.
  if (parsed.ec != std::errc() || parsed.ptr != end || !(value >= 0.5 && value <= 3) ||
      value * 8 != std::floor(value * 8)) {
    return std::nullopt;
  }
  return value;
}

std::optional<WallpaperAppearance> wallpaper(const HttpRequest& request) {
  const std::string* text = parameter(request, "wallpaper");
  return text == nullptr ? WallpaperAppearance::dark : wallpaperAppearanceFromString(*text);
}

std::optional<WidgetFamily> family(const HttpRequest& request) {
  const std::string* text = parameter(request, "family");
  return text == nullptr ? std::nullopt : widgetFamilyFromString(*text);
}

}  // namespace platform::query
