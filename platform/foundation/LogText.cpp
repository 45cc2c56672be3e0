/*
 * Turns untrusted UTF-8 text into something that can be printed within one log line. Both public
 * functions run the same loop, which decodes one sequence at a time, copies it or writes an escape
 * for it, and reports how many input bytes it consumed. The quoting variant compares that count
 * with the input size to tell whether the text was cut.
 */
#include "platform/foundation/LogText.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when there is none.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, so the bytes E2 82 at the end
  // come out as \xe2\x82, one escape per byte.
  if (at + length > text.size()) return 0;
  for (std::size_t index = 1; index < length; ++index) {
    if ((byte(at + index) & 0xc0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at + index) & 0x3f);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the three-byte minimum
  // 0x800, and ED A0 80 to the surrogate 0xD800.
  if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
    return 0;
  return length;
}

bool isShownEscaped(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) ||
         codePoint == 0x061c ||                           // Arabic letter mark
         codePoint == 0x200e || codePoint == 0x200f ||    // left-to-right and right-to-left marks
         (codePoint >= 0x202a && codePoint <= 0x202e) ||  // embeddings and overrides
         (codePoint >= 0x2066 && codePoint <= 0x2069) ||  // isolates
         codePoint == 0x2028 || codePoint == 0x2029;      // line and paragraph separators
}

std::string escaped(char32_t codePoint) {
  switch (codePoint) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  char buffer[12];
  if (codePoint < 0x80) {
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(codePoint));
  } else {
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(codePoint));
  }
  return buffer;
}

// Appends `text` escaped to `shown`, up to `maxBytes` of it; how many bytes it took.
std::size_t appendEscaped(std::string& shown, std::string_view text, std::size_t maxBytes,
                          bool inQuotes) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = sequenceAt(text, at, codePoint);
    // The limit counts input bytes, not the longer escaped output. With a limit of 200, a two-byte
    // character starting at 199 is left out whole.
    if (at + (length == 0 ? 1 : length) > maxBytes) break;
    if (length == 0) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<std::uint8_t>(text[at]));
      shown += buffer;
      at += 1;
      continue;
    }
    // Doubling the backslash keeps a literal backslash followed by n distinct from an escaped
    // newline.
    if ((inQuotes && codePoint == '"') || codePoint == '\\') {
      shown += '\\';
      shown += static_cast<char>(codePoint);
    } else if (isShownEscaped(codePoint)) {
      shown += escaped(codePoint);
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return at;
}

}  // namespace

std::string quotedForLog(std::string_view text, std::size_t maxBytes) {
  std::string shown = "\"";
  const std::size_t taken = appendEscaped(shown, text, maxBytes, /*inQuotes=*/true);
  if (taken < text.size()) return shown + "…\" (" + std::to_string(text.size()) + " bytes)";
  return shown + "\"";
}

std::string printableInLog(std::string_view text) {
  std::string shown;
  appendEscaped(shown, text, text.size(), /*inQuotes=*/false);
  return shown;
}

}  // namespace platform
