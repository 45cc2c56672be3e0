#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/View.h"

namespace platform {

// Bounds on an archive read from an untrusted peer.
struct ViewArchiveLimits {
  std::size_t maxDepth = 64;
  std::size_t maxNodes = 4096;
  std::size_t maxBitmapSide = 1024;
  std::size_t maxBytes = 8 * 1024 * 1024;
  // Decoding gives up once this passes (a request's time limit).
  std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt;
};

// The kind a primitive is archived as ("VStack", "Image", ...).
std::string_view archiveName(const Primitive& primitive);

// The one archive form of a view tree: {"kind", "props", "modifiers", "children"}.
Properties encodeViewArchive(const View& view);

// The tree an archive describes, or the reason it is refused.
struct ViewArchiveResult {
  std::optional<View> view;
  std::string error;
};
ViewArchiveResult decodeViewArchive(const Properties& archive,
                                    const ViewArchiveLimits& limits = {});
// Parses the JSON text first (strictly) and then decodes it.
ViewArchiveResult decodeViewArchiveText(std::string_view text,
                                        const ViewArchiveLimits& limits = {});

}  // namespace platform
