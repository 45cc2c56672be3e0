/*
 * Turns one parsed HTTP request into calls on the home screen and a finished response. The route
 * function tries each method and path pair in turn, and the first that matches answers. Small
 * helpers read the query string first and give an empty result for text they can't accept, so a
 * branch answers 400 before it asks the screen to draw or change anything. Nothing is kept here
 * between requests: what lasts lives in the screen passed in, and the time comes from the caller.
 */
#include "platform/host/screen/HomeScreenRoutes.h"

#include <charconv>
#include <cmath>

#include "platform/host/screen/HomeScreenEvents.h"
#include "platform/host/screen/HomeScreenPage.h"

namespace platform {
namespace {

// Taps are in points on a widget; anything this far off is not a tap.
constexpr double kMaxTapCoordinate = 100000;
// More controls than any bundle has.
constexpr std::size_t kMaxControlIndex = 10000;

// An empty picture becomes a 404. The bytes are copied into the response body, so the response
// doesn't depend on the picture's lifetime.
HttpResponse png(const std::optional<Data>& picture) {
  if (!picture) return {404, "text/plain", "no picture yet\n"};
  return {200, "image/png", std::string(picture->view())};
}

// Null means the name is absent, which is different from present but empty. The pointer aims into
// the request's own map and is good only while the request lives.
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
  // The whole text must be a number: "12.5" passes, while "12.5px" stops short of the end and an
  // empty text fails to parse. from_chars also accepts "inf" and "nan", hence the finite check.
  // Negative values down to the same bound pass.
  if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value) ||
      std::fabs(value) > kMaxTapCoordinate) {
    return std::nullopt;
  }
  return value;
}

// A place in a list: decimal digits only, read as an integer, so nothing is converted from a float.
std::optional<std::size_t> index(const HttpRequest& request) {
  const std::string* text = parameter(request, "index");
  if (text == nullptr) return std::nullopt;
  std::size_t value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value);
  // A number too large for the type is reported as an error, not wrapped. 10000 passes and 10001
  // doesn't.
  if (parsed.ec != std::errc() || parsed.ptr != end || value > kMaxControlIndex)
    return std::nullopt;
  return value;
}

// The device named in the request, the screen's own when none is; null for an unknown name.
const DeviceGeometry* device(const HttpRequest& request, const DeviceGeometry& fallback) {
  const std::string* text = parameter(request, "device");
  return text == nullptr ? &fallback : DeviceGeometry::named(*text);
}

// A picture's scale: 1, 2 or 3, the screen's own when none is given; nothing for anything else.
std::optional<int> scale(const HttpRequest& request, int fallback) {
  const std::string* text = parameter(request, "scale");
  if (text == nullptr) return fallback;
  // The text is exactly one digit here, so "2" gives '2' - '0' = 2, while "02" was already
  // refused.
  if (*text == "1" || *text == "2" || *text == "3") return (*text)[0] - '0';
  return std::nullopt;
}

// Unlike device and scale, a family has no fallback: leaving it out gives the same empty result as
// a missing value.
std::optional<WidgetFamily> family(const HttpRequest& request) {
  const std::string* text = parameter(request, "family");
  return text == nullptr ? std::nullopt : widgetFamilyFromString(*text);
}

}  // namespace

HttpResponse routeHomeScreenRequest(HomeScreen& screen, const HttpRequest& request, Date now) {
  if (request.method == "GET" && request.path == "/") {
    return {200, "text/html; charset=utf-8", std::string(homeScreenHtml())};
  }
  if (request.method == "GET" && request.path == "/state") {
    return {200, "application/json", screen.state(now).dump()};
  }
  if (request.method == "GET" && request.path == "/events") {
    const DeviceGeometry* shown = device(request, screen.device());
    if (shown == nullptr) return {400, "text/plain", "unknown device\n"};
    // The screen is switched before the opening text is made from it. The final true in the
    // response makes the HTTP server keep the connection open and use this body as the stream's
    // first bytes.
    screen.showDevice(*shown);
    return {200, "text/event-stream", HomeScreenEvents::opening(screen, now), true};
  }
  if (request.method == "GET" && request.path == "/widget.png") {
    const auto which = family(request);
    const DeviceGeometry* on = device(request, screen.device());
    const auto at = scale(request, screen.scale());
    if (!which || on == nullptr || !at)
      return {400, "text/plain", "unknown family, device or scale\n"};
    return png(screen.widgetPicture(*which, *on, *at, now));
  }
  if (request.method == "GET" && request.path == "/control.png") {
    const auto at = index(request);
    const auto scaled = scale(request, screen.scale());
    if (!at || !scaled) return {400, "text/plain", "bad index or scale\n"};
    return png(screen.controlPicture(*at, *scaled));
  }
  if (request.method == "POST" && request.path == "/tap") {
    const auto which = family(request);
    const auto x = coordinate(request, "x");
    const auto y = coordinate(request, "y");
    const DeviceGeometry* on = device(request, screen.device());
    if (!which || !x || !y || on == nullptr)
      return {400, "text/plain", "tap needs family, x and y\n"};
    screen.tapWidget(*which, *on, Point{*x, *y}, now);
    // What the tap did reaches the page over its event stream.
    return {200, "application/json", "{}"};
  }
  if (request.method == "POST" && request.path == "/open") {
    const auto which = family(request);
    const DeviceGeometry* on = device(request, screen.device());
    if (!which || on == nullptr) return {400, "text/plain", "open needs a family\n"};
    screen.openWidget(*which, *on, now);
    return {200, "application/json", "{}"};
  }
  if (request.method == "POST" && request.path == "/tap-control") {
    const auto at = index(request);
    if (!at) return {400, "text/plain", "bad index\n"};
    // The index was checked against kMaxControlIndex, not against the number of controls the
    // screen holds.
    screen.tapControl(*at, now);
    return {200, "application/json", "{}"};
  }
  // A known path with another method also ends here, for example GET /tap.
  return {404, "text/plain", "not found\n"};
}

}  // namespace platform
