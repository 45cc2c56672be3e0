/*
 * Follows the way from a locale's name to a translated string. Locale turns names and environment
 * variables into an identifier, MessageCatalog reads compiled gettext catalogues from bytes, and
 * StringTables finds the catalogues for a locale in a resources folder and looks strings up. The
 * catalogue tests work in memory, on bytes from a helper or laid out by hand; the table tests
 * write real files to a temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
    // No value means that fromName must refuse the name; the direction is then not looked at.
    std::optional<std::string> identifier;
    Locale::Direction direction = Locale::Direction::leftToRight;
  };
  // Encoding and modifier are dropped, a hyphen becomes an underscore, and case is normalised, so
  // "HE_il" gives "he_IL". "C", "POSIX" and the empty name stand for English. Names with path
  // parts must be refused because tables are kept in folders named after the locale.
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
    // Once both sides agree on having a value, the identifiers below can be dereferenced.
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
  // An empty variable counts as unset, so the second row moves on to LC_MESSAGES. An unreadable
  // one does not: "not a locale!" in LC_ALL gives English, although LANG holds a usable es_ES.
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
  const std::map<std::string, std::string> messages{
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"Now Playing", "Jetzt läuft"},
      {"Untranslated", ""}};
  // The reader is not told the byte order and has to find it from the bytes themselves.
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
  // Changes one byte in a fresh copy, so each such row has a single defect. Bytes 0, 7 and 8 lie
  // in the magic number, the revision and the string count of a .mo header. Byte 32 lies in the
  // first descriptor's offset when the table directly follows the 28-byte header.
  auto changed = [&good](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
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
  // The control: the untouched bytes load, so the changed rows are refused for their change.
  EXPECT_TRUE(MessageCatalog::fromBytes(good));
}

// Catalogues made to cost: each descriptor of a 1 MiB file points at strings many times over, or
// the keys come unsorted. A reader that copies or compares each string anew spent minutes on these;
// each is refused at once.
TEST(MessageCatalogTest, RefusesCostlyCataloguesInTimeLinearInTheirSize) {
  constexpr std::uint32_t kBytes = 1024 * 1024;
  constexpr std::uint32_t kCount = 40000;
  // The header is seven 32-bit words, 28 bytes, and a descriptor is two words, 8 bytes. That puts
  // the translations table at 320028 and the strings at 640028.
  constexpr std::uint32_t kKeys = 28;
  constexpr std::uint32_t kTranslations = kKeys + 8 * kCount;
  constexpr std::uint32_t kStrings = kTranslations + 8 * kCount;
  // Fills the header and both tables by a rule: descriptor i of a table -> (length, offset).
  const auto craft =
      [](const std::function<std::pair<std::uint32_t, std::uint32_t>(bool, std::uint32_t)>& rule) {
        // After the short strings end at 960028, the rest of the file is one long run of 'a' that
        // the costly descriptors can share.
        std::vector<std::uint8_t> bytes(kBytes, 'a');
        // Slot i of the short strings holds i in seven digits: distinct keys, in order.
        for (std::uint32_t i = 0; i < kCount; ++i) {
          // For i = 42, 10000042 without its first digit is "0000042". The leading zeros make the
          // order of the text the order of the numbers, and the eighth byte of the slot is left
          // for a NUL.
          const std::string digits = std::to_string(10000000 + i).substr(1);
          std::copy(digits.begin(), digits.end(), bytes.begin() + kStrings + 8 * i);
        }
        const auto put = [&bytes](std::uint32_t at, std::uint32_t value) {
          // Lowest byte first, so these catalogues are little-endian.
          for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        // In order: magic number, revision, string count, offsets of the two tables, then size and
        // offset of a hash table that is not there.
        for (std::uint32_t i = 0;
             const std::uint32_t value : {0x950412deU, 0U, kCount, kKeys, kTranslations, 0U, 0U})
          put(4 * i++, value);
        for (const bool keys : {true, false}) {
          for (std::uint32_t i = 0; i < kCount; ++i) {
            const auto [length, offset] = rule(keys, i);
            put((keys ? kKeys : kTranslations) + 8 * i, length);
            put((keys ? kKeys : kTranslations) + 8 * i + 4, offset);
            // Ends each string with the NUL the format requires, so a missing one is not the
            // reason for refusal. A rule must keep offset + length below kBytes.
            bytes[offset + length] = 0;
          }
        }
        return bytes;
      };
  // Comes to 88546. A string of that length from 960028 has its NUL at 1048574, still inside the
  // file.
  const std::uint32_t longest = kBytes - kStrings - kCount * 8 - 2;
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Row rows[] = {
      {"every translation the same long string", craft([&](bool keys, std::uint32_t i) {
         // Copying each translation would take 40000 times 88546 bytes, about 3.5 GB, from a file
         // of 1 MiB.
         return keys ? std::pair{7u, kStrings + 8 * i} : std::pair{longest, kStrings + kCount * 8};
       })},
      {"keys that are ever longer prefixes of one string", craft([&](bool keys, std::uint32_t i) {
         // Key lengths run from 48546 to 88545 at one offset, so comparing neighbours byte by byte
         // covers tens of thousands of bytes for each pair.
         return keys ? std::pair{longest - kCount + i, kStrings + kCount * 8}
                     : std::pair{0u, kStrings + 8 * i};
       })},
      {"keys out of order", craft([&](bool keys, std::uint32_t i) {
         // The slots are taken from last to first, so the keys descend. The empty translations put
         // their NUL on each slot's first digit, which is 0 throughout as i stays below 40000, so
         // the keys remain distinct and descending.
         return std::pair{keys ? 7u : 0u, kStrings + 8 * (kCount - 1 - i)};
       })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows are already built, so only the reading is timed.
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(MessageCatalog::fromBytes(row.bytes));
    // Loose enough for a loaded machine; the reader this replaces took minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  }
}

TEST(MessageCatalogTest, ReadsALargeWellFormedCatalogueWhole) {
  std::map<std::string, std::string> messages;
  for (int i = 0; i < 20000; ++i)
    messages["key " + std::to_string(i)] = "Übersetzung " + std::to_string(i);
  const auto catalog = MessageCatalog::fromBytes(compiledMessageCatalogue(messages));
  ASSERT_TRUE(catalog);
  // ASSERT stops at the first wrong entry instead of reporting up to 20000 of them.
  for (const auto& [key, translation] : messages) ASSERT_EQ(catalog->translation(key), translation);
  // "key" is the beginning of every stored key, so a lookup that matched prefixes would be caught
  // here.
  EXPECT_EQ(catalog->translation("key"), std::nullopt);
  EXPECT_EQ(catalog->translation("key 99999"), std::nullopt);
}

// Gives each test a fresh resources folder and removes it afterwards. The de and de_AT tables
// translate the same key differently, so the answer shows which table was used.
class StringTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeStringTable(resources_, "de", {{"Up Next", "Als Nächstes"}});
    testsupport::writeStringTable(resources_, "de_AT", {{"Up Next", "Als Nächstes (AT)"}});
    // A catalogue that is a directory is no catalogue.
    std::filesystem::create_directories(resources_ / "fr" / "LC_MESSAGES" / "Localizable.mo");
  }
  void TearDown() override { std::filesystem::remove_all(resources_); }

  // The process id keeps test processes running at the same time out of each other's folder.
  std::filesystem::path resources_ =
      std::filesystem::temp_directory_path() / ("string-tables-" + std::to_string(::getpid()));
};

TEST_F(StringTablesTest, TheRegionsTableComesFirstThenTheLanguages) {
  struct Row {
    const char* locale;
    std::optional<std::string> upNext;
  };
  // de_CH has no table of its own and falls back to de. fr_FR finds only the directory in place of
  // a catalogue, and ja finds nothing; both end without a translation rather than with an error.
  for (const Row& row :
       {Row{"de_AT", "Als Nächstes (AT)"}, Row{"de_CH", "Als Nächstes"}, Row{"de", "Als Nächstes"},
        Row{"fr_FR", std::nullopt}, Row{"ja", std::nullopt}}) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(StringTables::load(resources_, *Locale::fromName(row.locale)).lookup("Up Next"),
              row.upNext);
  }
}

// Compares with whatever was in force before, since the process may have tables of its own. The
// inner block matters: its end destroys the scoped object, and only then must the earlier answer
// return.
TEST_F(StringTablesTest, ScopedTablesAreInForceOnTheirThreadUntilTheyEnd) {
  const auto before = StringTables::current().lookup("Up Next");
  {
    ScopedStringTables german(StringTables::load(resources_, *Locale::fromName("de")));
    EXPECT_EQ(StringTables::current().lookup("Up Next"), "Als Nächstes");
  }
  EXPECT_EQ(StringTables::current().lookup("Up Next"), before);
}

}  // namespace
}  // namespace platform
