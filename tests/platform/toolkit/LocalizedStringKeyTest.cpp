/*
 * Checks that a localised key takes its translation at the moment it is made and carries it
 * through the archive form. The fixture writes a small German table into a temporary root, and a
 * test puts it in force with a scoped object. Whether a key was built before or inside that scope
 * therefore decides what it shows.
 */
#include "platform/toolkit/LocalizedStringKey.h"

#include <gtest/gtest.h>

#include "platform/foundation/StringTables.h"
#include "platform/toolkit/ArchiveValues.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// The null pointer is never read through; its type selects the overload. An empty result means the
// form was refused.
std::optional<LocalizedStringKey> readKey(const Properties& json) {
  return archive::read(json, static_cast<LocalizedStringKey*>(nullptr));
}

class LocalizedStringKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeStringTable(
        root_.path(), "de",
        {{"Up Next", "Als Nächstes"}, {"%@ by %@", "%@ von %@"}, {"Two %@", "Zwei"}});
  }

  StringTables german() const {
    return StringTables::load(root_.path(), *Locale::fromName("de_DE"));
  }

  testsupport::TemporaryDeviceRoot root_;
};

TEST_F(LocalizedStringKeyTest, AKeyShowsItsTranslationWhenMadeWhereOneIsInForce) {
  // Built before the German tables are in force, so it stays English even when resolved inside
  // their scope.
  const LocalizedStringKey english("Up Next");
  ScopedStringTables tables(german());
  struct Row {
    const char* name;
    LocalizedStringKey key;
    const char* shown;
  };
  // An interpolated key is looked up with "%@" in place of each argument: the segments "", " by "
  // and "" around two arguments give "%@ by %@", which the table turns into "%@ von %@".
  const Row rows[] = {
      {"translated", LocalizedStringKey("Up Next"), "Als Nächstes"},
      {"no translation: the key itself", LocalizedStringKey("No more tracks in queue"),
       "No more tracks in queue"},
      {"made before the tables were in force", english, "Up Next"},
      // The arguments go in as they stand: a "%@" inside one is not filled again.
      {"interpolated", LocalizedStringKey::interpolated({"", " by ", ""}, {"Song %@", "Mira"}),
       "Song %@ von Mira"},
      {"a translation that drops an argument",
       LocalizedStringKey::interpolated({"Two ", ""}, {"x"}), "Zwei"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.key.resolved(), row.shown);
  }
  // The key and the default value remain the source text while a translation is in force.
  EXPECT_EQ(LocalizedStringKey("Up Next").key(), "Up Next");
  EXPECT_EQ(LocalizedStringKey("Up Next").defaultValue(), "Up Next");
}

TEST_F(LocalizedStringKeyTest, TheArchiveFormKeepsTheKeyAndItsTranslation) {
  const LocalizedStringKey untranslated("Up Next");
  // Untranslated, the form is the segments alone, as before translations existed.
  EXPECT_TRUE(archive::write(untranslated).is_array());
  EXPECT_EQ(readKey(archive::write(untranslated)), untranslated);

  ScopedStringTables tables(german());
  // Both keys are made inside the scope, so their archive form has to carry a translation as well
  // as the segments.
  for (const LocalizedStringKey& key :
       {LocalizedStringKey("Up Next"),
        LocalizedStringKey::interpolated({"", " by ", ""}, {"Song", "Mira"})}) {
    SCOPED_TRACE(key.key());
    const auto decoded = readKey(archive::write(key));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, key);
    EXPECT_EQ(decoded->resolved(), key.resolved());
  }
  // The four forms fail for lack of a translation, for having no segments, for a translation that
  // is not a string, and for a member the reader does not know.
  for (const char* malformed :
       {R"({"segments": [{"literal": "a"}]})", R"({"segments": [], "translation": "b"})",
        R"({"segments": [{"literal": "a"}], "translation": 3})",
        R"({"segments": [{"literal": "a"}], "translation": "b", "more": 1})"}) {
    SCOPED_TRACE(malformed);
    EXPECT_FALSE(readKey(Properties::parse(malformed)));
  }
}

}  // namespace
}  // namespace platform
