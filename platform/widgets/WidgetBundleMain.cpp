#include "platform/widgets/WidgetBundleMain.h"

#include <unistd.h>

#include <csignal>

#include "platform/widgets/WidgetBundleServer.h"

namespace platform {

int serveWidgetBundleOnStandardStreams(std::vector<WidgetBundleMember> members,
                                       void (*registerIntents)(IntentRunner&)) {
  // A host that went away must show as a failed write, not kill the extension.
  std::signal(SIGPIPE, SIG_IGN);
  WidgetBundleServer server(std::move(members), registerIntents);
  return server.serve(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace platform
