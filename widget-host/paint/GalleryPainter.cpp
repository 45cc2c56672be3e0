#include "widget-host/paint/GalleryPainter.h"

#include <exception>

namespace platform {

GalleryPainter::GalleryPainter(const std::vector<FamilyGeometry>& widgets,
                               std::vector<GalleryControl> controls, int scale, Date moment,
                               const DeviceGeometry& device)
    : planned_(planGallerySheet(widgets, controls.size(), device)),
      controls_(std::move(controls)),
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
    windows_.resize(planned_.slots.size());
    // The controls first: they are known before any view is laid out (and
    // ready the text engine on this thread for the widgets).
    const std::size_t widgets = planned_.slots.size() - controls_.size();
    for (std::size_t i = 0; i < planned_.slots.size(); ++i) {
      const GallerySlot& slot = planned_.slots[i];
      if (slot.item < widgets) continue;
      windows_[i] = paintGalleryItemWindow(planned_, slot, scale_, [&](Canvas& canvas) {
        paintGalleryControl(canvas, controls_[slot.item - widgets], device_);
      });
    }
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
          windows_[i] =
              paintGalleryItemWindow(planned_, planned_.slots[i], scale_, [&](Canvas& canvas) {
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
  bool aheadFits = plan == planned_ && content.controls == controls_ &&
                   painted_.size() <= content.widgets.size();
  for (std::size_t item = 0; aheadFits && item < painted_.size(); ++item) {
    aheadFits = painted_[item].tree == &content.widgets[item] &&
                painted_[item].mode ==
                    (item < content.widgetModes.size() ? content.widgetModes[item] : std::nullopt);
  }
  if (!aheadFits) {
    windows_.clear();
    painted_.clear();
  }
  windows_.resize(plan.slots.size());
  for (std::size_t i = 0; i < plan.slots.size(); ++i) {
    if (windows_[i].pixels) continue;
    const GallerySlot& slot = plan.slots[i];
    windows_[i] = paintGalleryItemWindow(plan, slot, scale_, [&](Canvas& canvas) {
      paintGalleryItem(canvas, content, slot.item, moment_, device_);
    });
  }
  const auto captions = galleryCaptionWindows(content, plan, scale_);
  return encodeGallerySheetInBands(content, plan, std::move(windows_), captions, scale_);
}

}  // namespace platform
