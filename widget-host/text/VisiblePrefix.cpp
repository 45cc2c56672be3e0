#include "widget-host/text/VisiblePrefix.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include <fribidi.h>
#include <glib.h>

#include "widget-host/text/BidiNesting.h"
#include "widget-host/text/TextBound.h"

namespace platform {
namespace {

// Code points a prefix holds past its cut, so that the kept characters are
// shaped (joined, ligated, marked) as they are with the rest of the text.
constexpr std::size_t kContextCodePoints = 32;

// Valid UTF-8 in one paragraph without forced breaks: lines of it are cut
// only by the width and the line limit.
bool cutOnlyByWidth(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
  }
  for (const std::string_view mark : {"\u0085", "\u2028", "\u2029"}) {
    if (text.find(mark) != std::string_view::npos) return false;
  }
  return true;
}

// Where the ellipsis of a layout's last line stands in its text, if it has one.
std::optional<std::size_t> ellipsisOffset(PangoLayout* layout) {
  PangoLayoutLine* last =
      pango_layout_get_line_readonly(layout, pango_layout_get_line_count(layout) - 1);
  if (last == nullptr) return std::nullopt;
  for (GSList* run = last->runs; run != nullptr; run = run->next) {
    const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
    if ((item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) != 0) {
      return static_cast<std::size_t>(item->offset);
    }
  }
  return std::nullopt;
}

// The brackets bidi keeps open at once before it stops pairing them.
constexpr std::size_t kBidiBracketStackDepth = 63;

// Keeps the brackets opened and not yet closed, as bidi pairs them: a
// closing bracket closes the latest one of its kind and those opened after it.
void trackBracket(FriBidiBracketType bracket, std::vector<FriBidiBracketType>& open) {
  if (bracket == FRIBIDI_NO_BRACKET) return;
  const FriBidiBracketType kind = FRIBIDI_BRACKET_ID(bracket);
  if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
    open.push_back(kind);
  } else if (const auto match = std::find(open.rbegin(), open.rend(), kind); match != open.rend()) {
    open.erase(std::prev(match.base()), open.end());
  }
}

// Whether the first letter of a text runs right to left (none: left to right).
bool startsRightToLeft(std::string_view text) {
  for (const char* c = text.data(); c < text.data() + text.size(); c = g_utf8_next_char(c)) {
    const FriBidiCharType type = fribidi_get_bidi_type(g_utf8_get_char(c));
    if (FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

// Whether a character belongs to a script of its own: not one shared by
// scripts (spaces, digits, punctuation), inherited (marks) or unknown.
bool hasOwnScript(gunichar character) {
  const GUnicodeScript script = g_unichar_get_script(character);
  return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
         script != G_UNICODE_SCRIPT_UNKNOWN;
}

// Whether a character is drawn by itself: not a space, mark or format character.
bool drawnAlone(gunichar character) {
  return g_unichar_isgraph(character) && !g_unichar_ismark(character);
}

bool holdsOwnScript(std::string_view text) {
  for (const char* c = text.data(); c < text.data() + text.size(); c = g_utf8_next_char(c)) {
    if (hasOwnScript(g_utf8_get_char(c))) return true;
  }
  return false;
}

// Whether a layout of `prefix` (a prefix of `whole`) that ends its last line
// with "…" at `cut` is the layout of `whole`. Lines break and the ellipsis
// falls by what comes before the cut and a few characters after it, so the
// prefix needs room past the cut, and the same directions: the same
// paragraph direction (and no explicit embeddings or isolates in the text:
// those further on can turn what shows too). Where any of it
// runs right to left, also a letter of the paragraph's direction after the
// cut: the neutrals before the cut resolve within the prefix, and the
// ellipsis, which takes the lowest level of the text it stands for, takes the
// paragraph's in both. And no bracket that the prefix leaves open: one closed
// further on would pair with it and could turn it. Characters shared by
// scripts that start a text take the script (and so the font and shaping) of
// the first one of a script of its own, however far on: the prefix holds it,
// or the text has none. Spaces and format characters that start a text are
// drawn in the font of the first character drawn by itself, however far on:
// the prefix holds one.
bool cutsAsWhole(std::string_view prefix, std::size_t cut, std::string_view whole) {
  std::size_t codePointsAfterCut = 0;
  bool hasLetter = false;
  bool hasScript = false;
  bool paragraphRightToLeft = false;
  bool rightToLeft = false;
  bool paragraphLetterAfterCut = false;
  bool hasDrawnAlone = false;
  std::vector<FriBidiBracketType> openBrackets;
  const char* end = prefix.data() + prefix.size();
  for (const char* c = prefix.data(); c < end; c = g_utf8_next_char(c)) {
    const gunichar character = g_utf8_get_char(c);
    const FriBidiCharType type = fribidi_get_bidi_type(character);
    const bool letter = FRIBIDI_IS_LETTER(type);
    if (letter && !hasLetter) paragraphRightToLeft = FRIBIDI_IS_RTL(type);
    hasLetter = hasLetter || letter;
    hasScript = hasScript || hasOwnScript(character);
    hasDrawnAlone = hasDrawnAlone || drawnAlone(character);
    rightToLeft = rightToLeft || FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type);
    trackBracket(fribidi_get_bracket(character), openBrackets);
    // Past bidi's bracket stack its pairing stops, and what the rest of the
    // text holds could then matter: such a text is shaped whole.
    if (openBrackets.size() >= kBidiBracketStackDepth) return false;
    if (static_cast<std::size_t>(c - prefix.data()) >= cut) {
      ++codePointsAfterCut;
      paragraphLetterAfterCut =
          paragraphLetterAfterCut || (letter && FRIBIDI_IS_RTL(type) == paragraphRightToLeft);
    }
  }
  if (codePointsAfterCut < kContextCodePoints || !hasDrawnAlone) return false;
  if (!hasLetter && startsRightToLeft(whole)) return false;
  if (!hasScript && holdsOwnScript(whole)) return false;
  return !rightToLeft || (paragraphLetterAfterCut && openBrackets.empty());
}

}  // namespace

void setVisiblePrefix(PangoLayout* layout, std::string_view text, std::size_t firstGuessBytes) {
  if (text.size() > firstGuessBytes && cutOnlyByWidth(text) && !holdsBidiControls(text)) {
    for (std::size_t bytes = std::max<std::size_t>(firstGuessBytes, 1); bytes < text.size();
         bytes *= 2) {
      const std::string_view prefix = codePointPrefix(text, bytes);
      pango_layout_set_text(layout, prefix.data(), static_cast<int>(prefix.size()));
      const std::optional<std::size_t> cut = ellipsisOffset(layout);
      if (cut && cutsAsWhole(prefix, *cut, text)) return;
    }
  }
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

}  // namespace platform
