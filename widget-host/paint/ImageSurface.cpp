#include "widget-host/paint/ImageSurface.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} * 1024 * 1024;
// Below this the faults cost little and the rounding to a huge page would waste memory.
constexpr std::size_t kSmallestMappedBytes = 4 * kHugePageBytes;

struct Mapping {
  void* start;
  std::size_t length;
};

void unmap(void* data) {
  const auto* mapping = static_cast<Mapping*>(data);
  ::munmap(mapping->start, mapping->length);
  delete mapping;
}

const cairo_user_data_key_t kMappingKey{};

}  // namespace

cairo_surface_t* createImageSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t bytes =
      stride > 0 && height > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)
                               : 0;
  if (bytes < kSmallestMappedBytes)
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Room to start on a huge-page boundary; anonymous pages read as zero, so it is transparent.
  const std::size_t length = bytes + kHugePageBytes;
  void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t skipped = (kHugePageBytes - address % kHugePageBytes) % kHugePageBytes;
  unsigned char* pixels = static_cast<unsigned char*>(start) + skipped;
  // Only a hint: without huge pages the surface is as any other.
  ::madvise(pixels, bytes, MADV_HUGEPAGE);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
  auto* mapping = new Mapping{start, length};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    unmap(mapping);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  return surface;
}

}  // namespace platform
