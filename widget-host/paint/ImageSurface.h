#pragma once

#include <cairo.h>

namespace platform {

// A new transparent ARGB32 image surface, as cairo_image_surface_create makes
// one. A large one is mapped in huge pages where the kernel offers them, so
// filling it for the first time takes a few page faults instead of one per
// 4 KiB page.
cairo_surface_t* createImageSurface(int width, int height);

}  // namespace platform
