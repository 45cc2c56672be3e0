#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "widget-host/main/ListenHost.h"
#include "widget-host/main/WidgetHostCommand.h"
#include "widget-host/main/WorkbenchPublishing.h"
#include "widget-host/process/ExecutableWatcher.h"
#include "widget-host/screen/DeliveryQueue.h"
#include "widget-host/screen/HomeScreen.h"
#include "widget-host/screen/HomeScreenEvents.h"
#include "widget-host/screen/HomeScreenRoutes.h"
#include "widget-host/screen/HttpServer.h"
#include "widget-host/screen/SharedSuiteWatcher.h"
#include "widget-host/screen/WorkbenchRoutes.h"

namespace platform {
namespace {

// The longest the loop sleeps: its own checks (connection deadlines) need no more.
constexpr int kLongestWaitMilliseconds = 60000;
// Pictures for the page: @2x, drawn at half size by the browser.
constexpr int kPictureScale = 2;

}  // namespace

int runServeCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const std::string host =
      arguments.values.count("--host") ? arguments.values.at("--host") : "127.0.0.1";
  if (host.empty()) {
    err << "widget-host serve: --host needs an address or a host name, e.g. 127.0.0.1\n";
    return 2;
  }
  int port = kDefaultServePort;
  if (const auto given = arguments.values.find("--port"); given != arguments.values.end()) {
    // Digits only: "80abc" is a typo, not port 80.
    const std::string& text = given->second;
    const bool digits =
        !text.empty() && text.size() <= 5 &&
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
  // The workbench's cover is the one body larger than a few fields.
  options.largerBodies.emplace(WorkbenchRoutes::kCoverPath, WorkbenchRoutes::kMaxCoverBytes);
  // At most a line a second however many come: a flood of refusals does not fill the disk.
  options.refused = [&err](std::string_view reason, std::uint64_t alsoRefused) {
    err << "widget-host serve: refused a request: " << reason;
    if (alsoRefused > 0) err << " (and " << alsoRefused << " more since the last line)";
    err << std::endl;
  };
  // A host name listens on the first of its addresses that can be had ("localhost": 127.0.0.1 or
  // ::1).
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
  HomeScreen screen(client, **device, kPictureScale, localeArgument(arguments));
  // Both watchers wait in the kernel: an idle serve does nothing until something happens.
  SharedSuiteWatcher watcher;
  ExecutableWatcher extensionBinary(ExtensionClient::defaultExecutablePath());
  HomeScreenEvents events;
  DeliveryQueue deliveries;
  HomeScreenRoutes routes(screen, deliveries);
  // The workbench's extensions, one per language, run on the same device root.
  Workbench workbench([&arguments](const Locale& locale) {
    SubcommandFlags inLocale = arguments;
    inLocale.values["--locale"] = locale.identifier();
    return makeExtensionClient(inLocale);
  });
  WorkbenchRoutes workbenchRoutes(workbench, sharedSuitePublisher());

  const std::atomic<bool>& stopRequested = stopOnSignals();

  // The secret is shown here once, for the user to open; nothing else prints it.
  if (const auto file = arguments.values.find("--address-file"); file != arguments.values.end()) {
    // A service's output is kept in a journal: the secret goes to a file of the user's alone.
    const std::string address = server->addressWithSecret();
    if (!Data::fromString(address + "\n")
             .write(URL::fileURL(std::filesystem::absolute(file->second).string()),
                    Data::WritingOptions::atomic)) {
      err << "widget-host serve: cannot write the address to " << file->second << "\n";
      return 1;
    }
    out << "serving " << address.substr(0, address.find('?')) << "; the address to open is in "
        << file->second << std::endl;
  } else {
    out << "serving " << server->addressWithSecret() << std::endl;
  }
  screen.refresh(Date::now(), false);
  const auto handler = [&routes, &workbenchRoutes, &screen, &server](const HttpRequest& request) {
    auto workbenchAnswer = workbenchRoutes.route(request, screen.device());
    HttpResponse response =
        workbenchAnswer ? *std::move(workbenchAnswer) : routes.route(request, Date::now());
    // A tap changes what the page shows, and a new page has pictures to keep
    // moving: the loop looks again at once.
    if (request.method == "POST" || request.path == "/events") server->wake();
    return response;
  };
  while (!stopRequested.load()) {
    const Date now = Date::now();
    // Sleep until the next thing that changes on its own: the live bar's step, the clock's
    // minute, the reload date; or sooner for a watcher's second look.
    double waitMilliseconds = std::clamp(screen.nextChange(now).timeIntervalSince(now) * 1000, 0.0,
                                         static_cast<double>(kLongestWaitMilliseconds));
    if (const auto recheck = watcher.recheckAfter()) {
      waitMilliseconds = std::min(waitMilliseconds, static_cast<double>(recheck->count()));
    }
    if (const auto settles = extensionBinary.settlesAt()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *settles - ExecutableWatcher::Clock::now());
      waitMilliseconds =
          std::min(waitMilliseconds, static_cast<double>(std::max<long long>(left.count(), 0)));
    }
    server->serveFor(static_cast<int>(std::ceil(waitMilliseconds)), handler,
                     {watcher.descriptor(), extensionBinary.descriptor(), deliveries.descriptor(),
                      stopSignalDescriptor()});
    const Date later = Date::now();
    routes.answerDelivered(*server, later);
    if (extensionBinary.rebuilt(ExecutableWatcher::Clock::now())) screen.extensionReplaced(later);
    screen.refresh(later, watcher.changed());
    if (server->eventStreamCount() > 0) {
      if (const std::string changes = events.changes(screen, later); !changes.empty())
        server->broadcast(changes);
    }
  }
  (void)client.close();
  return 0;
}

}  // namespace platform
