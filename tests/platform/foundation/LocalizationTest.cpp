/*
 * Follows a translation from the choice of a locale to the string looked up. Locale turns a name
 * or the environment into an identifier, MessageCatalog reads one compiled catalogue from bytes,
 * and StringTables loads the catalogues that fit a locale and answers lookups. ScopedStringTables
 * puts such tables in force for a block. The catalogues come from testsupport helpers, and the
 * StringTables tests build their resources directory anew each time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Locale.h"
#include "platform/foundation/MessageCatalog.h"
#include "platform/foundation/StringTables.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using testsupport::compiledMessageCatalogue;

TEST(LocaleTest, ReadsPosixNamesAndLanguageTags) {
  struct Row {
    const char* name;
    std::optional<std::string> identifier;
    Locale::Direction direction = Locale::Direction::leftToRight;
  };
  // The encoding after the dot and the modifier after @ are dropped, a hyphen becomes an
  // underscore, and case is evened out, so HE_il gives he_IL. Tables lie in directories named
  // after the locale, so a name with path parts must give no identifier.
  const Row rows[] = {
      {"de_DE.UTF-8", "de_DE"},
      {"fr_CA@euro", "fr_CA"},
      {"pt-BR", "pt_BR"},
      {"ja", "ja"},
      {"HE_il", "he_IL", Locale::Direction::rightToLeft},
      {"ar_EG.UTF-8", "ar_EG", Locale::Direction::rightToLeft},
      {"fa", "fa", Locale::Direction::rightToLeft},
      {"C", "en"},
      {"C.UTF-8", "en"},
      {"POSIX", "en"},
      {"", "en"},
      {"x", std::nullopt},
      {"de_", std::nullopt},
      {"../../etc", std::nullopt},
      {"de_DE/../../x", std::nullopt},
      {"english_US", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto locale = Locale::fromName(row.name);
    ASSERT_EQ(locale.has_value(), row.identifier.has_value());
    if (!locale) continue;
    EXPECT_EQ(locale->identifier(), *row.identifier);
    EXPECT_EQ(locale->characterDirection(), row.direction);
  }
}

TEST(LocaleTest, TheEnvironmentGivesTheLocaleInThePosixOrder) {
  struct Row {
    const char* all;
    const char* messages;
    const char* lang;
    const char* expected;
  };
  // LC_ALL goes before LC_MESSAGES, and that before LANG. An empty value counts as unset, so the
  // second row falls through to fr_FR. A value that cannot be read does not fall through: the last
  // row gives en, not es_ES.
  for (const Row& row :
       {Row{"de_DE.UTF-8", "fr_FR", "es_ES", "de_DE"}, Row{"", "fr_FR", "es_ES", "fr_FR"},
        Row{nullptr, nullptr, "he_IL.UTF-8", "he_IL"}, Row{nullptr, nullptr, nullptr, "en"},
        Row{"not a locale!", nullptr, "es_ES", "en"}}) {
    SCOPED_TRACE(row.expected);
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", row.all}, {"LC_MESSAGES", row.messages}, {"LANG", row.lang}};
    // Each row sets or clears all three variables, so nothing carries over from the row before.
    for (const auto& [name, value] : variables) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EQ(Locale::fromEnvironment().identifier(), row.expected);
  }
}

TEST(MessageCatalogTest, ReadsTranslationsInEitherByteOrder) {
  // The entry with the empty key is the catalogue's header, as usual in gettext files.
  const std::map<std::string, std::string> messages{
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"Now Playing", "Jetzt läuft"},
      {"Untranslated", ""}};
  // A compiled catalogue may be written in either byte order, and its magic number tells the
  // reader which one it is.
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    const auto catalog = MessageCatalog::fromBytes(compiledMessageCatalogue(messages, bigEndian));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->translation("Now Playing"), "Jetzt läuft");
    // An empty translation, the header and an unknown key are no translations.
    EXPECT_EQ(catalog->translation("Untranslated"), std::nullopt);
    EXPECT_EQ(catalog->translation(""), std::nullopt);
    EXPECT_EQ(catalog->translation("Up Next"), std::nullopt);
  }
}

TEST(MessageCatalogTest, RefusesMalformedCatalogues) {
  const std::vector<std::uint8_t> good = compiledMessageCatalogue({{"Up Next", "Als Nächstes"}});
  // Works on a copy, so each row differs from the good catalogue in one byte and the good one
  // stays intact for the last check.
  auto changed = [&good](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The header starts with 4-byte words: the magic number at 0, the revision at 4 and the string
  // count at 8. Byte 32 lies behind the header, in the tables that locate the strings.
  const Row rows[] = {
      {"empty", {}},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"wrong magic number", changed(0, 0x00)},
      {"a revision it does not know", changed(7, 0x02)},
      {"more strings than the file holds", changed(8, 0xFF)},
      {"a string past the end", changed(32, 0xF0)},
      {"a string without its NUL", changed(good.size() - 1, 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(MessageCatalog::fromBytes(row.bytes));
  }
  // The unchanged bytes must load, or the refusals above would prove nothing about the changes
  // made.
  EXPECT_TRUE(MessageCatalog::fromBytes(good));
}

class StringTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeStringTable(resources_, "de", {{"Up Next", "Als Nächstes"}});
    testsupport::writeStringTable(resources_, "de_AT", {{"Up Next", "Als Nächstes (AT)"}});
    // A catalogue that is a directory is no catalogue.
    std::filesystem::create_directories(resources_ / "fr" / "LC_MESSAGES" / "Localizable.mo");
  }
  // The directory has the same name for every test in this process, so it must be gone before the
  // next SetUp.
  void TearDown() override { std::filesystem::remove_all(resources_); }

  // The process id keeps test processes that run at the same time out of each other's directory.
  std::filesystem::path resources_ =
      std::filesystem::temp_directory_path() / ("string-tables-" + std::to_string(::getpid()));
};

TEST_F(StringTablesTest, TheRegionsTableComesFirstThenTheLanguages) {
  struct Row {
    const char* locale;
    std::optional<std::string> upNext;
  };
  // de_AT has a table of its own, while de_CH has none and falls back to de. fr_FR finds only the
  // directory made in SetUp and ja finds nothing, so both give nullopt.
  for (const Row& row :
       {Row{"de_AT", "Als Nächstes (AT)"}, Row{"de_CH", "Als Nächstes"}, Row{"de", "Als Nächstes"},
        Row{"fr_FR", std::nullopt}, Row{"ja", std::nullopt}}) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(StringTables::load(resources_, *Locale::fromName(row.locale)).lookup("Up Next"),
              row.upNext);
  }
}

TEST_F(StringTablesTest, ScopedTablesAreInForceOnTheirThreadUntilTheyEnd) {
  // The test does not assume that no tables are in force beforehand, only that the same answer
  // comes back after the block.
  const auto before = StringTables::current().lookup("Up Next");
  {
    ScopedStringTables german(StringTables::load(resources_, *Locale::fromName("de")));
    EXPECT_EQ(StringTables::current().lookup("Up Next"), "Als Nächstes");
  }
  EXPECT_EQ(StringTables::current().lookup("Up Next"), before);
}

}  // namespace
}  // namespace platform
