#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>

#include "platform/host/main/ListenHost.h"
#include "platform/host/main/WidgetHostCommand.h"
#include "platform/host/screen/HomeScreen.h"
#include "platform/host/screen/HomeScreenRoutes.h"
#include "platform/host/screen/HttpServer.h"
#include "platform/host/screen/SharedSuiteWatcher.h"

namespace platform {
namespace {

// The page polls once a second; the host looks at its clock and the shared state as often.
constexpr int kTickMilliseconds = 1000;
// Pictures for the page: @2x, drawn at half size by the browser.
constexpr int kPictureScale = 2;

}  // namespace

int runServeCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string host = arguments.values.count("--host") ? arguments.values.at("--host") : "127.0.0.1";
  int port = kDefaultServePort;
  if (const auto given = arguments.values.find("--port"); given != arguments.values.end()) {
    // Digits only: "80abc" is a typo, not port 80.
    const std::string& text = given->second;
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    port = digits ? std::stoi(text) : -1;
    if (port < 0 || port > 65535) {
      err << "widget-host serve: --port takes a number from 0 to 65535, not '" << text << "'\n";
      return 2;
    }
  }
  const auto device = deviceArgument(arguments, err);
  if (!device) return 2;

  std::string error;
  HttpServer::Options options;
  options.refused = [&err](std::string_view reason) {
    err << "widget-host serve: refused a request: " << reason << std::endl;
  };
  // A host name listens on the first of its addresses that can be had ("localhost": 127.0.0.1 or ::1).
  std::unique_ptr<HttpServer> server;
  for (const std::string& address : listenAddressesFor(host, error)) {
    server = HttpServer::listen(address, port, options, error);
    if (server) break;
  }
  if (!server) {
    err << "widget-host serve: " << error << "\n";
    return 1;
  }
  ExtensionClient client = makeExtensionClient(arguments);
  HomeScreen screen(client, **device, kPictureScale);
  SharedSuiteWatcher watcher;

  const std::atomic<bool>& stopRequested = stopOnSignals();

  // The secret is shown here once, for the user to open; nothing else prints it.
  out << "serving " << server->addressWithSecret() << std::endl;
  screen.refresh(Date::now(), false);
  auto lastLook = Date::now();
  while (!stopRequested.load()) {
    server->serveFor(kTickMilliseconds / 4, [&screen](const HttpRequest& request) {
      return routeHomeScreenRequest(screen, request, Date::now());
    });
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
