#pragma once

namespace platform {

// Makes the font configuration of the few fonts most texts are drawn with:
// on a thread of its own at start, so the first text laid out does not wait
// for it while the extension is still starting. The fonts' choices cached by
// an earlier process spare it fontconfig's whole configuration and its sorts;
// without them it reads the configuration and the font caches it names. Safe
// to call from any thread, as often as wished; the text engine makes it
// itself otherwise.
void loadFontConfiguration() noexcept;

}  // namespace platform
