/*
 * Shows one widget as two stacked drawing areas: a base picture, repainted for a new entry or
 * scale, and a small patch over it with the pixels that have changed since. Above them lie real
 * GTK buttons that give the keyboard and screen readers something to hold, while the pointer goes
 * through them to the overlay's gestures. Input first sets a pressed look, then calls the tap or
 * open action, and the next picture or a timer ends that look. Callbacks get the pane as a raw
 * pointer, so it must stay at its address and outlive its widgets' signals.
 */
#include "widget-host/desktop/FamilyPane.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// As on the page: a press shows at once and goes with the next picture, or after this long.
constexpr guint kPressedMilliseconds = 800;
// The page's pressed widget: a little smaller and darker.
constexpr double kPressedWidgetScale = 0.96;
constexpr double kPressedWidgetBrightness = 0.8;
// The largest scale the canvas paints; a finer screen gets the picture scaled up.
constexpr int kFinestScale = 3;

// Draws a picture with its top-left corner at (x, y) points, its pixels on the target's.
void paintPicture(cairo_t* cairo, const Canvas& picture, double x, double y) {
  const Canvas::PixelRows rows = picture.pixelRows();
  // The surface wraps the pixels without copying them, so their memory must last as long as cairo
  // may read it. The cast only satisfies cairo's signature: the surface serves as a source here
  // and is not drawn on.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(rows.data), CAIRO_FORMAT_ARGB32, rows.width, rows.height,
      rows.stride);
  // Makes cairo count in points: at scale 2, a picture 300 pixels wide covers 150 points.
  cairo_surface_set_device_scale(surface, picture.scale(), picture.scale());
  cairo_set_source_surface(cairo, surface, x, y);
  cairo_paint(cairo);
  cairo_surface_destroy(surface);
}

}  // namespace

FamilyPane::FamilyPane(WidgetFamily family, const FamilyGeometry& geometry, bool seeThrough,
                       Actions actions)
    : family_(family),
      geometry_(geometry),
      backdrop_(seeThrough ? Backdrop::transparent : Backdrop::wallpaper),
      actions_(std::move(actions)),
      overlay_(gtk_overlay_new()),
      // The widget itself is a button, as on the page: Enter opens it, a screen reader names it.
      area_(GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "accessible-role",
                                    GTK_ACCESSIBLE_ROLE_BUTTON, nullptr))),
      patchArea_(gtk_drawing_area_new()),
      click_(gtk_gesture_click_new()),
      face_{} {
  // Rounded up so that a fractional size is not cut off: 169.5 points ask for 170.
  const int width = static_cast<int>(std::ceil(geometry.widthPoints));
  const int height = static_cast<int>(std::ceil(geometry.heightPoints));
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area_), width);
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area_), height);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area_), draw, this, nullptr);
  gtk_widget_set_focusable(area_, TRUE);
  gtk_widget_add_css_class(area_, geometry.isAccessory ? "widget-face-accessory" : "widget-face");
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), area_);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(patchArea_), drawPatch, this, nullptr);
  // The patch must not catch the pointer, which belongs to the widget below it.
  gtk_widget_set_can_target(patchArea_, FALSE);
  gtk_widget_set_visible(patchArea_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), patchArea_);
  // Keeps the overlay at its own size in the corner instead of stretching, so pointer coordinates
  // on it are points of the picture.
  gtk_widget_set_halign(overlay_, GTK_ALIGN_START);
  gtk_widget_set_valign(overlay_, GTK_ALIGN_START);
  g_signal_connect(overlay_, "get-child-position", G_CALLBACK(placeButton), this);
  if (!geometry.isAccessory) gtk_widget_set_cursor_from_name(overlay_, "pointer");

  g_signal_connect(click_, "pressed", G_CALLBACK(pointerPressed), this);
  g_signal_connect(click_, "released", G_CALLBACK(pointerReleased), this);
  // The overlay takes ownership of the gesture; click_ stays a borrowed pointer that dragged()
  // uses later.
  gtk_widget_add_controller(overlay_, GTK_EVENT_CONTROLLER(click_));
  // The window has no frame: it moves by dragging the widget.
  GtkGesture* drag = gtk_gesture_drag_new();
  g_signal_connect(drag, "drag-update", G_CALLBACK(dragged), this);
  gtk_widget_add_controller(overlay_, GTK_EVENT_CONTROLLER(drag));
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), this);
  // On the drawing area and not the overlay, so Enter on a focused button does not also open the
  // widget.
  gtk_widget_add_controller(area_, keys);
}

FamilyPane::~FamilyPane() {
  // A timer still pending would call releaseLater() on a destroyed pane.
  if (releaseTimer_ != 0) g_source_remove(releaseTimer_);
}

void FamilyPane::show(const WidgetRenderTree& tree, std::uint64_t entryGeneration, Date moment) {
  const int scale = std::clamp(gtk_widget_get_scale_factor(area_), 1, kFinestScale);
  Painted now{entryGeneration, scale, tree.drawnStep(moment, scale)};
  // Same entry, scale and drawn step mean the same picture: nothing is painted, and a pressed look
  // stays until its timer ends it.
  if (painted_ == now) return;
  auto canvas =
      std::make_shared<Canvas>(Size{geometry_.widthPoints, geometry_.heightPoints}, scale);
  tree.paint(moment, *canvas, backdrop_);
  // Without a base of this entry and scale there is nothing to compare with, so the whole picture
  // becomes the base and the patch is dropped.
  if (!base_ || !painted_ || painted_->entryGeneration != entryGeneration ||
      painted_->scale != scale) {
    base_ = canvas;
    patch_.reset();
    gtk_widget_queue_draw(area_);
  } else {
    // Compared with the base, not with the previous picture, because the base stays on screen
    // underneath: the patch has to cover everything that differs from it by now.
    patch_ = changedPixels(*base_, *canvas, scale);
    // The patch may have moved or grown, and a new allocation makes GTK ask placeButton() again.
    gtk_widget_queue_allocate(overlay_);
    gtk_widget_queue_draw(patchArea_);
  }
  latest_ = std::move(canvas);
  painted_ = std::move(now);
  // Also sets the patch area's visibility from patch_, so it has to come after patch_ is updated.
  release();
}

// Carries over the button widget of an intent that is still there, so it can keep keyboard focus
// across entries, makes widgets for new intents and removes those left over.
void FamilyPane::showFace(const HomeScreen::Face& face) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(area_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 face.label.c_str(), -1);
  std::map<std::string, GtkWidget*> kept;
  for (const HomeScreen::Button& button : face.buttons) {
    GtkWidget* shown = nullptr;
    if (const auto found = buttons_.find(button.intent); found != buttons_.end()) {
      shown = found->second;
      // Taken out of the old map, so what remains there after the loop is exactly what the new
      // face lacks.
      buttons_.erase(found);
    } else {
      shown = gtk_button_new();
      gtk_widget_add_css_class(shown, "widget-button");
      // Clicks reach the widget under it, which taps where they land, as the page does.
      gtk_widget_set_can_target(shown, FALSE);
      g_signal_connect(shown, "clicked", G_CALLBACK(buttonClicked), this);
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), shown);
    }
    // The widget owns this copy of the string and frees it when it is replaced or the widget ends;
    // placeButton() and buttonClicked() find their button by it.
    g_object_set_data_full(G_OBJECT(shown), "intent", g_strdup(button.intent.c_str()), g_free);
    gtk_accessible_update_property(GTK_ACCESSIBLE(shown), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   button.label.c_str(), -1);
    gtk_widget_set_tooltip_text(shown, button.label.c_str());
    kept.emplace(button.intent, shown);
  }
  for (const auto& [intent, gone] : buttons_) {
    // Forgotten before the removal, which may free the widget; release() would otherwise touch it.
    if (gone == pressedButton_) pressedButton_ = nullptr;
    gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), gone);
  }
  buttons_ = std::move(kept);
  face_ = face;
  // Asked for after face_ is replaced, since placeButton() reads the new targets from there.
  gtk_widget_queue_allocate(overlay_);
}

// The result points into face_, so it is valid only until the next showFace(); null means the
// point is on no button.
const HomeScreen::Button* FamilyPane::buttonAt(Point point) const {
  // A drawn button first, then the enlarged targets, as the hit test takes them.
  for (const auto& button : face_.buttons) {
    if (button.frame.contains(point)) return &button;
  }
  for (const auto& button : face_.buttons) {
    if (button.target.contains(point)) return &button;
  }
  return nullptr;
}

void FamilyPane::draw(GtkDrawingArea* /*area*/, cairo_t* cairo, int width, int height,
                      gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  // Pressed, the whole latest picture is drawn shrunk and darkened, the patch hidden.
  const Canvas* shown = pane->widgetPressed_ ? pane->latest_.get() : pane->base_.get();
  // Before the first show() there is no picture, and the area stays empty.
  if (shown == nullptr) return;
  if (pane->widgetPressed_) {
    // Moves the origin to the centre so that the picture shrinks towards it: at a width of 100
    // points the left edge lands at 50 - 50 * 0.96 = 2.
    cairo_translate(cairo, width / 2.0, height / 2.0);
    cairo_scale(cairo, kPressedWidgetScale, kPressedWidgetScale);
    cairo_translate(cairo, -width / 2.0, -height / 2.0);
  }
  paintPicture(cairo, *shown, 0, 0);
  if (pane->widgetPressed_) {
    // Darkens what is drawn and nothing around it: premultiplied colours times the brightness.
    cairo_set_operator(cairo, CAIRO_OPERATOR_ATOP);
    // Black at alpha 0.2 leaves 0.8 of each colour, so 200 becomes 160, and this operator keeps
    // the alpha already there.
    cairo_set_source_rgba(cairo, 0, 0, 0, 1 - kPressedWidgetBrightness);
    cairo_paint(cairo);
  }
}

void FamilyPane::drawPatch(GtkDrawingArea* /*area*/, cairo_t* cairo, int /*width*/, int /*height*/,
                           gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  if (!pane->latest_ || !pane->patch_) return;
  // For a patch at pixel 40 and scale 2 the picture starts at -20 points, which puts pixel 40 on
  // the area's left edge.
  const double scale = pane->latest_->scale();
  // The area sits over the patch: the latest picture is drawn from there, clipped to it.
  paintPicture(cairo, *pane->latest_, -pane->patch_->x / scale, -pane->patch_->y / scale);
}

// Answers GTK's question where an overlay child goes, in points; FALSE leaves the placing to the
// overlay's default.
gboolean FamilyPane::placeButton(GtkOverlay* /*overlay*/, GtkWidget* child, GdkRectangle* place,
                                 gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  if (child == pane->patchArea_) {
    if (!pane->patch_ || !pane->latest_) return FALSE;
    // Whole-number division from pixels to points: at scale 2, x 40 and width 60 become 20 and 30.
    // It is exact only for edges on multiples of the scale.
    const int scale = static_cast<int>(pane->latest_->scale());
    *place = GdkRectangle{pane->patch_->x / scale, pane->patch_->y / scale,
                          pane->patch_->width / scale, pane->patch_->height / scale};
    return TRUE;
  }
  const char* intent = static_cast<const char*>(g_object_get_data(G_OBJECT(child), "intent"));
  for (const auto& button : pane->face_.buttons) {
    if (intent == nullptr || button.intent != intent) continue;
    place->x = static_cast<int>(std::lround(button.target.minX()));
    place->y = static_cast<int>(std::lround(button.target.minY()));
    // A target of 0.4 points would round to 0; at least one point is kept.
    place->width = std::max(1, static_cast<int>(std::lround(button.target.size.width)));
    place->height = std::max(1, static_cast<int>(std::lround(button.target.size.height)));
    return TRUE;
  }
  return FALSE;
}

void FamilyPane::pointerPressed(GtkGestureClick* /*gesture*/, int /*presses*/, double x, double y,
                                gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  // Marks a press in progress, without which neither a release nor a drag does anything.
  pane->pressedAt_ = Point{x, y};
  pane->pressAt(Point{x, y});
}

void FamilyPane::pointerReleased(GtkGestureClick* /*gesture*/, int /*presses*/, double x, double y,
                                 gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  if (!pane->pressedAt_ || !pane->painted_) return;
  pane->pressedAt_.reset();
  // The tap counts where the pointer is let go, and carries the entry on screen so the host can
  // judge it against that picture.
  pane->actions_.tap(pane->family_, Point{x, y}, pane->painted_->entryGeneration);
}

void FamilyPane::dragged(GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  double startX = 0, startY = 0;
  // Small movements within GTK's drag threshold still count as a click. Once a move has begun the
  // press is gone, so later updates of the same drag stop here too.
  if (!pane->pressedAt_ || !gtk_gesture_drag_get_start_point(gesture, &startX, &startY) ||
      !gtk_drag_check_threshold(pane->overlay_, static_cast<int>(startX), static_cast<int>(startY),
                                static_cast<int>(startX + dx), static_cast<int>(startY + dy))) {
    return;
  }
  // A drag is no tap: the press is let go and the window follows the pointer.
  pane->pressedAt_.reset();
  pane->release();
  // Makes the click gesture drop its sequence, as the window system takes over the pointer.
  gtk_event_controller_reset(GTK_EVENT_CONTROLLER(pane->click_));
  GtkNative* native = gtk_widget_get_native(pane->overlay_);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), nullptr);
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface) || event == nullptr) return;
  double inNativeX = 0, inNativeY = 0, offsetX = 0, offsetY = 0;
  // The move wants surface coordinates: first from the overlay to the window, where a pane
  // starting at 196 turns x 30 into 226, then by the surface's own offset.
  gtk_widget_translate_coordinates(pane->overlay_, GTK_WIDGET(native), startX + dx, startY + dy,
                                   &inNativeX, &inNativeY);
  gtk_native_get_surface_transform(native, &offsetX, &offsetY);
  gdk_toplevel_begin_move(
      GDK_TOPLEVEL(surface), gtk_gesture_get_device(GTK_GESTURE(gesture)),
      static_cast<int>(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))),
      inNativeX + offsetX, inNativeY + offsetY, gdk_event_get_time(event));
}

void FamilyPane::buttonClicked(GtkButton* button, gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  const char* intent = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "intent"));
  for (const auto& shown : pane->face_.buttons) {
    if (intent == nullptr || shown.intent != intent) continue;
    // From the keyboard, the middle of the drawn button, as the page taps it.
    if (!pane->painted_) return;
    // Pressed before the tap, because the host may show a new picture during the call, and that
    // picture's release() should end this press.
    pane->press(GTK_WIDGET(button));
    pane->actions_.tap(pane->family_,
                       Point{shown.frame.minX() + shown.frame.size.width / 2,
                             shown.frame.minY() + shown.frame.size.height / 2},
                       pane->painted_->entryGeneration);
    // Leaves at once: the tap may have led to showFace(), which replaces the list this loop runs
    // over.
    return;
  }
}

gboolean FamilyPane::keyPressed(GtkEventControllerKey* /*keys*/, guint key, guint /*code*/,
                                GdkModifierType /*state*/, gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  // Other keys are passed on, so Tab still moves the focus. These three are consumed even when the
  // widget opens nothing.
  if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_space) return FALSE;
  if (pane->face_.opensApp) {
    pane->pressWidget();
    pane->actions_.open(pane->family_);
  }
  return TRUE;
}

// Sets only the look; the action follows on release. A button without a widget in buttons_ falls
// through to the whole widget's press.
void FamilyPane::pressAt(Point point) {
  if (const HomeScreen::Button* button = buttonAt(point)) {
    if (const auto found = buttons_.find(button->intent); found != buttons_.end()) {
      press(found->second);
      return;
    }
  }
  if (face_.opensApp) pressWidget();
}

void FamilyPane::press(GtkWidget* button) {
  // Ends any earlier press and its timer, so one thing at a time looks pressed and one timer runs.
  release();
  pressedButton_ = button;
  gtk_widget_add_css_class(button, "pressed");
  releaseTimer_ = g_timeout_add(kPressedMilliseconds, releaseLater, this);
}

void FamilyPane::pressWidget() {
  release();
  widgetPressed_ = true;
  // While pressed, draw() paints the complete latest picture shrunk; an unshrunk patch on top
  // would not line up.
  gtk_widget_set_visible(patchArea_, FALSE);
  gtk_widget_queue_draw(area_);
  releaseTimer_ = g_timeout_add(kPressedMilliseconds, releaseLater, this);
}

gboolean FamilyPane::releaseLater(gpointer self) {
  auto* pane = static_cast<FamilyPane*>(self);
  // Cleared first: returning G_SOURCE_REMOVE ends this source, and release() must not remove it as
  // well.
  pane->releaseTimer_ = 0;
  pane->release();
  return G_SOURCE_REMOVE;
}

// Does no harm when nothing is pressed, so show() and each new press call it without asking.
void FamilyPane::release() {
  if (releaseTimer_ != 0) {
    g_source_remove(releaseTimer_);
    releaseTimer_ = 0;
  }
  if (pressedButton_ != nullptr) gtk_widget_remove_css_class(pressedButton_, "pressed");
  pressedButton_ = nullptr;
  if (widgetPressed_) {
    widgetPressed_ = false;
    gtk_widget_queue_draw(area_);
  }
  // Brings back a patch hidden by pressWidget(), shows one that show() has just made, and hides
  // the area when there is none.
  gtk_widget_set_visible(patchArea_, patch_.has_value());
}

}  // namespace platform
