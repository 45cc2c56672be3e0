/*
 * Encodes view trees as JSON archives and reads them back, comparing trees, archives and reasons
 * for refusal. encodeViewArchive turns a View into a value whose dump() is the text, and
 * decodeViewArchiveText takes that text back; decodeViewArchive starts from the value and takes
 * limits. A decode yields a view or an error, so the tests check that a view is there before they
 * look into it. The first tests show what an archive must keep, the later ones what makes it
 * unusable, what is merely replaced, and how node count and time are bounded.
 */
#include "platform/toolkit/ViewArchive.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/imaging/UIImage.h"

namespace platform {
namespace {

// A tree that holds every node kind and every modifier once.
View everyKindAndModifier() {
  // One opaque red pixel and one blue pixel of alpha 128, so losing or premultiplying alpha would
  // change the bitmap and fail the comparison.
  const UIImage pixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
  // Some values are chosen to be awkward: text with markup and format characters, two ForEach
  // children with the same id, an aspect ratio left open, and progress given both as a fraction
  // and as a time span. A node kind or modifier added to the archive needs a place in this tree,
  // or the round trip below does not cover it.
  return ZStack({.alignment = Alignment::bottomLeading},
                {
                    HStack({.alignment = VerticalAlignment::top, .spacing = 4},
                           {Spacer(), Text("<b>%@ & {x}").lineLimit(2).italic(),
                            Text(LocalizedStringKey("Up Next"))
                                .font(Font::caption().weight(Font::Weight::bold))}),
                    VStack({.alignment = HorizontalAlignment::leading},
                           {Label(LocalizedStringKey::interpolated({"", " • ", ""}, {"A", "B"}),
                                  "waveform"),
                            Image::system("music.note")
                                .foregroundStyle(HierarchicalShapeStyle::secondary),
                            Image::bitmap(pixels).resizable().aspectRatio(std::nullopt,
                                                                          ContentMode::fill),
                            Divider().overlay(
                                ColorView(Color::white().opacity(0.15)).ignoresSafeArea())}),
                    ForEach({{"a-b", Text("a")}, {"a-b", Text("b")}}),
                    LinearGradient({Color::black(), Color::gray().opacity(0.4)},
                                   UnitPoint::topLeading(), UnitPoint::bottomTrailing()),
                    RoundedRectangle(12, RoundedCornerStyle::continuous)
                        .fill(Color::gray().opacity(0.3)),
                    Capsule(RoundedCornerStyle::continuous),
                    Circle()
                        .clipShape(Shape::capsule(RoundedCornerStyle::circular))
                        .font(Font::system(11)),
                    Button("TogglePlaybackIntent", Image::system("play.fill"))
                        .buttonStyle(PlainButtonStyle{})
                        .background(Material::ultraThin, Shape::circle()),
                    ProgressView(0.25, 1).tint(Color::accentColor()),
                    ProgressView(Date(100), Date(300), false),
                    Gauge(0.5, 0, 1, Image::system("waveform"))
                        .gaugeStyle(AccessoryCircularCapacityGaugeStyle{}),
                })
      .padding(EdgeSet::horizontal, 5)
      .frame(104, 104)
      .clipShape(Shape::roundedRectangle(12, RoundedCornerStyle::continuous))
      .shadow(Color::black().opacity(0.3), 6, 0, 3)
      .foregroundStyle(Color::white())
      .widgetURL(*URL::fromString("myapp://now-playing"))
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

TEST(ViewArchive, RoundTripsEveryKindAndModifier) {
  const View tree = everyKindAndModifier();
  const auto archive = encodeViewArchive(tree);
  // Goes through the text and not just the JSON value, so quoting, number formatting and the
  // characters in "<b>%@ & {x}" are tested too.
  const auto decoded = decodeViewArchiveText(archive.dump());
  // Stops here on failure, since the next lines dereference the view; the error says what the
  // decoder objected to.
  ASSERT_TRUE(decoded.view.has_value()) << decoded.error;
  // Equal trees: the bitmap read back holds the very pixels it was made of.
  EXPECT_EQ(*decoded.view, tree);
  // Encoding the decoded tree must give the same text again. This also catches a difference that
  // the comparison of trees might not look at.
  EXPECT_EQ(encodeViewArchive(*decoded.view).dump(), archive.dump());
}

TEST(ViewArchive, KeepsVerbatimTextApartFromLocalisationKeys) {
  // Both texts read "Up Next"; only the second is a key to be looked up. An archive that merged
  // them would translate text meant to be shown as it is, or show a key untranslated.
  const auto verbatim = encodeViewArchive(Text("Up Next"));
  const auto localized = encodeViewArchive(Text(LocalizedStringKey("Up Next")));
  // Compares all the properties and not one of them, so a stray "localized" next to "verbatim"
  // would fail; the decoder refuses a text that has both.
  EXPECT_EQ(verbatim["props"], Properties({{"verbatim", "Up Next"}}));
  // A localised text is a list of segments, because a key may have values interpolated into it. A
  // plain key is a list with one literal.
  EXPECT_EQ(localized["props"]["localized"], Properties::parse(R"([{"literal":"Up Next"}])"));
  EXPECT_NE(verbatim, localized);
}

TEST(ViewArchive, ModifiersKeepTheirOrder) {
  const auto archive = encodeViewArchive(Text("x").padding(2).frame(10, 10));
  // Modifiers are kept in an array, with the first call at index 0. The size is asserted before
  // the two entries are read.
  ASSERT_EQ(archive["modifiers"].size(), 2u);
  EXPECT_EQ(archive["modifiers"][0]["name"], "padding");
  EXPECT_EQ(archive["modifiers"][1]["name"], "frame");
}

TEST(ViewArchive, RefusesUnusableArchives) {
  // Wraps a Spacer in 100 stacks, one more for each turn, which makes a tree of 101 levels. Each
  // level is valid by itself, so only the depth can be the reason for refusing it.
  std::string deep = R"({"kind":"Spacer"})";
  for (int i = 0; i < 100; ++i)
    deep = R"({"kind":"VStack","props":{"alignment":"center"},"children":[)" + deep + "]}";
  struct Case {
    const char* name;
    // A std::string and not a C string, because the last row holds a NUL. Its 17 characters of
    // JSON and the NUL are passed with the length 18, as the text would otherwise end before the
    // NUL.
    std::string text;
    // Only a fragment of the message is compared, so the wording around it may change without
    // breaking the test.
    const char* reasonContains;
  };
  // Each row is meant to break one rule and to be valid otherwise, or it could be refused for
  // another reason. The Button whose intent is a number still has its one child, for example, and
  // rows about a modifier mostly hang it on a bare Spacer, which needs no properties. Keep to this
  // when adding a row.
  const Case cases[] = {
      {"not JSON", "{", "not JSON"},
      {"not an object", "[1]", "not an object"},
      {"unknown kind", R"({"kind":"WebView"})", "unknown node kind"},
      {"unknown modifier", R"({"kind":"Spacer","modifiers":[{"name":"blur"}]})",
       "unknown modifier"},
      {"missing property", R"({"kind":"HStack"})", "lacks the property"},
      {"wrong property type",
       R"({"kind":"Button","props":{"intent":5},"children":[{"kind":"Spacer"}]})",
       "unusable property"},
      {"unknown property", R"({"kind":"Spacer","props":{"minLength":4}})", "unknown property"},
      {"button without label", R"({"kind":"Button","props":{"intent":"SkipNextIntent"}})",
       "child views"},
      {"leaf with children", R"({"kind":"Spacer","children":[{"kind":"Spacer"}]})", "child views"},
      {"text with both forms",
       R"({"kind":"Text","props":{"verbatim":"a","localized":[{"literal":"b"}]}})", "exactly one"},
      {"start after end",
       R"({"kind":"ProgressView","props":{"timerInterval":{"start":5,"end":1},"countsDown":false}})",
       "unusable property"},
      {"ids and children differ",
       R"({"kind":"ForEach","props":{"ids":["a","b"]},"children":[{"kind":"Spacer"}]})", "ForEach"},
      {"too deep", deep, "deeper"},
      {"colour without opacity", R"({"kind":"Color","props":{"color":{"name":"white"}}})",
       "unusable property"},
      {"colour of unknown name",
       R"({"kind":"Color","props":{"color":{"name":"teal","opacity":1}}})", "unusable property"},
      {"opacity not a number",
       R"({"kind":"Color","props":{"color":{"name":"white","opacity":"1"}}})", "unusable property"},
      {"style of unknown kind", R"({"kind":"Capsule","props":{"style":"continuous"},
         "modifiers":[{"name":"fill","props":{"style":{"kind":"pattern"}}}]})",
       "unusable property"},
      {"hierarchical style without level", R"({"kind":"Spacer",
         "modifiers":[{"name":"tint","props":{"style":{"kind":"hierarchical"}}}]})",
       "unusable property"},
      {"colour style without colour", R"({"kind":"Spacer",
         "modifiers":[{"name":"tint","props":{"style":{"kind":"color"}}}]})",
       "unusable property"},
      {"font of unknown text style", R"({"kind":"Spacer",
         "modifiers":[{"name":"font","props":{"font":{"textStyle":"huge"}}}]})",
       "unusable property"},
      {"font of no size", R"({"kind":"Spacer",
         "modifiers":[{"name":"font","props":{"font":{"size":0}}}]})",
       "unusable property"},
      {"font of unknown weight", R"({"kind":"Spacer",
         "modifiers":[{"name":"font","props":{"font":{"size":12,"weight":"heavy"}}}]})",
       "unusable property"},
      {"font of neither style nor size", R"({"kind":"Spacer",
         "modifiers":[{"name":"font","props":{"font":{"weight":"bold"}}}]})",
       "unusable property"},
      {"shape without corner style", R"({"kind":"Spacer",
         "modifiers":[{"name":"clipShape","props":{"shape":{"kind":"Capsule"}}}]})",
       "unusable property"},
      {"shape of negative radius", R"({"kind":"Spacer","modifiers":[{"name":"clipShape",
         "props":{"shape":{"kind":"RoundedRectangle","cornerRadius":-1,"style":"circular"}}}]})",
       "unusable property"},
      {"text of no segments", R"({"kind":"Text","props":{"localized":[]}})", "unusable property"},
      {"segment of unknown kind", R"({"kind":"Text","props":{"localized":[{"format":"a"}]}})",
       "unusable property"},
      {"raw NUL", std::string("{\"kind\":\"Spacer\"}\0", 18), "NUL"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto result = decodeViewArchiveText(row.text);
    // Both halves matter: there must be no partly built view, and the error must name the expected
    // reason.
    EXPECT_FALSE(result.view.has_value());
    EXPECT_NE(result.error.find(row.reasonContains), std::string::npos) << result.error;
  }
}

TEST(ViewArchive, AnImageItCannotTakeBecomesThePlaceholderAndTheViewStays) {
  // A sound sibling placed after the image, to show that reading goes on past the image that could
  // not be used.
  const std::string title = R"({"kind":"Text","props":{"verbatim":"Title"}})";
  // Four ways for an image to fail. The first declares 5000 · 5000 = 25 million pixels, which
  // would take 100 million bytes as RGBA, so its size alone rules it out.
  const std::string images[] = {
      R"({"width":5000,"height":5000,"png":""})",  // beyond the bound
      R"({"width":1,"height":1,"png":"AAAA"})",    // not a PNG
      R"({"width":2,"height":2,"jpeg":"AAAA"})",   // not a JPEG
      R"({"width":1,"height":1})",                 // no pixels at all
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image);
    const auto result = decodeViewArchiveText(
        R"({"kind":"VStack","props":{"alignment":"center"},"children":[{"kind":"Image","props":{"bitmap":)" +
        image + "}}," + title + "]}");
    // Unlike the archives in the test above, this one is accepted: a bad bitmap costs only its own
    // picture and not the whole view.
    ASSERT_TRUE(result.view.has_value()) << result.error;
    ASSERT_EQ(result.view->children().size(), 2u);
    // as gives a null pointer when the node is of another kind, so the check below also proves
    // that the node is still a bitmap image and was not dropped or replaced by another kind.
    const auto* bitmap = result.view->children()[0].as<primitive::BitmapImage>();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bitmap, DecodedBitmap::placeholder());
    EXPECT_NE(result.view->children()[1].as<primitive::Text>(), nullptr);
  }
}

TEST(ViewArchive, BoundsTheNumberOfNodes) {
  // With the stack that holds them, the 50 children make 51 nodes.
  std::vector<View> children(50, Spacer());
  const auto archive = encodeViewArchive(VStack({}, children));
  // The limit is inclusive and counts the root: 51 nodes pass a limit of 51 and fail one of 50. A
  // decoder that counted only children would accept both.
  EXPECT_TRUE(decodeViewArchive(archive, {.maxNodes = 51}).view.has_value());
  EXPECT_FALSE(decodeViewArchive(archive, {.maxNodes = 50}).view.has_value());
}

TEST(ViewArchive, GivesUpOnceItsDeadlinePasses) {
  const auto archive = encodeViewArchive(VStack({}, std::vector<View>(50, Spacer())));
  // The deadline is already a second in the past, so the decoder has to give up without the test
  // having to wait or to build a slow archive.
  const ViewArchiveLimits late{.deadline =
                                   std::chrono::steady_clock::now() - std::chrono::seconds(1)};
  EXPECT_NE(decodeViewArchive(archive, late).error.find("time limit"), std::string::npos);
  // The same archive with an hour to spare is read, so it was the deadline and nothing in the
  // archive that made the first attempt fail.
  EXPECT_TRUE(decodeViewArchive(
                  archive, {.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1)})
                  .view.has_value());
}

}  // namespace
}  // namespace platform
