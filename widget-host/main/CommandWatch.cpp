#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <ostream>

#include "widget-host/main/OutputFile.h"
#include "widget-host/main/WidgetHostCommand.h"
#include "widget-host/screen/HomeScreen.h"
#include "widget-host/screen/SharedSuiteWatcher.h"

namespace platform {
namespace {

// The longest wait: nothing needs a look sooner when nothing happens.
constexpr int kLongestWaitMilliseconds = 60000;

}  // namespace

int runWatchCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  const auto output = arguments.values.find("-o");
  if (output == arguments.values.end()) err << "widget-host watch: -o FILE.png is required\n";
  if (!family || output == arguments.values.end()) return 2;
  const std::string& path = output->second;
  // A stream of pictures on standard output would be one unreadable file.
  if (path == "-") {
    err << "widget-host watch: -o needs a file; it is rewritten whenever the picture changes\n";
    return 2;
  }
  // Checked now, not after the first picture: a typo in the folder fails at once.
  if (const auto problem = outputFolderProblem(path)) {
    err << "widget-host watch: " << *problem << "\n";
    return 1;
  }

  ExtensionClient client = makeExtensionClient(arguments);
  HomeScreen screen(client, DeviceGeometry::standard(), kDefaultPictureScale,
                    localeArgument(arguments));
  // Waits in the kernel: an idle watch does nothing until something happens.
  SharedSuiteWatcher watcher;
  const std::atomic<bool>& stopRequested = stopOnSignals();

  out << "watching " << toString(*family) << " into " << path << "; stop with Ctrl-C" << std::endl;
  std::uint64_t printed = 0;
  std::optional<Data> written;
  int status = 0;
  bool published = false;
  while (!stopRequested.load()) {
    const Date now = Date::now();
    screen.refresh(now, published);
    if (const auto picture = screen.widgetPicture(*family, now); picture && picture != written) {
      // A file that cannot be written now will not be written later: stop rather than loop.
      if (const auto failure = writeOutputFile(path, picture->view(), out)) {
        err << "widget-host watch: " << *failure << "\n";
        status = 1;
        break;
      }
      written = picture;
    }
    const auto& log = screen.log();
    const auto unseen = std::min<std::uint64_t>(screen.logLinesAdded() - printed, log.size());
    for (auto line = log.end() - static_cast<std::ptrdiff_t>(unseen); line != log.end(); ++line)
      out << line->text << std::endl;
    printed = screen.logLinesAdded();

    // Sleeps until the next thing that changes on its own (the live bar's step, the reload
    // date), a publish, or a stop.
    const Date later = Date::now();
    double waitMilliseconds = std::clamp(screen.nextChange(later).timeIntervalSince(later) * 1000,
                                         0.0, static_cast<double>(kLongestWaitMilliseconds));
    if (const auto recheck = watcher.recheckAfter()) {
      waitMilliseconds = std::min(waitMilliseconds, static_cast<double>(recheck->count()));
    }
    pollfd watched[] = {{watcher.descriptor(), POLLIN, 0}, {stopSignalDescriptor(), POLLIN, 0}};
    ::poll(watched, 2, static_cast<int>(std::ceil(waitMilliseconds)));
    published = watcher.changed();
  }
  (void)client.close();
  return status;
}

}  // namespace platform
