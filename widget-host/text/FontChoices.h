#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace platform {

// One face of a font file: what a font configuration is told to keep.
using Face = std::pair<std::string, int>;  // file, index

// What one fallback chain (a family, weight, slant and language) draws with:
// its first face, and for each character asked about so far the first face
// of the chain that has it (none when no face of the chain has it).
struct ChainChoices {
  std::optional<Face> first;
  std::map<char32_t, std::optional<Face>> characters;
  bool operator==(const ChainChoices&) const = default;
};

// The chains' choices over the whole installed configuration, as sorting
// them found, and the pixel sizes of its fixed-size fonts (which the chains'
// keys depend on).
struct FontChoices {
  std::set<double> fixedPixelSizes;
  std::map<std::string, ChainChoices> chains;
  bool operator==(const FontChoices&) const = default;
};

// The files and settings the choices were made from, as they were: the
// configuration's files, its font and cache directories (whose times change
// when fonts come or go, as fontconfig's own caches assume), the user's
// configuration places, the fontconfig version and the environment that
// finds them.
struct FontInstallation {
  struct Stamp {
    std::string path;
    bool present = false;
    long long seconds = 0;
    long long nanoseconds = 0;
    long long bytes = 0;
    bool operator==(const Stamp&) const = default;
  };
  int fontconfigVersion = 0;
  std::string environment;
  std::vector<Stamp> stamps;
  bool operator==(const FontInstallation&) const = default;

  // The installation a loaded configuration was read from, stamped now.
  static FontInstallation of(FcConfig* config);
  // True when every file and setting is still as stamped.
  bool unchanged() const;
};

// The choices are kept in the user's cache directory ($XDG_CACHE_HOME, else
// ~/.cache), in a directory of their own that only the user may enter, so
// that a new process skips reading the whole font configuration and sorting
// every installed font. They are only a shortcut: a file that is not whole,
// not the user's, made for another installation or naming a font file that
// is gone is not read, and the choices are made again.
std::optional<std::pair<FontChoices, FontInstallation>> readCachedFontChoices();
// Replaces the cached choices atomically; false when they cannot be written.
bool writeCachedFontChoices(const FontChoices& choices, const FontInstallation& installation);

// The cache file's form, for checking it.
std::string encodeFontChoices(const FontChoices& choices, const FontInstallation& installation);
std::optional<std::pair<FontChoices, FontInstallation>> decodeFontChoices(std::string_view text);

}  // namespace platform
