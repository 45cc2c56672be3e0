#include "widget-host/text/SymbolTable.h"

#include <array>
#include <iostream>

namespace platform {
namespace {

struct Row {
  std::string_view systemName;
  std::string_view iconName;
  std::u32string_view codepoints;
  double inkHeight;
  bool mirrorsRightToLeft = false;
};

// Codepoints from the font package's material-design-icons.css. Ink heights:
// the platform's symbols at the medium scale, whose filled circles are as
// tall as the font's point size; the symbol font draws them smaller (a 24-unit
// box around 20 units of ink), so each glyph is scaled to this height.
constexpr std::array kRows{
    Row{"music.note", "music_note", U"\ue405", 0.95},
    Row{"waveform", "graphic_eq", U"\ue1b8", 0.85},
    Row{"play.fill", "play_arrow", U"\ue037", 0.8},
    Row{"pause.fill", "pause", U"\ue034", 0.75},
    Row{"play.circle.fill", "play_circle_filled", U"\ue038", 1.0},
    Row{"pause.circle.fill", "pause_circle_filled", U"\ue035", 1.0},
    Row{"forward.fill", "fast_forward", U"\ue01f", 0.6},
    Row{"backward.fill", "fast_rewind", U"\ue020", 0.6},
    Row{"shuffle", "shuffle", U"\ue043", 0.7},
    Row{"star", "star_border", U"\ue83a", 0.92},
    Row{"star.fill", "star", U"\ue838", 0.92},
    Row{"list.bullet", "format_list_bulleted", U"\ue241", 0.7, true},
    // The font has no combined glyph: play and pause side by side.
    Row{"playpause.fill", "play_arrow+pause", U"\ue037\ue034", 0.7},
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string SymbolGlyph::utf8() const {
  std::string out;
  for (char32_t c : codepoints) appendUtf8(out, c);
  return out;
}

std::ostream& operator<<(std::ostream& out, const SymbolGlyph& glyph) {
  out << glyph.iconName << " (";
  const char* separator = "";
  for (char32_t c : glyph.codepoints) {
    out << separator << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << std::dec
        << std::nouppercase;
    separator = " ";
  }
  return out << ")";
}

SymbolTable::SymbolTable(MissingSymbolReporter reporter) : reporter_(std::move(reporter)) {}

SymbolTable& SymbolTable::shared() {
  static SymbolTable table([](std::string_view name) {
    std::cerr << "widget-host: no glyph for the system symbol \"" << name
              << "\"; drawing a placeholder\n";
  });
  return table;
}

std::optional<SymbolGlyph> SymbolTable::lookup(std::string_view systemName) {
  for (const Row& row : kRows) {
    if (row.systemName == systemName) {
      return SymbolGlyph{std::string(row.iconName), std::u32string(row.codepoints), row.inkHeight,
                         row.mirrorsRightToLeft};
    }
  }
  return std::nullopt;
}

const SymbolGlyph& SymbolTable::placeholder() {
  // help_center: a question mark in a rounded box.
  static const SymbolGlyph glyph{"help_center", U"\uf1c0", 0.9};
  return glyph;
}

SymbolGlyph SymbolTable::glyphFor(std::string_view systemName) {
  if (auto glyph = lookup(systemName)) return *glyph;
  bool firstTime = false;
  {
    std::lock_guard lock(mutex_);
    firstTime = reported_.emplace(systemName).second;
  }
  if (firstTime && reporter_) reporter_(systemName);
  return placeholder();
}

}  // namespace platform
