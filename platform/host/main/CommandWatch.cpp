#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "platform/host/HomeScreen.h"
#include "platform/host/SharedSuiteWatcher.h"
#include "platform/host/main/WidgetHostCommand.h"

namespace platform {
namespace {


}  // namespace

int runWatchCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  const auto output = arguments.values.find("-o");
  if (output == arguments.values.end()) err << "widget-host watch: -o FILE.png is required\n";
  if (!family || output == arguments.values.end()) return 2;
  const auto target = URL::fileURL(std::filesystem::absolute(output->second).string());

  ExtensionClient client = makeExtensionClient(arguments);
  HomeScreen screen(client, DeviceGeometry::standard(), /*pictureScale=*/3);
  SharedSuiteWatcher watcher;
  const std::atomic<bool>& stopRequested = stopOnSignals();

  out << "watching " << toString(*family) << " into " << output->second << "; stop with Ctrl-C" << std::endl;
  std::size_t logged = 0;
  while (!stopRequested.load()) {
    const Date now = Date::now();
    screen.refresh(now, watcher.changed());
    // The live bar moves on the host's own clock: a new picture every second.
    if (const auto picture = screen.widgetPicture(*family, now)) {
      if (!picture->write(target, Data::WritingOptions::atomic)) err << "widget-host watch: cannot write the picture\n";
    }
    for (; logged < screen.log().size(); ++logged) out << screen.log()[logged].text << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  (void)client.close();
  return 0;
}

}  // namespace platform
