#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// True when a process accepts connections on the Unix socket at `path`. The
// file alone says less: it appears when the socket is bound, before it listens.
bool acceptsConnections(const std::string& path);

// True when golden files should be rewritten instead of compared
// (MELODRIFT_UPDATE_GOLDENS=1, set only by `./run update-goldens`).
bool updatingGoldens();

// A compiled gettext catalogue of these messages (key to translation), laid
// out as msgfmt writes one.
std::vector<std::uint8_t> compiledMessageCatalogue(
    const std::map<std::string, std::string>& messages, bool bigEndian = false);
// Writes such a catalogue as <resources>/<folder>/LC_MESSAGES/Localizable.mo.
void writeStringTable(const std::filesystem::path& resources, const std::string& folder,
                      const std::map<std::string, std::string>& messages);

}  // namespace testsupport
