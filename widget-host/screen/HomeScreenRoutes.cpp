#include "widget-host/screen/HomeScreenRoutes.h"

#include <charconv>
#include <cmath>

#include "widget-host/screen/HomeScreenEvents.h"
#include "widget-host/screen/HomeScreenPage.h"
#include "widget-host/screen/RequestGuard.h"

namespace platform {
namespace {

// Taps are in points on a widget; anything this far off is not a tap.
constexpr double kMaxTapCoordinate = 100000;
// More controls than any bundle has.
constexpr std::size_t kMaxControlIndex = 10000;

HttpResponse png(const std::optional<Data>& picture) {
  if (!picture) return {404, "text/plain", "no picture yet\n"};
  return {200, "image/png", std::string(picture->view())};
}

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
  if (parsed.ec != std::errc() || parsed.ptr != end || value > kMaxControlIndex)
    return std::nullopt;
  return value;
}

// The device named in the request, the screen's own when none is; null for an unknown name.
const DeviceGeometry* device(const HttpRequest& request, const DeviceGeometry& fallback) {
  const std::string* text = parameter(request, "device");
  return text == nullptr ? &fallback : DeviceGeometry::named(*text);
}

// A picture's scale, in device pixels per point: eighths from 0.5 to 3 ("1", "2.625"), the
// screen's own when none is given; nothing for anything else. In eighths, a page at any zoom finds
// one its widgets fit to the pixel, and the pictures kept of one widget stay few.
std::optional<double> scale(const HttpRequest& request, int fallback) {
  const std::string* text = parameter(request, "scale");
  if (text == nullptr) return fallback;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value, std::chars_format::fixed);
  if (parsed.ec != std::errc() || parsed.ptr != end || !(value >= 0.5 && value <= 3) ||
      value * 8 != std::floor(value * 8)) {
    return std::nullopt;
  }
  return value;
}

// The page's wallpaper: "dark" (also when none is given) or "light"; nothing for anything else.
std::optional<WallpaperAppearance> wallpaper(const HttpRequest& request) {
  const std::string* text = parameter(request, "wallpaper");
  return text == nullptr ? WallpaperAppearance::dark : wallpaperAppearanceFromString(*text);
}

std::optional<WidgetFamily> family(const HttpRequest& request) {
  const std::string* text = parameter(request, "family");
  return text == nullptr ? std::nullopt : widgetFamilyFromString(*text);
}

// A tap's answer: whether the host application took its message, what came of the tap (one word
// for a script), and the log's words for it.
HttpResponse tapAnswer(const char* result, const std::string& outcome) {
  return {200, "application/json",
          Properties{{"delivered", std::string_view(result) == "delivered"},
                     {"result", result},
                     {"outcome", outcome}}
              .dump()};
}

const char* resultName(TapOutcome::Result result) {
  switch (result) {
    case TapOutcome::Result::deliver:
      return "delivered";
    case TapOutcome::Result::noButton:
      return "noButton";
    case TapOutcome::Result::stale:
      return "stale";
    case TapOutcome::Result::widgetFailed:
      return "widgetFailed";
  }
  return "widgetFailed";
}

const char* resultName(DeliveryOutcome::Status status) {
  switch (status) {
    case DeliveryOutcome::Status::delivered:
      return "delivered";
    case DeliveryOutcome::Status::refused:
      return "refused";
    case DeliveryOutcome::Status::unconfirmed:
      return "unconfirmed";
    case DeliveryOutcome::Status::notListening:
    case DeliveryOutcome::Status::failed:
      break;
  }
  return "notDelivered";
}

}  // namespace

HttpResponse HomeScreenRoutes::route(const HttpRequest& request, Date now) {
  if (request.method == "GET" && request.path == "/") {
    const std::string nonce = randomHex(16);
    HttpResponse page{200, "text/html; charset=utf-8", homeScreenHtml(nonce)};
    page.headers = {{"Content-Security-Policy", homeScreenContentSecurityPolicy(nonce)},
                    {"X-Frame-Options", "DENY"}};
    return page;
  }
  if (request.method == "GET" && request.path == "/state") {
    return {200, "application/json", screen_.state(now).dump()};
  }
  if (request.method == "GET" && request.path == "/events") {
    HttpResponse stream{200, "text/event-stream", HomeScreenEvents::opening(screen_, now)};
    stream.eventStream = true;
    return stream;
  }
  // A page shows a device: from then on the state and the tags cover it too.
  if (request.method == "POST" && request.path == "/devices") {
    const DeviceGeometry* shown = device(request, screen_.device());
    if (shown == nullptr) return {400, "text/plain", "unknown device\n"};
    screen_.showDevice(*shown);
    return {200, "application/json", "{}"};
  }
  if (request.method == "GET" && request.path == "/widget.png") {
    const auto which = family(request);
    const DeviceGeometry* on = device(request, screen_.device());
    const auto at = scale(request, screen_.scale());
    const auto behind = wallpaper(request);
    if (!which || on == nullptr || !at || !behind)
      return {400, "text/plain", "unknown family, device, scale or wallpaper\n"};
    return png(screen_.widgetPicture(*which, *on, *at, now, *behind));
  }
  if (request.method == "GET" && request.path == "/control.png") {
    const auto at = index(request);
    const DeviceGeometry* on = device(request, screen_.device());
    const auto scaled = scale(request, screen_.scale());
    const auto behind = wallpaper(request);
    if (!at || on == nullptr || !scaled || !behind)
      return {400, "text/plain", "bad index, device, scale or wallpaper\n"};
    return png(screen_.controlPicture(*at, *on, *scaled, *behind));
  }
  if (request.method == "POST" && request.path == "/tap") {
    const auto which = family(request);
    const auto x = coordinate(request, "x");
    const auto y = coordinate(request, "y");
    const DeviceGeometry* on = device(request, screen_.device());
    const std::string* tag = parameter(request, "tag");
    if (!which || !x || !y || on == nullptr || tag == nullptr)
      return {400, "text/plain", "tap needs family, x, y and the tag of the picture tapped\n"};
    return deliverLater(request, screen_.tapWidget(*which, *on, Point{*x, *y}, now, *tag));
  }
  if (request.method == "POST" && request.path == "/open") {
    const auto which = family(request);
    const DeviceGeometry* on = device(request, screen_.device());
    if (!which || on == nullptr) return {400, "text/plain", "open needs a family\n"};
    return deliverLater(request, screen_.openWidget(*which, *on, now));
  }
  if (request.method == "POST" && request.path == "/tap-control") {
    const auto at = index(request);
    if (!at) return {400, "text/plain", "bad index\n"};
    return deliverLater(request, screen_.tapControl(*at, now));
  }
  return {404, "text/plain", "not found\n"};
}

HttpResponse HomeScreenRoutes::deliverLater(const HttpRequest& request, TapOutcome outcome) {
  if (!outcome.delivery) return tapAnswer(resultName(outcome.result), outcome.words);
  deliveries_.add(request.id, *std::move(outcome.delivery));
  HttpResponse later;
  later.answeredLater = true;
  return later;
}

void HomeScreenRoutes::answerDelivered(HttpServer& server, Date now) {
  for (const DeliveryQueue::Finished& finished : deliveries_.takeFinished()) {
    screen_.delivered(finished.delivery, finished.outcome, now);
    server.answer(finished.ticket,
                  tapAnswer(resultName(finished.outcome.status), describe(finished.outcome)));
  }
}

}  // namespace platform
