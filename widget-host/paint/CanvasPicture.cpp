/*
 * Hands out the pixels of the canvas's Cairo surface: as a PNG frame whose rows are converted on
 * demand, as raw rows, as straight RGBA values, or as a block copied between canvases. Access
 * starts with a flush, so that drawing Cairo still holds back is in the bytes; the copy, which
 * writes past Cairo, also marks its target dirty. The PNG frame and the raw rows point into the
 * surface instead of owning pixels, so they hold good only while the canvas lives and is not drawn
 * on.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <cairo.h>

#include "platform/imaging/PngFrameWriter.h"
#include "widget-host/paint/Canvas.h"

// The canvas's pixels read back: one at a time, or as a PNG picture.
namespace platform {
namespace {

// The surface's pixels for the PNG writer: its ARGB32 rows as they are kept,
// turned into straight RGBA row by row (from several threads, each into its
// own buffer).
imaging::PngFrame pngFrameOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const std::uint8_t* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  // Captures values and a pointer it only reads, so rows can be filled in parallel. `out` needs
  // room for width * 4 bytes.
  const auto fillRow = [width, data, stride](int y, std::uint8_t* out) {
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(data + stride * static_cast<std::size_t>(y));
    for (int x = 0; x < width; ++x, out += 4) {
      const std::uint32_t value = pixels[x];
      const std::uint32_t a = value >> 24;
      const std::uint32_t r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
      // Opaque pixels need no division, and clear ones must not reach it, since alpha is the
      // divisor.
      if (a == 255 || a == 0) {
        out[0] = static_cast<std::uint8_t>(a == 0 ? 0 : r);
        out[1] = static_cast<std::uint8_t>(a == 0 ? 0 : g);
        out[2] = static_cast<std::uint8_t>(a == 0 ? 0 : b);
      } else {
        // Straight colour from premultiplied, rounded as Cairo's own writer does.
        out[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (r * 255 + a / 2) / a));
        out[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (g * 255 + a / 2) / a));
        out[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (b * 255 + a / 2) / a));
      }
      out[3] = static_cast<std::uint8_t>(a);
    }
  };
  return imaging::PngFrame{width,  cairo_image_surface_get_height(surface), data,
                           stride, static_cast<std::size_t>(width) * 4,     fillRow};
}

}  // namespace

imaging::PngFrame Canvas::pngFrame() const { return pngFrameOf(surface_); }

// Replaces pixels as they are stored, alpha included, with no blending, transform or clip. x and y
// say where the source's pixel (0, 0) lands, not the part's corner: with x 10, a part that starts
// at column 5 is written from column 15. Rows go through memcpy, so source and target bytes must
// not overlap.
void Canvas::copyPixels(const Canvas& from, int x, int y, std::optional<PixelArea> part) {
  cairo_surface_flush(from.surface_);
  cairo_surface_flush(surface_);
  const PixelArea area = part.value_or(PixelArea{0, 0, from.pixelWidth(), from.pixelHeight()});
  // The part within `from`, then where it lands here.
  const int fromX0 = std::max(0, area.x), fromY0 = std::max(0, area.y);
  const int fromX1 = std::min(from.pixelWidth(), area.x + area.width);
  const int fromY1 = std::min(from.pixelHeight(), area.y + area.height);
  // Cut again at this canvas's edges. With x -3 and a source from column 0, writing starts at
  // column 0 here and reading at x0 - x = 3.
  const int x0 = std::max(0, x + fromX0), x1 = std::min(pixelWidth(), x + fromX1);
  const int y0 = std::max(0, y + fromY0), y1 = std::min(pixelHeight(), y + fromY1);
  // Also ends the call for a part wholly outside either canvas, before any pointer is formed from
  // it.
  if (x1 <= x0 || y1 <= y0) return;
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface_));
  const auto fromStride = static_cast<std::size_t>(cairo_image_surface_get_stride(from.surface_));
  std::uint8_t* to = cairo_image_surface_get_data(surface_);
  const std::uint8_t* source = cairo_image_surface_get_data(from.surface_);
  for (int row = y0; row < y1; ++row) {
    std::memcpy(to + stride * static_cast<std::size_t>(row) + 4 * static_cast<std::size_t>(x0),
                source + fromStride * static_cast<std::size_t>(row - y) +
                    4 * static_cast<std::size_t>(x0 - x),
                4 * static_cast<std::size_t>(x1 - x0));
  }
  cairo_surface_mark_dirty(surface_);
}

Canvas::PixelRows Canvas::pixelRows() const {
  cairo_surface_flush(surface_);
  return PixelRows{cairo_image_surface_get_data(surface_), pixelWidth(), pixelHeight(),
                   cairo_image_surface_get_stride(surface_)};
}

// Reads a grid of points over the frame, row by row, with at most `across` each way and no more
// than one per device pixel spanned. A frame thinner than a pixel still gives one sample. `across`
// must be at least 1, as the clamps need their bounds in order.
std::vector<RGBAColor> Canvas::sampledColors(Rect frame, int across) const {
  double x0 = frame.minX(), y0 = frame.minY(), x1 = frame.maxX(), y1 = frame.maxY();
  cairo_user_to_device(cairo_, &x0, &y0);
  cairo_user_to_device(cairo_, &x1, &y1);
  const auto place = [](double from, double to, int step, int steps, int limit) {
    // The middle of each step: 4 steps from 10 to 18 give 11, 13, 15 and 17.
    const double at = from + (to - from) * (step + 0.5) / steps;
    // Points off the surface take the nearest edge pixel, where pixel() would throw.
    return std::clamp(static_cast<int>(std::floor(at)), 0, limit - 1);
  };
  std::vector<RGBAColor> colors;
  const int columns = std::clamp(static_cast<int>(std::fabs(x1 - x0)), 1, across);
  const int rows = std::clamp(static_cast<int>(std::fabs(y1 - y0)), 1, across);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto value = pixel(place(x0, x1, column, columns, pixelWidth()),
                               place(y0, y1, row, rows, pixelHeight()));
      colors.push_back(RGBAColor::fromBytes(value[0], value[1], value[2], value[3] / 255.0));
    }
  }
  return colors;
}

// Takes device pixels, whatever the canvas's transform, and throws outside the surface instead of
// clamping.
std::array<std::uint8_t, 4> Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) {
    throw std::out_of_range("Canvas::pixel: outside the surface");
  }
  cairo_surface_flush(surface_);
  const std::uint8_t* data = cairo_image_surface_get_data(surface_);
  const auto value = *reinterpret_cast<const std::uint32_t*>(
      data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_) + x * 4);
  const std::uint32_t a = value >> 24;
  // The same rounding as the PNG rows, so a pixel read here matches the encoded one. A clear pixel
  // gives zeros, which avoids dividing by its alpha.
  auto straight = [a](std::uint32_t c) {
    return static_cast<std::uint8_t>(a == 0 ? 0
                                            : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return {straight((value >> 16) & 0xFF), straight((value >> 8) & 0xFF), straight(value & 0xFF),
          static_cast<std::uint8_t>(a)};
}

Data Canvas::encodePNG() const { return imaging::PngFrameWriter::writeOnce(pngFrame()); }

Data Canvas::encodePNG(imaging::PngFrameWriter& writer) const { return writer.write(pngFrame()); }

}  // namespace platform
