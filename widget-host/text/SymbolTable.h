#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace platform {

// The glyphs of the symbol font that stand for one system symbol: usually one,
// drawn side by side when there are more.
struct SymbolGlyph {
  std::string iconName;  // the symbol font's own name, e.g. "music_note"
  std::u32string codepoints;
  // The platform's ink height of the symbol, as a share of its font's point size.
  double inkHeight = 1;
  // Whether it points along the text (a list's bullets lead its lines), and so
  // is drawn mirrored right to left; media symbols keep their direction.
  bool mirrorsRightToLeft = false;

  // The codepoints as UTF-8, ready for the text engine.
  std::string utf8() const;
  bool operator==(const SymbolGlyph&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SymbolGlyph& glyph);

// System symbol names mapped to glyphs of the symbol font (kSymbolFontFamily). A name the
// table lacks is drawn as a visible placeholder and reported once.
class SymbolTable {
 public:
  // Receives each missing symbol name once.
  using MissingSymbolReporter = std::function<void(std::string_view systemName)>;

  // A table that reports missing names through `reporter`.
  explicit SymbolTable(MissingSymbolReporter reporter);

  // The process table, which reports missing names on stderr.
  static SymbolTable& shared();

  // The glyph of a system symbol name, or nothing when the table lacks it.
  static std::optional<SymbolGlyph> lookup(std::string_view systemName);
  // What stands in for a name the table lacks: a boxed question mark.
  static const SymbolGlyph& placeholder();

  // The glyph to draw for a name: its own, or the placeholder after reporting
  // the name (once per table and name). Safe to call from any thread.
  SymbolGlyph glyphFor(std::string_view systemName);

 private:
  MissingSymbolReporter reporter_;
  std::mutex mutex_;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace platform
