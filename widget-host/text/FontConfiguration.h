#pragma once

namespace platform {

// Reads the font configuration and the font caches it names, once per
// process, and makes the configuration of the few fonts most texts are drawn
// with: on a thread of its own at start, so the first text laid out does not
// wait for them while the extension is still starting. Safe to call from any
// thread, as often as wished; the text engine reads them itself otherwise.
void loadFontConfiguration() noexcept;

}  // namespace platform
