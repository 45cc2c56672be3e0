#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/foundation/DeviceRoot.h"

namespace testsupport {

TemporaryDeviceRoot::TemporaryDeviceRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "melodrift-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  platform::DeviceRoot::override(path_);
}

TemporaryDeviceRoot::~TemporaryDeviceRoot() {
  platform::DeviceRoot::override("");
  std::error_code ignored;
  // Tests may take write or read bits away; give them back so removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string sourceDirectory() {
  const char* dir = std::getenv("MELODRIFT_SOURCE_DIR");
  return dir != nullptr ? dir : MELODRIFT_TEST_SOURCE_DIR;
}

std::string binaryDirectory() {
  const char* dir = std::getenv("MELODRIFT_BINARY_DIR");
  return dir != nullptr ? dir : MELODRIFT_TEST_BINARY_DIR;
}

std::optional<std::string> corporaDirectory() {
  if (const char* dir = std::getenv("MELODRIFT_CORPORA"); dir != nullptr && *dir != '\0') {
    return std::filesystem::is_directory(dir) ? std::optional<std::string>(dir) : std::nullopt;
  }
  const auto beside = std::filesystem::path(sourceDirectory()) / ".." / "shared" / "corpora";
  if (std::filesystem::is_directory(beside)) return std::filesystem::canonical(beside).string();
  return std::nullopt;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool updatingGoldens() {
  const char* flag = std::getenv("MELODRIFT_UPDATE_GOLDENS");
  return flag != nullptr && std::string(flag) == "1";
}

}  // namespace testsupport
