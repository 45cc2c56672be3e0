#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/intents/IntentDeliverySocket.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace melodrift {

// The real mpris-bridge for one test, on the test's device root and bus,
// with its log in a file the test reads.
class RunningBridge {
 public:
  RunningBridge(const std::string& root, const std::vector<std::string>& flags = {})
      : logPath_(root + "/bridge.log") {
    std::vector<std::string> argv{
        testsupport::binaryDirectory() + "/apps/mpris-bridge/mpris-bridge", "--root", root};
    argv.insert(argv.end(), flags.begin(), flags.end());
    process_ = std::make_unique<testsupport::ChildProcess>(argv, logPath_);
  }

  // True once it listens for intents (and so has joined the bus).
  bool listens() {
    return testsupport::eventually(
        [] { return testsupport::acceptsConnections(platform::IntentDeliverySocket::path()); });
  }
  std::string log() const {
    return std::filesystem::exists(logPath_) ? testsupport::readFile(logPath_) : std::string();
  }
  bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
  testsupport::ChildProcess& process() { return *process_; }

  // Its exit status when it ended by itself with exit(); -1 for a crash or a hang.
  static int exitCode(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

 private:
  std::string logPath_;
  std::unique_ptr<testsupport::ChildProcess> process_;
};

}  // namespace melodrift
