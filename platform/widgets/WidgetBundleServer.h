#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/intents/IntentRunner.h"
#include "platform/toolkit/Styles.h"
#include "platform/widgets/WidgetBundleMember.h"
#include "platform/widgets/WidgetProtocol.h"
#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform {

// The extension's side of the process protocol (docs/protocol.md): announces
// the bundle, then answers one request line at a time, on the main thread,
// until its input ends. A malformed or unknown request gets an error reply and
// serving goes on.
class WidgetBundleServer {
 public:
  struct Options {
    std::size_t maximumLineBytes = kMaximumWidgetMessageBytes;
    // How long a `perform` may take to complete before it is reported as failed.
    std::chrono::milliseconds performTimeLimit{5000};
  };

  WidgetBundleServer(std::vector<WidgetBundleMember> members,
                     const std::function<void(IntentRunner&)>& registerIntents, Options options);
  WidgetBundleServer(std::vector<WidgetBundleMember> members,
                     const std::function<void(IntentRunner&)>& registerIntents)
      : WidgetBundleServer(std::move(members), registerIntents, Options{}) {}

  // Serves requests from `inputFd` with replies to `outputFd` (neither owned)
  // until the input ends: 0, or 1 when the output could not be written. Main thread only.
  int serve(int inputFd, int outputFd);

  // The announcement line's object: protocol version and members in order.
  Properties announcement() const;
  // The reply object to one request line (for a perform, once it completed).
  Properties reply(std::string_view requestLine);

 private:
  class DeliveryRecorder;

  Properties answer(const Properties& request, const Properties& id);
  const WidgetBundleMember& widget(const std::string& kind) const;
  std::vector<protocol::Control> controls() const;
  std::vector<protocol::Intent> intents() const;
  // Runs an intent; the type name the intent system handed on.
  std::string perform(const std::string& typeName);

  std::vector<WidgetBundleMember> members_;
  Options options_;
  std::shared_ptr<DeliveryRecorder> recorder_;
  IntentRunner runner_;
};

}  // namespace platform
