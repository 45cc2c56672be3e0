#include "widget-host/text/FontSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include "widget-host/text/FontChoices.h"
#include "widget-host/text/FontTable.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// A fallback chain as the whole configuration sorts it: fontconfig sorts it
// only when a character is not in its first font.
class Chain {
 public:
  explicit Chain(PangoFontset* fontset) : fontset_(fontset) {}
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() {
    if (fontset_ != nullptr) g_object_unref(fontset_);
  }
  // Notes the chain's first face, and the first face with each of the characters.
  void choose(std::vector<gunichar> characters, ChainChoices& choices) const {
    for (const gunichar character : characters) choices.characters[character] = std::nullopt;
    if (fontset_ == nullptr) return;
    Search search{std::move(characters), choices, true};
    pango_fontset_foreach(fontset_, visit, &search);
  }

 private:
  struct Search {
    std::vector<gunichar> characters;
    ChainChoices& choices;
    bool first;
  };
  static gboolean visit(PangoFontset*, PangoFont* font, gpointer data) {
    auto& search = *static_cast<Search*>(data);
    if (!PANGO_IS_FC_FONT(font)) return !search.first && search.characters.empty();
    std::optional<Face> face;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
      face.emplace(reinterpret_cast<const char*>(file), index);
    }
    if (search.first) search.choices.first = face;
    search.first = false;
    std::erase_if(search.characters, [&](gunichar character) {
      if (!pango_font_has_char(font, character)) return false;
      search.choices.characters[character] = face;
      return true;
    });
    return search.characters.empty();
  }

  PangoFontset* fontset_;
};

void saveChoices();

// The chains of this process, sorted with a font map of its own over the
// whole configuration when the cached choices do not have them yet.
class Chains {
 public:
  // Adds the faces that draw `characters` in the chain of a description and language.
  void addFirstFonts(PangoContext* context, const PangoFontDescription* description,
                     PangoLanguage* language, const std::vector<gunichar>& characters,
                     std::set<Face>& faces) {
    const std::lock_guard lock(mutex_);
    if (!choices_) load();
    std::string key = keyOf(context, description, language);
    std::vector<gunichar> unknown;
    bool sorted = unknownOf(key, characters, unknown);
    if ((!sorted || !unknown.empty()) && map_ == nullptr) {
      start();  // which may find the cached choices stale
      key = keyOf(context, description, language);
      sorted = unknownOf(key, characters, unknown);
    }
    auto known = choices_->chains.find(key);
    if (!sorted || !unknown.empty()) {
      // Keys differ by family, weight, slant and language, of which few occur;
      // the bounds are for a host fed sizes near a fixed-size font's, or
      // characters of every script, without end.
      if (!sorted && choices_->chains.size() >= 256) choices_->chains.clear();
      if (sorted && known->second.characters.size() > 20000) {
        known->second.characters.clear();
        unknownOf(key, characters, unknown);
      }
      if (!sorted) known = choices_->chains.emplace(key, ChainChoices{}).first;
      chainOf(context, description, language, std::move(key)).choose(unknown, known->second);
      noteChanged();
    }
    if (known->second.first) faces.insert(*known->second.first);
    for (const gunichar character : characters) {
      if (const auto& face = known->second.characters.at(character)) faces.insert(*face);
    }
  }

  // Writes the choices for the next process, if this one added to them.
  // At exit a thread may still be choosing: the choices are then left unsaved
  // rather than the exit kept waiting.
  void save() {
    const std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (changed_ && installation_) writeCachedFontChoices(*choices_, *installation_);
    changed_ = false;
  }

 private:
  // The cached choices if they hold for the fonts installed now, else an empty start.
  void load() {
    if (auto cached = readCachedFontChoices()) {
      choices_ = std::move(cached->first);
      loadedFrom_ = std::move(cached->second);
    } else {
      choices_.emplace();
      start();
    }
  }

  // The whole configuration, read now (for the first chain to sort).
  void start() {
    map_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(map_);
    configureTextContext(context_);
    FcConfig* config = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(map_));
    if (config == nullptr) config = FcConfigGetCurrent();
    installation_ = FontInstallation::of(config);
    // Fonts that changed since the cache was read make its choices stale.
    if (loadedFrom_ && *loadedFrom_ != *installation_) choices_.emplace();
    std::set<double> fixedPixelSizes;
    for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
      const FcFontSet* fonts = FcConfigGetFonts(config, set);
      for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        double pixels = 0;
        for (int n = 0;
             FcPatternGetDouble(fonts->fonts[i], FC_PIXEL_SIZE, n, &pixels) == FcResultMatch; ++n)
          fixedPixelSizes.insert(pixels);
      }
    }
    if (choices_->fixedPixelSizes != fixedPixelSizes) {
      choices_.emplace();
      choices_->fixedPixelSizes = std::move(fixedPixelSizes);
    }
  }

  // Whether the chain of a key was sorted, and the characters it was not yet asked about.
  bool unknownOf(const std::string& key, const std::vector<gunichar>& characters,
                 std::vector<gunichar>& unknown) const {
    unknown.clear();
    const auto known = choices_->chains.find(key);
    for (const gunichar character : characters) {
      if ((known == choices_->chains.end() || !known->second.characters.contains(character)) &&
          std::find(unknown.begin(), unknown.end(), character) == unknown.end())
        unknown.push_back(character);
    }
    return known != choices_->chains.end();
  }

  Chain& chainOf(PangoContext* context, const PangoFontDescription* description,
                 PangoLanguage* language, std::string key) {
    auto found = sorted_.find(key);
    if (found == sorted_.end()) {
      if (sorted_.size() >= 256) sorted_.clear();
      pango_context_set_matrix(context_, pango_context_get_matrix(context));
      pango_cairo_context_set_resolution(context_, pango_cairo_context_get_resolution(context));
      found = sorted_
                  .emplace(std::move(key), std::make_unique<Chain>(pango_font_map_load_fontset(
                                               map_, context_, description, language)))
                  .first;
    }
    return *found->second;
  }

  void noteChanged() {
    changed_ = true;
    // Once, at the end of the process: never on the way to a picture.
    static const bool saving = std::atexit(saveChoices) == 0;
    (void)saving;
  }

  // Fontconfig ranks only a fixed-size font by its distance to the size
  // asked for (every other font is scalable and has none), so one such size
  // orders the chain alike above and below it. Sizes near one, or any size
  // among several, get a chain of their own.
  std::string keyOf(PangoContext* context, const PangoFontDescription* description,
                    PangoLanguage* language) const {
    PangoFontDescription* sizeless = pango_font_description_copy(description);
    pango_font_description_unset_fields(sizeless, PANGO_FONT_MASK_SIZE);
    char* named = pango_font_description_to_string(sizeless);
    std::string key = named;
    g_free(named);
    pango_font_description_free(sizeless);
    key += '@';
    key += pango_language_to_string(language);
    double pixels = static_cast<double>(pango_font_description_get_size(description)) / PANGO_SCALE;
    if (!pango_font_description_get_size_is_absolute(description))
      pixels *= pango_cairo_context_get_resolution(context) / 72;
    pixels *= pango_matrix_get_font_scale_factor(pango_context_get_matrix(context));
    const std::set<double>& fixedPixelSizes = choices_->fixedPixelSizes;
    bool exact = fixedPixelSizes.size() > 1;
    for (const double fixed : fixedPixelSizes) exact = exact || std::abs(pixels - fixed) < 1;
    if (exact)
      key += '@' + std::to_string(pango_font_description_get_size(description)) + '*' +
             std::to_string(pixels);
    return key;
  }

  std::mutex mutex_;
  std::optional<FontChoices> choices_;
  std::optional<FontInstallation> loadedFrom_;    // the cache's installation, if read
  std::optional<FontInstallation> installation_;  // the one read now, once sorting starts
  bool changed_ = false;
  PangoFontMap* map_ = nullptr;
  PangoContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Chain>> sorted_;
};

Chains& chains() {
  static Chains* const all = new Chains;  // other threads may outlive statics
  return *all;
}

void saveChoices() { chains().save(); }

// The faces a thread's font map was given, and the map they were given to.
struct ThreadFonts {
  PangoFontMap* map = nullptr;
  std::set<Face> faces;
  bool plain = false;  // a configuration could not be made: the whole one stays
};
thread_local ThreadFonts threadFonts;

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The configuration read as usual, keeping only these faces of its fonts.
FcConfig* configurationOf(const std::set<Face>& faces) {
  std::string xml =
      "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont><pattern/>"
      "</rejectfont><acceptfont>";
  for (const auto& [file, index] : faces) {
    xml += "<pattern><patelt name=\"file\"><string>" + escaped(file) +
           "</string></patelt><patelt name=\"index\"><int>" + std::to_string(index) +
           "</int></patelt></pattern>";
  }
  xml += "</acceptfont></selectfont></fontconfig>";
  FcConfig* config = FcConfigCreate();
  if (config != nullptr && FcConfigParseAndLoad(config, nullptr, FcTrue) &&
      FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()),
                                     FcTrue) &&
      FcConfigBuildFonts(config))
    return config;
  if (config != nullptr) FcConfigDestroy(config);
  return nullptr;
}

// The language Pango shapes a run of a script in: the context's, unless it
// does not write that script, then the script's sample language.
PangoLanguage* runLanguage(PangoLanguage* language, PangoScript script) {
  if (language != nullptr && pango_language_includes_script(language, script)) return language;
  PangoLanguage* sample = pango_script_get_sample_language(script);
  return sample != nullptr ? sample : pango_language_from_string("xx");
}

// The characters the engine may draw besides the text's own: the ellipsis
// (or its dots), the hyphens of broken words and blanks. (Bytes that are not
// UTF-8 are looked up as the replacement character they are drawn as.)
constexpr gunichar kEngineCharacters[] = {0x2026, '.', '-', 0x2010, ' '};

// Adds the faces that draw a text in a description (and the engine's own characters).
void addFacesOf(PangoContext* context, const PangoFontDescription* description,
                std::string_view text, std::set<Face>& faces) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // Unless one is set, the context shapes in the locale's language.
  PangoLanguage* language = pango_context_get_language(context);
  if (language == nullptr) language = pango_language_get_default();
  // Emoji are drawn from the chain of the family "emoji", at the same style.
  PangoFontDescription* emoji = pango_font_description_copy(description);
  pango_font_description_set_family_static(emoji, "emoji");
  const std::vector<gunichar> engine(std::begin(kEngineCharacters), std::end(kEngineCharacters));
  chains().addFirstFonts(context, description, language, engine, faces);
  PangoScriptIter* runs = pango_script_iter_new(valid, -1);
  do {
    const char* start = nullptr;
    const char* end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(runs, &start, &end, &script);
    std::vector<gunichar> characters = engine;
    bool ascii = true;
    for (const char* at = start; at < end; at = g_utf8_next_char(at)) {
      characters.push_back(g_utf8_get_char(at));
      ascii = ascii && characters.back() < 0x80;
    }
    PangoLanguage* run = runLanguage(language, script);
    chains().addFirstFonts(context, description, run, characters, faces);
    if (!ascii) chains().addFirstFonts(context, emoji, run, characters, faces);
  } while (pango_script_iter_next(runs));
  pango_script_iter_free(runs);
  pango_font_description_free(emoji);
  g_free(valid);
}

// What a thread's first text is likely followed by, so that one configuration
// serves most processes: Latin text in each weight and slant, the symbols,
// the first font of the emoji (which any text beyond ASCII may take), and
// the font of the boxes drawn for characters that no font has.
void addLikelyFaces(PangoContext* context, const PangoFontDescription* description,
                    std::set<Face>& faces) {
  constexpr std::string_view kLatin =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~";
  // A character no font has is drawn as a box of its code in hex digits, in
  // the first font of "monospace" at the weight and slant of the text, for English.
  PangoContext* english = pango_font_map_create_context(pango_context_get_font_map(context));
  configureTextContext(english);
  pango_context_set_matrix(english, pango_context_get_matrix(context));
  pango_context_set_language(english, pango_language_from_string("en"));
  PangoFontDescription* likely = pango_font_description_copy(description);
  for (const PangoWeight weight :
       {PANGO_WEIGHT_NORMAL, PANGO_WEIGHT_MEDIUM, PANGO_WEIGHT_SEMIBOLD, PANGO_WEIGHT_BOLD}) {
    for (const PangoStyle style : {PANGO_STYLE_NORMAL, PANGO_STYLE_ITALIC}) {
      pango_font_description_set_weight(likely, weight);
      pango_font_description_set_style(likely, style);
      pango_font_description_set_family(likely, kTextFontFamilies);
      addFacesOf(context, likely, kLatin, faces);
      pango_font_description_set_family(likely, "monospace");
      addFacesOf(english, likely, "0123456789ABCDEF", faces);
    }
  }
  g_object_unref(english);
  pango_font_description_set_weight(likely, PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(likely, PANGO_STYLE_NORMAL);
  for (const char* family : {kSymbolFontFamily, "emoji"}) {
    pango_font_description_set_family(likely, family);
    addFacesOf(context, likely, "", faces);
  }
  pango_font_description_free(likely);
}

// The one configuration of the process with the faces any thread asked for:
// a thread whose faces it already holds takes it without reading it again.
class SharedConfiguration {
 public:
  // A configuration with at least these faces, for the caller to release,
  // and all its faces; none if it cannot be made.
  std::pair<FcConfig*, std::set<Face>> with(const std::set<Face>& needed) {
    const std::lock_guard lock(mutex_);
    if (config_ == nullptr ||
        !std::includes(faces_.begin(), faces_.end(), needed.begin(), needed.end())) {
      std::set<Face> faces = faces_;
      faces.insert(needed.begin(), needed.end());
      FcConfig* config = configurationOf(faces);
      if (config == nullptr) return {nullptr, {}};
      if (config_ != nullptr) FcConfigDestroy(config_);
      config_ = config;
      faces_ = std::move(faces);
    }
    return {FcConfigReference(config_), faces_};
  }

 private:
  std::mutex mutex_;
  FcConfig* config_ = nullptr;
  std::set<Face> faces_;
};

SharedConfiguration& sharedConfiguration() {
  static SharedConfiguration* const shared =
      new SharedConfiguration;  // other threads may outlive statics
  return *shared;
}

}  // namespace

void prepareLikelyFonts() noexcept {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  configureTextContext(context);
  PangoFontDescription* description = createTextFontDescription(Font::body(), false);
  std::set<Face> faces;
  addLikelyFaces(context, description, faces);
  if (FcConfig* config = sharedConfiguration().with(faces).first) FcConfigDestroy(config);
  pango_font_description_free(description);
  g_object_unref(context);
  g_object_unref(map);
}

void selectFontsFor(PangoContext* context, const PangoFontDescription* description,
                    std::string_view text) {
  PangoFontMap* map = pango_context_get_font_map(context);
  if (map == nullptr || map != pango_cairo_font_map_get_default() || !PANGO_IS_FC_FONT_MAP(map))
    return;
  ThreadFonts& fonts = threadFonts;
  if (fonts.map != map) fonts = ThreadFonts{.map = map};
  if (fonts.plain) return;

  std::set<Face> needed;
  if (fonts.faces.empty()) addLikelyFaces(context, description, needed);
  addFacesOf(context, description, text, needed);
  if (std::includes(fonts.faces.begin(), fonts.faces.end(), needed.begin(), needed.end())) return;
  needed.insert(fonts.faces.begin(), fonts.faces.end());
  auto [config, faces] = sharedConfiguration().with(needed);
  if (config == nullptr) {
    // The whole configuration again, for good: it draws every text the same.
    fonts.plain = true;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FcConfigGetCurrent());
    return;
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  FcConfigDestroy(config);  // the font map holds its own reference
  fonts.faces = std::move(faces);
}

}  // namespace platform
