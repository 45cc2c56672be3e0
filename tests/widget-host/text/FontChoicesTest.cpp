#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "widget-host/text/FontChoices.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A directory of its own, with the process's cache and home in it while it lives.
class FontChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/font-choices-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "fonts");
    std::ofstream(root_ / "fonts" / "face.ttf") << "not read";
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string face() const { return (root_ / "fonts" / "face.ttf").string(); }
  FontChoices sample() const {
    FontChoices choices{.fixedPixelSizes = {109.0, 0.1 + 0.2}};
    // Keys and files with every byte the form must carry: blanks, lines, colons, digits.
    choices.chains["Inter,Noto Sans Bold Italic@en"] = ChainChoices{
        .first = Face{face(), 0},
        .characters = {
            {U'A', Face{face(), 0}}, {U'\U0010FFFD', std::nullopt}, {0, Face{face(), 3}}}};
    choices.chains[std::string("12:odd \nkey\0 x", 14)] = ChainChoices{};
    return choices;
  }
  // An installation stamped from a configuration of our own that reads `fonts`.
  // Its files are dated an hour back first: a file system's times are coarse,
  // and a change right after the stamps must still show.
  FontInstallation installation() const {
    const fs::path conf = root_ / "fonts.conf";
    if (!fs::exists(conf)) {
      std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>"
                          << (root_ / "fonts").string() << "</dir><cachedir>"
                          << (root_ / "fc-cache").string() << "</cachedir></fontconfig>";
    }
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (!entry.is_symlink()) fs::last_write_time(entry.path(), hourAgo);
    fs::last_write_time(root_, hourAgo);
    FcConfig* config = FcConfigCreate();
    EXPECT_TRUE(
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue));
    FontInstallation made = FontInstallation::of(config);
    FcConfigDestroy(config);
    return made;
  }

  fs::path root_;
};

TEST_F(FontChoicesTest, ChoicesComeBackAsWrittenAndOnlyWhole) {
  const FontChoices choices = sample();
  const FontInstallation stamped = installation();
  const std::string encoded = encodeFontChoices(choices, stamped);
  const auto decoded = decodeFontChoices(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->first, choices);
  EXPECT_EQ(decoded->second, stamped);
  // Any file cut short, or with a byte more, is not read.
  for (std::size_t size = 0; size < encoded.size(); ++size)
    EXPECT_FALSE(decodeFontChoices(encoded.substr(0, size))) << size;
  EXPECT_FALSE(decodeFontChoices(encoded + "\n"));
  const struct {
    const char* what;
    std::string from, to;
  } damaged[] = {
      {"another form", "melodrift-font-choices 1", "melodrift-font-choices 2"},
      {"a face out of range", "character 65 0", "character 65 9"},
      {"a length past the end", "chain 30:", "chain 99999:"},
      {"a character before any chain", "melodrift-font-choices 1\n",
       "melodrift-font-choices 1\ncharacter 65 -1\n"},
      {"a size that is not a number", "fixed 109\n", "fixed nan\n"},
  };
  for (const auto& [what, from, to] : damaged) {
    std::string text = encoded;
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, from.size(), to);
    EXPECT_FALSE(decodeFontChoices(text)) << what;
  }
  // A face whose file is gone makes the whole file unusable.
  fs::remove(face());
  EXPECT_FALSE(decodeFontChoices(encoded));
}

TEST_F(FontChoicesTest, AnInstallationHoldsUntilItsFontsOrSettingsChange) {
  const FontInstallation stamped = installation();
  EXPECT_TRUE(stamped.unchanged());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a font added", [&] { std::ofstream(root_ / "fonts" / "new.ttf") << "x"; }},
      {"its configuration edited",
       [&] {
         fs::last_write_time(root_ / "fonts.conf",
                             fs::last_write_time(root_ / "fonts.conf") - std::chrono::hours(1));
       }},
      {"fontconfig's cache made", [&] { fs::create_directories(root_ / "fc-cache"); }},
      {"a configuration file put beside it", [&] { std::ofstream(root_ / "local.conf") << "x"; }},
      {"another configuration file named", [&] { ::setenv("FONTCONFIG_FILE", "/x.conf", 1); }},
  };
  for (const auto& [what, change] : changes) {
    const FontInstallation before = installation();
    ASSERT_TRUE(before.unchanged()) << what;
    change();
    EXPECT_FALSE(before.unchanged()) << what;
    ::unsetenv("FONTCONFIG_FILE");
  }
}

TEST_F(FontChoicesTest, TheCacheIsPrivateAndReadOnlyWhileItHolds) {
  const FontChoices choices = sample();
  EXPECT_FALSE(readCachedFontChoices());
  ASSERT_TRUE(writeCachedFontChoices(choices, installation()));
  const fs::path directory = root_ / "cache" / "melodrift-fonts";
  struct stat status {};
  ASSERT_EQ(::stat(directory.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((directory / "choices").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const auto read = readCachedFontChoices();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first, choices);

  // Stale: not read (and written anew by whoever sorts the chains again).
  std::ofstream(root_ / "fonts" / "new.ttf") << "x";
  EXPECT_FALSE(readCachedFontChoices());
  ASSERT_TRUE(writeCachedFontChoices(choices, installation()));
  EXPECT_TRUE(readCachedFontChoices());

  // A directory others may enter is not used, nor one that is a link.
  fs::permissions(directory, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
  EXPECT_FALSE(readCachedFontChoices());
  EXPECT_FALSE(writeCachedFontChoices(choices, installation()));
  fs::permissions(directory, fs::perms::owner_all);
  fs::rename(directory, root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", directory);
  EXPECT_FALSE(readCachedFontChoices());
  EXPECT_FALSE(writeCachedFontChoices(choices, installation()));

  // Nor a cache home that is not the user's, nor one made in a directory that is not.
  if (::geteuid() == 0) {
    fs::create_directories(root_ / "theirs" / "cache");
    ASSERT_EQ(::chown((root_ / "theirs" / "cache").c_str(), 65534, 65534), 0);
    ::setenv("XDG_CACHE_HOME", (root_ / "theirs" / "cache").c_str(), 1);
    EXPECT_FALSE(writeCachedFontChoices(choices, installation()));
    ASSERT_EQ(::chown((root_ / "theirs").c_str(), 65534, 65534), 0);
    ::setenv("XDG_CACHE_HOME", (root_ / "theirs" / "new").c_str(), 1);
    EXPECT_FALSE(writeCachedFontChoices(choices, installation()));
    EXPECT_FALSE(fs::exists(root_ / "theirs" / "new"));
  }

  // A relative $XDG_CACHE_HOME is ignored for ~/.cache.
  ::setenv("XDG_CACHE_HOME", "cache", 1);
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", root_.c_str(), 1);
  EXPECT_TRUE(writeCachedFontChoices(choices, installation()));
  EXPECT_TRUE(fs::exists(root_ / ".cache" / "melodrift-fonts" / "choices"));
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace platform
