#include "widget-host/text/BidiNesting.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

enum class Control { none, opensEmbedding, closesEmbedding, opensIsolate, closesIsolate };

// U+202A to U+202E (LRE, RLE, PDF, LRO, RLO) and U+2066 to U+2069 (LRI, RLI,
// FSI, PDI) are three bytes each in UTF-8: E2 80 AA..AE and E2 81 A6..A9.
Control controlAt(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || text[i] != '\xE2') return Control::none;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  const auto third = static_cast<unsigned char>(text[i + 2]);
  if (second == 0x80 && third >= 0xAA && third <= 0xAE) {
    return third == 0xAC ? Control::closesEmbedding : Control::opensEmbedding;
  }
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) {
    return third == 0xA9 ? Control::closesIsolate : Control::opensIsolate;
  }
  return Control::none;
}

struct Opened {
  bool isolate;
  bool dropped;
};

// Pairs an end as bidi does: a PDF closes the latest embedding unless an
// isolate is open within it, a PDI the latest isolate and all opened since.
// Whether the end closes one that was dropped.
bool closesDropped(Control control, std::vector<Opened>& open, int& kept) {
  if (control == Control::closesEmbedding) {
    if (open.empty() || open.back().isolate) return false;
  } else if (std::none_of(open.begin(), open.end(), [](const Opened& o) { return o.isolate; })) {
    return false;
  }
  Opened closed{};
  do {
    closed = open.back();
    open.pop_back();
    if (!closed.dropped) --kept;
  } while (control == Control::closesIsolate && !closed.isolate);
  return closed.dropped;
}

}  // namespace

bool holdsBidiControls(std::string_view text) {
  for (std::size_t i = text.find('\xE2'); i != std::string_view::npos;
       i = text.find('\xE2', i + 1)) {
    if (controlAt(text, i) != Control::none) return true;
  }
  return false;
}

std::string withinBidiNesting(std::string_view text) {
  std::vector<Opened> open;
  int kept = 0;
  std::string result;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Control control = controlAt(text, i);
    if (control == Control::none) continue;
    bool drop = false;
    if (control == Control::opensEmbedding || control == Control::opensIsolate) {
      drop = kept >= kMaxBidiNesting;
      open.push_back({.isolate = control == Control::opensIsolate, .dropped = drop});
      if (!drop) ++kept;
    } else {
      drop = closesDropped(control, open, kept);
    }
    if (drop) {
      result.append(text.substr(from, i - from));
      from = i + 3;
    }
    i += 2;
  }
  if (from == 0) return std::string(text);
  result.append(text.substr(from));
  return result;
}

}  // namespace platform
