#pragma once

#include <memory>

#include <cairo.h>

namespace platform {

// What the canvas's parts share about Cairo's pixels; not for drawing code outside paint/.

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A box of device pixels, x1 and y1 past its last column and row.
struct PixelBox {
  int x0, y0, x1, y1;
};
// The device-space pixel box of the current path, grown by `margin` pixels.
PixelBox devicePathBox(cairo_t* cairo, int margin);

// How a scaled rendition was drawn, in device pixels relative to the pixel
// box it covers: equal keys draw equal pixels.
struct RenditionKey {
  double scaleX, scaleY;
  double originX, originY;  // the image's top-leading corner
  double frameX, frameY, frameWidth, frameHeight;
  int width, height;  // the pixel box
  bool operator==(const RenditionKey&) const = default;
};

}  // namespace platform
