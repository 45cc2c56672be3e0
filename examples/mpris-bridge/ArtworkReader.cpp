/*
 * Turns a player's cover URL into bytes or a reason for refusing it. The entry point picks a
 * reader by scheme: a file URL becomes a path that is walked one directory at a time and then read
 * through the descriptor the walk returns, while a data URL is decoded from its own text. Both
 * readers check the size before the costly step and again on the bytes they got. Refusals go back
 * as values in the result, and no state is kept between calls.
 */
#include "examples/mpris-bridge/ArtworkReader.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "examples/mpris/GLibHandles.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/FileDescriptor.h"

namespace melodrift {
namespace {

ArtworkReading refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

// Opens `path` for reading, one component at a time, refusing a symbolic link
// anywhere on the way (O_NOFOLLOW alone guards only the last component).
// O_NONBLOCK: a FIFO or a device opens at once and is refused as not a file.
int openWithoutSymlinks(const std::string& path, std::string& problem) {
  if (path.empty() || path[0] != '/') {
    problem = "the path is not absolute";
    return -1;
  }
  int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = 1;
  // `directory` is the one descriptor held between rounds; each round swaps it for the next
  // component's, so a deep path never piles up descriptors.
  while (directory >= 0) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string name = path.substr(start, last ? std::string::npos : slash - start);
    start = slash + 1;
    // A doubled slash is skipped, so "/a//b" opens a and then b; an empty last component, as in
    // "/a/", is refused below.
    if (name.empty() && !last) continue;
    if (name.empty()) {
      problem = "the path names a directory";
      break;
    }
    const int flags =
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY);
    // Opening relative to the held descriptor keeps the walk in the directory already checked,
    // even if its path is renamed meanwhile.
    const int next = ::openat(directory, name.c_str(), flags);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(directory);
    if (next < 0) {
      // A link as the last component gives ELOOP; in the middle, O_DIRECTORY can make it ENOTDIR,
      // which a plain file there gives too, hence the shared message.
      problem = error == ELOOP || (error == ENOTDIR && !last)
                    ? "the path goes through a symbolic link or a non-directory"
                    : std::string("cannot open it: ") + std::strerror(error);
      return -1;
    }
    if (last) return next;
    directory = next;
  }
  if (directory >= 0) ::close(directory);
  if (problem.empty()) problem = "cannot open the root directory";
  return -1;
}

ArtworkReading readFileURL(std::string_view artUrl, std::size_t maxBytes) {
  const std::string uri(artUrl);
  GError* failure = nullptr;
  char* hostname = nullptr;
  char* filename = g_filename_from_uri(uri.c_str(), &hostname, &failure);
  const glib::Error ownedFailure(failure);
  const std::string host = hostname != nullptr ? hostname : "";
  g_free(hostname);
  if (filename == nullptr) return refused("not a usable file URL: " + glib::messageOf(failure));
  // Copied so that the GLib string is freed before any of the later returns.
  const std::string path = filename;
  g_free(filename);
  if (!host.empty() && host != "localhost")
    return refused("the file URL names another host, " + host);

  std::string problem;
  platform::FileDescriptor file(openWithoutSymlinks(path, problem));
  if (!file.valid()) return refused(path + ": " + problem);
  struct stat status {};
  // Asks the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return refused(path + ": not a regular file");
  }
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    return refused(path + ": " + std::to_string(status.st_size) + " bytes, more than the " +
                   std::to_string(maxBytes) + " a cover may have");
  }
  // Read to the bound plus one: a file that grows while it is read is refused too.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    // A signal may interrupt a read before any byte arrives; that is retried, not reported.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return refused(path + ": " + std::strerror(errno));
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  // With a bound and a size of 100, the buffer holds 101 bytes, so `filled` reaches 101 only if
  // the file grew.
  if (filled > maxBytes) return refused(path + ": grew beyond the bound while read");
  // Drops the spare byte, and more if the file shrank.
  bytes.resize(filled);
  return {platform::Data(std::move(bytes)), {}};
}

// data:[<media type>][;base64],<payload>
ArtworkReading readDataURL(std::string_view artUrl, std::size_t maxBytes) {
  const std::size_t comma = artUrl.find(',');
  if (comma == std::string_view::npos) return refused("a data URL without a comma");
  const std::string_view header = artUrl.substr(0, comma);
  const std::string_view payload = artUrl.substr(comma + 1);
  // Only the header's last seven characters count and case matters; the media type is not looked
  // at.
  const bool isBase64 = header.size() >= 7 && header.substr(header.size() - 7) == ";base64";
  // Base64 holds three bytes in four characters; a percent escape one in three.
  if ((isBase64 ? payload.size() / 4 * 3 : payload.size() / 3) > maxBytes) {
    return refused("a data URL of more than the " + std::to_string(maxBytes) +
                   " bytes a cover may have");
  }
  if (isBase64) {
    auto bytes = platform::base64Decode(payload);
    if (!bytes) return refused("a data URL whose base64 does not decode");
    if (bytes->size() > maxBytes) return refused("a data URL beyond the bound");
    return {std::move(bytes), {}};
  }
  const std::string escaped(payload);
  GBytes* decoded = g_uri_unescape_bytes(escaped.c_str(), escaped.size(), nullptr, nullptr);
  if (decoded == nullptr) return refused("a data URL with a broken percent escape");
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(decoded, &size));
  // The bytes belong to `decoded`, so they are copied before it is released.
  platform::Data bytes(std::vector<std::uint8_t>(data, data + size));
  g_bytes_unref(decoded);
  // The earlier estimate assumed every byte was escaped; 300 plain characters count as 100 there
  // but decode to 300.
  if (bytes.size() > maxBytes) return refused("a data URL beyond the bound");
  return {std::move(bytes), {}};
}

bool hasScheme(std::string_view url, std::string_view scheme) {
  // The length test keeps the index in range, and the colon test stops "files:" from passing as
  // "file".
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  return g_ascii_strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
}

}  // namespace

ArtworkReading readArtwork(std::string_view artUrl, std::size_t maxBytes) {
  // No URL is no failure: bytes and problem both stay empty.
  if (artUrl.empty()) return {};
  if (hasScheme(artUrl, "file")) return readFileURL(artUrl, maxBytes);
  if (hasScheme(artUrl, "data")) return readDataURL(artUrl, maxBytes);
  if (hasScheme(artUrl, "http") || hasScheme(artUrl, "https")) {
    return refused("covers on the network are never fetched");
  }
  return refused("not a file or data URL");
}

}  // namespace melodrift
