/*
 * Saves the font choices made with fontconfig to a file in the user's cache and reads them back in
 * a later process. The choices are stored with a `FontInstallation`, a record of the fontconfig
 * version, the environment and the state of the files and directories that fontconfig depends on.
 * `writeCachedFontChoices` encodes both into one text, and `readCachedFontChoices` decodes it and
 * keeps it only if the installation is still as recorded. Encoder and decoder must agree on every
 * word and on the order of the lines, since the decoder gives up at the first difference.
 */
#include "widget-host/text/FontChoices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

namespace platform {
namespace {

// The decoder accepts only this exact text at the start, so any change to the form below needs a
// change here to have older files refused.
constexpr std::string_view kHeader = "melodrift-font-choices 1\n";
// Far above what any process meets (a few hundred characters of a few dozen
// chains); a larger file is not read.
constexpr std::size_t kMaximumBytes = std::size_t{16} * 1024 * 1024;

// What finds fontconfig's files and the user's fonts besides the files themselves.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

// An unset variable leaves its bare name and an empty one leaves the name with "=", so the two
// compare as different. The zero byte after each cannot occur in a value, which keeps neighbours
// from running together.
std::string currentEnvironment() {
  std::string environment;
  for (const char* name : kEnvironment) {
    environment += name;
    if (const char* value = std::getenv(name)) {
      environment += '=';
      environment += value;
    }
    environment += '\0';
  }
  return environment;
}

// A path that cannot be examined still gets a stamp, with the other fields at their initial
// values. That way a file that appears later shows up as a difference.
FontInstallation::Stamp stampOf(std::string path) {
  FontInstallation::Stamp stamp{.path = std::move(path)};
  struct stat status {};
  if (::stat(stamp.path.c_str(), &status) == 0) {
    stamp.present = true;
    stamp.seconds = status.st_mtim.tv_sec;
    stamp.nanoseconds = status.st_mtim.tv_nsec;
    stamp.bytes = status.st_size;
  }
  return stamp;
}

// Takes over `paths` and frees it. The strings belong to the list, so each is copied into its
// stamp before `FcStrListDone`. A null list adds nothing.
void addStamps(FcStrList* paths, std::vector<FontInstallation::Stamp>& stamps) {
  if (paths == nullptr) return;
  while (const FcChar8* path = FcStrListNext(paths))
    stamps.push_back(stampOf(reinterpret_cast<const char*>(path)));
  FcStrListDone(paths);
}

// `lstat` does not follow links, so a symbolic link to a directory does not count, even when the
// user owns both.
bool ownDirectory(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid();
}

// The cache's directory, made private if it is new; none when there is no
// such place or it is not the user's alone. (A user's cache home is made
// only in a directory of the user's: root with another user's $HOME must
// not leave a cache home there that the user cannot write.)
std::optional<std::string> cacheDirectory() {
  std::string base;
  // A relative $XDG_CACHE_HOME is to be ignored.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return std::nullopt;
  }
  // "/home/u/.cache" gives "/home/u". For "/cache" the last slash is at 0, and the minimum of 1
  // keeps the root "/" instead of an empty path.
  const std::string parent = base.substr(0, std::max<std::size_t>(base.rfind('/'), 1));
  // If the base exists but is a link or belongs to someone else, `mkdir` fails because the name is
  // taken, and there is no cache.
  if (!ownDirectory(base) && (!ownDirectory(parent) || ::mkdir(base.c_str(), 0700) != 0))
    return std::nullopt;
  std::string directory = base + "/melodrift-fonts";
  ::mkdir(directory.c_str(), 0700);
  // The result of `mkdir` is not looked at, since the directory usually exists already. These
  // tests decide for old and new alike: mode 0700 passes, while 0755 leaves 055 under the mask and
  // is refused.
  struct stat status {};
  if (!ownDirectory(directory) || ::lstat(directory.c_str(), &status) != 0 ||
      (status.st_mode & 077) != 0)
    return std::nullopt;
  return directory;
}

std::optional<std::string> cacheFile() {
  auto directory = cacheDirectory();
  if (!directory) return std::nullopt;
  return *directory + "/choices";
}

// Strings are written as their length and the bytes, so any byte may occur in them.
void putText(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

// Reads the form `encodeFontChoices` writes, word by word; any surprise fails it.
class Reader {
 public:
  // Only a view is held, so the text must outlive the reader.
  explicit Reader(std::string_view text) : rest_(text) {}
  // Nothing is consumed when the word does not match, so callers can try one word and then another
  // at the same place.
  bool word(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }
  // Reads the longest number at the front and leaves what follows it. Leading spaces are not
  // skipped, and a value too large for the type gives nothing.
  template <typename Number>
  std::optional<Number> number() {
    Number value{};
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc() || end == rest_.data()) return std::nullopt;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return value;
  }
  // "3:a b" reads the length 3, then the colon, then exactly three bytes, whatever they are. The
  // length is compared with what is left first, because `substr` would quietly return a shorter
  // text.
  std::optional<std::string> text() {
    const auto size = number<std::size_t>();
    if (!size || !word(":") || rest_.size() < *size) return std::nullopt;
    std::string text(rest_.substr(0, *size));
    rest_.remove_prefix(*size);
    return text;
  }
  bool done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// `to_chars` writes a floating-point value in the shortest form that reads back as the same value,
// so a pixel size survives the file unchanged.
template <typename Number>
void putNumber(std::string& out, Number value) {
  char digits[64];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace

FontInstallation FontInstallation::of(FcConfig* config) {
  FontInstallation installation{.fontconfigVersion = FcGetVersion(),
                                .environment = currentEnvironment()};
  addStamps(FcConfigGetConfigFiles(config), installation.stamps);
  // A file an include may name but that did not exist yet shows in its directory.
  std::set<std::string> directories;
  // The directories are gathered first and stamped in a second loop, since adding to `stamps`
  // while walking it would invalidate the walk. "/etc/fonts/fonts.conf" gives "/etc/fonts", and a
  // file directly in the root gives none.
  for (const Stamp& file : installation.stamps) {
    const auto slash = file.path.rfind('/');
    if (slash != std::string::npos && slash > 0) directories.insert(file.path.substr(0, slash));
  }
  for (const std::string& directory : directories) {
    if (std::none_of(installation.stamps.begin(), installation.stamps.end(),
                     [&](const Stamp& stamp) { return stamp.path == directory; }))
      installation.stamps.push_back(stampOf(directory));
  }
  addStamps(FcConfigGetFontDirs(config), installation.stamps);
  addStamps(FcConfigGetCacheDirs(config), installation.stamps);
  // A user's configuration that did not exist yet is not among the files read.
  const char* home = std::getenv("HOME");
  // An absolute $XDG_CONFIG_HOME wins, then .config in the home. With neither, the text stays
  // empty and these stamps are left out.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string userConfig = configHome != nullptr && configHome[0] == '/' ? configHome
                           : home != nullptr ? std::string(home) + "/.config"
                                             : std::string();
  if (!userConfig.empty()) {
    installation.stamps.push_back(stampOf(userConfig + "/fontconfig"));
    installation.stamps.push_back(stampOf(userConfig + "/fontconfig/fonts.conf"));
    installation.stamps.push_back(stampOf(userConfig + "/fontconfig/conf.d"));
  }
  if (home != nullptr) {
    installation.stamps.push_back(stampOf(std::string(home) + "/.fonts.conf"));
    installation.stamps.push_back(stampOf(std::string(home) + "/.fonts.conf.d"));
  }
  return installation;
}

// The version and environment are compared before any file is touched. Then every stamped path is
// examined again, and a single difference rejects the whole record.
bool FontInstallation::unchanged() const {
  if (fontconfigVersion != FcGetVersion() || environment != currentEnvironment()) return false;
  for (const Stamp& stamp : stamps) {
    if (stampOf(stamp.path) != stamp) return false;
  }
  return true;
}

// The lines come as header, version, environment, stamps and fixed sizes, then faces mixed with
// chains and their characters, then the end. `decodeFontChoices` reads them in just this order.
std::string encodeFontChoices(const FontChoices& choices, const FontInstallation& installation) {
  std::string out(kHeader);
  out += "fontconfig ";
  putNumber(out, installation.fontconfigVersion);
  out += "\nenvironment ";
  putText(out, installation.environment);
  out += '\n';
  for (const auto& stamp : installation.stamps) {
    out += "stamp ";
    putText(out, stamp.path);
    out += stamp.present ? " 1 " : " 0 ";
    putNumber(out, stamp.seconds);
    out += ' ';
    putNumber(out, stamp.nanoseconds);
    out += ' ';
    putNumber(out, stamp.bytes);
    out += '\n';
  }
  for (const double pixels : choices.fixedPixelSizes) {
    out += "fixed ";
    putNumber(out, pixels);
    out += '\n';
  }
  // Each face once, then by its number.
  std::map<Face, int> numbers;
  // Gives -1 for no face, else the face's number, counted from 0 in the order met. Meeting a face
  // for the first time also writes its line to `out`, so this must not be called while another
  // line in `out` is half written.
  const auto numberOf = [&](const std::optional<Face>& face) {
    if (!face) return -1;
    const auto [at, added] = numbers.emplace(*face, static_cast<int>(numbers.size()));
    if (added) {
      out += "face ";
      putText(out, face->first);
      out += ' ';
      putNumber(out, face->second);
      out += '\n';
    }
    return at->second;
  };
  for (const auto& [key, chain] : choices.chains) {
    const int first = numberOf(chain.first);
    // Character lines are gathered aside because `numberOf` may still add face lines to `out`. For
    // a chain starting with face A, with characters 65 on A and 66 on B, the result is face A,
    // face B, chain 0, character 65 0, character 66 1.
    std::string characters;
    for (const auto& [character, face] : chain.characters) {
      const int number = numberOf(face);
      characters += "character ";
      putNumber(characters, static_cast<std::uint32_t>(character));
      characters += ' ';
      putNumber(characters, number);
      characters += '\n';
    }
    out += "chain ";
    putText(out, key);
    out += ' ';
    putNumber(out, first);
    out += '\n';
    out += characters;
  }
  // The closing word lets the decoder tell a complete file from one cut off after a whole line.
  out += "end\n";
  return out;
}

std::optional<std::pair<FontChoices, FontInstallation>> decodeFontChoices(std::string_view text) {
  Reader in(text);
  FontChoices choices;
  FontInstallation installation;
  if (!in.word(kHeader) || !in.word("fontconfig ")) return std::nullopt;
  const auto version = in.number<int>();
  if (!version || !in.word("\nenvironment ")) return std::nullopt;
  installation.fontconfigVersion = *version;
  auto environment = in.text();
  if (!environment || !in.word("\n")) return std::nullopt;
  installation.environment = std::move(*environment);
  while (in.word("stamp ")) {
    FontInstallation::Stamp stamp;
    auto path = in.text();
    if (!path) return std::nullopt;
    stamp.path = std::move(*path);
    if (in.word(" 1 ")) {
      stamp.present = true;
    } else if (!in.word(" 0 ")) {
      return std::nullopt;
    }
    // A failed read leaves its value empty and the later ones are still tried. The single test
    // below then refuses the stamp if any of the three is missing.
    const auto seconds = in.number<long long>();
    const auto nanoseconds = in.word(" ") ? in.number<long long>() : std::nullopt;
    const auto bytes = in.word(" ") ? in.number<long long>() : std::nullopt;
    if (!seconds || !nanoseconds || !bytes || !in.word("\n")) return std::nullopt;
    stamp.seconds = *seconds;
    stamp.nanoseconds = *nanoseconds;
    stamp.bytes = *bytes;
    installation.stamps.push_back(std::move(stamp));
  }
  while (in.word("fixed ")) {
    const auto pixels = in.number<double>();
    // Not a number would break the set's order.
    if (!pixels || !std::isfinite(*pixels) || !in.word("\n")) return std::nullopt;
    choices.fixedPixelSizes.insert(*pixels);
  }
  std::vector<Face> faces;
  // Faces are numbered as they come, before the lines that name them.
  const auto readFaces = [&] {
    while (in.word("face ")) {
      auto file = in.text();
      const auto index = in.word(" ") ? in.number<int>() : std::nullopt;
      if (!file || !index || !in.word("\n")) return false;
      faces.emplace_back(std::move(*file), *index);
    }
    return true;
  };
  // The chain that character lines belong to. It starts at the end, which marks that no chain has
  // been read, so a character line ahead of the first chain is refused.
  auto chain = choices.chains.end();
  for (;;) {
    if (!readFaces()) return std::nullopt;
    // Each round reads one chain or character line after any faces before it. When neither word
    // follows, the loop ends and only the closing word may remain.
    const bool isChain = in.word("chain ");
    if (!isChain && !in.word("character ")) break;
    std::optional<std::string> key;
    std::optional<std::uint32_t> character;
    if (isChain) {
      key = in.text();
      if (!key || !in.word(" ")) return std::nullopt;
    } else {
      character = in.number<std::uint32_t>();
      if (!character || !in.word(" ") || chain == choices.chains.end()) return std::nullopt;
    }
    // Both kinds of line end in a face number. It must be -1 or name a face already read: after
    // two faces, 0 and 1 pass and 2 is refused.
    const auto number = in.number<int>();
    if (!number || !in.word("\n") || *number < -1 || *number >= static_cast<int>(faces.size()))
      return std::nullopt;
    const std::optional<Face> chosen =
        *number < 0 ? std::nullopt : std::optional<Face>(faces[static_cast<std::size_t>(*number)]);
    if (isChain) {
      // A key that comes twice replaces the earlier chain together with its characters.
      chain = choices.chains.insert_or_assign(std::move(*key), ChainChoices{.first = chosen}).first;
    } else {
      chain->second.characters[static_cast<char32_t>(*character)] = chosen;
    }
  }
  if (!in.word("end\n") || !in.done()) return std::nullopt;
  // A face named is checked to be a file still.
  for (const Face& named : faces) {
    struct stat status {};
    if (::stat(named.first.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  }
  return std::pair{std::move(choices), std::move(installation)};
}

// No cache directory, an unreadable or oversized file, a malformed text and a changed installation
// all give the same empty result.
std::optional<std::pair<FontChoices, FontInstallation>> readCachedFontChoices() {
  const auto file = cacheFile();
  if (!file) return std::nullopt;
  const auto data = Data::contentsOf(URL::fileURL(*file), Data::ReadingOptions{
                                                              .maximumBytes = kMaximumBytes,
                                                          });
  if (!data) return std::nullopt;
  auto decoded = decodeFontChoices(data->view());
  if (!decoded || !decoded->second.unchanged()) return std::nullopt;
  return decoded;
}

bool writeCachedFontChoices(const FontChoices& choices, const FontInstallation& installation) {
  const std::string encoded = encodeFontChoices(choices, installation);
  if (encoded.size() > kMaximumBytes) return false;  // it would not be read
  const auto file = cacheFile();
  // False covers both a missing cache directory and a failed write. The path is the same for every
  // process with this cache home, hence the atomic write.
  return file && Data::fromString(encoded).write(URL::fileURL(*file), Data::WritingOptions::atomic);
}

}  // namespace platform
