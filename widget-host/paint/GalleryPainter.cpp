#include "widget-host/paint/GalleryPainter.h"

#include <exception>
#include <memory>

namespace platform {

GalleryPainter::GalleryPainter(Size sheetSize, int scale, Date moment, const DeviceGeometry& device)
    : sheetSize_(sheetSize), scale_(scale), moment_(moment), device_(device), thread_([this] {
        paint();
      }) {}

GalleryPainter::~GalleryPainter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void GalleryPainter::laidOut(const WidgetRenderTree& tree) {
  {
    const std::lock_guard lock(mutex_);
    ahead_.push_back(&tree);
  }
  changed_.notify_one();
}

Data GalleryPainter::picture(const GalleryContent& content) {
  {
    const std::lock_guard lock(mutex_);
    content_ = &content;
  }
  changed_.notify_one();
  return picture_.get_future().get();
}

void GalleryPainter::paint() {
  try {
    std::unique_ptr<Canvas> sheet;
    try {
      sheet = gallerySheet(sheetSize_, scale_);
    } catch (const std::exception&) {
      // Nothing is lost: a sheet is made where it is painted, and meets the same fault.
    }
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !ahead_.empty() || content_ != nullptr || stopping_; });
      if (content_ == nullptr && stopping_) return;
      if (!ahead_.empty() && content_ == nullptr) {
        const WidgetRenderTree* tree = ahead_.front();
        ahead_.pop_front();
        lock.unlock();
        // Its pixels are dropped: what it fills on the way is kept (the tree's
        // scaled bitmaps and blurs, this thread's fonts and glyphs).
        Canvas scratch(Size{tree->geometry().widthPoints, tree->geometry().heightPoints}, scale_);
        tree->paint(moment_, scratch, Backdrop::transparent);
        continue;
      }
      const GalleryContent& content = *content_;
      lock.unlock();
      picture_.set_value(sheet ? renderGalleryPNG(content, moment_, *sheet, device_)
                               : renderGalleryPNG(content, scale_, moment_, device_));
      return;
    }
  } catch (...) {
    picture_.set_exception(std::current_exception());
  }
}

}  // namespace platform
