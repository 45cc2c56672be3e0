/*
 * Gives each test a throwaway device root and the helpers around it: where the source, build and
 * corpora folders lie, whole-file reading, a probe for a listening Unix socket, and a writer of
 * binary gettext catalogues. The folder lookups prefer an environment variable and fall back on a
 * compiled-in path or a neighbouring folder. The device root is process-wide state, set by the
 * constructor and replaced by the destructor, so two of these objects must not overlap in one
 * process.
 */
#include "tests/support/TestSupport.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileDescriptor.h"

namespace testsupport {

TemporaryDeviceRoot::TemporaryDeviceRoot() {
  // mkdtemp needs the six trailing X characters and overwrites them in place, so the name is a
  // mutable string and holds the real directory only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "melodrift-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  platform::DeviceRoot::override(path_);
}

TemporaryDeviceRoot::~TemporaryDeviceRoot() {
  platform::DeviceRoot::override("");
  // Clean-up uses the error_code overloads throughout, because an exception leaving a destructor
  // would end the test process.
  std::error_code ignored;
  // Tests may take write or read bits away; give them back so removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The entry gets its bits back before the loop's increment descends into it; a directory still
    // unreadable then would be skipped with its contents.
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
  // An empty variable counts as unset, but one naming something other than a directory gives
  // nothing: the folder beside the checkout is not tried then.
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

bool acceptsConnections(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, since the copy below takes the terminating
  // NUL as well.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const platform::FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return probe.get() >= 0 &&
         ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool updatingGoldens() {
  const char* flag = std::getenv("MELODRIFT_UPDATE_GOLDENS");
  return flag != nullptr && std::string(flag) == "1";
}

std::vector<std::uint8_t> compiledMessageCatalogue(
    const std::map<std::string, std::string>& messages, bool bigEndian) {
  std::vector<std::uint8_t> bytes;
  // Appends one 32-bit word in the chosen byte order: 0x01020304 becomes 04 03 02 01, or 01 02 03
  // 04 when bigEndian is set.
  auto word = [&bytes, bigEndian](std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
  };
  // The header, the tables of (length, offset) of the keys and of the
  // translations, then the NUL-ended strings; keys in sorted order.
  const auto count = static_cast<std::uint32_t>(messages.size());
  // Seven header words take 28 bytes, and each message takes one 8-byte descriptor per table. With
  // two messages the translations' table starts at 44 and the strings at 60.
  const std::uint32_t keysTable = 28;
  const std::uint32_t translationsTable = keysTable + 8 * count;
  const std::uint32_t stringsStart = translationsTable + 8 * count;
  for (std::uint32_t value : {0x950412deU, 0U, count, keysTable, translationsTable, 0U, 0U})
    word(value);
  std::string strings;
  std::vector<std::uint32_t> descriptors;
  for (bool keys : {true, false}) {
    for (const auto& [key, translation] : messages) {
      const std::string& text = keys ? key : translation;
      // The length leaves out the NUL, while the next offset counts it. For the single message "a"
      // to "bc" the strings start at 44, giving the descriptors (1, 44) and (2, 46).
      descriptors.push_back(static_cast<std::uint32_t>(text.size()));
      descriptors.push_back(stringsStart + static_cast<std::uint32_t>(strings.size()));
      strings += text;
      strings += '\0';
    }
  }
  for (std::uint32_t value : descriptors) word(value);
  bytes.insert(bytes.end(), strings.begin(), strings.end());
  return bytes;
}

void writeStringTable(const std::filesystem::path& resources, const std::string& folder,
                      const std::map<std::string, std::string>& messages) {
  const std::filesystem::path directory = resources / folder / "LC_MESSAGES";
  std::filesystem::create_directories(directory);
  const auto bytes = compiledMessageCatalogue(messages);
  std::ofstream file(directory / "Localizable.mo", std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write a string table in " + directory.string());
}

}  // namespace testsupport
