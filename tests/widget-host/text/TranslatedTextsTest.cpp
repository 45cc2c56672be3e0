/*
 * Starts the built widget extension once per locale and checks that its fixed texts come out in
 * that language while the snapshot's own texts stay as saved. Each round makes a device root,
 * saves a snapshot whose title and artist are spelled like translation keys, and passes root and
 * locale to the extension in its environment. Names are read from the bundle and the controls;
 * texts in the views go through the real layout engine first, so the checks compare laid-out
 * lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/StringTables.h"
#include "shared/NowPlayingWidgetSnapshot.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/process/ExtensionClient.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// Walks the tree depth first, a box's own lines before those of its children, and appends to the
// caller's vector without clearing it.
void collectLines(const LayoutBox& box, std::vector<std::string>& lines) {
  for (const TextLine& line : box.lines) lines.push_back(line.text);
  for (const LayoutBox& child : box.children) collectLines(child, lines);
}

// Every line of text a family's view of the first entry shows, as laid out.
std::vector<std::string> shownLines(ExtensionClient& client, WidgetFamily family) {
  const auto timeline = client.timeline("NowPlayingWidget", family);
  // A timeline or view that fails gives an empty list, so the caller's expectations fail with a
  // message instead of this helper reading a missing value.
  if (!timeline || timeline.value->entries.empty()) return {};
  const auto view = client.view("NowPlayingWidget", family, timeline.value->entries.front(),
                                ExtensionDisplay::of(DeviceGeometry::standard().family(family), 3));
  if (!view) return {};
  const PangoTextMeasurer measurer;
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(
      *view.value, family, DeviceGeometry::standard().family(family));
  std::vector<std::string> lines;
  collectLines(tree.root, lines);
  return lines;
}

// Compares whole lines: a text wrapped into "Up" and "Next" would not count as "Up Next".
bool shows(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(TranslatedTextsTest,
     TheExtensionShowsItsFixedTextsInTheHostsLanguageAndSnapshotTextsVerbatim) {
  struct Row {
    const char* locale;
    const char* nowPlaying;
    const char* upNext;
    const char* emptyQueue;
    const char* playPause;
  };
  // The locales are spelled in several forms on purpose of coverage: language with region and
  // encoding, language with region, and the bare language.
  const Row rows[] = {
      {"de_DE.UTF-8", "Jetzt läuft", "Als Nächstes", "Keine weiteren Titel in der Warteschlange",
       "Wiedergabe / Pause"},
      {"fr_FR", "À l’écoute", "À suivre", "Plus aucun morceau dans la file d’attente",
       "Lecture / Pause"},
      {"es", "Reproduciendo", "A continuación", "No hay más canciones en la cola",
       "Reproducir / Pausa"},
      {"ja_JP", "再生中", "次に再生", "キューに曲がありません", "再生 / 一時停止"},
      {"ar_EG", "قيد التشغيل", "التالي", "لا توجد مقاطع أخرى في قائمة الانتظار",
       "تشغيل / إيقاف مؤقت"},
      {"he_IL", "מתנגן כעת", "הבא בתור", "אין עוד שירים בתור", "הפעלה / השהיה"},
      // No catalogue for the language: every key shows itself.
      {"sv_SE", "Now Playing", "Up Next", "No more tracks in queue", "Play / Pause"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    testsupport::TemporaryDeviceRoot root;
    // Snapshot texts that happen to be keys are data: never translated.
    melodrift::NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = "Up Next",
                                                                      .artist = "Now Playing",
                                                                      .album = "",
                                                                      .elapsed = 12,
                                                                      .updatedAt = Date::now()}));
    ExtensionClient::Options options;
    options.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
    options.environment = {{"MELODRIFT_DEVICE_ROOT", root.path()}, {kLocaleVariable, row.locale}};
    // Declared after the root, so each round the client is destroyed before the directory it was
    // pointed at.
    ExtensionClient client(std::move(options));

    const auto members = client.bundle();
    // A failed ASSERT leaves the whole test, not just this round, since the value is read right
    // below.
    ASSERT_TRUE(members) << members.error;
    EXPECT_EQ(members.value->front().displayName, row.nowPlaying);
    const auto controls = client.controls();
    ASSERT_TRUE(controls) << controls.error;
    EXPECT_EQ(controls.value->front().displayName, row.playPause);

    // In the German row the medium view must hold both "Jetzt läuft", the translated label, and
    // "Up Next", the untouched title.
    const auto medium = shownLines(client, WidgetFamily::systemMedium);
    EXPECT_TRUE(shows(medium, row.nowPlaying)) << ::testing::PrintToString(medium);
    EXPECT_TRUE(shows(medium, "Up Next")) << "the snapshot's title, verbatim";
    const auto large = shownLines(client, WidgetFamily::systemLarge);
    EXPECT_TRUE(shows(large, row.upNext)) << ::testing::PrintToString(large);
    EXPECT_TRUE(shows(large, row.emptyQueue));
    EXPECT_TRUE(shows(large, "Now Playing")) << "the snapshot's artist, verbatim";
  }
}

}  // namespace
}  // namespace platform
