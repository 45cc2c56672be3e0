#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/Data.h"

namespace platform::imaging {

// Fills `rgba` with row y as width × 4 bytes of straight RGBA. Called from
// several threads at once, each with rows and a buffer of its own.
using PngRowFiller = std::function<void(int y, std::uint8_t* rgba)>;

// A non-interlaced 8-bit RGBA PNG, every row Up-filtered and compressed at
// zlib's fastest level, as encodePngRows writes it: the same pixels, but a
// large picture is cut into bands of rows deflated on threads of their own and
// joined into one zlib stream (so the bytes differ from libpng's). Throws
// std::runtime_error when zlib fails (out of memory).
Data encodePngInBands(int width, int height, const PngRowFiller& fillRow);

}  // namespace platform::imaging
