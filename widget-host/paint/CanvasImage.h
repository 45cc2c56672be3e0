#pragma once

#include <memory>

namespace platform {

class UIImage;

// A bitmap made ready to draw: premultiplied into a surface once, then drawn
// any number of times. It also keeps its last scaled rendition, so drawing it
// again at the same size and pixel phase is a copy. Copies share both.
class CanvasImage {
 public:
  explicit CanvasImage(const UIImage& image);

  int width() const;
  int height() const;

 private:
  friend class Canvas;
  struct Store;
  std::shared_ptr<Store> store_;
};

}  // namespace platform
