#include "widget-host/paint/GalleryPainter.h"

#include <exception>
#include <utility>

namespace platform {

GalleryPainter::GalleryPainter(const std::vector<FamilyGeometry>& widgets,
                               std::vector<GalleryControl> controls, int scale, Date moment,
                               const DeviceGeometry& device)
    : planned_(planGallerySheet(widgets, controls.size(), device)),
      controls_(std::move(controls)),
      scale_(scale),
      moment_(moment),
      device_(device),
      windows_(std::make_unique<GallerySheetWindows>(planned_.slots.size())),
      claimed_(widgets.size()),
      thread_([this] { paint(); }),
      helper_([this] { paintAhead(); }) {}

GalleryPainter::~GalleryPainter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
  thread_.join();
}

void GalleryPainter::laidOut(const WidgetRenderTree& tree, std::optional<RenderingMode> mode) {
  {
    const std::lock_guard lock(mutex_);
    ahead_.push_back(LaidOut{&tree, mode, laidOut_++});
  }
  changed_.notify_all();
}

Data GalleryPainter::picture(const GalleryContent& content) {
  {
    const std::lock_guard lock(mutex_);
    content_ = &content;
  }
  changed_.notify_all();
  return picture_.get_future().get();
}

void GalleryPainter::paint() {
  try {
    // The controls first: they are known before any view is laid out (and
    // ready the text engine on this thread for the widgets).
    const std::size_t widgets = claimed_.size();
    for (std::size_t i = 0; i < planned_.slots.size(); ++i) {
      const GallerySlot& slot = planned_.slots[i];
      if (slot.item < widgets) continue;
      windows_->put(i, paintGalleryItemWindow(planned_, slot, scale_, [&](Canvas& canvas) {
                      paintGalleryControl(canvas, controls_[slot.item - widgets], device_);
                    }));
    }
    if (!paintAhead()) return;
    picture_.set_value(paintSheet(*content_));
  } catch (...) {
    picture_.set_exception(std::current_exception());
  }
}

bool GalleryPainter::paintAhead() {
  const bool helping = std::this_thread::get_id() == helper_.get_id();
  try {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !ahead_.empty() || content_ != nullptr || stopping_; });
      if (stopping_ && content_ == nullptr) return false;
      if (ahead_.empty()) return true;
      const LaidOut widget = ahead_.front();
      ahead_.pop_front();
      if (widget.item >= claimed_.size()) continue;
      claimed_[widget.item] = widget;
      ++busy_;
      lock.unlock();
      // Its slot is found by its place among the widgets, as the plan numbers them.
      for (std::size_t i = 0; i < planned_.slots.size(); ++i) {
        if (planned_.slots[i].item != widget.item) continue;
        windows_->put(
            i, paintGalleryItemWindow(planned_, planned_.slots[i], scale_, [&](Canvas& canvas) {
              widget.tree->paint(moment_, canvas, PictureStyle(Backdrop::painted, widget.mode));
            }));
      }
      // Painted once: what it keeps to paint again is only memory now.
      widget.tree->forgetKept();
      lock.lock();
      --busy_;
      lock.unlock();
      changed_.notify_all();
    }
  } catch (...) {
    if (!helping) throw;
    // The sheet cannot be made: what waits for this widget's window is told.
    const std::lock_guard lock(mutex_);
    helperFailure_ = std::current_exception();
    windows_->abandon(helperFailure_);
    --busy_;
    changed_.notify_all();
    return false;
  }
}

Data GalleryPainter::paintSheet(const GalleryContent& content) {
  const GallerySheetPlan plan = planGallerySheet(content, device_);
  std::unique_lock lock(mutex_);
  if (helperFailure_) std::rethrow_exception(helperFailure_);
  // What is painted ahead is kept while the sheet is the planned one and each
  // widget and its mode are the content's; the helper may still be painting one.
  bool aheadFits = plan == planned_ && content.controls == controls_ &&
                   claimed_.size() == content.widgets.size();
  for (std::size_t item = 0; aheadFits && item < claimed_.size(); ++item) {
    aheadFits =
        !claimed_[item] ||
        (claimed_[item]->tree == &content.widgets[item] &&
         claimed_[item]->mode ==
             (item < content.widgetModes.size() ? content.widgetModes[item] : std::nullopt));
  }
  if (!aheadFits) {
    changed_.wait(lock, [this] { return busy_ == 0; });
    windows_ = std::make_unique<GallerySheetWindows>(plan.slots.size());
    claimed_.assign(content.widgets.size(), std::nullopt);
  }
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < plan.slots.size(); ++i) {
    const std::size_t item = plan.slots[i].item;
    if (item < content.widgets.size() ? !claimed_[item] : !aheadFits) left.push_back(i);
  }
  lock.unlock();
  for (const std::size_t i : left) {
    const GallerySlot& slot = plan.slots[i];
    windows_->put(i, paintGalleryItemWindow(plan, slot, scale_, [&](Canvas& canvas) {
                    paintGalleryItem(canvas, content, slot.item, moment_, device_);
                  }));
  }
  const auto captions = galleryCaptionWindows(content, plan, scale_);
  // The bands start with those whose windows are ready, beside the helper.
  return encodeGallerySheetInBands(content, plan, *windows_, captions, scale_);
}

}  // namespace platform
