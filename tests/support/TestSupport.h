#pragma once

#include <optional>
#include <string>

namespace testsupport {

// A fresh device root for one test: a new temporary directory, installed as
// the process's device root, removed with everything in it at the end.
class TemporaryDeviceRoot {
 public:
  TemporaryDeviceRoot();
  ~TemporaryDeviceRoot();
  TemporaryDeviceRoot(const TemporaryDeviceRoot&) = delete;
  TemporaryDeviceRoot& operator=(const TemporaryDeviceRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The public conformance corpora (JSON, PNG, JPEG) beside the checkout, or
// nothing when the folder is absent (the caller skips with a message).
std::optional<std::string> corporaDirectory();

// The source tree and the build tree, as CTest passes them.
std::string sourceDirectory();
std::string binaryDirectory();

// Reads a whole file; throws when it cannot.
std::string readFile(const std::string& path);

// True when golden files should be rewritten instead of compared
// (MELODRIFT_UPDATE_GOLDENS=1, set only by `./run update-goldens`).
bool updatingGoldens();

}  // namespace testsupport
