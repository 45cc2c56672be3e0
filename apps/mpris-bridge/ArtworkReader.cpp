/*
 * Finds a cover's bytes within a size limit, either from an artwork URL or from an image lying
 * beside the audio file. readArtwork chooses by scheme: file URLs become a local path and are
 * read, data URLs are decoded in memory, and anything else is refused with a reason. A result with
 * neither bytes nor a reason means that there is simply no cover.
 */
#include "apps/mpris-bridge/ArtworkReader.h"

#include <gio/gio.h>

#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/LogText.h"
#include "platform/foundation/URL.h"
#include "platform/mpris/GLibHandles.h"

namespace melodrift {
namespace {

ArtworkReading refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

ArtworkReading readFileURL(std::string_view artUrl, std::size_t maxBytes) {
  std::string problem;
  const auto path = localPathOf(artUrl, problem);
  if (!path) return refused(problem);
  platform::FileReading reading = platform::Data::readFile(
      platform::URL::fileURL(*path), {.maximumBytes = maxBytes, .refusesLinksOnTheWay = true});
  if (!reading.data) return refused(platform::quotedForLog(*path) + ": " + reading.problem);
  return {std::move(reading.data), {}};
}

// data:[<media type>][;base64],<payload>
ArtworkReading readDataURL(std::string_view artUrl, std::size_t maxBytes) {
  // The first comma ends the header; later ones belong to the payload.
  const std::size_t comma = artUrl.find(',');
  if (comma == std::string_view::npos) return refused("a data URL without a comma");
  const std::string_view header = artUrl.substr(0, comma);
  const std::string_view payload = artUrl.substr(comma + 1);
  // The marker must end the header, in lower case. The length test comes first because the
  // subtraction would wrap around on a shorter header.
  const bool isBase64 = header.size() >= 7 && header.substr(header.size() - 7) == ";base64";
  // Base64 holds three bytes in four characters; a percent escape one in three.
  if ((isBase64 ? payload.size() / 4 * 3 : payload.size() / 3) > maxBytes) {
    // This spares decoding a payload that is plainly too large. For escapes the estimate is the
    // least possible: 300 characters decode to between 100 and 300 bytes, so with a limit of 150
    // they pass here and are measured again after decoding.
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
  // Copied before the unref, since the pointer belongs to the GBytes.
  platform::Data bytes(std::vector<std::uint8_t>(data, data + size));
  g_bytes_unref(decoded);
  if (bytes.size() > maxBytes) return refused("a data URL beyond the bound");
  return {std::move(bytes), {}};
}

}  // namespace

// Tries 21 names in a fixed order, every extension of one name before the next name: cover.jpg,
// cover.jpeg, cover.png, folder.jpg and so on. A candidate that cannot be read is passed over
// without a reason, and the first that can be read wins.
ArtworkReading readCoverBeside(const std::string& audioPath, std::size_t maxBytes) {
  const std::size_t slash = audioPath.rfind('/');
  if (slash == std::string::npos) return {};
  // Keeps the slash, so "/music/a/song.mp3" gives "/music/a/" and names can be appended directly.
  const std::string folder = audioPath.substr(0, slash + 1);
  for (const char* name : {"cover", "folder", "front", "album", "Cover", "Folder", "Front"}) {
    for (const char* extension : {".jpg", ".jpeg", ".png"}) {
      const std::string path = folder + name + extension;
      platform::FileReading reading = platform::Data::readFile(
          platform::URL::fileURL(path), {.maximumBytes = maxBytes, .refusesLinksOnTheWay = true});
      if (reading.data) return {std::move(reading.data), {}};
    }
  }
  return {};
}

bool hasScheme(std::string_view url, std::string_view scheme) {
  // The length test keeps the index in range, and the colon must follow at once, so "files:" does
  // not count as "file". Case is ignored for ASCII letters.
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  return g_ascii_strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
}

std::optional<std::string> localPathOf(std::string_view fileUrl, std::string& problem) {
  if (!hasScheme(fileUrl, "file")) {
    problem = "not a file URL";
    return std::nullopt;
  }
  // GLib needs a terminated string, which a string_view does not promise.
  const std::string uri(fileUrl);
  char* hostname = nullptr;
  char* filename = g_filename_from_uri(uri.c_str(), &hostname, nullptr);
  // Copied before it is freed; a URL without a host leaves the pointer null and gives an empty
  // text.
  const std::string host = hostname != nullptr ? hostname : "";
  g_free(hostname);
  if (filename == nullptr) {
    problem = "not a usable file URL";
    return std::nullopt;
  }
  std::string path = filename;
  g_free(filename);
  if (!host.empty() && host != "localhost") {
    problem = "the file URL names another host, " + platform::quotedForLog(host);
    return std::nullopt;
  }
  return path;
}

ArtworkReading readArtwork(std::string_view artUrl, std::size_t maxBytes) {
  // No URL is not an error, so no reason is given.
  if (artUrl.empty()) return {};
  if (hasScheme(artUrl, "file")) return readFileURL(artUrl, maxBytes);
  if (hasScheme(artUrl, "data")) return readDataURL(artUrl, maxBytes);
  if (hasScheme(artUrl, "http") || hasScheme(artUrl, "https")) {
    return refused("covers on the network are never fetched");
  }
  return refused("not a file or data URL");
}

}  // namespace melodrift
