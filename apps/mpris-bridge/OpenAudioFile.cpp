/*
 * Finds the audio file a process has open by reading the links in its /proc descriptor folder.
 * Links to paths with an audio extension become candidates; a single candidate is the answer, and
 * several are told apart by reading their title tags. Tags are thus read only when the paths alone
 * do not decide.
 */
#include "apps/mpris-bridge/OpenAudioFile.h"

#include <dirent.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/foundation/OpenedFile.h"

namespace melodrift {
namespace {

// A player has a handful of files open; a process with thousands is not looked through.
constexpr std::size_t kMaxDescriptorsLooked = 256;
// Bounds how many files may have to be opened for their tags.
constexpr std::size_t kMaxCandidates = 4;

bool hasAudioExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in /music/vol.1/track, and
  // the file has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 14> kAudio{"mp3",  "flac", "ogg", "oga", "opus",
                                                    "m4a",  "mp4",  "aac", "wav", "aif",
                                                    "aiff", "wv",   "ape", "mpc"};
  return std::find(kAudio.begin(), kAudio.end(), extension) != kAudio.end();
}

// The title tag as UTF-8, or empty when the file cannot be opened or has no readable tag. Audio
// properties are skipped, as only the title is needed.
std::string titleIn(const std::string& path) {
  platform::OpenedFile opened = platform::OpenedFile::open(path, /*refusesLinksOnTheWay=*/true);
  if (!opened.problem.empty()) return {};
  TagLib::FileStream stream(opened.file.release(), /*openReadOnly=*/true);
  const TagLib::FileRef reference(&stream, /*readAudioProperties=*/false);
  if (reference.isNull() || reference.tag() == nullptr) return {};
  return reference.tag()->title().to8Bit(/*unicode=*/true);
}

}  // namespace

std::optional<std::string> audioFileOpenedBy(pid_t processId, const std::string& title) {
  const std::string folder = "/proc/" + std::to_string(processId) + "/fd";
  DIR* descriptors = ::opendir(folder.c_str());
  if (descriptors == nullptr) return std::nullopt;
  std::vector<std::string> candidates;
  std::size_t looked = 0;
  while (const dirent* entry = ::readdir(descriptors)) {
    if (entry->d_name[0] == '.') continue;
    if (++looked > kMaxDescriptorsLooked || candidates.size() == kMaxCandidates) break;
    char target[4096];
    const ssize_t length =
        ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    // Sockets and pipes show up as targets like "socket:[123]", which do not begin with a slash.
    // readlink adds no terminator, so the path is built from the returned length.
    if (length <= 0 || target[0] != '/') continue;
    const std::string path(target, static_cast<std::size_t>(length));
    // A file open on two descriptors counts once; otherwise it would not pass as the only
    // candidate below.
    if (hasAudioExtension(path) &&
        std::find(candidates.begin(), candidates.end(), path) == candidates.end()) {
      candidates.push_back(path);
    }
  }
  ::closedir(descriptors);
  if (candidates.size() == 1) return candidates.front();
  for (const auto& candidate : candidates) {
    // An empty title matches nothing, since files without a title tag also give an empty string.
    if (!title.empty() && titleIn(candidate) == title) return candidate;
  }
  return std::nullopt;
}

}  // namespace melodrift
