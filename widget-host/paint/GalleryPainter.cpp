#include "widget-host/paint/GalleryPainter.h"

#include <exception>

namespace platform {

GalleryPainter::GalleryPainter(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                               int scale, Date moment, const DeviceGeometry& device)
    : planned_(planGallerySheet(widgets, controls, device)),
      scale_(scale),
      moment_(moment),
      device_(device),
      thread_([this] { paint(); }) {}

GalleryPainter::~GalleryPainter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void GalleryPainter::laidOut(const WidgetRenderTree& tree, std::optional<RenderingMode> mode) {
  {
    const std::lock_guard lock(mutex_);
    ahead_.push_back(LaidOut{&tree, mode});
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
    windows_ = galleryItemWindows(planned_, scale_);
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !ahead_.empty() || content_ != nullptr || stopping_; });
      if (content_ == nullptr && stopping_) return;
      if (!ahead_.empty() && content_ == nullptr) {
        const LaidOut widget = ahead_.front();
        ahead_.pop_front();
        lock.unlock();
        // Its slot is found by its place among the widgets, as the plan numbers them.
        const std::size_t item = painted_.size();
        painted_.push_back(widget);
        for (std::size_t i = 0; i < planned_.slots.size(); ++i) {
          if (planned_.slots[i].item != item) continue;
          paintGalleryItemWindow(windows_[i], planned_.slots[i], [&](Canvas& canvas) {
            widget.tree->paint(moment_, canvas, PictureStyle(Backdrop::painted, widget.mode));
          });
        }
        continue;
      }
      const GalleryContent& content = *content_;
      lock.unlock();
      picture_.set_value(paintSheet(content));
      return;
    }
  } catch (...) {
    picture_.set_exception(std::current_exception());
  }
}

Data GalleryPainter::paintSheet(const GalleryContent& content) {
  const GallerySheetPlan plan = planGallerySheet(content, device_);
  // What was painted ahead is kept while the sheet is the planned one and
  // each widget and its mode are the content's.
  bool aheadFits = plan == planned_ && painted_.size() <= content.widgets.size();
  for (std::size_t item = 0; aheadFits && item < painted_.size(); ++item) {
    aheadFits = painted_[item].tree == &content.widgets[item] &&
                painted_[item].mode ==
                    (item < content.widgetModes.size() ? content.widgetModes[item] : std::nullopt);
  }
  if (!aheadFits) {
    windows_ = galleryItemWindows(plan, scale_);
    painted_.clear();
  }
  // The windows not painted ahead are painted side by side, each on a thread of its own.
  std::vector<std::future<void>> painting;
  for (std::size_t i = 0; i < plan.slots.size(); ++i) {
    const GallerySlot& slot = plan.slots[i];
    if (slot.item < painted_.size()) continue;
    painting.push_back(std::async(std::launch::async, [&, i, slot] {
      paintGalleryItemWindow(windows_[i], slot, [&](Canvas& canvas) {
        paintGalleryItem(canvas, content, slot.item, moment_, device_);
      });
    }));
  }
  for (auto& window : painting) window.get();
  return encodeGallerySheetInBands(content, plan, std::move(windows_), scale_);
}

}  // namespace platform
