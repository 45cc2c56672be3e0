#include <atomic>
#include <ostream>

#include "platform/host/HomeScreen.h"
#include "platform/host/HomeScreenPage.h"
#include "platform/host/HttpServer.h"
#include "platform/host/SharedSuiteWatcher.h"
#include "platform/host/main/WidgetHostCommand.h"

namespace platform {
namespace {

// The page polls once a second; the host looks at its clock and the shared state as often.
constexpr int kTickMilliseconds = 1000;
constexpr int kDefaultPort = 8390;
// Pictures for the page: @2x, drawn at half size by the browser.
constexpr int kPictureScale = 2;


HttpResponse png(const std::optional<Data>& picture) {
  if (!picture) return {404, "text/plain", "no picture yet\n"};
  return {200, "image/png", std::string(picture->view())};
}

std::optional<double> number(const HttpRequest& request, const char* name) {
  const auto found = request.query.find(name);
  if (found == request.query.end()) return std::nullopt;
  try {
    std::size_t used = 0;
    const double value = std::stod(found->second, &used);
    if (used != found->second.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<WidgetFamily> family(const HttpRequest& request) {
  const auto found = request.query.find("family");
  return found == request.query.end() ? std::nullopt : widgetFamilyFromString(found->second);
}

HttpResponse route(HomeScreen& screen, const HttpRequest& request) {
  const Date now = Date::now();
  if (request.method == "GET" && request.path == "/") {
    return {200, "text/html; charset=utf-8", std::string(homeScreenHtml())};
  }
  if (request.method == "GET" && request.path == "/state") {
    return {200, "application/json", screen.state(now).dump()};
  }
  if (request.method == "GET" && request.path == "/widget.png") {
    const auto which = family(request);
    if (!which) return {400, "text/plain", "unknown family\n"};
    return png(screen.widgetPicture(*which, now));
  }
  if (request.method == "GET" && request.path == "/control.png") {
    const auto index = number(request, "index");
    if (!index || *index < 0) return {400, "text/plain", "bad index\n"};
    return png(screen.controlPicture(static_cast<std::size_t>(*index)));
  }
  if (request.method == "POST" && request.path == "/tap") {
    const auto which = family(request);
    const auto x = number(request, "x");
    const auto y = number(request, "y");
    if (!which || !x || !y) return {400, "text/plain", "tap needs family, x and y\n"};
    screen.tapWidget(*which, Point{*x, *y}, now);
    return {200, "application/json", screen.state(now).dump()};
  }
  if (request.method == "POST" && request.path == "/tap-control") {
    const auto index = number(request, "index");
    if (!index || *index < 0) return {400, "text/plain", "bad index\n"};
    screen.tapControl(static_cast<std::size_t>(*index), now);
    return {200, "application/json", screen.state(now).dump()};
  }
  return {404, "text/plain", "not found\n"};
}

}  // namespace

int runServeCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string host = arguments.values.count("--host") ? arguments.values.at("--host") : "127.0.0.1";
  int port = kDefaultPort;
  if (const auto given = arguments.values.find("--port"); given != arguments.values.end()) {
    try {
      port = std::stoi(given->second);
    } catch (const std::exception&) {
      port = -1;
    }
    if (port < 0 || port > 65535) {
      err << "widget-host serve: --port takes a number from 0 to 65535\n";
      return 2;
    }
  }
  const DeviceGeometry* device = DeviceGeometry::named(
      arguments.values.count("--device") ? arguments.values.at("--device") : DeviceGeometry::standard().name);
  if (device == nullptr) {
    err << "widget-host serve: unknown device\n";
    return 2;
  }

  std::string error;
  const auto server = HttpServer::listen(host, port, error);
  if (!server) {
    err << "widget-host serve: " << error << "\n";
    return 1;
  }
  ExtensionClient client = makeExtensionClient(arguments);
  HomeScreen screen(client, *device, kPictureScale);
  SharedSuiteWatcher watcher;

  const std::atomic<bool>& stopRequested = stopOnSignals();

  out << "serving http://" << host << ":" << server->port() << "/" << std::endl;
  screen.refresh(Date::now(), false);
  auto lastLook = Date::now();
  while (!stopRequested.load()) {
    server->serveFor(kTickMilliseconds / 4, [&screen](const HttpRequest& request) { return route(screen, request); });
    const Date now = Date::now();
    if (now.timeIntervalSince(lastLook) * 1000 >= kTickMilliseconds) {
      lastLook = now;
      screen.refresh(now, watcher.changed());
    }
  }
  (void)client.close();
  return 0;
}

}  // namespace platform
