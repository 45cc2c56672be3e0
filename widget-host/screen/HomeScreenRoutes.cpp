/*
 * Maps a request's method and path to a call on the shared screen and turns the result into a
 * response. Arguments are parsed first, and a missing or unusable one ends the request with 400
 * before the screen is asked for anything. Taps and opens take one of two paths: an outcome
 * without a delivery is answered at once, while one with a delivery goes to the queue under the
 * request's id and leaves the connection waiting. Such a request gets its answer only when
 * answerDelivered is called later and finds the delivery finished.
 */
#include "widget-host/screen/HomeScreenRoutes.h"

#include "widget-host/screen/HomeScreenEvents.h"
#include "widget-host/screen/HomeScreenPage.h"
#include "widget-host/screen/RequestGuard.h"
#include "widget-host/screen/RequestParameters.h"

namespace platform {
namespace {

// An empty picture becomes a 404, so the page can tell it from a bad request, which gets 400.
HttpResponse png(const std::optional<Data>& picture) {
  if (!picture) return {404, "text/plain", "no picture yet\n"};
  return {200, "image/png", std::string(picture->view())};
}

// A tap's answer: whether the host application took its message, what came of the tap (one word
// for a script), and the log's words for it.
HttpResponse tapAnswer(const char* result, const std::string& outcome) {
  // The status is 200 even when the tap failed, so a script must read the body: "stale" gives
  // delivered false, and only the exact word "delivered" gives true.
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
  // The switch has no default, so a compiler can warn about a result added without a word; a value
  // outside the enum ends here.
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
    // Both share the word "notDelivered" below; the outcome text comes separately from describe.
    case DeliveryOutcome::Status::notListening:
    case DeliveryOutcome::Status::failed:
      break;
  }
  return "notDelivered";
}

}  // namespace

HttpResponse HomeScreenRoutes::route(const HttpRequest& request, Date now) {
  if (request.method == "GET" && request.path == "/") {
    // The same nonce must reach both the markup and the policy header, or the browser would block
    // the page's own style and script.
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
    const DeviceGeometry* shown = query::device(request, screen_.device());
    if (shown == nullptr) return {400, "text/plain", "unknown device\n"};
    screen_.showDevice(*shown);
    return {200, "application/json", "{}"};
  }
  if (request.method == "GET" && request.path == "/widget.png") {
    const auto which = query::family(request);
    const DeviceGeometry* on = query::device(request, screen_.device());
    const auto at = query::scale(request, screen_.scale());
    const auto behind = query::wallpaper(request);
    if (!which || on == nullptr || !at || !behind)
      return {400, "text/plain", "unknown family, device, scale or wallpaper\n"};
    return png(screen_.widgetPicture(*which, *on, *at, now, *behind));
  }
  if (request.method == "GET" && request.path == "/control.png") {
    const auto at = query::index(request);
    const DeviceGeometry* on = query::device(request, screen_.device());
    const auto scaled = query::scale(request, screen_.scale());
    const auto behind = query::wallpaper(request);
    // These test whether a value was parsed, not the value itself, so index 0 passes.
    if (!at || on == nullptr || !scaled || !behind)
      return {400, "text/plain", "bad index, device, scale or wallpaper\n"};
    return png(screen_.controlPicture(*at, *on, *scaled, *behind));
  }
  if (request.method == "POST" && request.path == "/tap") {
    const auto which = query::family(request);
    const auto x = query::coordinate(request, "x");
    const auto y = query::coordinate(request, "y");
    const DeviceGeometry* on = query::device(request, screen_.device());
    const std::string* tag = query::parameter(request, "tag");
    // Coordinates are optionals too: a tap at x 0, y 0 is accepted, while a missing x is not.
    if (!which || !x || !y || on == nullptr || tag == nullptr)
      return {400, "text/plain", "tap needs family, x, y and the tag of the picture tapped\n"};
    return deliverLater(request, screen_.tapWidget(*which, *on, Point{*x, *y}, now, *tag));
  }
  if (request.method == "POST" && request.path == "/open") {
    const auto which = query::family(request);
    const DeviceGeometry* on = query::device(request, screen_.device());
    if (!which || on == nullptr) return {400, "text/plain", "open needs a family\n"};
    return deliverLater(request, screen_.openWidget(*which, *on, now));
  }
  if (request.method == "POST" && request.path == "/tap-control") {
    const auto at = query::index(request);
    if (!at) return {400, "text/plain", "bad index\n"};
    return deliverLater(request, screen_.tapControl(*at, now));
  }
  // A known path with another method also ends here: GET /tap gets 404, as does HEAD on the page.
  return {404, "text/plain", "not found\n"};
}

HttpResponse HomeScreenRoutes::deliverLater(const HttpRequest& request, TapOutcome outcome) {
  if (!outcome.delivery) return tapAnswer(resultName(outcome.result), outcome.words);
  // The request's id is the ticket that later finds the waiting connection. The outcome's own
  // words are not sent in this case; the answer is built from what the delivery returns.
  deliveries_.add(request.id, *std::move(outcome.delivery));
  HttpResponse later;
  later.answeredLater = true;
  return later;
}

void HomeScreenRoutes::answerDelivered(HttpServer& server, Date now) {
  for (const DeliveryQueue::Finished& finished : deliveries_.takeFinished()) {
    // The screen is told before the tap is answered, and also when the client has gone, in which
    // case the server drops the answer.
    screen_.delivered(finished.delivery, finished.outcome, now);
    server.answer(finished.ticket,
                  tapAnswer(resultName(finished.outcome.status), describe(finished.outcome)));
  }
}

}  // namespace platform
