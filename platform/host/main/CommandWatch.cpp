#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "platform/host/main/OutputFile.h"
#include "platform/host/main/WidgetHostCommand.h"
#include "platform/host/screen/HomeScreen.h"
#include "platform/host/screen/SharedSuiteWatcher.h"

namespace platform {

int runWatchCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  const auto output = arguments.values.find("-o");
  if (output == arguments.values.end()) err << "widget-host watch: -o FILE.png is required\n";
  if (!family || output == arguments.values.end()) return 2;
  const std::string& path = output->second;
  // A stream of pictures on standard output would be one unreadable file.
  if (path == "-") {
    err << "widget-host watch: -o needs a file; it is rewritten every second\n";
    return 2;
  }
  // Checked now, not after the first picture: a typo in the folder fails at once.
  if (const auto problem = outputFolderProblem(path)) {
    err << "widget-host watch: " << *problem << "\n";
    return 1;
  }

  ExtensionClient client = makeExtensionClient(arguments);
  HomeScreen screen(client, DeviceGeometry::standard(), kDefaultPictureScale);
  SharedSuiteWatcher watcher;
  const std::atomic<bool>& stopRequested = stopOnSignals();

  out << "watching " << toString(*family) << " into " << path << "; stop with Ctrl-C" << std::endl;
  std::size_t logged = 0;
  int status = 0;
  while (!stopRequested.load()) {
    const Date now = Date::now();
    screen.refresh(now, watcher.changed());
    // The live bar moves on the host's own clock: a new picture every second.
    if (const auto picture = screen.widgetPicture(*family, now)) {
      // A file that cannot be written now will not be written later: stop rather than loop.
      if (const auto failure = writeOutputFile(path, picture->view(), out)) {
        err << "widget-host watch: " << *failure << "\n";
        status = 1;
        break;
      }
    }
    for (; logged < screen.log().size(); ++logged) out << screen.log()[logged].text << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  (void)client.close();
  return status;
}

}  // namespace platform
